// Every command of every menu table and accelerator table, sent through the frame to every kind of
// window that shows that menu (and, for the print preview, every key pressed in it), with whatever
// it opens cancelled: no command answers "Command not implemented" or "Not implemented" but the
// ones that are meant to. The commands come from the tables themselves and from the Data and
// List Format popups the frame fills at run time, so a new entry is swept too.
#include <QtTest>

#include <QDirIterator>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QTextEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <set>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/media/picture_pane.h"
#include "gui/platform/shell_state.h"
#include "gui/print/print_preview.h"
#include "gui/print/printer_access.h"
#include "gui/shell/accelerator_tables.h"
#include "gui/shell/menu_tables.h"
#include "gui/windows/details_window.h"
#include "gui/windows/list_window.h"
#include "gui/windows/notes_window.h"
#include "gui/windows/print_template_window.h"
#include "gui/windows/text_file_window.h"
#include "print/template_editing.h"
#include "mnemonic_check.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// The commands the sweep does not send, and why. Everything else is sent; what it opens is
// cancelled (modal dialogs, popup menus, file dialogs and the print dialog), what it closes is
// opened again, and a window whose sheet or file it changed is opened afresh for the next command.
struct Unsent {
    int id;
    const char* why;
};
const Unsent kUnsent[] = {
    {CmdExit, "ends the program (the frame's closing has its own tests)"},
};

bool unsent(int id) {
    for (const Unsent& u : kUnsent)
        if (u.id == id)
            return true;
    return false;
}

// The messages that say a command is not built, and the commands that are meant to say so.
bool saysNotImplemented(const std::string& text) {
    return QString::fromStdString(text).contains(QLatin1String("not implemented"), Qt::CaseInsensitive);
}
bool meantToSayNotImplemented(ChildMenu menu, int id) {
    return id == CmdNotImplemented || (menu == ChildMenu::PrintTemplate && (id == 1374 || id == 1375));
}

std::span<const MenuEntry> menuTableOf(ChildMenu menu) {
    switch (menu) {
    case ChildMenu::Sheet: return sheetMenuTable();
    case ChildMenu::Text: return textMenuTable();
    case ChildMenu::RichEdit: return richEditMenuTable();
    case ChildMenu::PrintTemplate: return printTemplateMenuTable();
    default: return frameMenuTable();
    }
}

// Ends the dialog as Cancel does.
void cancelDialog(QDialog* dialog) {
    QPointer<QDialog> alive = dialog;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property("ctlId").toInt() == 2 && b->isVisible() && b->isEnabled()) {
            b->click();
            break;
        }
    if (alive && alive->isVisible())
        alive->reject();
    if (alive && alive->isVisible())
        alive->done(QDialog::Rejected);
}

}  // namespace

class CommandSweep : public QObject {
    Q_OBJECT

    // One kind of window: how it opens, and the focus a command finds in it.
    struct Kind {
        const char* name;
        std::function<MdiChild*()> open;   // null: the frame with no window
        std::function<void(MdiChild*)> focus;
    };

    std::unique_ptr<ShellFixture> shell_;
    QTemporaryDir folder_;
    QString sample_;
    QTimer responder_;
    // What the next print preview does before it is cancelled, and whether that is running.
    std::function<void(PrintPreviewDialog*)> previewAction_;
    bool inPreviewAction_ = false;
    PrintDialogRunner previousPrintDialog_;
    const Kind* prepared_ = nullptr;  // the kind whose window is open
    QPointer<MdiChild> window_;
    FileInfo* sheet_ = nullptr;
    qsizetype childCount_ = 0;
    // What ran with its state enabled, by kind.
    std::map<QString, std::set<int>> ran_;
    QStringList failures_;

    QString samplePath(const char* relative) const { return QDir(sample_).filePath(QString::fromLatin1(relative)); }

