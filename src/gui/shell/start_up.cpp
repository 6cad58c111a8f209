// Start-up and shut-down.
#include "gui/shell/start_up.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <cstdio>
#include <ctime>

#include "base/random.h"
#include "base/registry_settings.h"
#include "base/settings.h"
#include "base/string_table.h"
#include "core_services.h"
#include "files/command_line.h"
#include "files/delete_list.h"
#include "files/files.h"
#include "files/paths.h"
#include "files/recent_files.h"
#include "formula/expression.h"
#include "gamesystem/catalogue.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/data_sheet_reader.h"
#include "gamesystem/game_systems.h"
#include "gui/media/die_roller.h"
#include "gui/platform/deferred_delivery.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/input_rule.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/local_server.h"
#include "gui/platform/qsettings_store.h"
#include "gui/platform/qt_host.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/execute_service.h"
#include "gui/shell/feature_commands.h"
#include "gui/shell/frame_furniture.h"
#include "script/converters.h"
#include "script/script_menus.h"
#include "gui/shell/frame_window.h"
#include "gui/shell/script_shell.h"
#include "gui/windows/dialog_surface.h"
#include "gui/windows/sheet_windows.h"
#include "gui/windows/skins.h"
#include "rules/rules_file.h"
#include "sheet/cross_file_values.h"
#include "sheet/sheet_state.h"
#include "script/game_system_preferences.h"

#ifndef SCRIVAN_BUILD_DIR
#define SCRIVAN_BUILD_DIR ""
#endif
#ifndef SCRIVAN_BUILD_SAMPLE_DIR
#define SCRIVAN_BUILD_SAMPLE_DIR ""
#endif

