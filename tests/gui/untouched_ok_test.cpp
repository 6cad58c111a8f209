// Every command of every window kind that opens a dialog, with the dialog left as it opened and
// ended by OK (each dialog it opens in turn too): the file saved afterwards is byte for byte the
// one saved before, the file is not marked changed, and the settings are as they were. The files:
// a saved sheet, its details with every paragraph selected (they differ in indents, spacing,
// bullets and alignment), a text file, and a template with objects of every kind, all selected
// (faces, sizes, pens, colours, tab stops and indents differing among them). The commands come
// from the menu and accelerator tables the window shows, so a new dialog is swept too.
#include <QtTest>

#include <QColorDialog>
#include <QDirIterator>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <map>
#include <set>

#include "base/message_style.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/print/print_preview.h"
#include "gui/print/printer_access.h"
#include "gui/shell/accelerator_tables.h"
#include "gui/shell/menu_tables.h"
#include "gui/windows/details_window.h"
#include "gui/windows/list_window.h"
#include "gui/windows/print_template_window.h"
#include "gui/windows/text_file_window.h"
#include "print/template_editing.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// The commands whose OK is itself the change asked for, or that are not sent, and why.
struct Unswept {
    int id;
    const char* why;
};
const Unswept kUnswept[] = {
    {CmdExit, "ends the program"},
    {CmdSetCopyPrintFilters, "OK stores the filters shown, the first listed for a sheet that has none"},
    {CmdSort, "OK sorts the list"},
    {CmdInsertSublist, "OK inserts the sublist"},
    {1074, "OK adds the page"},
    {CmdGotoLine, "OK moves the caret to the line asked for"},
};

bool unswept(int id) {
    for (const Unswept& u : kUnswept)
        if (u.id == id)
            return true;
    return false;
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

void cancelDialog(QDialog* dialog) {
    QPointer<QDialog> alive = dialog;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property("ctlId").toInt() == 2 && b->isVisible() && b->isEnabled()) {
            b->click();
            break;
        }
    if (alive && alive->isVisible())
        alive->reject();
}

