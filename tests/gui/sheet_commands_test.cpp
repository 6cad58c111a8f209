// The sheet's own commands from its windows: Save as the first command of a first start,
// Recalculate computes every list again and the windows show it, Reload Character Sheet Script
// reads the changed load script and runs it, and Item Info answers from a list window and from a
// dialog's list field alike; with the pictures of their results for the screenshot tour.
#include <QtTest>

#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "gui/platform/message_dialog.h"
#include "gui/platform/qt_host.h"
#include "gui/shell/new_file_dialog.h"
#include "gui/windows/details_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "sheet/sheet_dump.h"
#include "screenshot_support.h"
#include "shell_test_support.h"

using namespace scrivan;
using namespace scrivan::test;

namespace {

// Every computed total of the sheet's items and lists set to nonsense, as values computed before
// something they depend on changed would stand.
void spoilTotals(FileInfo* sheet) {
    std::function<void(ListItem*)> spoil = [&](ListItem* chain) {
        for (ListItem* item = chain; item; item = item->next) {
            item->totalCost = -999;
            spoil(item->children);
        }
    };
    auto spoilList = [&](ListWindow* list) {
        spoil(list->items);
        list->total = -999;
    };
    for (int i = 0; i < sheet->listCount; ++i)
        spoilList(&sheet->lists[static_cast<size_t>(i)]);
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* f = sheet->dialogs[static_cast<size_t>(d)].fields; f; f = f->next)
            if (f->kind == FieldList && f->list)
                spoilList(f->list);
}

QString definitionOf(const FileInfo* sheet, const char* name) {
    for (const Definition* d = sheet->definitions; d; d = d->next)
        if (d->name == name)
            return QString::fromStdString(d->text);
    return QStringLiteral("(none)");
}

int listIndexNamed(const FileInfo* sheet, const char* name) {
    for (int i = 0; i < sheet->listCount; ++i)
        if (sheet->lists[static_cast<size_t>(i)].name == name)
            return i;
    return -1;
}

// Shows the message the host was given as the program shows it, for the tour.
void pictureOfMessage(const MessageRequest& request, QWidget* owner, const QString& name) {
    MessageDialog message(request, owner, {});
    message.show();
    QVERIFY(QTest::qWaitForWindowExposed(&message));
    saveScreenshot(&message, name);
}

}  // namespace

class SheetCommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString sample_;
    std::unique_ptr<ShellFixture> shell_;

    QString samplePath(const char* relative) const { return QDir(sample_).filePath(QString::fromLatin1(relative)); }

