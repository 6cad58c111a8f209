// The print-template editor: the sample template opened from File Open, the tools driven by the
// mouse, keys moving the selection, text typed in place with the ruler's stops and indents, a text
// object's length limit in the Edit Object dialog and in place, the page
// dialogs with the background references that follow, objects pasted into another template, saving
// and reopening, and the open sample character printed through the edited template to PDF; with the
// tour pictures of the editor and its dialogs.
#include <QtTest>

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QFontDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "gui/platform/picture_clipboard.h"
#include "gui/platform/qt_clipboard_system.h"
#include "gui/print/print_driver.h"
#include "gui/print/printer_access.h"
#include "gui/print/template_dialogs.h"
#include "gui/print/template_ruler.h"
#include "gui/print/template_view.h"
#include "gui/shell/button_bar.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/new_file_dialog.h"
#include "gui/windows/print_template_window.h"
#include "print/template_editing.h"
#include "print/template_formats.h"
#include "print/template_writer.h"
#include "print/text_format.h"
#include "support/scripted_host.h"
#include "screenshot_support.h"
#include "font_dialog_support.h"
#include "shell_test_support.h"
#include "window_system_close.h"

namespace scrivan::test {
namespace {

QString pdfText(const QString& pdf) {
    QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return QString();
    QProcess process;
    process.start(program, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

PrintTemplateWindow* openTemplate(const QString& path) {
    MdiChild* made = nullptr;
    openDocument(nullptr, path.toStdString(), QFileInfo(path).fileName().toStdString(), &made, false);
    return qobject_cast<PrintTemplateWindow*>(made);
}

QPoint viewPoint(TemplateView* view, DevicePoint page) { return view->toView(page); }

void drag(QWidget* target, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(target, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(target, (from + to) / 2);
    QTest::mouseMove(target, to);
    QTest::mouseRelease(target, Qt::LeftButton, modifiers, to);
}

// The control of a dialog by its id.
template <typename T>
T* control(QWidget* dialog, int id) {
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->property("controlId").toInt() == id || w->property("ctlId").toInt() == id)
            if (auto* found = qobject_cast<T*>(w))
                return found;
    return nullptr;
}

void setSettingOff(const IntSetting& setting) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    writeSetting(key.get(), setting, 0);
}

std::vector<uint8_t> bytesOf(const PrintTemplate& t) { return writePrintTemplate(t).value_or(std::vector<uint8_t>{}); }

QByteArray rawOf(const Picture& picture) {
    return QByteArray(reinterpret_cast<const char*>(picture.raw.data()), static_cast<qsizetype>(picture.raw.size()));
}

QString writeFile(const QTemporaryDir& folder, const char* name, const QByteArray& bytes) {
    QString path = folder.filePath(QLatin1String(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Once the next modal dialog shows and has put the focus on a control: the action on both. A
// dialog the action left open (a failed check) is cancelled, so the test goes on to report it.
void whenModalHasFocus(std::function<void(QDialog*, QWidget*)> action, QDeadlineTimer limit = hangGuard()) {
    QTimer::singleShot(10, [action, limit] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && (dialog->focusWidget() || limit.hasExpired())) {
            QPointer<QDialog> shown(dialog);
            action(dialog, dialog->focusWidget() ? dialog->focusWidget() : dialog);
            if (shown && shown->isVisible())
                shown->reject();
        } else if (!limit.hasExpired())
            whenModalHasFocus(action, limit);
    });
}

// Esc to the focused control of the next dialog; whether the dialog went.
void escapeWhenModalShows(bool& closed) {
    whenModalHasFocus([&closed](QDialog* dialog, QWidget* focus) {
        QTest::keyClick(focus, Qt::Key_Escape);
        closed = !dialog->isVisible();
    });
}

}  // namespace

class TemplateEditorTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        rememberedPrinter() = {"PDF", "PDF", "file"};
        editorTools() = EditorTools{};
    }

    // File New's print template asks for the game system with the current one already chosen.
    void aNewTemplateOffersTheCurrentGameSystem() {
        ShellFixture shell;
        QVERIFY(openSample("Examples/Dravik/osric_fenmoor.chr"));
        QCOMPARE(currentGameSystem(), std::string("Dravik"));
        QString shown;
        bool okEnabled = false;
        whenModalShows([&](QDialog* newFileDialog) {
            whenModalShows([&](QDialog* choose) {
                shown = control<QComboBox>(choose, 101)->currentText();
                okEnabled = control<QPushButton>(choose, 1)->isEnabled();
                // Enter where the typing goes: the combo box's edit.
                QTest::keyClick(control<QComboBox>(choose, 101)->lineEdit(), Qt::Key_Return);
                if (choose->isVisible())
                    choose->done(2);
            });
            qobject_cast<DialogObject*>(newFileDialog)->dispatchCommand(NewFileDialog::PrintTemplateButtonId);
        });
        newFile(shell.frame.get());
        QCOMPARE(shown, QStringLiteral("Dravik"));
        QVERIFY(okEnabled);
        ShellFixture::settle();
        PrintTemplateWindow* made = nullptr;
        for (MdiChild* child : shell.children())
            if (auto* window = qobject_cast<PrintTemplateWindow*>(child))
                made = window;
        QVERIFY(made);
        QCOMPARE(std::string(made->printTemplate().gameSystem.view()), std::string("Dravik"));
        QCOMPARE(readSetting(openProgramKey().get(), setting::GameSystem, 24), std::string("Dravik"));
    }

    void theToolsDrawSelectMoveAndSizeWithTheMouse() {
        ShellFixture shell;
        QTemporaryDir folder;
        PrintTemplateWindow* window = openTemplate(copySample("dravik.prt", folder));
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("MdiPrintTemplateChild"));
        QVERIFY(window->windowTitle().startsWith(QLatin1String("dravik.prt: Sheet")));
        QCOMPARE(shell.frame->shownMenu(), ChildMenu::PrintTemplate);
        PrintTemplate& t = window->printTemplate();
        TemplateView* view = window->view();
        QWidget* paper = view->viewport();
        int before = t.currentPage()->objectCount();

        // A rectangle drawn on empty paper: selected alone, the Cursor tool current again.
        window->onCommand(ToolRectangle);
        drag(paper, QPoint(30, 20), QPoint(70, 50));
        QCOMPARE(t.currentPage()->objectCount(), before + 1);
        TemplateObject& box = *t.currentPage()->objects.back();
        QCOMPARE(box.kind, int16_t(ObjectRectangle));
        QCOMPARE(selectedCount(t), 1);
        QCOMPARE(editorTools().command, int(ToolCursor));
        QCOMPARE(editorTools().previousKind, int(ObjectRectangle));
        QVERIFY(isModified(t));

        // A plain click that only selects leaves the template as it was.
        t.flags &= ~TemplateModified;
        QPoint onFrame = viewPoint(view, {box.device.left, box.device.top + 10});
        QTest::mouseClick(paper, Qt::LeftButton, {}, onFrame);
        QCOMPARE(selectedCount(t), 1);
        QVERIFY(!isModified(t));
        window->onCommand(ToolEllipse);
        QTest::mouseClick(paper, Qt::LeftButton, {}, onFrame);
        QCOMPARE(editorTools().command, int(ToolCursor));
        QVERIFY(!isModified(t));