    // The letters two entries share in a window that showed, once per window kind and clash.
    QStringList letterClashes_;
    int menusChecked_ = 0;
    void checkLetters(QWidget* window) {
        for (const QString& clash : letterClashesOf(window)) {
            QString owner = window->parentWidget() ? QString::fromLatin1(window->parentWidget()->metaObject()->className())
                                                   : QString();
            QString line = QStringLiteral("%1 \"%2\" (%3): %4")
                               .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle(), owner, clash);
            if (!letterClashes_.contains(line))
                letterClashes_ << line;
        }
    }

    // The responder: every modal dialog and popup menu that shows is cancelled at once, its
    // letters checked first.
    void respond() {
        if (auto* popup = QApplication::activePopupWidget()) {
            checkLetters(popup);
            ++menusChecked_;
            popup->close();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        checkLetters(dialog);
        if (auto* preview = qobject_cast<PrintPreviewDialog*>(dialog)) {
            if (inPreviewAction_)
                return;
            if (auto act = std::exchange(previewAction_, nullptr)) {
                QPointer<PrintPreviewDialog> alive = preview;
                inPreviewAction_ = true;
                act(preview);
                inPreviewAction_ = false;
                if (alive && alive->isVisible())
                    cancelDialog(alive);
                return;
            }
        }
        cancelDialog(dialog);
    }

    // The windows a command left outside the frame (Select Item, the die roller, a find window).
    static void closeStrayWindows(QWidget* frame) {
        closeSelectItem();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != frame && w->isVisible() && !qobject_cast<QMenu*>(w))
                w->close();
        ShellFixture::settle();
    }

    void closeEveryChild() {
        for (MdiChild* child : mdiChildren())
            child->destroyWindow();
        ShellFixture::settle();
        window_ = nullptr;
        sheet_ = nullptr;
    }

    // Whether the last command changed what the next one should find.
    bool changed() const {
        if (mdiChildren().size() != childCount_)
            return true;
        if (!window_ || window_->isDestroyed())
            return true;
        if (sheet_ && isModified(sheet_))
            return true;
        if (auto* text = qobject_cast<TextEditWindow*>(window_.data()); text && text->isModified())
            return true;
        if (auto* editor = qobject_cast<PrintTemplateWindow*>(window_.data()); editor && isModified(editor->printTemplate()))
            return true;
        return false;
    }

    // The kind's window open, active and focused as the kind says, afresh when the last command changed it.
    bool prepare(const Kind& kind) {
        closeStrayWindows(shell_->frame.get());
        if (!kind.open) {
            if (!mdiChildren().isEmpty())
                closeEveryChild();
            prepared_ = &kind;
            childCount_ = 0;
            QApplication::setActiveWindow(shell_->frame.get());
            return true;
        }
        if (prepared_ != &kind || changed()) {
            prepared_ = &kind;
            closeEveryChild();
            window_ = kind.open();
            if (!window_)
                return false;
            ShellFixture::settle();
            sheet_ = window_->sheet();
            if (sheet_)
                markModified(sheet_, 0);
            childCount_ = mdiChildren().size();
        }
        QApplication::setActiveWindow(shell_->frame.get());
        raiseChildWindow(window_);
        ShellFixture::settle();
        if (kind.focus)
            kind.focus(window_);
        return shell_->frame->activeChild() == window_;
    }

    // The ids of the tables the active window shows, and of the popups the frame fills for it.
    QList<int> commandsShown() {
        std::set<int> ids;
        for (const MenuEntry& entry : menuTableOf(shell_->frame->shownMenu()))
            if (entry.kind == MenuEntryKind::Command)
                ids.insert(entry.id);
        for (const Accelerator& key : acceleratorTable(shellState().currentTable))
            ids.insert(key.command);
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            bool filled = menu->title() == QLatin1String(DataMenuText) || menu->title() == QLatin1String("List Format");
            shell_->frame->updateMenu(menu);
            checkLetters(menu);
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    walk(action->menu());
                else if (filled && action->data().toInt() > 0)
                    ids.insert(action->data().toInt());
            }
        };
        for (QMenu* menu : shell_->frame->barMenus())
            walk(menu);
        return QList<int>(ids.begin(), ids.end());
    }

    // Sends the command when the window gives it as enabled; a message that it is not built fails.
    void send(const Kind& kind, int id) {
        if (!prepare(kind)) {
            failures_ << QStringLiteral("%1: the window did not open or take the focus before %2").arg(kind.name).arg(id);
            return;
        }
        ChildMenu menu = shell_->frame->shownMenu();
        if (!shell_->frame->commandState(id).enabled)
            return;
        ran_[QString::fromLatin1(kind.name)].insert(id);
        size_t before = shell_->host.messages.size();
        shell_->frame->onCommand(id);
        ShellFixture::settle();
        // The windows a command leaves open beside the frame (Load Data Sheet, Select Item).
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && qobject_cast<QDialog*>(window))
                checkLetters(window);
        for (size_t i = before; i < shell_->host.messages.size(); ++i) {
            const std::string& text = shell_->host.messages[i].text;
            if (saysNotImplemented(text) && !meantToSayNotImplemented(menu, id))
                failures_ << QStringLiteral("%1: command %2 says \"%3\"").arg(kind.name).arg(id).arg(QString::fromStdString(text));
        }
        if (QWidget* modal = QApplication::activeModalWidget())
            failures_ << QStringLiteral("%1: command %2 left %3 open").arg(kind.name).arg(id).arg(modal->objectName());
    }

    void sweep(const Kind& kind) {
        QVERIFY2(prepare(kind), kind.name);
        const QList<int> ids = commandsShown();
        QVERIFY2(ids.size() > 20, kind.name);
        for (int id : ids)
            if (!unsent(id))
                send(kind, id);
    }

    bool ran(const char* kind, int id) { return ran_[QString::fromLatin1(kind)].count(id) > 0; }

    static constexpr const char* kSheet = "Examples/Dravik/osric_fenmoor.chr";
    // The sheet names its load script, as a sheet made from the template does.
    MdiChild* openSheet() {
        SheetWindow* window = openPath(samplePath(kSheet));
        if (window)
            window->sheet()->loadScript = "Scripts/dravik_load.scp";
        return window;
    }
    // The window of the sheet that the function opens, from the sheet window.
    MdiChild* openOfSheet(const std::function<MdiChild*(FileInfo*)>& made) {
        MdiChild* sheet = openSheet();
        return sheet ? made(sheet->sheet()) : nullptr;
    }
    static void focusList(QListWidget* list) {
        if (!list || list->count() == 0)
            return;
        list->setFocus(Qt::OtherFocusReason);
        list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    }