namespace scrivan {
namespace {

// Values read at start. The ones the windows write as they change (the Select Item window's
// place, the template editor's grid and rulers) are written back at the end as the store holds
// them then, so that the end never undoes what the run stored.
struct KeptSettings {
    long measure = -1;
} kept;

// The program's event loop runs (runProgramLoop): the frame's close ends it.
bool programLoopRuns = false;

std::unique_ptr<ExecuteServer>& executeServer() {
    static std::unique_ptr<ExecuteServer> server;
    return server;
}

bool isDirectory(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir(); }

// The source directory: the setting, else the default of the program's place.
void readSourceDirectory() {
    auto key = openProgramKey();
    std::string folder = readSetting(key.get(), setting::SourceDirectory, 260);
    setSourceDirectory(folder.empty() ? defaultSourceDirectory(programDirectory()) : folder);
}

void readSettings() {
    auto key = openProgramKey();
    std::string system = readSetting(key.get(), setting::GameSystem, 24);
    setCurrentGameSystem(system);
    if (!system.empty())
        registerGameSystem(system);
    std::string current = readSetting(key.get(), setting::CurDir, 260);
    if (!current.empty())
        changeDirectory(current);
    kept.measure = readSetting(key.get(), setting::Measure);
    if (kept.measure == -1)
        kept.measure = QLocale::system().measurementSystem() == QLocale::MetricSystem ? 0 : 1;
    recentFiles().load(key.get());
}

// The sheets the data sheets' definitions go to.
std::vector<FileInfo*> listOpenSheets() { return openSheets(); }

// The core, in the order its stages need: the source directory (set with the settings), the
// loading of data sheets a sheet names, the open sheets, the selection rules, the data sheets of
// the settings behind their splash, then the services and the script menus.
void wireCore() {
    installGameSystemHooks();
    setOpenSheetLister(listOpenSheets);
    loadSelectionRules();
    loadStartupDataSheets();
    setStartupFinished(true);
    installCoreServices();
    scanScriptMenus();
    scanGameSystemPreferences();
    installFeatureCommands();
}

void writeSettings(FrameWindow& frame) {
    auto key = openProgramKey();
    if (!frame.isMaximized()) {
        QRect r = frame.geometry();
        writeSetting(key.get(), setting::ScreenPos,
                     formatText("%d %d %d %d", r.left(), r.top(), r.width(), r.height()));
    }
    writeSetting(key.get(), setting::OverlappingWindows, readSetting(key.get(), setting::OverlappingWindows));
    writeSetting(key.get(), setting::SelectItemDlgRect, readSetting(key.get(), setting::SelectItemDlgRect, 64));
    writeSetting(key.get(), setting::Maximized, frame.isMaximized() ? 1 : 0);
    writeSetting(key.get(), setting::Measure, measureUnit());
    writeSetting(key.get(), setting::SnapToGrid, readSetting(key.get(), setting::SnapToGrid));
    writeSetting(key.get(), setting::ShowRuler, readSetting(key.get(), setting::ShowRuler));
    writeSetting(key.get(), setting::GameSystem, currentGameSystem());
    writeSetting(key.get(), setting::CheckReq, readSetting(key.get(), setting::CheckReq));
    writeSetting(key.get(), setting::ShowNamesOnly, readSetting(key.get(), setting::ShowNamesOnly));
    std::string folder = currentDirectory();
    if (!folder.empty())
        writeSetting(key.get(), setting::CurDir, folder);
    recentFiles().save(key.get());
}

}  // namespace

QIcon programIcon() {
    QIcon icon;
    for (int size : {32, 64, 256})
        icon.addFile(QStringLiteral(":/scrivan/scrivan-%1.png").arg(size), QSize(size, size));
    return icon;
}

FramePlacement readFramePlacement(const QSize& screen) {
    FramePlacement placement;
    auto key = openProgramKey();
    std::string stored = readSetting(key.get(), setting::ScreenPos, 64);
    int x = 0, y = 0, width = 0, height = 0;
    if (!stored.empty() && std::sscanf(stored.c_str(), "%d %d %d %d", &x, &y, &width, &height) == 4) {
        if (x < 0 || x > screen.width() - 40)
            x = 0;
        if (y < 0 || y > screen.height() - 60)
            y = 0;
        placement.stored = true;
        placement.rect = QRect(x, y, width, height);
    }
    placement.maximized = readSetting(key.get(), setting::Maximized) == 1;
    return placement;
}

std::string defaultSourceDirectory(const std::string& program) {
    QString build = QString::fromUtf8(SCRIVAN_BUILD_DIR);
    QString programDir = QDir::cleanPath(QString::fromStdString(program));
    if (!build.isEmpty() && programDir.startsWith(QDir::cleanPath(build)) && isDirectory(SCRIVAN_BUILD_SAMPLE_DIR))
        return SCRIVAN_BUILD_SAMPLE_DIR;
    QString installed = QDir(programDir).filePath(QStringLiteral("../share/scrivan/sample"));
    if (isDirectory(installed.toStdString()))
        return QDir::cleanPath(installed).toStdString();
    return program;
}

void seedSampleSettings(const std::string& sourceDirectory) {
    QString seed = QDir(QString::fromStdString(sourceDirectory)).filePath(QStringLiteral("sample.ini"));
    if (!QFileInfo(seed).isFile())
        return;
    QSettings values(seed, QSettings::IniFormat);
    auto key = openProgramKey();
    for (const QString& group : values.childGroups()) {
        values.beginGroup(group);
        std::string section = group == QLatin1String("General") ? std::string(setting::MainSection) : group.toStdString();
        for (const QString& name : values.childKeys())
            if (!key->store().read(section, name.toStdString()))
                key->store().write(section, name.toStdString(), values.value(name).toString().toStdString());
        values.endGroup();
    }
}

std::unique_ptr<FrameWindow> startShell(const StartOptions& options) {
    // The command line's names are the user's, relative to the folder the program started in;
    // "curDir" makes another folder current before they are opened.
    QString startFolder = QDir::currentPath();
    QApplication::setWindowIcon(programIcon());
    setProgramDirectory(options.programDirectory);
    readSourceDirectory();
    seedSampleSettings(sourceDirectory());
    readSettings();

    auto frame = std::make_unique<FrameWindow>();
    frame->installAccelerators();
    if (options.frameCreated)
        options.frameCreated(frame.get());
    QScreen* screen = QGuiApplication::primaryScreen();
    FramePlacement placement = readFramePlacement(screen ? screen->size() : QSize(1024, 768));
    if (placement.stored)
        frame->setGeometry(placement.rect);
    if (placement.maximized)
        frame->showMaximized();
    else
        frame->show();

    installDeferredPosts();
    installFieldDisplay();
    installScriptShell();
    wireCore();
    scanConverters();
    if (options.executeService) {
        // The name claimed before the start-up now serves the requests it held meanwhile.
        if (ExecuteServer* claimed = executeServer().get()) {
            claimed->serve(frameRequestRunner(frame.get()));
        } else {
            executeServer() = startExecuteService(frame.get());
        }
    }
    if (settingOn(setting::ShowTipWindow))
        frame->furniture()->openTipWindow(false);
    openCommandLineFiles(parseCommandArguments(options.arguments), frame.get(), startFolder);
    frame->setShutDown(shutDownShell);
    return frame;
}

namespace {

// The windows that stand beside the frame without it for a parent: the die roller, the help viewer
// and any other. They close with the frame, before what they show is released.
void closeParentlessWindows(const FrameWindow& frame) {
    closeDieRoller();
    closeHelpViewer();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &frame || window->parentWidget() || !window->isVisible() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip)
            continue;
        QPointer<QWidget> alive(window);
        window->close();
        if (alive && alive->isVisible())
            alive->hide();
    }
}

}  // namespace

