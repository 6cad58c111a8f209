// Opening documents: recent files in the File menu and reopened from it, files dropped on the
// frame in the order of the drop, the command line ("/d", missing files), files of other kinds
// (text files in the configured editor with the path as one argument), and File > Open.
#include <QtTest>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <cstring>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "files/execute_string.h"
#include "files/recent_files.h"
#include "gui/platform/command_ids.h"
#include "gui/shell/execute_service.h"
#include "gui/shell/list_tool_commands.h"
#include "gui/windows/sheet_commands.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/text_file_window.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

QStringList recentEntries(FrameWindow& frame) {
    QMenu* file = frame.barMenus().value(0);
    frame.updateMenu(file);
    QStringList entries;
    for (QAction* action : file->actions()) {
        int id = action->data().toInt();
        if (id >= CmdRecentFiles && id <= CmdRecentFile7)
            entries << QStringLiteral("%1 %2%3").arg(id).arg(action->text(), action->isEnabled() ? "" : " (grey)");
    }
    return entries;
}

QStringList sheetTitles() {
    QStringList titles;
    for (MdiChild* child : mdiChildren())
        if (child->objectName() == QLatin1String("MdiCharsheetChild"))
            titles << child->windowTitle();
    return titles;
}

// While it lives, this thread reads and writes files by their permission bits alone: a privileged
// user (root) gives up the powers that pass over them, and gets them back at the end.
class PermissionBitsOnly {
public:
    PermissionBitsOnly() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct dropped[2];
        std::memcpy(dropped, saved_, sizeof dropped);
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~PermissionBitsOnly() {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionBitsOnly(const PermissionBitsOnly&) = delete;
    PermissionBitsOnly& operator=(const PermissionBitsOnly&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

void closeAll(FrameWindow& frame) {
    frame.closeAllChildren();
    ShellFixture::settle();
}

}  // namespace

class DocumentOpeningTest : public QObject {
    Q_OBJECT
private slots:
    void recentFilesFillTheFileMenuAndReopen() {
        ShellFixture shell;
        QCOMPARE(recentEntries(*shell.frame), (QStringList{"1061 R&ecent Files (grey)"}));
        QVERIFY(!shell.frame->commandState(CmdRecentFiles).enabled);
        for (const char* name : {"Examples/Dravik/tamsin_reedwater.chr", "Examples/Dravik/osric_fenmoor.chr"})
            QVERIFY(openSample(name));
        closeAll(*shell.frame);
        QStringList entries = recentEntries(*shell.frame);
        QCOMPARE(entries.size(), 2);
        QVERIFY2(entries[0].startsWith("1062 &1 ") && entries[0].endsWith("osric_fenmoor.chr"), qPrintable(entries[0]));
        QVERIFY(entries[1].startsWith("1063 &2 "));

        QVERIFY(shell.frame->onCommand(CmdRecentFile0 + 1));
        QCOMPARE(sheetTitles(), (QStringList{"tamsin_reedwater.chr"}));
        closeAll(*shell.frame);
        QCOMPARE(recentFiles().at(0), QDir::toNativeSeparators(sampleFile("Examples/Dravik/tamsin_reedwater.chr")).toStdString());
        shell.frame->onCommand(CmdRecentFile7);  // beyond the list: passed over
        QVERIFY(shell.children().isEmpty());
    }

    void theRecentFilesLastBeyondTheRun() {
        QTemporaryDir settings;
        QString ini = settings.filePath(QStringLiteral("kept.ini"));
        {
            ShellFixture shell;
            QVERIFY(shell.store->write("Recent Files", "File5", "/old/left/over.chr"));
            QVERIFY(openSample("Examples/Dravik/wenna_ash.chr"));
            closeAll(*shell.frame);
            shell.frame->close();
            QFile::copy(shell.settingsDir.filePath(QStringLiteral("settings.ini")), ini);
        }
        QSettings kept(ini, QSettings::IniFormat);
        QVERIFY(kept.value(QStringLiteral("Recent Files/File0")).toString().endsWith(QStringLiteral("wenna_ash.chr")));
        QVERIFY2(!kept.contains(QStringLiteral("Recent Files/File5")), "entries beyond the count are cleared");
        QVERIFY(kept.contains(QStringLiteral("scrivan/screenPos")));
        QCOMPARE(kept.value(QStringLiteral("scrivan/gameSystem")).toString(), QStringLiteral("Dravik"));
    }

    // A path is as long as its characters: one of Hangul syllables far over 259 bytes but under
    // 259 characters opens, saves under a name of its kind and keeps its whole path; one of more
    // than 259 characters is "Names too long", and nothing is opened or saved.
    void aPathInAnyScriptCountsItsCharacters() {
        ShellFixture shell;
        QTemporaryDir folder;
        auto syllables = [](int count) { return QString(count, QChar(0xD55C)); };
        QString deep = QDir(folder.path()).filePath(syllables(40) + QLatin1Char('/') + syllables(40));
        QVERIFY(QDir().mkpath(deep));
        QString path = QDir(deep).filePath(syllables(40) + QStringLiteral(".chr"));
        QVERIFY(QFile::copy(sampleFile("Examples/Dravik/wenna_ash.chr"), path));
        QVERIFY(path.toUtf8().size() > 259 && path.size() <= 259);
        SheetWindow* window = openPath(path);
        QVERIFY(window);
        QVERIFY(shell.host.messages.empty());
        QCOMPARE(window->sheet()->path.str(), path.toStdString());
        QCOMPARE(window->windowTitle(), syllables(40) + QStringLiteral(".chr"));

        QString saved = QDir(deep).filePath(syllables(42) + QStringLiteral(".chr"));
        FileChoice choice;
        choice.paths.push_back(saved.toStdString());
        shell.host.queueFileChoice(choice);
        QVERIFY(saveSheetAs(window->sheet(), window, true));
        QVERIFY(QFileInfo::exists(saved));
        QCOMPARE(window->sheet()->path.str(), saved.toStdString());
        QCOMPARE(QString::fromStdString(window->sheet()->name.str()), syllables(42) + QStringLiteral(".chr"));
        QVERIFY(shell.host.messages.empty());

        QString deeper = QDir(deep).filePath(syllables(80));
        QVERIFY(QDir().mkpath(deeper));
        QString tooLong = QDir(deeper).filePath(syllables(255 - static_cast<int>(deeper.size())) + QStringLiteral(".chr"));
        QCOMPARE(tooLong.size(), 260);
        choice.paths = {tooLong.toStdString()};
        shell.host.queueFileChoice(choice);
        QVERIFY(!saveSheetAs(window->sheet(), window, true));
        QCOMPARE(shell.host.lastText(), std::string("Names too long"));
        QVERIFY(!QFileInfo::exists(tooLong));
        closeAll(*shell.frame);
        shell.host.messages.clear();
        QVERIFY(QFile::copy(path, tooLong));
        QVERIFY(!openPath(tooLong));
        QCOMPARE(shell.host.lastText(), std::string("Names too long"));

        // A second start hands the too long path over: it is told as File > Open tells it.
        shell.host.messages.clear();
        QVERIFY(!runFrameExecuteString(shell.frame.get(), fileOpenExecuteString(tooLong.toStdString())));
        QCOMPARE(shell.host.lastText(), std::string("Names too long"));
        QVERIFY(shell.children().isEmpty());

        // A recent file of the longest path there may be reopens from the menu, its path whole.
        QString longest = QDir(deeper).filePath(syllables(254 - static_cast<int>(deeper.size())) + QStringLiteral(".chr"));
        QCOMPARE(longest.size(), 259);
        QVERIFY(QFile::copy(path, longest));
        QVERIFY(openPath(longest));
        closeAll(*shell.frame);
        QCOMPARE(recentFiles().at(0), longest.toStdString());
        shell.host.messages.clear();
        QVERIFY(shell.frame->onCommand(CmdRecentFile0));
        QCOMPARE(sheetTitles(), QStringList{QFileInfo(longest).fileName()});
        QVERIFY(shell.host.messages.empty());
        closeAll(*shell.frame);

        // The Preferences' paths take 260 characters of any script: a pasted path of pictographs
        // keeps 260 of them, not the 130 that 260 UTF-16 units hold.
        QString pictographs;
        for (int i = 0; i < 300; ++i)
            pictographs += QString::fromUcs4(U"\U0001F3B2", 1);
        qsizetype editorChars = 0, sourceChars = 0;
        whenModalShows([&](QDialog* dialog) {
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                int id = edit->property("ctlId").toInt();
                if (id != 106 && id != 120)
                    continue;
                edit->clear();
                edit->insert(pictographs);
                (id == 106 ? editorChars : sourceChars) = edit->text().toUcs4().size();
            }
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->property("ctlId").toInt() == 2)
                    button->click();
        });
        QVERIFY(shell.frame->onCommand(CmdPreferences));
        QCOMPARE(editorChars, qsizetype{260});
        QCOMPARE(sourceChars, qsizetype{260});
    }