        // Moving by the frame, then by the keys.
        DeviceRect was = box.device;
        drag(paper, onFrame, onFrame + QPoint(12, 8));
        QCOMPARE(box.device.left, was.left + 12);
        QCOMPARE(box.device.top, was.top + 8);
        QTest::keyClick(view, Qt::Key_Left);
        QCOMPARE(box.device.left, was.left + 11);
        QVERIFY(isModified(t));

        // Sizing by the lower right handle.
        QPoint handle = viewPoint(view, {box.device.right, box.device.bottom});
        drag(paper, handle, handle + QPoint(20, 10));
        QCOMPARE(box.device.right, was.right + 11 + 20 + 1);

        // The right button draws with the last drawing tool used.
        QTest::mousePress(paper, Qt::RightButton, {}, QPoint(200, 300));
        QTest::mouseMove(paper, QPoint(240, 330));
        QTest::mouseRelease(paper, Qt::RightButton, {}, QPoint(240, 330));
        QCOMPARE(t.currentPage()->objects.back()->kind, int16_t(ObjectRectangle));
        QCOMPARE(t.currentPage()->objectCount(), before + 2);

        // The editor's bar shows the current tool pressed, and goes with the last editor.
        ButtonBar* bar = frameFurniture()->printTemplateBar();
        QVERIFY(bar);
        QVERIFY(bar->isPressed(ToolCursor));
        window->onCommand(ToolLine);
        QVERIFY(bar->isPressed(ToolLine) && !bar->isPressed(ToolCursor));
        window->onCommand(ToolCursor);

        // Delete removes the selection; Duplicate offsets copies by 16 pixels.
        QVERIFY(window->onCommand(CmdClear));
        QCOMPARE(t.currentPage()->objectCount(), before + 1);
        selectAll(t, false);
        setSelected(box, true);
        window->onCommand(CmdDuplicate);
        QCOMPARE(t.currentPage()->objects.back()->device.left, box.device.left + 16);
        window->destroyWindow();
        QVERIFY(!frameFurniture()->printTemplateBar());
    }

    void textIsTypedInPlaceAndTheRulerSetsStopsAndIndents() {
        ShellFixture shell;
        QTemporaryDir folder;
        PrintTemplateWindow* window = openTemplate(copySample("dravik.prt", folder));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateView* view = window->view();
        window->onCommand(1272);
        QVERIFY(editorTools().showRulers);
        window->onCommand(ToolTextBox);
        drag(view->viewport(), QPoint(40, 400), QPoint(400, 480));
        QPlainTextEdit* edit = view->inPlaceEdit();
        QVERIFY(edit);
        TemplateObject* box = view->editObject();
        QCOMPARE(box->kind, int16_t(ObjectTextBox));
        QTest::keyClicks(edit, "Hello");
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "Lamplighter");
        TemplateRuler* ruler = view->ruler();
        QVERIFY(ruler);
        QCOMPARE(ruler->geometry().bottom() + 1, box->bounds.top - t.originY);