private slots:
    void init() {
        sample_ = folder_.filePath(QStringLiteral("sample"));
        QDir(sample_).removeRecursively();  // the copy of a test before
        QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), sample_));
        ShellSetup setup;
        setup.sourceDirectory = sample_;
        shell_ = std::make_unique<ShellFixture>(setup);
        // A question is answered No: nothing is saved or deleted that the next command needs.
        shell_->host.onMessage = [](const MessageRequest& r) -> std::optional<int> {
            int buttons = r.style & MsgButtonMask;
            if (buttons == MsgYesNo || buttons == MsgYesNoCancel)
                return ResultNo;
            return std::nullopt;
        };
        rememberedPrinter() = {"PDF", "PDF", "file"};
        previousPrintDialog_ = setPrintDialogRunner([](QWidget*, QPrinter&, int, PrintDialogChoice&) { return false; });
        connect(&responder_, &QTimer::timeout, this, &CommandSweep::respond);
        responder_.start(1);
    }
    void cleanup() {
        responder_.stop();
        disconnect(&responder_, nullptr, this, nullptr);
        closeStrayWindows(shell_->frame.get());
        setPrintDialogRunner(std::move(previousPrintDialog_));
        shell_.reset();
    }

    void everyCommandOfEveryWindowIsBuilt() {
        const std::vector<Kind> kinds = {
            {"frame", nullptr, nullptr},
            {"sheet, edit field", [this] { return openSheet(); },
             [](MdiChild* w) {
                 if (auto* name = controlNamed<QWidget>(w, "CharName"))
                     name->setFocus(Qt::OtherFocusReason);
             }},
            {"sheet, list field", [this] { return openSheet(); },
             [](MdiChild* w) { focusList(w->findChild<QListWidget*>()); }},
            {"dialog", [this] {
                 return openOfSheet([](FileInfo* s) {
                     openDialogWindow(s, 2);
                     return dialogWindowOf(s, 2);
                 });
             },
             [](MdiChild* w) {
                 if (auto* tale = controlNamed<QWidget>(w, "Tale"))
                     tale->setFocus(Qt::OtherFocusReason);
             }},
            {"list", [this] {
                 return openOfSheet([](FileInfo* s) -> MdiChild* {
                     openListWindow(s, 0);
                     return listWindowOf(s, 0);
                 });
             },
             [](MdiChild* w) { focusList(static_cast<ListWindowChild*>(w)->listWidget()); }},
            {"notes", [this] {
                 return openOfSheet([](FileInfo* s) {
                     openNotesWindow(s);
                     return notesWindowOf(s);
                 });
             },
             nullptr},
            {"details", [this] {
                 return openOfSheet([](FileInfo* s) {
                     openDetailsWindow(s);
                     return detailsWindowOf(s);
                 });
             },
             nullptr},
            {"text file", [this] {
                 QString path = samplePath("Manuals/dravik_quick_reference.txt");
                 return openTextFileWindow(path.toStdString(), "dravik_quick_reference.txt");
             },
             nullptr},
            {"template editor", [this] { return openPrintTemplateFile(samplePath("dravik.prt").toStdString(), "dravik.prt"); },
             [](MdiChild* w) { w->onCommand(CmdSelectAll); }},
        };
        for (const Kind& kind : kinds)
            sweep(kind);
        // The print preview shows no menu: every key of the table behind it is pressed in it, and
        // each of its buttons.
        sweepPrintPreview();
        // The command that is meant to say so, which no menu holds.
        size_t before = shell_->host.messages.size();
        QVERIFY(prepare(kinds[1]));
        shell_->frame->onCommand(CmdNotImplemented);
        QCOMPARE(shell_->host.messages.size(), before + 1);
        QCOMPARE(shell_->host.messages.back().text, std::string("Command not implemented"));

        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(QLatin1Char('\n'))));
        // No two entries of a menu, or controls of a dialog, that the sweep showed share a letter.
        QVERIFY2(letterClashes_.isEmpty(), qPrintable(letterClashes_.join(QLatin1Char('\n'))));
        // The sweep reached the commands where they work.
        for (const char* kind : {"sheet, edit field", "sheet, list field", "dialog", "list", "notes"})
            QVERIFY2(ran(kind, CmdRecalculate), kind);
        for (const char* kind : {"sheet, edit field", "dialog", "list", "notes", "details"})
            QVERIFY2(ran(kind, CmdReloadSheetScript), kind);
        for (const char* kind : {"sheet, list field", "list"})
            QVERIFY2(ran(kind, CmdItemInfo), kind);
        QVERIFY(ran("template editor", 1374));
        QVERIFY(ran("frame", CmdNew) && ran("frame", CmdPreferences));
    }

    // The menu tables, and the context menus of a list window, the details and a picture field
    // (each opened by its key), carry each letter once in each menu.
    void noTwoEntriesOfAMenuShareALetter() {
        const std::pair<const char*, std::span<const MenuEntry>> tables[] = {
            {"frame", frameMenuTable()},         {"sheet", sheetMenuTable()},
            {"text", textMenuTable()},           {"rich edit", richEditMenuTable()},
            {"print template", printTemplateMenuTable()},
        };
        for (const auto& [name, table] : tables)
            for (const QString& clash : tableLetterClashes(table))
                letterClashes_ << QStringLiteral("%1 menu, %2").arg(QString::fromLatin1(name), clash);

        MdiChild* window = openSheet();
        QVERIFY(window);
        FileInfo* sheet = window->sheet();
        auto byKey = [](QWidget* widget) {
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(widget, &key);
            ShellFixture::settle();
        };
        int before = menusChecked_;
        auto* picture = window->findChild<PicturePane*>();
        QVERIFY(picture);
        picture->setFocus(Qt::OtherFocusReason);
        byKey(picture);
        openListWindow(sheet, 0);
        auto* list = static_cast<ListWindowChild*>(listWindowOf(sheet, 0));
        QVERIFY(list);
        focusList(list->listWidget());
        byKey(list->listWidget());
        openDetailsWindow(sheet);
        auto* edit = detailsWindowOf(sheet) ? detailsWindowOf(sheet)->findChild<QTextEdit*>() : nullptr;
        QVERIFY(edit);
        emit edit->customContextMenuRequested(QPoint(4, 4));
        ShellFixture::settle();
        QCOMPARE(menusChecked_, before + 3);
        QVERIFY2(letterClashes_.isEmpty(), qPrintable(letterClashes_.join(QLatin1Char('\n'))));
    }