void shutDownShell(FrameWindow& frame) {
    removeInputRule();
    // No request runs from here on: each one still waiting is dropped unanswered, and its start,
    // which may claim the name once this program lets it go, opens its files itself. The name is
    // let go once the settings are written, so that such a start reads them as this program leaves them.
    if (ExecuteServer* server = executeServer().get())
        server->close();
    closeParentlessWindows(frame);
    writeSettings(frame);
    executeServer().reset();
    freeExternalSheets();
    freeAllGameSystems();
    freeAllSkins();
    freeCatalog();
    freeConverters();
    deleteListedFiles();
    freeExpressionBuffers();
    // The program ends with its frame, whatever window is left: the close posts the end of its loop.
    if (programLoopRuns)
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (programLoopRuns)
                    QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
}

int runProgramLoop() {
    TopLevelLoop top;
    programLoopRuns = true;
    int status = QApplication::exec();
    programLoopRuns = false;
    return status;
}

namespace {

// The answers to "--help" and "--version", given without a display.
constexpr const char* UsageText =
    "usage: scrivan [/d] [/p] [FILE...]\n"
    "\n"
    "Opens each FILE: a character sheet, or a data sheet, print template, filter or text file. A\n"
    "program already running opens them instead, and this start ends.\n"
    "\n"
    "  /d          open no file at start\n"
    "  /p          print each FILE through its template, then end\n"
    "  -h, --help  this text\n"
    "  --version   the program's version\n";

bool answerQuery(int argc, char** argv) {
    CommandLine line = parseCommandArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help)
        std::fputs(UsageText, stdout);
    else if (line.version)
        std::printf("scrivan (Quillstone Reri) %s\n", loadString(StrVersion).c_str());
    else
        return false;
    std::fflush(stdout);
    return true;
}

}  // namespace

int runScrivan(int argc, char** argv) {
    if (answerQuery(argc, argv))
        return 0;
    QApplication app(argc, argv);
    // Rolls, random names and random items differ from one run to the next.
    seedRandom(static_cast<unsigned>(std::time(nullptr)));
    QApplication::setOrganizationName(QStringLiteral("Brindlecove Software"));
    QApplication::setApplicationName(QStringLiteral("Quillstone Reri"));
    QtHost qtHost;
    setHost(&qtHost);
    QSettingsStore settings;
    setSettingsStore(&settings);

    StartOptions options;
    options.programDirectory = QDir::toNativeSeparators(QApplication::applicationDirPath()).toStdString();
    QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        options.arguments.push_back(arguments[i].toStdString());
    options.frameCreated = [&qtHost](QWidget* frame) { qtHost.setFrameWindow(frame); };
    options.executeService = true;
    qtHost.setHelpViewer(showHelpRequest);
    // The service's name is claimed before anything of the start-up, so that a start made while
    // this one is still under way finds it and waits; the requests are held until the frame is
    // ready. A start that finds the name claimed hands its files to that program and ends; if
    // that program goes first, this start claims the name in its place.
    auto claimed = std::make_unique<ExecuteServer>(nullptr);
    claimed->holdRequests();
    CommandLine line = parseCommandArguments(options.arguments);
    StartClaim start = claimOrHandOver(line, [&claimed] { return claimed->listen(); });
    if (start.handedOver) {
        setSettingsStore(nullptr);
        setHost(nullptr);
        return start.acknowledged ? 0 : 1;
    }
    if (start.serves)
        executeServer() = std::move(claimed);
    // Files the running program took before it went are not opened again.
    if (start.ownFiles.size() != line.files.size())
        options.arguments = start.ownFiles;
    int status = 0;
    {
        std::unique_ptr<FrameWindow> frame = startShell(options);
        status = runProgramLoop();
    }
    setSettingsStore(nullptr);
    setHost(nullptr);
    return status;
}

}  // namespace scrivan