// Ends the dialog as its OK does; false when it has none.
bool pressOk(QDialog* dialog) {
    if (qobject_cast<QColorDialog*>(dialog) || qobject_cast<QFontDialog*>(dialog)) {
        dialog->accept();
        return true;
    }
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property("ctlId").toInt() == 1 && b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok); ok && ok->isVisible() && ok->isEnabled()) {
            ok->click();
            return true;
        }
    return false;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class UntouchedOkSweep : public QObject {
    Q_OBJECT

    struct Kind {
        const char* name;
        std::function<MdiChild*()> open;  // null: the frame alone (only the settings are compared)
        std::function<void(MdiChild*)> focus;
    };

    std::unique_ptr<ShellFixture> shell_;
    QTemporaryDir folder_;
    QString sample_;
    QTimer responder_;
    PrintDialogRunner previousPrintDialog_;
    QPointer<MdiChild> window_;
    QString path_;  // the window's file
    std::set<QDialog*> okPressed_;
    QStringList oked_;  // the dialogs OK'd by the last command
    QStringList failures_;
    int commandsWithOk_ = 0;

    QString samplePath(const char* relative) const { return QDir(sample_).filePath(QString::fromLatin1(relative)); }

    // Each modal dialog gets its OK once; one that stays (its OK refused what it shows) is cancelled.
    // File choosers and the print preview are cancelled: what they choose is the command's action.
    void respond() {
        if (auto* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (qobject_cast<QFileDialog*>(dialog) || qobject_cast<PrintPreviewDialog*>(dialog) ||
            okPressed_.count(dialog)) {
            cancelDialog(dialog);
            return;
        }
        okPressed_.insert(dialog);
        QString title = dialog->windowTitle();
        if (pressOk(dialog))
            oked_ << title;
        else
            cancelDialog(dialog);
    }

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
    }

    QByteArray settingsNow() {
        shell_->store->flush();
        return bytesOf(shell_->settingsDir.filePath(QStringLiteral("settings.ini")));
    }

    // Every file of the source folder but the window's own, which is compared once saved.
    std::map<QString, QByteArray> folderNow() const {
        std::map<QString, QByteArray> files;
        QDirIterator it(sample_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString file = it.next();
            if (file != path_)
                files[QDir(sample_).relativeFilePath(file)] = bytesOf(file);
        }
        return files;
    }
    QStringList changedFiles(const std::map<QString, QByteArray>& before) const {
        QStringList changed;
        std::map<QString, QByteArray> now = folderNow();
        for (const auto& [file, bytes] : now)
            if (auto was = before.find(file); was == before.end() || was->second != bytes)
                changed << file;
        for (const auto& [file, bytes] : before)
            if (!now.count(file))
                changed << file;
        return changed;
    }

    bool modified() const {
        if (!window_)
            return false;
        if (FileInfo* sheet = window_->sheet())
            return isModified(sheet);
        if (auto* text = qobject_cast<TextEditWindow*>(window_.data()))
            return text->isModified();
        if (auto* editor = qobject_cast<PrintTemplateWindow*>(window_.data()))
            return isModified(editor->printTemplate());
        return false;
    }

    // The kind's window opened afresh and saved once, so that its file is in the program's own form.
    bool prepare(const Kind& kind) {
        closeStrayWindows(shell_->frame.get());
        closeEveryChild();
        QApplication::setActiveWindow(shell_->frame.get());
        if (!kind.open)
            return true;
        window_ = kind.open();
        if (!window_)
            return false;
        ShellFixture::settle();
        raiseChildWindow(window_);
        ShellFixture::settle();
        if (kind.focus)
            kind.focus(window_);
        shell_->frame->onCommand(CmdSave);
        ShellFixture::settle();
        return shell_->frame->activeChild() == window_ && !modified();
    }

    QList<int> commandsShown() {
        std::set<int> ids;
        for (const MenuEntry& entry : menuTableOf(shell_->frame->shownMenu()))
            if (entry.kind == MenuEntryKind::Command)
                ids.insert(entry.id);
        for (const Accelerator& key : acceleratorTable(shellState().currentTable))
            ids.insert(key.command);
        return QList<int>(ids.begin(), ids.end());
    }

    void send(const Kind& kind, int id) {
        if (!prepare(kind)) {
            failures_ << QStringLiteral("%1: the window did not open, save or take the focus before %2").arg(kind.name).arg(id);
            return;
        }
        if (!shell_->frame->commandState(id).enabled)
            return;
        QByteArray fileBefore = path_.isEmpty() ? QByteArray() : bytesOf(path_);
        QByteArray settingsBefore = settingsNow();
        std::map<QString, QByteArray> folderBefore = folderNow();
        okPressed_.clear();
        oked_.clear();
        shell_->frame->onCommand(id);
        ShellFixture::settle();
        closeStrayWindows(shell_->frame.get());
        if (oked_.isEmpty())
            return;  // no dialog, or none with an OK
        ++commandsWithOk_;
        QString what = QStringLiteral("%1: command %2 (%3)").arg(kind.name).arg(id).arg(oked_.join(QStringLiteral(", ")));
        if (settingsNow() != settingsBefore)
            failures_ << what + QStringLiteral(": the settings changed");
        for (const QString& file : changedFiles(folderBefore))
            failures_ << what + QStringLiteral(": %1 was written").arg(file);
        if (!kind.open || !window_ || window_->isDestroyed())
            return;
        if (modified())
            failures_ << what + QStringLiteral(": the file is marked changed");
        raiseChildWindow(window_);
        ShellFixture::settle();
        shell_->frame->onCommand(CmdSave);
        ShellFixture::settle();
        if (bytesOf(path_) != fileBefore)
            failures_ << what + QStringLiteral(": the saved file differs");
    }

    void sweep(const Kind& kind) {
        QVERIFY2(prepare(kind), kind.name);
        const QList<int> ids = commandsShown();
        for (int id : ids)
            if (!unswept(id))
                send(kind, id);
    }

    MdiChild* openSheet(const char* relative) {
        path_ = samplePath(relative);
        return openPath(path_);
    }

private slots:
    void init() {
        sample_ = folder_.filePath(QStringLiteral("sample"));
        QDir(sample_).removeRecursively();
        QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), sample_));
        QVERIFY(QFile::copy(QStringLiteral(SCRIVAN_FIXTURES "/templates/every_kind.prt"), samplePath("every_kind.prt")));
        QFile::setPermissions(samplePath("every_kind.prt"), QFile::ReadOwner | QFile::WriteOwner);
        QFile filter(samplePath("page_check.flt"));
        QVERIFY(filter.open(QIODevice::WriteOnly));
        filter.write("@gamesystem Dravik\n@description Page check\n@extension .txt\n@margins 1001 1003 997 1439\n"
                     "@tabwidth 433\n@columns 0 0\n%@Lantern Sheet.CharName%\n");
        filter.close();
        ShellSetup setup;
        setup.sourceDirectory = sample_;
        shell_ = std::make_unique<ShellFixture>(setup);
        // Settings the dialogs cannot show exactly: a delay of milliseconds the field's one
        // decimal drops, and a text editor font with strikeout, a character set and a face that
        // is not installed.
        struct Seed {
            const char* section;
            const char* name;
            const char* value;
        };
        const Seed seeds[] = {
            {"scrivan", "CopyrightDelay", "2550"},         {"TextEditFont", "FaceName", "Garamond Premier Pro"},
            {"TextEditFont", "CharStyle", "10"},           {"TextEditFont", "PointSize", "213"},
            {"TextEditFont", "PitchAndFamily", "18"},      {"TextEditFont", "Charset", "238"},
        };
        for (const Seed& seed : seeds)
            shell_->store->write(seed.section, seed.name, seed.value);
        // A question is answered No: nothing is saved, deleted or replaced by it.
        shell_->host.onMessage = [](const MessageRequest& r) -> std::optional<int> {
            int buttons = r.style & MsgButtonMask;
            if (buttons == MsgYesNo || buttons == MsgYesNoCancel)
                return ResultNo;
            return std::nullopt;
        };
        rememberedPrinter() = {"PDF", "PDF", "file"};
        previousPrintDialog_ = setPrintDialogRunner([](QWidget*, QPrinter&, int, PrintDialogChoice&) { return false; });
        connect(&responder_, &QTimer::timeout, this, &UntouchedOkSweep::respond);
        responder_.start(1);
    }
    void cleanup() {
        responder_.stop();
        disconnect(&responder_, nullptr, this, nullptr);
        closeStrayWindows(shell_->frame.get());
        setPrintDialogRunner(std::move(previousPrintDialog_));
        shell_.reset();
    }

    void anOkWithNothingChangedChangesNothing() {
        auto openTemplate = [this]() -> MdiChild* {
            path_ = samplePath("every_kind.prt");
            return openPrintTemplateFile(path_.toStdString(), "every_kind.prt");
        };
        // The first object of the kind on the first page, alone selected.
        auto selectOne = [](int kind) {
            return [kind](MdiChild* w) {
                PrintTemplate& tmpl = static_cast<PrintTemplateWindow*>(w)->printTemplate();
                selectAll(tmpl, false);
                for (const ObjectPointer& object : tmpl.currentPage()->objects)
                    if (object->kind == kind) {
                        setSelected(*object, true);
                        break;
                    }
            };
        };
        const std::vector<Kind> kinds = {
            {"frame", nullptr, nullptr},
            {"sheet", [this]() -> MdiChild* {
                 // The sheet prints through a filter of its own, whose page setup has lengths that
                 // do not round evenly and no columns.
                 MdiChild* sheet = openSheet("Examples/Dravik/wenna_ash.chr");
                 if (sheet)
                     sheet->sheet()->filter = "page_check.flt";
                 return sheet;
             },
             [](MdiChild* w) {
                 if (auto* name = controlNamed<QWidget>(w, "CharName"))
                     name->setFocus(Qt::OtherFocusReason);
             }},
            {"list", [this]() -> MdiChild* {
                 MdiChild* sheet = openSheet("Examples/Dravik/wenna_ash.chr");
                 if (!sheet)
                     return nullptr;
                 openListWindow(sheet->sheet(), 0);
                 return listWindowOf(sheet->sheet(), 0);
             },
             [](MdiChild* w) {
                 QListWidget* list = static_cast<ListWindowChild*>(w)->listWidget();
                 if (list && list->count() > 0) {
                     list->setFocus(Qt::OtherFocusReason);
                     list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
                 }
             }},
            {"details, every paragraph", [this]() -> MdiChild* {
                 MdiChild* sheet = openSheet("Examples/Dravik/wenna_ash.chr");
                 if (!sheet)
                     return nullptr;
                 openDetailsWindow(sheet->sheet());
                 return detailsWindowOf(sheet->sheet());
             },
             [](MdiChild* w) {
                 if (auto* edit = w->findChild<QTextEdit*>()) {
                     edit->setFocus(Qt::OtherFocusReason);
                     edit->selectAll();
                 }
             }},
            {"details, one paragraph", [this]() -> MdiChild* {
                 MdiChild* sheet = openSheet("Examples/Dravik/wenna_ash.chr");
                 if (!sheet)
                     return nullptr;
                 openDetailsWindow(sheet->sheet());
                 return detailsWindowOf(sheet->sheet());
             },
             [](MdiChild* w) {
                 if (auto* edit = w->findChild<QTextEdit*>()) {
                     edit->setFocus(Qt::OtherFocusReason);
                     QTextCursor at(edit->document()->findBlockByNumber(1));
                     edit->setTextCursor(at);
                 }
             }},
            {"text file", [this] {
                 path_ = samplePath("Manuals/dravik_quick_reference.txt");
                 return openTextFileWindow(path_.toStdString(), "dravik_quick_reference.txt");
             },
             nullptr},
            {"template, every object", openTemplate, [](MdiChild* w) { w->onCommand(CmdSelectAll); }},
            {"template, one fixed text", openTemplate, selectOne(ObjectText)},
            {"template, one text box", openTemplate, selectOne(ObjectTextBox)},
            {"template, one picture", openTemplate, selectOne(11)},
        };
        for (const Kind& kind : kinds) {
            path_.clear();
            sweep(kind);
        }
        for (const QString& failure : failures_)
            qWarning("%s", qPrintable(failure));
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(QLatin1Char('\n'))));
        QVERIFY(commandsWithOk_ > 0);
    }
};

QTEST_MAIN(UntouchedOkSweep)
#include "untouched_ok_test.moc"