private:
    void sweepPrintPreview() {
        const Kind sheet{"print preview", [this] { return openSheet(); }, nullptr};
        QVERIFY(prepare(sheet));
        // The sheet's own template, without the chooser.
        std::unique_ptr<ProgramKey> key = openProgramKey();
        writeSetting(key.get(), setting::AskForFilters, 0);
        const std::span<const Accelerator> keys = acceleratorTable(shellState().currentTable);
        QStringList pressed;
        auto inPreview = [&](std::function<void(PrintPreviewDialog*)> act) {
            bool shown = false;
            previewAction_ = [&shown, act](PrintPreviewDialog* preview) {
                shown = true;
                act(preview);
            };
            shell_->frame->onCommand(CmdPreviewThroughTemplate);
            ShellFixture::settle();
            previewAction_ = nullptr;
            QVERIFY2(shown, shell_->host.lastText().c_str());
        };
        size_t before = shell_->host.messages.size();
        inPreview([&](PrintPreviewDialog* preview) {
            QPointer<PrintPreviewDialog> alive = preview;
            // The preview is the active window, as the window manager makes a modal dialog.
            QApplication::setActiveWindow(preview);
            for (const Accelerator& key : keys) {
                if (!alive || !alive->isVisible())
                    break;
                QTest::keyClick(alive, key.key.key(), key.key.keyboardModifiers());
                pressed << QKeySequence(key.key).toString();
            }
            if (alive && alive->isVisible())
                for (QPushButton* b : alive->findChildren<QPushButton*>())
                    if (int id = b->property("ctlId").toInt(); id != 2 && id != PreviewPrintResult && b->isEnabled())
                        b->click();
        });
        QCOMPARE(pressed.size(), qsizetype(keys.size()));
        // Print ends the preview and prints through the template (its print dialog is cancelled).
        inPreview([](PrintPreviewDialog* preview) {
            for (QPushButton* b : preview->findChildren<QPushButton*>())
                if (b->property("ctlId").toInt() == PreviewPrintResult)
                    b->click();
        });
        QVERIFY(window_ && !window_->isDestroyed());
        for (size_t i = before; i < shell_->host.messages.size(); ++i)
            if (saysNotImplemented(shell_->host.messages[i].text))
                failures_ << QStringLiteral("print preview: \"%1\"").arg(QString::fromStdString(shell_->host.messages[i].text));
    }
};

QTEST_MAIN(CommandSweep)
#include "command_sweep_test.moc"