    void droppedFilesOpenInTheOrderOfTheDrop() {
        ShellFixture shell;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(sampleFile("Examples/Dravik/wenna_ash.chr")),
                      QUrl::fromLocalFile(sampleFile("Examples/Dravik/tamsin_reedwater.chr")),
                      QUrl::fromLocalFile(sampleFile("Examples/Dravik/osric_fenmoor.chr"))});
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // A drop follows the drag's entering, which the frame accepts for files.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(shell.frame.get(), &enter);
        QVERIFY(enter.isAccepted());
        QCoreApplication::sendEvent(shell.frame.get(), &drop);
        QCOMPARE(sheetTitles(), (QStringList{"wenna_ash.chr", "tamsin_reedwater.chr", "osric_fenmoor.chr"}));
        QVERIFY(shell.host.messages.empty());
    }

    void theCommandLineOpensItsFilesUnlessToldNot() {
        QString osric = sampleFile("Examples/Dravik/osric_fenmoor.chr");
        {
            ShellFixture shell({osric.toStdString(), sampleFile("Examples/Dravik/wenna_ash.chr").toStdString()});
            QCOMPARE(sheetTitles(), (QStringList{"osric_fenmoor.chr", "wenna_ash.chr"}));
        }
        {
            ShellFixture shell({"/d", osric.toStdString()});
            QVERIFY(sheetTitles().isEmpty());
        }
        {
            ShellFixture shell({"\"" + osric.toStdString() + "\"x"});
            QVERIFY(sheetTitles().isEmpty());
            QCOMPARE(shell.host.lastText(), "Character sheet \"" + osric.toStdString() + "\"x does not exist");
        }
    }

    void aRelativeNameIsTakenInTheFolderTheProgramStartedIn() {
        QTemporaryDir started, previous;
        QString sheet = copySample("Examples/Dravik/wenna_ash.chr", started);
        // A file of the same name where the previous run ended must not be the one opened.
        copySample("Examples/Dravik/wenna_ash.chr", previous);
        QString keep = QDir::currentPath();
        QDir::setCurrent(started.path());
        ShellSetup setup = withArguments({"wenna_ash.chr", "missing.chr"});
        setup.currentFolder = previous.path();
        {
            ShellFixture shell(setup);
            QDir::setCurrent(keep);
            QCOMPARE(sheetTitles(), QStringList{"wenna_ash.chr"});
            QCOMPARE(QFileInfo(QString::fromStdString(shell.child("MdiCharsheetChild")->sheet()->path.str())),
                     QFileInfo(sheet));
            QCOMPARE(shell.host.lastText(), std::string("Character sheet missing.chr does not exist"));
        }
        QDir::setCurrent(keep);
    }

    void filesOfOtherKinds() {
        QTemporaryDir folder;
        ShellFixture shell;
        QString missing = folder.filePath(QStringLiteral("gone.chr"));
        QVERIFY(!openPath(missing));
        QCOMPARE(shell.host.messages.back().caption, std::string("File Not Found"));
        QCOMPARE(shell.host.lastText(), std::string("The file 'gone.chr' does not exist."));

        // A file that is there but may not be read says so, from File Open as from the list tools.
        QString locked = folder.filePath(QStringLiteral("noread.chr"));
        QVERIFY(QFile::copy(sampleFile("Examples/Dravik/osric_fenmoor.chr"), locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
        {
            PermissionBitsOnly bitsOnly;
            if (QFile(locked).open(QIODevice::ReadOnly))
                QSKIP("this user reads the file whatever its permissions");
            shell.host.messages.clear();
            QVERIFY(!openPath(locked));
            QVERIFY(!activateOrOpenSheet(locked.toStdString()));
        }
        QCOMPARE(shell.host.messages.size(), size_t(2));
        for (const auto& message : shell.host.messages) {
            QCOMPARE(message.caption, std::string("File Not Read"));
            QCOMPARE(message.text, std::string("The file 'noread.chr' exists but cannot be read (Permission denied)."));
        }
        QVERIFY(shell.children().isEmpty());
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        // A folder is no file to open, whatever its name: it says so, and nothing opens.
        for (const char* name : {"a folder.chr", "a folder"}) {
            QVERIFY(QDir(folder.path()).mkdir(QString::fromUtf8(name)));
            shell.host.messages.clear();
            QVERIFY(!openPath(folder.filePath(QString::fromUtf8(name))));
            QCOMPARE(shell.host.messages.size(), size_t(1));
            QCOMPARE(shell.host.messages.back().caption, std::string("File Not Read"));
            QCOMPARE(shell.host.lastText(), "The file '" + std::string(name) + "' exists but cannot be read (Is a directory).");
            QVERIFY(shell.host.opened.empty());
            QVERIFY(shell.children().isEmpty());
        }

        // A data sheet opened as a document is loaded (again) into its game system; no window.
        shell.host.messages.clear();
        QVERIFY(openDocument(nullptr, sampleFile("dravik_gear.cds").toStdString(), "dravik_gear.cds", nullptr, false));
        QVERIFY(shell.children().isEmpty());
        QVERIFY(shell.host.messages.empty());

        // A file of unknown content with one of the program's extensions goes to the editor,
        // started with the path as its one argument, blanks and quotes and all.
        QString text = folder.filePath(QStringLiteral("my \"odd\" notes.flt"));
        { QFile f(text); QVERIFY(f.open(QIODevice::WriteOnly)); f.write("just words\n"); }
        QString marker = folder.filePath(QStringLiteral("editor-saw.txt"));
        QString editor = folder.filePath(QStringLiteral("editor.sh"));
        {
            QFile f(editor);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(marker).toUtf8());
        }
        QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(shell.store->write("Preferences", "Editor", editor.toStdString()));
        QVERIFY(openPath(text) == nullptr);  // no window: the editor has it
        auto seen = [&marker] {
            QFile f(marker);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(seen(), QStringLiteral("1|") + text, test::HangGuardMs);
        QCOMPARE(recentFiles().at(0), text.toStdString());

        QVERIFY(shell.store->write("Preferences", "Editor", folder.filePath("no-such-editor").toStdString()));
        openPath(text);
        QCOMPARE(shell.host.lastText(), "Unable to start editor on file " + text.toStdString());
    }

    // Without an editor of the settings a text file opens in the program's own window, which
    // openDocument hands back; so does a sheet opened as text.
    void aTextWindowOpenedIsHandedBack() {
        QTemporaryDir folder;
        ShellFixture shell;
        QString text = folder.filePath(QStringLiteral("notes.flt"));
        { QFile f(text); QVERIFY(f.open(QIODevice::WriteOnly)); f.write("just words\n"); }
        for (auto [path, asText] : {std::pair{text, false}, {sampleFile("Examples/Dravik/osric_fenmoor.chr"), true}}) {
            MdiChild* made = nullptr;
            QVERIFY(openDocument(nullptr, path.toStdString(), QFileInfo(path).fileName().toStdString(), &made, asText));
            auto* window = qobject_cast<TextFileWindow*>(made);
            QVERIFY2(window, qPrintable(path));
            QCOMPARE(window->path(), path.toStdString());
        }
        QVERIFY(shell.host.messages.empty());
    }

    void fileOpenStartsInTheExamplesAndOpensTheChoice() {
        ShellFixture shell;
        FileChoice choice;
        choice.paths = {sampleFile("Examples/Dravik/wenna_ash.chr").toStdString()};
        shell.host.queueFileChoice(choice);
        QVERIFY(shell.frame->onCommand(CmdOpen));
        QCOMPARE(shell.host.fileDialogs.size(), size_t(1));
        const FileDialogRequest& request = shell.host.fileDialogs[0];
        QCOMPARE(request.title, std::string("Open Character Sheet"));
        QVERIFY(QString::fromStdString(request.folder).endsWith(QStringLiteral("Examples/Dravik")));
        QCOMPARE(sheetTitles(), (QStringList{"wenna_ash.chr"}));

        // Every type of the program's own is offered, the last two included, before the
        // converters' inputs.
        QStringList types;
        for (const FileFilter& filter : request.filters)
            types << QString::fromStdString(filter.description + " | " + filter.patterns);
        QCOMPARE(types, (QStringList{"Character Sheets (*.chr) | *.chr", "Character Templates (*.cst) | *.cst",
                                     "Print Templates (*.prt) | *.prt", "Data Sheets (*.cds;*.mds) | *.cds;*.mds",
                                     "Text Filters (*.flt) | *.flt",
                                     "Scripts (*.scp;*.script;*.sct) | *.scp;*.script;*.sct",
                                     "Conversion Scripts (*.cnv) | *.cnv", "Text File | *.txt;*.inc",
                                     "All Files (*.*) | *", "Plain character lists | *.ctxt"}));

        // The "Text File" type opens even a sheet as text; any other type opens it by its kind.
        int textType = static_cast<int>(types.indexOf(QStringLiteral("Text File | *.txt;*.inc")));
        int allType = static_cast<int>(types.indexOf(QStringLiteral("All Files (*.*) | *")));
        for (auto [type, asText] : {std::pair{textType, true}, {allType, false}}) {
            closeAll(*shell.frame);
            choice.filterIndex = type;
            shell.host.queueFileChoice(choice);
            QVERIFY(shell.frame->onCommand(CmdOpen));
            qsizetype textWindows = 0;
            for (MdiChild* child : shell.children())
                textWindows += qobject_cast<TextFileWindow*>(child) != nullptr;
            QCOMPARE(textWindows, asText ? qsizetype(1) : qsizetype(0));
            QCOMPARE(sheetTitles(), asText ? QStringList() : QStringList{"wenna_ash.chr"});
        }
        QVERIFY(shell.host.messages.empty());
    }
};

QTEST_MAIN(DocumentOpeningTest)
#include "document_opening_test.moc"
