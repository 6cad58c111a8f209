// Sheet windows: fields typed into recompute their dependants and show them at once, checks ask
// their questions, check boxes and combo boxes change their variables, the default-value font;
// closing asks string 25 with scripted answers, commits what was typed in any dialog window
// first, and saving writes a file that reads back as the same dump plus the change.
#include <QtTest>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "base/message_style.h"
#include "files/recent_files.h"
#include "gui/platform/deferred_delivery.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/shell/new_file_dialog.h"
#include "gui/windows/details_window.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/list_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/notes_window.h"
#include "rules/list_item_edit.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_file_list.h"
#include "rules/list_operations.h"
#include "sheet/sheet_writer.h"
#include "list_test_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

QLineEdit* typeInto(QWidget* window, const char* name, const char* text) {
    auto* edit = controlNamed<QLineEdit>(window, name);
    if (!edit)
        return nullptr;
    edit->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    return edit;
}

// Moves the focus on, as Tab does, which commits the field left.
void tabOn(QWidget* from) {
    QTest::keyClick(from, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// A dump without the lines of the dialogs' places and open flags.
QString withoutWindowState(const std::string& dump) {
    QStringList kept;
    for (const QString& line : QString::fromStdString(dump).split(QLatin1Char('\n')))
        if (!line.contains(QRegularExpression(QStringLiteral("^dialog\\[\\d+\\]\\.(loc\\.|flags)"))))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

QString labelText(QWidget* window, const char* name) {
    auto* label = controlNamed<QLabel>(window, name);
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QLatin1String(name));
}

}  // namespace

class SheetWindowTest : public QObject {
    Q_OBJECT
private slots:
    void aTypedValueUpdatesEveryDependentField() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QCOMPARE(labelText(sheet, "Unspent"), QStringLiteral("11"));
        QVERIFY(openDialogWindow(sheet->sheet(), 1));
        MdiChild* purse = dialogWindowOf(sheet->sheet(), 1);
        QCOMPARE(labelText(purse, "Coins"), QStringLiteral("5"));

        QLineEdit* budget = typeInto(sheet, "Budget", "100");
        QVERIFY(budget);
        QCOMPARE(labelText(sheet, "Unspent"), QStringLiteral("11"));  // nothing before the commit
        tabOn(budget);
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("100"));
        QCOMPARE(labelText(sheet, "Unspent"), QStringLiteral("21"));
        QVERIFY(isModified(sheet->sheet()));

        QLineEdit* coins = typeInto(purse, "Purse", "30");
        tabOn(coins);
        QCOMPARE(labelText(purse, "Coins"), QStringLiteral("10"));  // another window's fields follow too

        // Formula entry: two numbers make the stored value, the display format shows it.
        QLineEdit* stature = typeInto(sheet, "Stature", "5 7");
        tabOn(stature);
        QCOMPARE(valueOf(sheet->sheet(), 0, "Stature"), QStringLiteral("57"));
        QCOMPARE(stature->text(), QStringLiteral("5 spans 7 thumbs"));
        QVERIFY(shell.host.messages.empty());
    }

    // A text field holding "%" shows what the sheet's filter engine makes of it, and follows the
    // values; a text the engine refuses shows as it is.
    void aTextFieldWithDirectivesShowsTheFilteredText() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        FileInfo* info = sheet->sheet();
        int position = 0;
        DialogField* note = info->dialogs[1].fields;
        for (; note && !(note->kind == FieldText && note->text.starts_with("Load above")); note = note->next)
            ++position;
        QVERIFY(note);
        note->text = "Purse %Purse%, left %Coins%.";
        QVERIFY(openDialogWindow(info, 1));
        MdiChild* purse = dialogWindowOf(info, 1);
        auto* shown = controlWithId<QLabel>(purse, 10000 + position);
        QVERIFY(shown);
        QCOMPARE(shown->text(), QStringLiteral("Purse %1, left %2.").arg(valueOf(info, 1, "Purse"), valueOf(info, 1, "Coins")));
        tabOn(typeInto(purse, "Purse", "30"));
        QTRY_COMPARE_WITH_TIMEOUT(shown->text(), QStringLiteral("Purse 30, left %1.").arg(valueOf(info, 1, "Coins")),
                                  test::HangGuardMs);
        QVERIFY(shell.host.messages.empty());
        // A text the engine refuses: the plain text.
        purse->close();
        ShellFixture::settle();
        note->text = "@frobnicate 50%";
        QVERIFY(openDialogWindow(info, 1));
        shown = controlWithId<QLabel>(dialogWindowOf(info, 1), 10000 + position);
        QVERIFY(shown);
        QCOMPARE(shown->text(), QStringLiteral("@frobnicate 50%"));
    }

    // Enter in a list field whose list is empty starts Select Item, as Ins does.
    void enterInAnEmptyListFieldStartsSelectItem() {
        ShellFixture shell;
        SheetWindow* window = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        ListView* field = nullptr;
        for (DialogField* f = sheet->dialogs[0].fields; f && !field; f = f->next)
            if (f->kind == FieldList && f->list)
                field = viewOfList(f->list);
        QVERIFY(field);
        while (ListItem* item = field->list()->items)
            QVERIFY(deleteListItem(sheet, field->list(), item, nullptr, false, false));
        field->fill();
        QCOMPARE(field->widget()->count(), 0);
        // Coming into the empty field may open Select Item; once it is closed, Enter opens it again.
        field->widget()->setFocus(Qt::TabFocusReason);
        ShellFixture::settle();
        closeSelectItem();
        ShellFixture::settle();
        QVERIFY(!selectItemWindow());
        field->widget()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field->widget(), Qt::Key_Return);
        ShellFixture::settle();
        QVERIFY(selectItemWindow());
        closeSelectItem();
    }

    void aRefusedValueAsksItsQuestionAndComesBack() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        shell.host.queueAnswer(ResultCancel);
        QLineEdit* budget = typeInto(sheet, "Budget", "300");
        tabOn(budget);
        QCOMPARE(shell.host.messages.size(), size_t(1));
        QCOMPARE(shell.host.messages[0].caption, std::string("Unacceptable Value"));
        QCOMPARE(shell.host.messages[0].text, std::string("A budget runs from 60 to 240 marks."));
        QCOMPARE(budget->text(), QStringLiteral("90"));
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("90"));

        // The range check accepts 60; the dialog's own check (spending beyond the budget) asks,
        // and refuses on Cancel.
        shell.host.queueAnswer(ResultCancel);
        budget = typeInto(sheet, "Budget", "60");
        tabOn(budget);
        QCOMPARE(shell.host.messages.size(), size_t(2));
        QVERIFY(shell.host.lastText().starts_with("That spends more marks than the budget holds; unspent would be -19"));
        QCOMPARE(valueOf(sheet->sheet(), 0, "Budget"), QStringLiteral("90"));
        QCOMPARE(labelText(sheet, "Unspent"), QStringLiteral("11"));
    }

    void checkBoxesCombosAndTheDefaultFont() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        auto* sworn = controlNamed<QCheckBox>(sheet, "Sworn");
        QVERIFY(sworn);
        bool was = sworn->isChecked();
        QTest::mouseClick(sworn, Qt::LeftButton, {}, QPoint(6, sworn->height() / 2));
        QCOMPARE(sworn->isChecked(), !was);
        QCOMPARE(valueOf(sheet->sheet(), 0, "Sworn"), was ? QStringLiteral("0") : QStringLiteral("1"));
        QVERIFY(isModified(sheet->sheet()));

        auto* homeland = controlNamed<QComboBox>(sheet, "Homeland");
        QVERIFY(homeland);
        int row = homeland->findText(QStringLiteral("Ferry Folk"));
        homeland->setCurrentIndex(row);
        emit homeland->activated(row);
        QCOMPARE(valueOf(sheet->sheet(), 0, "Homeland"), QStringLiteral("1"));

        QLineEdit* budget = typeInto(sheet, "Budget", "120");
        QVERIFY(!budget->font().bold());
        tabOn(budget);
        QVERIFY2(budget->font().bold(), "a value equal to the default shows in the default-value font");
    }

    void closingAChangedSheetAsksAndTheAnswerDecides() {
        QTemporaryDir folder;
        ShellFixture shell;
        QString path = copySample("Examples/Dravik/osric_fenmoor.chr", folder);
        SheetWindow* sheet = openPath(path);
        QVERIFY(sheet);
        QLineEdit* budget = typeInto(sheet, "Budget", "95");
        tabOn(budget);

        shell.host.queueAnswer(ResultCancel);
        QVERIFY(!sheet->closeIfAgreed());
        QCOMPARE(shell.host.lastText(), std::string("File 'osric_fenmoor.chr' has been changed.\n\nSave Changes?"));
        QCOMPARE(shell.host.messages.back().style, MsgYesNoCancel | MsgIconQuestion);
        QVERIFY(!sheet->isDestroyed());
        QCOMPARE(windowsOfSheet(sheet->sheet()).size(), 4);  // the notes window and the two lists stored open stay too

        shell.host.queueAnswer(ResultNo);
        QVERIFY(sheet->closeIfAgreed());
        ShellFixture::settle();
        QVERIFY(shell.children().isEmpty());
        QCOMPARE(recentFiles().at(0), QDir::toNativeSeparators(path).toStdString());

        // No answered: the file is as it was.
        SheetRecord again = openSheetFile(path.toStdString());
        QVERIFY(again);
        QCOMPARE(QString::fromStdString(fieldNamed(again.get(), 0, "Budget")->text), QStringLiteral("90"));
    }

    void yesSavesAndTheFileReadsBackWithTheChange() {
        QTemporaryDir folder;
        ShellFixture shell;
        QString path = copySample("Examples/Dravik/osric_fenmoor.chr", folder);
        SheetRecord original = openSheetFile(path.toStdString());
        QVERIFY(original);
        std::string before = dumpSheet(*original);

        SheetWindow* sheet = openPath(path);
        QVERIFY(sheet);
        int16_t sheetX = static_cast<int16_t>(sheet->pos().x());
        // Typed in a dialog window and not yet left: it counts before the question.
        QVERIFY(openDialogWindow(sheet->sheet(), 2));
        MdiChild* background = dialogWindowOf(sheet->sheet(), 2);
        auto* tale = controlNamed<QPlainTextEdit>(background, "Tale");
        QVERIFY(tale);
        tale->setFocus();
        QTest::keyClick(tale, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(tale, " Fears owls.");
        QVERIFY(!isModified(sheet->sheet()));
        shell.host.queueAnswer(ResultYes);
        QVERIFY(sheet->closeIfAgreed());
        QCOMPARE(shell.host.messages.size(), size_t(1));
        ShellFixture::settle();

        SheetRecord saved = openSheetFile(path.toStdString());
        QVERIFY(saved);
        std::string after = dumpSheet(*saved);
        QVERIFY(after != before);
        std::string tail = " Fears owls.";
        DialogField* taleField = fieldNamed(saved.get(), 2, "Tale");
        QVERIFY(taleField && taleField->text.ends_with(tail));
        // The dump differs in the tale alone.
        std::string expected = before;
        std::string oldTale = fieldNamed(original.get(), 2, "Tale")->text;
        size_t at = expected.find(oldTale);
        QVERIFY(at != std::string::npos);
        expected.insert(at + oldTale.size(), tail);
        // The windows' places and open states are stored with the sheet too: they are not the change.
        QCOMPARE(withoutWindowState(after), withoutWindowState(expected));
        QVERIFY(saved->dialogs[2].flags & DialogOpen);
        QCOMPARE(saved->dialogs[0].placement.x, sheetX);  // the sheet window's place
    }

    void saveAsAndSaveAll() {
        QTemporaryDir folder;
        ShellFixture shell;
        SheetWindow* osric = openPath(copySample("Examples/Dravik/osric_fenmoor.chr", folder));
        SheetWindow* wenna = openPath(copySample("Examples/Dravik/wenna_ash.chr", folder));
        QVERIFY(osric && wenna);
        tabOn(typeInto(osric, "Budget", "100"));
        tabOn(typeInto(wenna, "Budget", "70"));
        shell.frame->onCommand(CmdSaveAll);
        QVERIFY(!isModified(osric->sheet()) && !isModified(wenna->sheet()));
        QVERIFY(shell.host.fileDialogs.empty());  // sheets with a file need no name
        SheetRecord saved = openSheetFile(folder.filePath(QStringLiteral("wenna_ash.chr")).toStdString());
        QCOMPARE(QString::fromStdString(fieldNamed(saved.get(), 0, "Budget")->text), QStringLiteral("70"));

        FileChoice choice;
        choice.paths = {folder.filePath(QStringLiteral("osric copy")).toStdString()};
        shell.host.queueFileChoice(choice);
        raiseChildWindow(osric);
        QVERIFY(shell.frame->onCommand(CmdSaveAs));
        QCOMPARE(shell.host.fileDialogs.size(), size_t(1));
        QCOMPARE(shell.host.fileDialogs[0].title, std::string("Save Character Sheet"));
        QCOMPARE(shell.host.fileDialogs[0].kind, FileDialogKind::Save);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("osric copy.chr"))));  // the sheet extension added
        QCOMPARE(osric->windowTitle(), QStringLiteral("osric copy.chr"));
        QVERIFY(openSheetFile(folder.filePath(QStringLiteral("osric copy.chr")).toStdString()));
    }

    void aNewSheetNeverSavedIsNotARecentFile() {
        ShellFixture shell;
        whenModalShows([](QDialog* dialog) {
            auto* newFile = qobject_cast<NewFileDialog*>(dialog);
            QVERIFY(newFile);
            newFile->dispatchCommand(1);
        });
        shell.frame->onCommand(CmdNew);
        MdiChild* made = shell.child("MdiCharsheetChild");
        QVERIFY(made);
        QVERIFY(made->windowTitle().startsWith(QStringLiteral("Untitled")));
        QVERIFY(made->sheet()->flags & SheetNew);
        QCOMPARE(valueOf(made->sheet(), 0, "Unspent"), QStringLiteral("120"));
        int recent = recentFiles().count();
        typeInto(made, "CharName", "Ada");
        tabOn(QApplication::focusWidget());
        shell.host.queueAnswer(ResultNo);
        QVERIFY(made->closeIfAgreed());
        QCOMPARE(recentFiles().count(), recent);
        QCOMPARE(shell.store->read("scrivan", "NewFileGameSystem").value_or("?"), std::string("Dravik"));
    }

    // File > New closes Select Item, which belongs to the sheet in front until then, and runs the
    // character-generation script on the new sheet when its template is marked for it.
    void fileNewClosesSelectItemAndRunsTheTemplatesGenerationScript() {
        QTemporaryDir source;
        QString sample = source.filePath(QStringLiteral("sample"));
        QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), sample));
        {
            SheetRecord marked = openSheetFile(QDir(sample).filePath(QStringLiteral("dravik.cst")).toStdString());
            QVERIFY(marked);
            marked->flags |= SheetRunCharGen;
            marked->generationScript = "Scripts/gen_mark.scp";
            marked->generationTemplate = "dravik.cst";
            QVERIFY(saveSheet(*marked, QDir(sample).filePath(QStringLiteral("gen.cst")).toStdString()));
            // The same script on a template without the mark stays unrun.
            marked->flags &= ~SheetRunCharGen;
            QVERIFY(saveSheet(*marked, QDir(sample).filePath(QStringLiteral("unmarked.cst")).toStdString()));
        }
        QFile script(QDir(sample).filePath(QStringLiteral("Scripts/gen_mark.scp")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("\"Conversion script v. 1\"\ngamesystem Dravik Dravik\ntitle \"mark\"\n\n"
                     "Lantern Sheet.PlayerName = \"Generated\";\n");
        script.close();
        ShellSetup setup;
        setup.sourceDirectory = sample;
        ShellFixture shell(setup);
        SheetWindow* osric = openPath(QDir(sample).filePath(QStringLiteral("Examples/Dravik/osric_fenmoor.chr")));
        QVERIFY(osric);

        const struct {
            const char* tmpl;
            const char* player;
        } cases[] = {{"gen.cst", "Generated"}, {"unmarked.cst", ""}, {"dravik.cst", ""}};
        FileInfo* before = osric->sheet();
        for (const auto& c : cases) {
            ListWindowChild* skills = openList(before, "Skills");
            QVERIFY2(skills, c.tmpl);
            skills->onCommand(CmdSelectItem);
            ShellFixture::settle();
            QVERIFY2(selectItemWindow() && selectItemContext().sheet == before, c.tmpl);
            whenModalShows([&c](QDialog* dialog) {
                auto* list = controlWithId<QListWidget>(dialog, NewFileDialog::TemplateListId);
                QList<QListWidgetItem*> rows = list->findItems(QString::fromLatin1(c.tmpl), Qt::MatchExactly);
                QVERIFY2(rows.size() == 1, c.tmpl);
                list->setCurrentItem(rows.front());
                qobject_cast<DialogObject*>(dialog)->dispatchCommand(1);
            });
            shell.frame->onCommand(CmdNew);
            ShellFixture::settle();
            QVERIFY2(!selectItemWindow(), c.tmpl);
            auto* made = qobject_cast<SheetWindow*>(shell.frame->activeChild());
            QVERIFY2(made && made->sheet() != before && (made->sheet()->flags & SheetNew), c.tmpl);
            QCOMPARE(QString::fromStdString(fieldNamed(made->sheet(), 0, "PlayerName")->text),
                     QString::fromLatin1(c.player));
            QCOMPARE(controlNamed<QLineEdit>(made, "PlayerName")->text(), QString::fromLatin1(c.player));
            // The generation run leaves the new sheet's Name field with the focus, as a New without
            // one, once the frame is active again (Select Item was).
            shell.frame->activateWindow();
            ShellFixture::settle();
            QCOMPARE(QApplication::focusWidget(), controlNamed<QLineEdit>(made, "CharName"));
            before = made->sheet();
        }
        QVERIFY2(shell.host.messages.empty(), shell.host.messages.empty() ? "" : shell.host.lastText().c_str());
    }

    // After File New, as after File Open, the sheet's first edit field (Name) has the focus, its
    // text selected: what the user types first goes there.
    void theNameFieldHasTheFocusAfterFileNewAndFileOpen() {
        ShellFixture shell;
        struct Way {
            const char* what;
            std::function<void()> open;
        };
        const Way ways[] = {
            {"File New",
             [&] {
                 whenModalShows([](QDialog* dialog) { qobject_cast<DialogObject*>(dialog)->dispatchCommand(1); });
                 shell.frame->onCommand(CmdNew);
             }},
            {"File Open",
             [&] {
                 shell.host.queueFileChoice({{sampleFile("Examples/Dravik/osric_fenmoor.chr").toStdString()}, 0, 0});
                 shell.frame->onCommand(CmdOpen);
             }},
        };
        for (const Way& way : ways) {
            way.open();
            ShellFixture::settle();
            MdiChild* made = shell.frame->activeChild();
            QVERIFY2(made && made->objectName() == QLatin1String("MdiCharsheetChild"), way.what);
            auto* name = controlNamed<QLineEdit>(made, "CharName");
            QVERIFY2(name, way.what);
            QVERIFY2(QApplication::focusWidget() == name, way.what);
            QTest::keyClicks(QApplication::focusWidget(), "Maren");
            QVERIFY2(name->text() == QLatin1String("Maren"), way.what);
            made->destroyWindow();
            ShellFixture::settle();
        }
    }

    // Closing a window of a sheet, by its close box or Ctrl+F4, brings back the window that was
    // active before it, its own sheet's, with two sheets open.
    void closingAWindowBringsBackTheOneActiveBeforeIt() {
        ShellFixture shell;
        SheetWindow* sheets[] = {openSample("Examples/Dravik/osric_fenmoor.chr"),
                                 openSample("Examples/Dravik/tamsin_reedwater.chr")};
        QVERIFY(sheets[0] && sheets[1]);
        struct Child {
            const char* what;
            std::function<MdiChild*(FileInfo*)> open;
        };
        const Child children[] = {
            {"list", [](FileInfo* s) -> MdiChild* { return openListWindow(s, 0) ? listWindowOf(s, 0) : nullptr; }},
            {"dialog", [](FileInfo* s) { return openDialogWindow(s, 1) ? dialogWindowOf(s, 1) : nullptr; }},
            {"notes", [](FileInfo* s) { return openNotesWindow(s) ? notesWindowOf(s) : nullptr; }},
            {"details", [](FileInfo* s) { return openDetailsWindow(s) ? detailsWindowOf(s) : nullptr; }},
        };
        for (SheetWindow* sheet : sheets)
            for (const Child& child : children)
                for (bool byKey : {false, true}) {
                    QString what = QStringLiteral("%1 of %2 closed by %3")
                                       .arg(QLatin1String(child.what), sheet->windowTitle(),
                                            byKey ? QStringLiteral("Ctrl+F4") : QStringLiteral("its close box"));
                    raiseChildWindow(sheet);
                    ShellFixture::settle();
                    MdiChild* opened = child.open(sheet->sheet());
                    ShellFixture::settle();
                    QVERIFY2(opened && shell.frame->activeChild() == opened, qPrintable(what));
                    if (byKey) {
                        QWidget* focus = QApplication::focusWidget();
                        QVERIFY2(focus && opened->isAncestorOf(focus), qPrintable(what));
                        QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
                    } else {
                        opened->close();
                    }
                    ShellFixture::settle();
                    QVERIFY2(!windowsOfSheet(sheet->sheet()).contains(opened), qPrintable(what));
                    QVERIFY2(shell.frame->activeChild() == sheet, qPrintable(what));
                }
    }

    void closingWithAPostQueuedOrADialogUpNeverCrashes() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QVERIFY(openDialogWindow(sheet->sheet(), 1));
        MdiChild* purse = dialogWindowOf(sheet->sheet(), 1);
        // Two script posts: one in flight to the dialog window, one queued for the sheet window.
        controlNamed<QComboBox>(sheet, "Homeland")->setFocus();  // no edit field decides the busy test
        QCoreApplication::processEvents();
        postDeferred(purse, RunFieldScriptMessage, 0, 0);
        postDeferred(sheet, RunFieldScriptMessage, 0, 0);
        QVERIFY(isBusy());
        QVERIFY2(!purse->closeIfAgreed(), "a dialog window refuses to close while a script is pending");
        sheet->destroyWindow();
        ShellFixture::settle();
        QVERIFY(!isBusy());
        QVERIFY(shell.children().isEmpty());

        // A sheet closed while a dialog asked over it is up: the dialog ends normally after.
        sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QPointer<SheetWindow> watched = sheet;
        whenModalShows([watched](QDialog* dialog) {
            if (watched)
                watched->destroyWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            dialog->reject();
        });
        QDialog modal(shell.frame.get());
        modal.exec();
        QVERIFY(!watched);
        ShellFixture::settle();
        QVERIFY(shell.children().isEmpty());
    }

    void theSheetWindowCarriesItsWindowsAlong() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        shell.frame->onCommand(CmdOpenAll);
        QList<MdiChild*> windows = windowsOfSheet(sheet->sheet());
        QCOMPARE(windows.size(), 10);  // the sheet, two dialogs, five lists, notes and details
        sheet->showMinimized();
        for (MdiChild* window : windows)
            QVERIFY2(window->isMinimized(), qPrintable(window->windowTitle()));
        // Their icons lie at the sheet's icon, behind it, also after the area lays its icons out
        // again (another window minimised, the area resized).
        auto stackedUnderTheSheet = [&] {
            ShellFixture::settle();
            QList<QMdiSubWindow*> stacking = shell.frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
            for (MdiChild* window : windows)
                if (window != sheet && (window->pos() != sheet->pos() || stacking.indexOf(window) > stacking.indexOf(sheet)))
                    return window->windowTitle();
            return QString();
        };
        QCOMPARE(stackedUnderTheSheet(), QString());
        SheetWindow* other = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(other);
        other->showMinimized();
        QCOMPARE(stackedUnderTheSheet(), QString());
        QVERIFY(other->pos() != sheet->pos());
        shell.frame->resize(shell.frame->size() + QSize(120, 80));
        QCOMPARE(stackedUnderTheSheet(), QString());
        sheet->showNormal();
        for (MdiChild* window : windows)
            QVERIFY2(!window->isMinimized(), qPrintable(window->windowTitle()));
    }

    void notesAreKeptAndTheirPlaceToo() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(sheet);
        QVERIFY(openNotesWindow(sheet->sheet()));
        auto* notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet->sheet()));
        QVERIFY(notes);
        QCOMPARE(notes->windowTitle(), QStringLiteral("tamsin_reedwater.chr: Notes"));
        notes->edit()->setPlainText(QStringLiteral("Owes Wenna two groats."));
        QVERIFY(isModified(sheet->sheet()));
        notes->move(50, 60);
        notes->destroyWindow();
        QCOMPARE(QString::fromStdString(sheet->sheet()->notes), QStringLiteral("Owes Wenna two groats."));
        QCOMPARE(sheet->sheet()->notesPlacement.x, int16_t(50));
        QVERIFY(!(sheet->sheet()->flags & SheetNotesOpen));

        QVERIFY(openNotesWindow(sheet->sheet()));
        notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet->sheet()));
        notes->edit()->clear();
        notes->saveNotesText();
        QVERIFY(sheet->sheet()->notes.empty());
    }

    // Ctrl+A (Select All) selects the whole text of an editable variable's field.
    void ctrlASelectsAFieldsWholeText() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        for (const char* name : {"Budget", "Age"}) {
            auto* edit = controlNamed<QLineEdit>(sheet, name);
            QVERIFY2(edit, name);
            edit->setFocus();
            QCoreApplication::processEvents();
            edit->deselect();
            edit->setCursorPosition(0);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QVERIFY2(!edit->text().isEmpty(), name);
            QCOMPARE(edit->selectedText(), edit->text());
        }
    }

    // The limit refuses typing and pasting past it, and only that: longer notes from the file or
    // a script stay whole, and text already there may still be shortened.
    void notesPastTheLimitStayWhole() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(sheet);
        constexpr int Max = NotesWindow::MaxNotesChars;
        sheet->sheet()->notes = std::string(Max + 2000, 'n');
        QVERIFY(openNotesWindow(sheet->sheet()));
        auto* notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet->sheet()));
        QVERIFY(notes);
        QPlainTextEdit* edit = notes->edit();
        QCOMPARE(edit->toPlainText().size(), Max + 2000);
        markModified(sheet->sheet(), 0);
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_X);
        QCOMPARE(edit->toPlainText().size(), Max + 2000);
        QVERIFY(!isModified(sheet->sheet()));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->toPlainText().size(), Max + 1999);
        QVERIFY(isModified(sheet->sheet()));
        edit->undo();  // Undo takes the notes back to their length
        QCOMPARE(edit->toPlainText().size(), Max + 2000);

        notes->setNotesText(QString(Max - 1, QLatin1Char('n')));  // as a script's notes statement does
        edit->moveCursor(QTextCursor::Start);
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QCOMPARE(edit->toPlainText(), QLatin1Char('a') + QString(Max - 1, QLatin1Char('n')));
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        edit->paste();
        QCOMPARE(edit->toPlainText().size(), Max);

        notes->setNotesText(QString(Max + 5, QLatin1Char('s')));
        QCOMPARE(edit->toPlainText().size(), Max + 5);
        notes->destroyWindow();
        QCOMPARE(sheet->sheet()->notes, std::string(Max + 5, 's'));
    }

    // A paste cut short at the limit is cut in what it put in, wherever it went (the start of the
    // text, of a line, the middle, the end): the text that was there stays whole. The limit counts
    // characters, a surrogate pair as one, and never keeps half of one.
    void aPasteCutShortKeepsTheTextThatWasThere() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/osric_fenmoor.chr");
        QVERIFY(sheet);
        QVERIFY(openNotesWindow(sheet->sheet()));
        auto* notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet->sheet()));
        QVERIFY(notes);
        QPlainTextEdit* edit = notes->edit();
        edit->setFocus();
        constexpr int Max = NotesWindow::MaxNotesChars;
        const QString line = QStringLiteral("0123456789").repeated(999) + QStringLiteral("ABCDEFGHI");
        const QString lines = QStringLiteral("012345678\n").repeated(999) + QStringLiteral("ABCDEFGHI");
        const QString face = QStringLiteral("\U0001F600");
        const QString withFaces = face.repeated(4) + QStringLiteral("0123456789").repeated(999) + QStringLiteral("ABCDE");
        struct Case {
            const char* name;
            QString text;
            int at;  // where the paste goes, in UTF-16 units
            QString pasted;
            QString expected;
        };
        const Case cases[] = {
            {"one line, at the start", line, 0, QStringLiteral("XYZ"), QLatin1Char('X') + line},
            {"lines, at the start", lines, 0, QStringLiteral("XYZ"), QLatin1Char('X') + lines},
            {"lines, at a line's start", lines, 20, QStringLiteral("XYZ"),
             lines.left(20) + QLatin1Char('X') + lines.mid(20)},
            {"lines, in a line", lines, 25, QStringLiteral("X\nY"), lines.left(25) + QLatin1Char('X') + lines.mid(25)},
            {"lines, at the end", lines, int(lines.size()), QStringLiteral("XYZ"), lines + QLatin1Char('X')},
            {"a pair in the last room", line, int(line.size()), face + face, line + face},
            {"a pair at the start", line, 0, face + QStringLiteral("Z"), face + line},
            {"pairs in the text", withFaces, 4, QStringLiteral("XYZ"), withFaces.left(4) + QLatin1Char('X') + withFaces.mid(4)},
        };
        for (const Case& c : cases) {
            QCOMPARE(c.text.toUcs4().size(), Max - 1);
            // Filled as a user does: everything selected and the text pasted over it.
            QGuiApplication::clipboard()->setText(c.text);
            edit->selectAll();
            edit->paste();
            QVERIFY2(edit->toPlainText() == c.text, c.name);
            QTextCursor caret = edit->textCursor();
            caret.setPosition(c.at);
            edit->setTextCursor(caret);
            QGuiApplication::clipboard()->setText(c.pasted);
            edit->paste();
            QString now = edit->toPlainText();
            QVERIFY2(now == c.expected, qPrintable(QStringLiteral("%1: %2 units, from %3 on: %4")
                                                       .arg(QLatin1String(c.name))
                                                       .arg(now.size())
                                                       .arg(c.at)
                                                       .arg(now.mid(std::max(0, c.at - 3), 12))));
            QCOMPARE(now.toUcs4().size(), Max);
            QCoreApplication::processEvents();
        }
    }

    // A one-line edit's length limit counts characters: a surrogate pair in the last room fits
    // whole, and a pair that does not fit is left out whole, never split.
    void aLineEditsLimitCountsCharacters() {
        ShellFixture shell;
        const QString face = QStringLiteral("\U0001F600");
        struct Case {
            const char* name;
            QString before;
            QString pasted;
            QString expected;
        };
        const Case cases[] = {
            {"a pair in the last room", QStringLiteral("abcd"), face + QStringLiteral("x"), QStringLiteral("abcd") + face},
            {"a pair past the room", QStringLiteral("abcde"), face, QStringLiteral("abcde")},
            {"pairs before", face.repeated(4), face + face, face.repeated(5)},
        };
        for (const Case& c : cases) {
            QLineEdit edit;
            edit.setMaxLength(5);
            edit.show();
            edit.setText(c.before);
            edit.end(false);
            QGuiApplication::clipboard()->setText(c.pasted);
            edit.paste();
            QVERIFY2(edit.text() == c.expected, c.name);
            ShellFixture::settle();
        }
    }

    // A paste larger than the room left puts in what fits and says that the rest did not (string 33,
    // once, after the paste), in the notes as in a sheet's edit field at its limit; typing there
    // is refused quietly.
    void aPastePastTheLimitPutsInWhatFitsAndSaysSo() {
        ShellFixture shell;
        SheetWindow* sheet = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(sheet);
        constexpr int Max = NotesWindow::MaxNotesChars;
        sheet->sheet()->notes = std::string(Max - 4, 'n');
        QVERIFY(openNotesWindow(sheet->sheet()));
        auto* notes = qobject_cast<NotesWindow*>(notesWindowOf(sheet->sheet()));
        QVERIFY(notes);
        QPlainTextEdit* edit = notes->edit();
        markModified(sheet->sheet(), 0);
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setText(QStringLiteral("123456789"));
        shell.host.messages.clear();
        edit->paste();
        QCOMPARE(edit->toPlainText(), QString(Max - 4, QLatin1Char('n')) + QStringLiteral("1234"));
        QVERIFY(isModified(sheet->sheet()));
        QVERIFY(shell.host.messages.empty());  // not inside the edit
        QTRY_COMPARE_WITH_TIMEOUT(shell.host.messages.size(), size_t(1), test::HangGuardMs);
        QCOMPARE(shell.host.lastText(), std::string("Insufficient memory."));
        QCOMPARE(shell.host.messages.back().caption, std::string("Error"));  // the out-of-memory message's style
        QCOMPARE(shell.host.messages.back().style & MsgIconMask, int(MsgIconError));
        edit->undo();  // one undo takes the whole cut-short paste back
        QCOMPARE(edit->toPlainText(), QString(Max - 4, QLatin1Char('n')));
        // A paste over the whole text, or into empty notes, keeps the limit to the character.
        QGuiApplication::clipboard()->setText(QString(Max + 5, QLatin1Char('p')));
        for (bool emptied : {false, true}) {
            edit->selectAll();
            if (emptied)
                QTest::keyClick(edit, Qt::Key_Delete);
            edit->paste();
            QCOMPARE(edit->toPlainText(), QString(Max, QLatin1Char('p')));
            QCoreApplication::processEvents();
        }

        auto* player = controlNamed<QLineEdit>(sheet, "PlayerName");
        QVERIFY(player);
        player->setFocus();
        player->end(false);
        int room = player->maxLength() - static_cast<int>(player->text().size());
        QString before = player->text();
        QGuiApplication::clipboard()->setText(QString(room + 500, QLatin1Char('p')));
        shell.host.messages.clear();
        player->paste();
        QCOMPARE(player->text(), before + QString(room, QLatin1Char('p')));
        QTRY_COMPARE_WITH_TIMEOUT(shell.host.messages.size(), size_t(1), test::HangGuardMs);
        QCOMPARE(shell.host.lastText(), std::string("Insufficient memory."));
        shell.host.messages.clear();
        // Letters typed into the full edit are refused without a message, which would take the
        // keys that follow.
        QString full = player->text();
        QTest::keyClicks(player, QStringLiteral("xyz"));
        QCoreApplication::processEvents();
        QCOMPARE(player->text(), full);
        QVERIFY(shell.host.messages.empty());
        QGuiApplication::clipboard()->setText(QStringLiteral("fits"));
        player->setText(QString());
        player->paste();
        QTest::qWait(20);
        QVERIFY(shell.host.messages.empty());
    }
};

QTEST_MAIN(SheetWindowTest)
#include "sheet_window_test.moc"