private slots:
    void init() {
        sample_ = folder_.filePath(QStringLiteral("sample"));
        QVERIFY(copyFolder(QStringLiteral(SCRIVAN_SAMPLE_DIR), sample_));
        ShellSetup setup;
        setup.sourceDirectory = sample_;
        shell_ = std::make_unique<ShellFixture>(setup);
        shell_->frame->resize(1100, 800);
    }
    void cleanup() {
        shell_.reset();
        QDir(sample_).removeRecursively();
    }

    // A first start with the program's own windows and dialogs: no settings but the source
    // directory, the tips window open, no main shortcut file. Ctrl+S is the first command, with
    // no sheet open and then on a new sheet, whose Save dialog names the file it is saved in.
    void aFirstStartSavesWithCtrlSAsItsFirstCommand() {
        shell_.reset();
        QVERIFY(QFile::remove(samplePath("main.sct")));
        QTemporaryDir settingsDir;
        QSettingsStore store(settingsDir.filePath(QStringLiteral("settings.ini")));
        store.write("scrivan", "Source Directory", sample_.toStdString());
        QtHost qtHost;
        // The program's own host and settings for this test alone, whatever it ends on.
        struct Swapped {
            SettingsStore* store;
            Host* host;
            ~Swapped() {
                setHost(host);
                setSettingsStore(store);
            }
        } previous{setSettingsStore(&store), setHost(&qtHost)};
        QStringList seen;
        QString target = folder_.filePath(QStringLiteral("first.chr"));
        QTimer responder;
        responder.setInterval(10);
        connect(&responder, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto* message = qobject_cast<MessageDialog*>(modal)) {
                QStringList texts;
                for (QLabel* label : message->findChildren<QLabel*>())
                    if (!label->text().isEmpty())
                        texts << label->text();
                seen << texts.join(QLatin1Char(' '));
                if (QPushButton* ok = message->button(1))
                    ok->click();
                else
                    message->reject();
            } else if (auto* newFile = qobject_cast<NewFileDialog*>(modal)) {
                seen << QStringLiteral("New");
                newFile->dispatchCommand(1);
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                seen << QStringLiteral("Save dialog");
                files->selectFile(target);
                QMetaObject::invokeMethod(files, "accept");
            }
        });
        responder.start();
        {
            StartOptions options;
            options.programDirectory = QCoreApplication::applicationDirPath().toStdString();
            options.frameCreated = [&qtHost](QWidget* frame) { qtHost.setFrameWindow(frame); };
            std::unique_ptr<FrameWindow> frame = startShell(options);
            QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
            auto pressSave = [&] {
                QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
                QTest::keyClick(to, Qt::Key_S, Qt::ControlModifier);
                ShellFixture::settle();
            };
            pressSave();
            QApplication::setActiveWindow(frame.get());
            pressSave();
            frame->onCommand(CmdNew);
            MdiChild* made = nullptr;
            for (MdiChild* child : mdiChildren())
                if (child->objectName() == QLatin1String("MdiCharsheetChild"))
                    made = child;
            QVERIFY2(made, qPrintable(seen.join(QStringLiteral(" | "))));
            QApplication::setActiveWindow(frame.get());
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
            QTest::keyClick(to, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);  // a Data-menu script
            ShellFixture::settle();
            pressSave();
            QTRY_VERIFY2(QFile::exists(target), qPrintable(seen.join(QStringLiteral(" | "))));

            QCOMPARE(made->windowTitle(), QStringLiteral("first.chr"));
            // The one box of the start, and the two windows of the commands.
            QCOMPARE(seen.size(), 3);
            QVERIFY(seen[0].contains(QStringLiteral("main.sct")));
            for (MdiChild* child : mdiChildren())
                child->destroyWindow();
            frame->close();
        }
        responder.stop();
        ShellFixture::settle();
    }

    // From the sheet window, a list window and the notes window alike, every item's total and
    // every list's total are what the sheet computes when it opens, and the windows show them.
    void recalculateComputesEveryListAgainFromEachWindow() {
        ShellFixture& shell = *shell_;
        SheetWindow* sheetWindow = openPath(samplePath("Examples/Dravik/osric_fenmoor.chr"));
        QVERIFY(sheetWindow);
        FileInfo* sheet = sheetWindow->sheet();
        int skills = listIndexNamed(sheet, "Skills");
        QVERIFY(skills >= 0 && openListWindow(sheet, skills));
        QVERIFY(openNotesWindow(sheet));
        ShellFixture::settle();
        auto* list = listWindowOf(sheet, skills);
        const std::string computed = dumpSheet(*sheet);
        const QList<MdiChild*> from = {sheetWindow, list, notesWindowOf(sheet)};
        for (MdiChild* window : from) {
            raiseChildWindow(window);
            spoilTotals(sheet);
            QVERIFY(shell.frame->commandState(CmdRecalculate).enabled);
            QVERIFY(shell.frame->onCommand(CmdRecalculate));
            ShellFixture::settle();
            QVERIFY2(dumpSheet(*sheet) == computed, qPrintable(window->windowTitle()));
        }
        QVERIFY2(shell.host.messages.empty(), shell.host.lastText().c_str());
        // The rows show the recomputed costs.
        QListWidget* rows = list->listWidget();
        QVERIFY(rows->count() > 0);
        raiseChildWindow(list);
        ShellFixture::settle();
        saveScreenshot(list, QStringLiteral("recalculated_list"));
        saveScreenshot(shell.frame.get(), QStringLiteral("frame_recalculated"));
    }

    // The load script is read from its file again: a line the data author added runs, from the
    // sheet window's Ctrl+F12 and from the details window's File menu; a sheet that names no load
    // script offers no reload.
    void reloadRunsTheChangedLoadScript() {
        ShellFixture& shell = *shell_;
        SheetWindow* sheetWindow = openPath(samplePath("dravik.cst"));
        QVERIFY(sheetWindow);
        FileInfo* sheet = sheetWindow->sheet();
        QCOMPARE(sheet->loadScript, std::string("Scripts/dravik_load.scp"));
        QCOMPARE(definitionOf(sheet, "Reloaded"), QStringLiteral("(none)"));
        auto addLine = [&](const char* line) {
            QFile script(samplePath("Scripts/dravik_load.scp"));
            QVERIFY(script.open(QIODevice::Append));
            script.write(line);
        };

        addLine("\n$@Reloaded = 7;\n");
        auto* name = controlNamed<QLineEdit>(sheetWindow, "CharName");
        QVERIFY(name);
        raiseChildWindow(sheetWindow);
        name->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(name, Qt::Key_F12, Qt::ControlModifier);
        ShellFixture::settle();
        QCOMPARE(definitionOf(sheet, "Reloaded"), QStringLiteral("7"));

        addLine("$@Reloaded = 8;\n");
        QVERIFY(openDetailsWindow(sheet));
        raiseChildWindow(detailsWindowOf(sheet));
        QVERIFY(shell.frame->shownMenu() == ChildMenu::RichEdit);
        QVERIFY(shell.frame->commandState(CmdReloadSheetScript).enabled);
        QVERIFY(shell.frame->onCommand(CmdReloadSheetScript));
        QCOMPARE(definitionOf(sheet, "Reloaded"), QStringLiteral("8"));
        QVERIFY2(shell.host.messages.empty(), shell.host.lastText().c_str());

        SheetWindow* example = openPath(samplePath("Examples/Dravik/osric_fenmoor.chr"));
        QVERIFY(example && example->sheet()->loadScript.empty());
        raiseChildWindow(example);
        QVERIFY(!shell.frame->commandState(CmdReloadSheetScript).enabled);
    }

    // Item Info on the one selected row of the sheet window's list field, as of a list window:
    // without a help file it says so; with one, the help opens at the master list and item.
    void itemInfoAnswersFromAListFieldAndAListWindow() {
        ShellFixture& shell = *shell_;
        SheetWindow* sheetWindow = openPath(samplePath("Examples/Dravik/osric_fenmoor.chr"));
        QVERIFY(sheetWindow);
        FileInfo* sheet = sheetWindow->sheet();
        int advantages = listIndexNamed(sheet, "Advantages");
        QVERIFY(advantages >= 0 && openListWindow(sheet, advantages));
        auto* list = listWindowOf(sheet, advantages);
        const QList<MdiChild*> places = {sheetWindow, list};
        std::optional<MessageRequest> shown;
        for (bool withHelp : {false, true}) {
            if (withHelp) {
                QFile help(samplePath("dravik.hlp"));
                QVERIFY(help.open(QIODevice::WriteOnly));
                sheet->help = "dravik.hlp";
            }
            for (MdiChild* place : places) {
                QString where = place->windowTitle();
                raiseChildWindow(place);
                auto* rows = place == list ? list->listWidget() : place->findChild<QListWidget*>();
                QVERIFY(rows && rows->count() > 0);
                rows->setFocus(Qt::OtherFocusReason);
                rows->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
                ListView* view = ListView::of(rows);
                QVERIFY(view && view->currentItem());
                QString topic = QStringLiteral("%1: %2").arg(QString::fromStdString(std::string(view->list()->category.view())),
                                                             QString::fromStdString(view->currentItem()->name));
                QVERIFY2(shell.frame->commandState(CmdItemInfo).enabled, qPrintable(where));
                size_t messages = shell.host.messages.size();
                size_t helps = shell.host.helpCalls.size();
                QVERIFY(shell.frame->onCommand(CmdItemInfo));
                if (!withHelp) {
                    QVERIFY2(shell.host.messages.size() == messages + 1, qPrintable(where));
                    QCOMPARE(shell.host.lastText(), std::string("Information not available for this item."));
                    QCOMPARE(shell.host.helpCalls.size(), helps);
                    shown = shell.host.messages.back();
                    continue;
                }
                QVERIFY2(shell.host.messages.size() == messages, shell.host.lastText().c_str());
                QVERIFY2(shell.host.helpCalls.size() == helps + 1, qPrintable(where));
                QCOMPARE(QFileInfo(QString::fromStdString(shell.host.helpCalls.back().file)).fileName(),
                         QStringLiteral("dravik.hlp"));
                QCOMPARE(QString::fromStdString(shell.host.helpCalls.back().keyword), topic);
            }
        }
        QVERIFY(shown);
        raiseChildWindow(sheetWindow);
        ShellFixture::settle();
        pictureOfMessage(*shown, shell.frame.get(), QStringLiteral("item_info_not_available"));
    }
};

QTEST_MAIN(SheetCommandsTest)
#include "sheet_commands_test.moc"