        // The kind box goes round the four kinds; a click on the tab area adds a stop of that kind.
        QPoint kindBox(4 + TemplateRuler::PictureWidth / 2, TemplateRuler::Height / 2);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(ruler, Qt::LeftButton, {}, kindBox);
        QCOMPARE(ruler->tabKind(), 3);
        QTest::mouseClick(ruler, Qt::LeftButton, {}, kindBox);
        QCOMPARE(ruler->tabKind(), 0);
        int x = TemplateRuler::Inset + 96;
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(x, 21));
        QCOMPARE(box->textFormat.tabs.size(), size_t(1));
        QCOMPARE(box->textFormat.tabs[0].position, int16_t(1440));
        // Dragged along, then off the ruler.
        drag(ruler, QPoint(x, 21), QPoint(x + 48, 21));
        QCOMPARE(box->textFormat.tabs.size(), size_t(1));
        QCOMPARE(box->textFormat.tabs[0].position, int16_t(2160));
        drag(ruler, QPoint(x + 48, 21), QPoint(x + 48, 60));
        QVERIFY(box->textFormat.tabs.empty());
        // The left indent marker dragged half an inch.
        QPoint marker(TemplateRuler::Inset + 3, 12);
        drag(ruler, marker, marker + QPoint(48, 0));
        QCOMPARE(box->textFormat.leftIndent, int16_t(720));
        saveScreenshot(window, QStringLiteral("template-editor-ruler"));

        // A click on the paper takes the text into the object.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(600, 700));
        QTRY_VERIFY_WITH_TIMEOUT(!view->inPlaceEdit(), test::HangGuardMs);
        QCOMPARE(box->text.value_or(""), std::string("Hello\r\nLamplighter"));

        // Tab goes round the objects; a double click opens the text under the mouse again.
        selectAll(t, false);
        setSelected(*t.currentPage()->objects.back(), true);
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(firstSelectedObject(t), t.currentPage()->objects.front().get());
        QTest::keyClick(view, Qt::Key_Backtab);
        QCOMPARE(firstSelectedObject(t), box);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->toView({box->device.left + 20, box->device.top + 20}));
        QVERIFY(view->inPlaceEdit());
        QCOMPARE(view->editObject(), box);
        QCOMPARE(view->inPlaceEdit()->toPlainText(), QStringLiteral("Hello\nLamplighter"));
        window->destroyWindow();
    }

    // A double click on another text while one is edited in place, handled in one go (as the window
    // system hands it on when the program is busy, or as a run kept it): the first text is taken in,
    // and the second opens for editing and stays open; the end of the first edit, which waits for
    // its event to be handled, ends that edit only.
    void aDoubleClickOnAnotherTextOpensItWhileTheFirstIsTakenIn() {
        ShellFixture shell;
        QTemporaryDir folder;
        PrintTemplateWindow* window = openTemplate(copySample("dravik.prt", folder));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateView* view = window->view();
        std::vector<TemplateObject*> texts;
        for (auto& object : t.currentPage()->objects)
            if (isTextKind(object->kind) && view->viewport()->rect().contains(
                                                view->toView({object->device.left + 4, object->device.top + 4})))
                texts.push_back(object.get());
        QVERIFY(texts.size() >= 2);
        TemplateObject* first = texts[0];
        TemplateObject* second = texts[1];
        view->openInPlaceEdit(*first);
        QVERIFY(view->inPlaceEdit());
        QCOMPARE(QApplication::focusWidget(), view->inPlaceEdit());
        postWindowSystemDoubleClick(view->viewport(), view->toView({second->device.left + 4, second->device.top + 4}));
        ShellFixture::settle();
        QCOMPARE(view->editObject(), second);
        QVERIFY(view->inPlaceEdit() && view->inPlaceEdit()->isVisible());
        QCOMPARE(QApplication::focusWidget(), view->inPlaceEdit());
        window->destroyWindow();
    }

    // Ending the text edit in place (a save, a command) keeps the keys in the template window: the
    // editor going does not pass the focus on to a field of a sheet window behind it.
    void theTemplateWindowKeepsTheKeysWhenTheTextEditEnds() {
        ShellFixture shell;
        QTemporaryDir folder;
        SheetWindow* sheet = openSample("Examples/Dravik/wenna_ash.chr");
        QVERIFY(sheet);
        PrintTemplateWindow* window = openTemplate(copySample("dravik.prt", folder));
        QVERIFY(window);
        TemplateView* view = window->view();
        window->onCommand(ToolTextBox);
        drag(view->viewport(), QPoint(40, 400), QPoint(400, 480));
        QPlainTextEdit* edit = view->inPlaceEdit();
        QVERIFY(edit);
        QTest::keyClicks(edit, "Ferry");
        QCOMPARE(QApplication::focusWidget(), edit);
        window->onCommand(CmdSave);
        ShellFixture::settle();
        QVERIFY(!view->inPlaceEdit());
        QCOMPARE(QApplication::focusWidget(), view);
        // Tab goes round the template's objects, not into the sheet's fields.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view);
        QCOMPARE(shell.frame->activeChild(), window);
        window->destroyWindow();
    }

    void pageDialogsCheckBeforeApplyingAndReferencesFollow() {
        ShellFixture shell;
        QTemporaryDir folder;
        PrintTemplateWindow* window = openTemplate(copySample("dravik.prt", folder));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        int frame = -1;
        for (int i = 0; i < t.pageCount(); ++i)
            if (t.pages[size_t(i)]->name == "Frame")
                frame = i;
        QVERIFY(frame >= 0);
        window->showPage(frame);
        // Renaming the background page asks once and every page naming it follows.
        shell.host.queueAnswer(ResultYes);
        whenModalShows([](QDialog* dialog) {
            saveScreenshot(dialog, QStringLiteral("template-page-info"));
            control<QLineEdit>(dialog, 100)->setText(QStringLiteral("Border"));
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(1098);
        QCOMPARE(t.pages[size_t(frame)]->name, std::string("Border"));
        QCOMPARE(t.pages[0]->background.value_or(""), std::string("Border"));
        QVERIFY(window->windowTitle().endsWith(QLatin1String("Border")));

        // A name taken by another page keeps the dialog open with nothing changed; Cancel then cancels.
        whenModalShows([](QDialog* dialog) {
            control<QLineEdit>(dialog, 100)->setText(QStringLiteral("sheet"));
            control<QPushButton>(dialog, 1)->click();
            QVERIFY(dialog->isVisible());
            control<QPushButton>(dialog, 2)->click();
        });
        window->onCommand(1098);
        QCOMPARE(t.pages[size_t(frame)]->name, std::string("Border"));

        // The page list: a page added after the first, then its tour picture.
        window->showPage(0);
        whenModalShows([](QDialog* list) {
            whenModalShows([](QDialog* info) { control<QPushButton>(info, 1)->click(); });
            control<QPushButton>(list, 101)->click();
            saveScreenshot(list, QStringLiteral("template-page-list"));
            control<QPushButton>(list, 2)->click();
        });
        int pages = t.pageCount();
        window->onCommand(CmdPrintTemplatePages);
        QCOMPARE(t.pageCount(), pages + 1);
        QCOMPARE(t.pages[1]->name, std::string("Page 2"));
        window->destroyWindow();
    }

    void objectsPasteIntoAnotherTemplateAndTheTemplateReopensTheSame() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString path = copySample("dravik.prt", folder);
        PrintTemplateWindow* first = openTemplate(path);
        QVERIFY(first);
        PrintTemplate& t = first->printTemplate();
        selectAll(t, true);
        int copied = selectedCount(t);
        first->onCommand(CmdCopy);
        PrintTemplateWindow* other = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(other);
        PrintTemplate& u = other->printTemplate();
        int before = u.currentPage()->objectCount();
        int32_t lastId = u.lastTextId;
        other->onCommand(CmdPaste);
        QCOMPARE(u.currentPage()->objectCount(), before + copied);
        QCOMPARE(selectedCount(u), copied);
        for (int i = before; i < u.currentPage()->objectCount(); ++i)
            if (isTextKind(u.currentPage()->objects[size_t(i)]->kind))
                QVERIFY(u.currentPage()->objects[size_t(i)]->textId > lastId);
        other->destroyWindow();

        // Aligning changes the template; saved and reopened it is the same template.
        first->onCommand(AlignEdgeLeft);
        QVERIFY(isModified(t));
        QVERIFY(first->save(false));
        std::vector<uint8_t> saved = bytesOf(t);
        first->destroyWindow();
        ShellFixture::settle();
        PrintTemplateWindow* again = openTemplate(path);
        QVERIFY(again);
        QVERIFY(bytesOf(again->printTemplate()) == saved);
        QVERIFY(!isModified(again->printTemplate()));
        again->destroyWindow();
    }

    void theOpenSampleCharacterPrintsThroughTheEditedTemplate() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils are not installed");
        ShellFixture shell;
        setSettingOff(setting::AskForFilters);
        QTemporaryDir folder;
        SheetWindow* sheet = openSample("Examples/Dravik/tamsin_reedwater.chr");
        QVERIFY(sheet);
        PrintTemplateWindow* window = openTemplate(copySample("dravik.prt", folder));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        // An unsaved text on the first page prints with the sheet.
        TemplateObject* label = createObject(t, ObjectText, {40, 900}, {400, 940}, false);
        label->text = "Edited in the template editor";
        window->showPage(0);
        selectAll(t, false);
        setSelected(*label, true);
        QString pdf = folder.filePath(QStringLiteral("edited.pdf"));
        PrintDialogRunner previous =
            setPrintDialogRunner([](QWidget*, QPrinter&, int, PrintDialogChoice&) { return true; });
        shell.host.queueFileChoice({{pdf.toStdString()}, 0, 0});
        window->onCommand(CmdPrintThroughTemplate);
        setPrintDialogRunner(std::move(previous));
        QString text = pdfText(pdf);
        QVERIFY(text.contains(QLatin1String("Tamsin Reedwater")));
        QVERIFY(text.contains(QLatin1String("Edited in the template editor")));
        QCOMPARE(t.currentPageIndex, int16_t(0));
        QCOMPARE(selectedObjects(t), std::vector<TemplateObject*>{label});  // the selection survives the print
        QVERIFY(!(t.flags & TemplatePrinting));
        QVERIFY(t.resolutionX == window->view()->logicalDpiX());
        window->destroyWindow();
    }

    void editObjectKeepsALinesDirectionAndTakesTypedLengths() {
        ShellFixture shell;
        setMeasureUnit(1);
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateObject* line = createObject(t, ObjectLine, {300, 100}, {100, 200}, false);
        std::array<int32_t, 4> was = line->twips;
        // Unchanged fields give the object's own twips back.
        whenModalShows([](QDialog* dialog) { control<QPushButton>(dialog, 1)->click(); });
        window->onCommand(1087);
        QCOMPARE(line->twips, was);
        whenModalShows([](QDialog* dialog) {
            QCOMPARE(control<QLineEdit>(dialog, 101)->text(), QStringLiteral("2.08\""));
            auto* width = control<QLineEdit>(dialog, 101);
            width->setText(QStringLiteral("1\""));
            emit width->textEdited(width->text());
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(1087);
        QCOMPARE(line->twips[2], line->twips[0] - 1440);  // the far end stays on the left
        QCOMPARE(line->twips[3], was[3]);
        setMeasureUnit(-1);
        window->destroyWindow();
    }

    void valueAndInformationDialogsRefuseWhatIsOutOfRange() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        double value = 0;
        whenModalShows([&shell](QDialog* dialog) {
            auto* edit = control<QLineEdit>(dialog, 101);
            edit->setText(QStringLiteral("0"));
            control<QPushButton>(dialog, 1)->click();
            QCOMPARE(QString::fromStdString(shell.host.lastText()),
                     QStringLiteral("The value must be in the range 0.010000 to 32.000000"));
            edit->setText(QStringLiteral("10.5"));
            control<QPushButton>(dialog, 1)->click();
        });
        QVERIFY(runValueDialog(window, "LineThicknessDlg", 1, 0.01, 32, value));
        QCOMPARE(value, 10.5);
        // A refused value is not kept however the dialog then closes: accepted some other way
        // than by its OK button, it gives back the value it started with.
        whenModalShows([](QDialog* dialog) {
            control<QLineEdit>(dialog, 101)->setText(QStringLiteral("99999"));
            control<QPushButton>(dialog, 1)->click();
            QVERIFY(dialog->isVisible());
            dialog->accept();
        });
        QVERIFY(runValueDialog(window, "LineThicknessDlg", 2, 0.01, 32, value));
        QCOMPARE(value, 2.0);

        // The level is refused beyond what the file holds; the game system's letter case alone changes nothing.
        whenModalShows([&shell](QDialog* dialog) {
            auto* level = control<QLineEdit>(dialog, 103);
            for (const char* refused : {"32768", "65535", "x"}) {
                level->setText(QLatin1String(refused));
                control<QPushButton>(dialog, 1)->click();
                QCOMPARE(QString::fromStdString(shell.host.lastText()), QStringLiteral("Level must be less than 32768"));
                QVERIFY(dialog->isVisible());
            }
            level->setText(QStringLiteral("1"));
            control<QComboBox>(dialog, 101)->setEditText(QStringLiteral("DRAVIK"));
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(1091);
        QVERIFY(!isModified(t));
        whenModalShows([](QDialog* dialog) {
            control<QCheckBox>(dialog, 108)->setChecked(true);
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(1091);
        QVERIFY(isModified(t));
        QVERIFY(t.flags & TemplateInhibitDetails);

        // Print with no open sheet of the template's game system names it and does nothing else.
        window->onCommand(CmdPrintThroughTemplate);
        QCOMPARE(QString::fromStdString(shell.host.lastText()),
                 QStringLiteral("No character sheets using the DRAVIK game system are currently open."));
        window->destroyWindow();
    }

    // Pastes are cut to what the in-place editor and the file hold, so the template still saves; the
    // highest level the file holds is kept through a save.
    void pastesAreCutToWhatTheEditorAndTheFileHold() {
        ShellFixture shell;
        QTemporaryDir folder;
        QString path = copySample("dravik.prt", folder);
        PrintTemplateWindow* window = openTemplate(path);
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateView* view = window->view();
        window->onCommand(ToolTextBox);
        drag(view->viewport(), QPoint(40, 400), QPoint(400, 480));
        QPlainTextEdit* edit = view->inPlaceEdit();
        QVERIFY(edit);
        QTest::keyClicks(edit, "ab");
        edit->moveCursor(QTextCursor::Start);
        QApplication::clipboard()->setText(QString(20000, QLatin1Char('x')));
        window->onCommand(CmdPaste);
        QCOMPARE(edit->toPlainText(), QString(4998, QLatin1Char('x')) + QStringLiteral("ab"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(600, 700));
        QTRY_VERIFY_WITH_TIMEOUT(!view->inPlaceEdit(), test::HangGuardMs);

        // Outside the editor a text becomes an object of at most 32767 bytes, never splitting a character.
        selectAll(t, false);
        QApplication::clipboard()->setText(QString(20000, QChar(0x00E9)));
        window->onCommand(CmdPaste);
        TemplateObject* pasted = firstSelectedObject(t);
        QVERIFY(pasted && pasted->kind == ObjectText);
        QCOMPARE(pasted->text->size(), size_t(32766));
        // A picture wider than the file's twips is scaled down in its proportions.
        QImage wide(4000, 200, QImage::Format_RGB32);
        wide.fill(Qt::white);
        QApplication::clipboard()->setImage(wide);
        window->onCommand(CmdPaste);
        pasted = firstSelectedObject(t);
        QVERIFY(pasted && pasted->kind == ObjectBitmap);
        for (int32_t value : pasted->twips)
            QVERIFY2(fitsTwips(value), qPrintable(QString::number(value)));
        QCOMPARE((pasted->twips[2] - pasted->twips[0]) / (pasted->twips[3] - pasted->twips[1]), 20);
        // Moved by the keys past the edge, it stops there.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        for (int32_t value : pasted->twips)
            QVERIFY2(fitsTwips(value), qPrintable(QString::number(value)));

        whenModalShows([](QDialog* dialog) {
            control<QLineEdit>(dialog, 103)->setText(QStringLiteral("32767"));
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(1091);
        QCOMPARE(t.level, 32767);
        QVERIFY(window->save(false));
        window->destroyWindow();
        ShellFixture::settle();
        PrintTemplateWindow* again = openTemplate(path);
        QVERIFY(again);
        QCOMPARE(again->printTemplate().level, 32767);
        again->destroyWindow();
    }

    // A text object's text edits, in the Edit Object dialog and in place, stop at 5000 characters
    // (a surrogate pair is one, never split): a change past it keeps of what it put in only what
    // fits, wherever it went, says so, and one Undo takes it back; a key at the limit is refused. A
    // stored text longer already stays whole, byte for byte while it is not edited, takes nothing
    // more and may be shortened.
    void aTextObjectsEditsStopAtTheLimitAndKeepWhatWasThere() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateView* view = window->view();
        const QString near = QStringLiteral("0123456789").repeated(499);  // ten short of the limit
        const QString full = near + QStringLiteral("ABCDEFGHIJ");
        const QString face = QStringLiteral("\U0001F600");
        const QString pasted = QStringLiteral("abcdefghijklmnopqrst");
        // Past the limit, with line ends as a file may hold them: a lone LF among the CR LFs.
        std::string over;
        for (int i = 0; i < 500; ++i)
            over += "0123456789\r\n";
        over += "lone\nend";
        const QString overShown = QString::fromStdString(over).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        struct Case {
            const char* name;
            QString stored;  // as the edit shows it; `over` when empty
            int at;          // the cursor, in UTF-16 units
            QString pasted;  // a paste, or
            Qt::Key key;     // a key typed
            QString typed;
            QString shown;  // the edit's text after it
            bool said;      // "Insufficient memory."
        };
        const Case cases[] = {
            {"a paste at the start", near, 0, pasted, {}, {}, pasted.left(10) + near, true},
            {"a paste in the middle", near, 2000, pasted, {}, {}, near.left(2000) + pasted.left(10) + near.mid(2000), true},
            {"a paste at the end", near, int(near.size()), pasted, {}, {}, near + pasted.left(10), true},
            {"a pair in the last room", full.left(4999), 4999, face + face, {}, {}, full.left(4999) + face, true},
            {"a pair typed in the last room", full.left(4999), 4999, {}, Qt::Key_unknown, face, full.left(4999) + face, false},
            {"a key at the limit", full, 100, {}, Qt::Key_X, QStringLiteral("x"), full, false},
            {"over the limit, untouched", {}, 0, {}, {}, {}, overShown, false},
            {"over the limit, a key", {}, 10, {}, Qt::Key_X, QStringLiteral("x"), overShown, false},
            {"over the limit, a paste", {}, 10, pasted, {}, {}, overShown, true},
            {"over the limit, shortened", {}, 10, {}, Qt::Key_Backspace, {}, overShown.left(9) + overShown.mid(10), false},
        };
        TemplateObject* box = createObject(t, ObjectTextBox, {100, 100}, {2000, 600}, false);
        QVERIFY(box);
        for (bool inPlace : {false, true}) {
            for (const Case& c : cases) {
                const QString name = QLatin1String(inPlace ? "in place, " : "dialog, ") + QLatin1String(c.name);
                const std::string stored = c.stored.isEmpty() ? over : c.stored.toStdString();
                box->text = stored;
                selectAll(t, false);
                setSelected(*box, true);
                shell.host.messages.clear();
                QString before, after, undone, redone;
                bool said = false;
                auto edit = [&](QPlainTextEdit* edit) {
                    before = edit->toPlainText();
                    QTextCursor caret = edit->textCursor();
                    caret.setPosition(c.at);
                    edit->setTextCursor(caret);
                    if (!c.pasted.isEmpty()) {
                        QApplication::clipboard()->setText(c.pasted);
                        edit->paste();
                    } else if (c.key) {
                        QTest::sendKeyEvent(QTest::Click, edit, c.key, c.typed, Qt::NoModifier);
                    }
                    after = edit->toPlainText();
                    if (c.said)
                        said = QTest::qWaitFor([&] { return !shell.host.messages.empty(); }, HangGuardMs);
                    ShellFixture::settle();
                    if (after != before) {
                        edit->undo();
                        undone = edit->toPlainText();
                        edit->redo();
                        redone = edit->toPlainText();
                    }
                };
                if (inPlace) {
                    view->openInPlaceEdit(*box);
                    QVERIFY(view->inPlaceEdit());
                    edit(view->inPlaceEdit());
                    view->commitInPlaceEdit();
                } else {
                    whenModalShows([&](QDialog* dialog) {
                        if (auto* text = control<QPlainTextEdit>(dialog, 108))
                            edit(text);
                        control<QPushButton>(dialog, 1)->click();
                    });
                    window->onCommand(1087);
                }
                QVERIFY2(before == (c.stored.isEmpty() ? overShown : c.stored), qPrintable(name));
                QVERIFY2(after == c.shown, qPrintable(QStringLiteral("%1: %2 units: %3")
                                                          .arg(name)
                                                          .arg(after.size())
                                                          .arg(after.left(24))));
                if (after != before) {
                    QVERIFY2(undone == before, qPrintable(name));
                    QVERIFY2(redone == after, qPrintable(name));
                }
                QVERIFY2(said == c.said, qPrintable(name));
                if (!c.said)
                    QVERIFY2(shell.host.messages.empty(), qPrintable(name));
                else
                    QCOMPARE(shell.host.lastText(), std::string("Insufficient memory."));
                // What the edit shows goes into the object; a text not changed stays as it was stored.
                const std::string kept =
                    after == before ? stored : QString(after).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
                QVERIFY2(box->text.value_or("") == kept,
                         qPrintable(QStringLiteral("%1: %2 bytes kept").arg(name).arg(box->text.value_or("").size())));
            }
        }
        window->destroyWindow();
    }

    // The font choice sets a text object's face, size, pitch and family, and its colour.
    void theFontChoiceSetsATextsFaceSizeAndColour() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateObject* label = createObject(t, ObjectText, {40, 900}, {400, 940}, false);
        label->text = "Coloured";
        bool colourShown = false;
        whenModalShows([&colourShown](QDialog* dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("TextFontDialog"));
            auto* fonts = dialog->findChild<QFontDialog*>();
            QVERIFY(clickFontFace(fonts, QStringLiteral("Liberation Serif")));
            typeFontSize(fonts, 14);
            whenModalShows([&colourShown](QDialog* colours) {
                auto* chooser = qobject_cast<QColorDialog*>(colours);
                QVERIFY(chooser);
                chooser->setCurrentColor(QColor(200, 16, 32));
                colourShown = true;
                chooser->accept();
            });
            dialog->findChild<QPushButton*>(QStringLiteral("fontColor"))->click();
            dialog->accept();
        });
        window->onCommand(FmtFont);
        QVERIFY(colourShown);
        QCOMPARE(label->textFormat.face.str(), std::string("Liberation Serif"));
        QCOMPARE(label->textFormat.size, int16_t(280));
        QCOMPARE(label->textFormat.textColor, uint32_t(200 | 16 << 8 | 32 << 16));
        QCOMPARE(int(label->textFormat.pitchAndFamily), 0x12);  // variable pitch, roman
        QCOMPARE(int(label->textFormat.charset), 0);
        QVERIFY(isModified(t));

        // Cancel leaves the text as it was.
        whenModalShows([](QDialog* dialog) {
            auto* fonts = dialog->findChild<QFontDialog*>();
            QVERIFY(clickFontFace(fonts, QStringLiteral("Liberation Mono")));
            typeFontSize(fonts, 20);
            dialog->reject();
        });
        window->onCommand(FmtFont);
        QCOMPARE(label->textFormat.face.str(), std::string("Liberation Serif"));
        QCOMPARE(label->textFormat.size, int16_t(280));
        window->destroyWindow();
    }

    // Copy Formats on one object, Paste Formats on others: they take its line fill, and its text
    // format when they are texts.
    void copiedFormatsArePastedOntoOtherObjects() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateObject* source = createObject(t, ObjectText, {40, 900}, {400, 940}, false);
        source->text = "Source";
        source->lineFill.flags = LineFramed | LineFilled;
        source->lineFill.fillColor = 0x00C0FF;
        source->textFormat.style = TextBold;
        source->textFormat.size = 480;
        TemplateObject* target = createObject(t, ObjectText, {40, 1000}, {400, 1040}, false);
        target->text = "Target";
        TemplateObject* box = createObject(t, ObjectRectangle, {500, 1000}, {600, 1040}, false);
        const int16_t boxSize = box->textFormat.size;
        t.flags &= ~TemplateModified;

        selectAll(t, false);
        setSelected(*source, true);
        QVERIFY(window->onCommand(1094));
        selectAll(t, false);
        setSelected(*target, true);
        setSelected(*box, true);
        QVERIFY(window->onCommand(1095));
        QCOMPARE(target->lineFill.fillColor, uint32_t(0x00C0FF));
        QVERIFY(target->lineFill.filled() && box->lineFill.filled());
        QCOMPARE(target->textFormat.style, int16_t(TextBold));
        QCOMPARE(target->textFormat.size, int16_t(480));
        QCOMPARE(box->textFormat.size, boxSize);
        QCOMPARE(source->textFormat.size, int16_t(480));
        QVERIFY(isModified(t));
        window->destroyWindow();
    }

    // A picture from a file, a copy or a paste keeps the file's bytes and kind: a JPEG stays the
    // JPEG it was, and what the editor copies other programs and the picture panes take back whole.
    void picturesKeepTheirOwnBytesThroughTheFileTheCopyAndThePaste() {
        ShellFixture shell;
        QTemporaryDir folder;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateView* view = window->view();
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(QColor(30, 60, 200));
        QPainter(&image).fillRect(10, 10, 20, 20, QColor(220, 40, 30));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "JPEG"));
        QString photo = writeFile(folder, "photo.jpg", jpeg);
        QString broken = writeFile(folder, "broken.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\0garbage", 18));
        int before = t.currentPage()->objectCount();

        // A file that does not decode adds nothing and says so.
        window->onCommand(ToolBitmapFile);
        shell.host.queueFileChoice({{broken.toStdString()}, 0, 0});
        drag(view->viewport(), QPoint(40, 400), QPoint(200, 480));
        QCOMPARE(t.currentPage()->objectCount(), before);
        QCOMPARE(QString::fromStdString(shell.host.lastText()), QStringLiteral("Cannot read image file '%1'.").arg(broken));

        window->onCommand(ToolBitmapFile);
        shell.host.queueFileChoice({{photo.toStdString()}, 0, 0});
        drag(view->viewport(), QPoint(40, 400), QPoint(200, 480));
        QCOMPARE(shell.host.fileDialogs.back().title, std::string("Read Picture File"));
        QCOMPARE(t.currentPage()->objectCount(), before + 1);
        TemplateObject* placed = t.currentPage()->objects.back().get();
        QCOMPARE(placed->kind, int16_t(ObjectBitmap));
        QCOMPARE(int(placed->picture.kind), int(PictureJpeg));
        QCOMPARE(rawOf(placed->picture), jpeg);

        // Copy: the objects, the image, and the JPEG's bytes in their private format.
        QCOMPARE(selectedObjects(t), std::vector<TemplateObject*>{placed});
        window->onCommand(CmdCopy);
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        QVERIFY(copied->hasFormat(programFormatMimeType(ClipFormat::TemplateObjects)));
        QVERIFY(copied->hasImage());
        QCOMPARE(copied->data(pictureMimeType("QRJPEG")), jpeg);

        // The bytes alone, as a picture pane or another program puts them, paste unchanged.
        auto* bytesOnly = new QMimeData;
        bytesOnly->setData(pictureMimeType("QRJPEG"), jpeg);
        QApplication::clipboard()->setMimeData(bytesOnly);
        window->onCommand(CmdPaste);
        TemplateObject* pasted = firstSelectedObject(t);
        QVERIFY(pasted && pasted != placed);
        QCOMPARE(pasted->kind, int16_t(ObjectBitmap));
        QCOMPARE(int(pasted->picture.kind), int(PictureJpeg));
        QCOMPARE(rawOf(pasted->picture), jpeg);
        QCOMPARE(t.currentPage()->objectCount(), before + 2);

        // Bytes that are no picture paste nothing, with the message.
        auto* garbage = new QMimeData;
        garbage->setData(pictureMimeType("QRPNG"), QByteArray("\x89PNG\r\n\x1a\n-broken-"));
        QApplication::clipboard()->setMimeData(garbage);
        window->onCommand(CmdPaste);
        QCOMPARE(t.currentPage()->objectCount(), before + 2);
        QCOMPARE(QString::fromStdString(shell.host.lastText()), QStringLiteral("Unable to get bitmap from clipboard."));
        window->destroyWindow();
    }

    // Font Face changes the face alone: typed, or chosen with a double click in the list; the
    // size, style and colour stay. Esc ends each of the editor's font dialogs with nothing changed,
    // and the menu's two dialog entries carry no check box.
    // A format dialog over objects that differ shows their differing fields blank; each object
    // takes only the field changed, and a dialog left alone changes nothing.
    void aDialogOverSeveralObjectsGivesEachOnlyWhatWasChanged() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        selectAll(t, false);
        TemplateObject* first = createObject(t, ObjectText, {40, 900}, {400, 940}, false);
        TemplateObject* second = createObject(t, ObjectTextBox, {40, 960}, {400, 1000}, false);
        TemplateObject* line = createObject(t, ObjectLine, {40, 1020}, {400, 1020}, false);
        first->textFormat.firstIndent = 301;
        first->textFormat.tabs = {{333, 0}, {-200, 1}};
        first->textFormat.alignment = 3;
        second->textFormat.defTab = 333;
        first->lineFill.fillColor = 0xd0f0e0;
        line->lineFill.penTwips = 15;
        for (TemplateObject* o : {first, second, line})
            setSelected(*o, true);
        t.flags &= ~TemplateModified;
        const TextProperties firstBefore = first->textFormat, secondBefore = second->textFormat;

        // Left alone: nothing changes, nothing is marked.
        for (int command : {int{FmtProperties}, int{FmtPenOther}, int{FmtFillColor}}) {
            whenModalShows([](QDialog* dialog) {
                if (auto* colors = qobject_cast<QColorDialog*>(dialog)) {
                    colors->accept();
                    return;
                }
                control<QPushButton>(dialog, 1)->click();
            });
            window->onCommand(command);
            QVERIFY2(!isModified(t), qPrintable(QString::number(command)));
        }
        QCOMPARE(first->lineFill.fillColor, 0xd0f0e0u);
        QCOMPARE(line->lineFill.penTwips, int16_t{15});

        whenModalShows([](QDialog* dialog) {
            QVERIFY(control<QLineEdit>(dialog, 113)->text().isEmpty());   // first indent
            QVERIFY(control<QLineEdit>(dialog, 104)->text().isEmpty());   // default tab
            QCOMPARE(control<QComboBox>(dialog, 101)->currentIndex(), -1);  // alignment
            QVERIFY(!control<QLineEdit>(dialog, 117)->text().isEmpty());  // left indent: alike
            control<QLineEdit>(dialog, 117)->setText(QStringLiteral("1"));
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(FmtProperties);
        QVERIFY(isModified(t));
        QVERIFY(first->textFormat.leftIndent > 0);
        QCOMPARE(second->textFormat.leftIndent, first->textFormat.leftIndent);
        QCOMPARE(first->textFormat.firstIndent, firstBefore.firstIndent);
        QCOMPARE(first->textFormat.tabs.size(), firstBefore.tabs.size());
        QCOMPARE(first->textFormat.alignment, firstBefore.alignment);
        QCOMPARE(second->textFormat.defTab, secondBefore.defTab);
        QCOMPARE(second->textFormat.alignment, secondBefore.alignment);
    }

    // Text Properties over texts whose tab stops differ: the list shows none, a stop set joins each
    // text's own stops, one cleared leaves each, and Clear All (which stays available) empties them.
    void tabStopsSetOverTextsWhoseStopsDifferJoinEachOnesOwn() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        selectAll(t, false);
        TemplateObject* fixed = createObject(t, ObjectText, {40, 900}, {400, 940}, false);
        TemplateObject* marks = createObject(t, ObjectTextBox, {40, 960}, {400, 1000}, false);
        fixed->textFormat.tabs = {{1111, 2}, {-501, 3}};
        marks->textFormat.tabs = {{-200, 1}};
        for (TemplateObject* o : {fixed, marks})
            setSelected(*o, true);
        auto stops = [](const TemplateObject* o) {
            QStringList out;
            for (const TabStop& s : o->textFormat.tabs)
                out << QStringLiteral("%1/%2").arg(s.position).arg(s.kind);
            return out.join(QLatin1Char(' '));
        };
        int16_t set = 0;
        whenModalShows([&set](QDialog* dialog) {
            auto* tabs = control<QComboBox>(dialog, 103);
            QCOMPARE(tabs->count(), 0);
            QVERIFY(control<QPushButton>(dialog, 112)->isEnabled());  // Clear All
            tabs->setEditText(QStringLiteral("3"));
            control<QPushButton>(dialog, 110)->click();  // Set
            QCOMPARE(tabs->count(), 1);
            saveScreenshot(dialog, QStringLiteral("text_properties_stop_set_over_mixed_stops"));
            set = readMeasure("3", measureUnit() == 1 ? MeasureInches : MeasureCentimetres).value_or(0);
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(FmtProperties);
        QVERIFY(set > 0);
        QCOMPARE(stops(fixed), QStringLiteral("1111/2 -501/3 %1/0").arg(set));
        QCOMPARE(stops(marks), QStringLiteral("-200/1 %1/0").arg(set));

        // Set and cleared again in one visit: each keeps its own; then Clear All.
        marks->textFormat.tabs = {{-200, 1}};
        whenModalShows([](QDialog* dialog) {
            auto* tabs = control<QComboBox>(dialog, 103);
            tabs->setEditText(QStringLiteral("5"));
            control<QPushButton>(dialog, 110)->click();
            tabs->setCurrentIndex(0);
            control<QPushButton>(dialog, 111)->click();  // Clear
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(FmtProperties);
        QCOMPARE(stops(fixed), QStringLiteral("1111/2 -501/3 %1/0").arg(set));
        QCOMPARE(stops(marks), QStringLiteral("-200/1"));
        whenModalShows([](QDialog* dialog) {
            control<QPushButton>(dialog, 112)->click();
            QVERIFY(!control<QPushButton>(dialog, 112)->isEnabled());
            control<QPushButton>(dialog, 1)->click();
        });
        window->onCommand(FmtProperties);
        QVERIFY(fixed->textFormat.tabs.empty() && marks->textFormat.tabs.empty());
    }

    // The font dialog over texts that differ in face, size, style and colour: each object takes
    // exactly the one field worked in the dialog, never the style or size the dialog fills in
    // itself, nor the size of a blank size field.
    void theFontDialogOverSeveralTextsChangesOnlyTheFieldWorked() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        selectAll(t, false);
        TemplateObject* texts[] = {createObject(t, ObjectText, {40, 900}, {400, 940}, false),
                                   createObject(t, ObjectText, {40, 960}, {400, 1000}, false),
                                   createObject(t, ObjectTextBox, {40, 1020}, {400, 1060}, false)};
        const struct {
            const char* face;
            int16_t size;
            int16_t style;
            uint32_t color;
        } starts[] = {{"Liberation Serif", 200, TextItalic, 0x204080},
                      {"Garamond Premier Pro", 210, 0, 0},
                      {"Liberation Sans", 180, TextBold, 0x336699}};
        auto described = [](const TextProperties& f) {
            return QStringLiteral("%1 %2 %3 %4").arg(QString::fromStdString(f.face.str())).arg(f.size).arg(f.style).arg(f.textColor);
        };
        struct Case {
            const char* what;
            std::function<void(QDialog*, QFontDialog*)> work;
            std::function<void(TextProperties&)> expect;
        };
        const Case cases[] = {
            {"underline", [](QDialog*, QFontDialog* fonts) { clickFontEffect(fonts, true); },
             [](TextProperties& f) { f.style |= TextUnderline; }},
            {"strikeout", [](QDialog*, QFontDialog* fonts) { clickFontEffect(fonts, false); },
             [](TextProperties& f) { f.style |= TextStrikeout; }},
            {"face", [](QDialog*, QFontDialog* fonts) { QVERIFY(clickFontFace(fonts, QStringLiteral("DejaVu Sans"))); },
             [](TextProperties& f) { f.face = "DejaVu Sans"; }},
            {"size", [](QDialog*, QFontDialog* fonts) { typeFontSize(fonts, 14); },
             [](TextProperties& f) { f.size = 280; }},
            {"colour",
             [](QDialog* dialog, QFontDialog*) {
                 whenModalShows([](QDialog* colours) {
                     qobject_cast<QColorDialog*>(colours)->setCurrentColor(QColor(200, 16, 32));
                     colours->accept();
                 });
                 dialog->findChild<QPushButton*>(QStringLiteral("fontColor"))->click();
             },
             [](TextProperties& f) { f.textColor = 200 | 16 << 8 | 32 << 16; }},
        };
        for (const Case& c : cases) {
            QStringList expected;
            for (int i = 0; i < 3; ++i) {
                TextProperties& f = texts[i]->textFormat;
                f.face = starts[i].face;
                f.size = starts[i].size;
                f.style = starts[i].style;
                f.textColor = starts[i].color;
                setSelected(*texts[i], true);
                TextProperties after = f;
                c.expect(after);
                expected << described(after);
            }
            whenModalShows([&c](QDialog* dialog) {
                c.work(dialog, dialog->findChild<QFontDialog*>());
                dialog->accept();
            });
            window->onCommand(FmtFont);
            QStringList seen;
            for (TemplateObject* o : texts)
                seen << described(o->textFormat);
            QVERIFY2(seen == expected, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what), seen.join(QStringLiteral(", ")))));
        }
    }

    void fontFaceSetsTheFaceAloneAndEscEndsTheFontDialogs() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateObject* label = createObject(t, ObjectText, {40, 900}, {400, 940}, false);
        label->text = "Face";
        label->textFormat.size = 280;
        label->textFormat.style = TextBold;
        label->textFormat.textColor = 0x2010C8;
        selectAll(t, false);
        setSelected(*label, true);
        const std::string startFace = label->textFormat.face.str();

        int listed = 0;
        whenModalHasFocus([&](QDialog* dialog, QWidget* focus) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Font Face"));
            auto* face = control<QLineEdit>(dialog, 100);
            auto* list = control<QListWidget>(dialog, 100);
            QCOMPARE(focus, static_cast<QWidget*>(face));
            QCOMPARE(face->text(), QString::fromStdString(startFace));
            listed = list->count();
            QTest::keyClick(face, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(face, QStringLiteral("liberation mono and then some more letters"));
            QCOMPARE(face->text().size(), 32);
            face->clear();
            QTest::keyClicks(face, QStringLiteral("liberation mono"));
            QVERIFY(list->currentItem() && list->currentItem()->isSelected());
            QCOMPARE(list->currentItem()->text(), QStringLiteral("Liberation Mono"));
            QTest::keyClick(face, Qt::Key_Return);
        });
        window->onCommand(FmtFontFace);
        QCOMPARE(listed, int(QFontDatabase::families().size() - [] {
                     int hidden = 0;
                     for (const QString& family : QFontDatabase::families())
                         hidden += QFontDatabase::isPrivateFamily(family);
                     return hidden;
                 }()));
        QCOMPARE(label->textFormat.face.str(), std::string("liberation mono"));  // as typed
        QCOMPARE(int(label->textFormat.pitchAndFamily), 0x31);                   // fixed pitch, modern
        QCOMPARE(label->textFormat.size, int16_t(280));
        QCOMPARE(label->textFormat.style, int16_t(TextBold));
        QCOMPARE(label->textFormat.textColor, uint32_t(0x2010C8));
        QVERIFY(isModified(t));

        // A double click in the list is OK with that entry.
        whenModalHasFocus([](QDialog* dialog, QWidget*) {
            auto* list = control<QListWidget>(dialog, 100);
            QList<QListWidgetItem*> found = list->findItems(QStringLiteral("Liberation Serif"), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            list->scrollToItem(found[0]);
            QPoint at = list->visualItemRect(found[0]).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        });
        window->onCommand(FmtFontFace);
        QCOMPARE(label->textFormat.face.str(), std::string("Liberation Serif"));
        QCOMPARE(int(label->textFormat.pitchAndFamily), 0x12);  // variable pitch, roman

        // Letters typed past Font Face's limit are refused without a word, so the first Esc after
        // them ends the dialog.
        bool typedClosed = false;
        size_t said = shell.host.messages.size();
        whenModalHasFocus([&typedClosed](QDialog* dialog, QWidget* focus) {
            QTest::keyClicks(focus, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop"));
            QCOMPARE(qobject_cast<QLineEdit*>(focus)->text().size(), 32);
            QCoreApplication::processEvents();  // what the typing left to show
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            typedClosed = !dialog->isVisible();
        });
        window->onCommand(FmtFontFace);
        QVERIFY(typedClosed);
        QCOMPARE(shell.host.messages.size(), said);
        QCOMPARE(label->textFormat.face.str(), std::string("Liberation Serif"));

        // Esc: in Font Face, in Font, and in the Font dialog that Text Properties opens.
        for (int command : {int(FmtFontFace), int(FmtFont)}) {
            bool closed = false;
            escapeWhenModalShows(closed);
            window->onCommand(command);
            QVERIFY2(closed, qPrintable(QString::number(command)));
        }
        bool fontClosed = false, propertiesOpen = false;
        whenModalShows([&](QDialog* properties) {
            escapeWhenModalShows(fontClosed);
            control<QPushButton>(properties, 102)->click();
            propertiesOpen = properties->isVisible();
            properties->reject();
        });
        window->onCommand(FmtProperties);
        QVERIFY(fontClosed);
        QVERIFY(propertiesOpen);
        QCOMPARE(label->textFormat.face.str(), std::string("Liberation Serif"));
        QCOMPARE(label->textFormat.size, int16_t(280));

        // The Text menu: check boxes on the styles and sizes, none on the dialogs.
        std::function<QAction*(const QList<QAction*>&, int)> find = [&find](const QList<QAction*>& actions, int id) {
            for (QAction* a : actions) {
                if (a->menu()) {
                    if (QAction* found = find(a->menu()->actions(), id))
                        return found;
                } else if (a->data().toInt() == id) {
                    return a;
                }
            }
            return static_cast<QAction*>(nullptr);
        };
        auto action = [&](int id) { return find(shell.frame->menuBar()->actions(), id); };
        for (int id : {int(FmtFont), int(FmtProperties), int(FmtFontFace)}) {
            QVERIFY2(action(id), qPrintable(QString::number(id)));
            QVERIFY2(!action(id)->isCheckable(), qPrintable(QString::number(id)));
        }
        QVERIFY(action(FmtBold)->isCheckable());
        QVERIFY(action(FmtSize6)->isCheckable());
        window->destroyWindow();
    }

    // Tab and Shift+Tab reach every object from any selection: with none selected the first (the
    // last), with several the first (the last) of them, then one after another.
    void tabSelectsOneObjectAfterAnotherFromAnySelection() {
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        TemplateView* view = window->view();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(view), test::HangGuardMs);
        const std::vector<ObjectPointer>& objects = t.currentPage()->objects;
        QVERIFY(objects.size() > 3);
        auto only = [&t](const ObjectPointer& object) { return selectedObjects(t) == std::vector<TemplateObject*>{object.get()}; };
        auto key = [](int code, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(code), modifiers);
        };
        selectAll(t, false);
        key(Qt::Key_Tab);
        QVERIFY(only(objects.front()));
        key(Qt::Key_Tab);
        QVERIFY(only(objects[1]));
        selectAll(t, false);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(only(objects.back()));
        key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectedCount(t), int(objects.size()));
        key(Qt::Key_Tab);
        QVERIFY(only(objects.front()));
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(only(objects.back()));
        key(Qt::Key_Tab);
        QVERIFY(only(objects.front()));  // round again
        // Several, not all: the first of them.
        selectAll(t, false);
        setSelected(*objects[2], true);
        setSelected(*objects[3], true);
        key(Qt::Key_Tab);
        QVERIFY(only(objects[2]));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        window->destroyWindow();
    }

    void tourOfTheObjectAndTemplateDialogs() {
        if (screenshotFolder().isEmpty())
            QSKIP("SCRIVAN_SCREENSHOTS is not set");
        ShellFixture shell;
        PrintTemplateWindow* window = openTemplate(sampleFile("dravik.prt"));
        QVERIFY(window);
        PrintTemplate& t = window->printTemplate();
        window->showMaximized();
        selectAll(t, false);
        for (int i = 0; i < 3; ++i)
            setSelected(*t.currentPage()->objects[size_t(i)], true);
        window->view()->viewport()->update();
        saveScreenshot(shell.frame.get(), QStringLiteral("template-editor"));
        createObject(t, ObjectRectangle, {600, 900}, {700, 960}, false);
        auto shoot = [&](int command, int kind, const char* name) {
            selectAll(t, false);
            for (const ObjectPointer& o : t.currentPage()->objects)
                if (o->kind == kind) {
                    setSelected(*o, true);
                    break;
                }
            bool shown = false;
            whenModalShows([name, &shown](QDialog* dialog) {
                saveScreenshot(dialog, QString::fromLatin1(name));
                shown = true;
                dialog->reject();
            });
            window->onCommand(command);
            QVERIFY2(shown, name);
        };
        shoot(1087, ObjectRectangle, "template-edit-object");
        shoot(1087, ObjectTextBox, "template-edit-text-object");
        shoot(1226, ObjectRectangle, "template-cell-lines");
        shoot(1274, ObjectTextBox, "template-text-link");
        shoot(1091, 0, "template-information");
        shoot(FmtFont, ObjectTextBox, "template-font");
        shoot(FmtFontFace, ObjectTextBox, "template-font-face");
        shoot(1209, ObjectRectangle, "template-line-thickness");
        whenModalShows([](QDialog* dialog) {
            saveScreenshot(dialog, QStringLiteral("template-picture-reference"));
            dialog->reject();
        });
        for (const ObjectPointer& o : t.currentPage()->objects)
            if (o->kind == ObjectPictureRef) {
                pictureReferenceDialog(window, *o);
                break;
            }
        window->destroyWindow();
    }
};

}  // namespace scrivan::test

QTEST_MAIN(scrivan::test::TemplateEditorTest)
#include "template_editor_test.moc"
