// The furniture and help commands.
#include "gui/shell/furniture_commands.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "base/host.h"
#include "base/registry_settings.h"
#include "files/game_system_help.h"
#include "files/help_files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/shortcuts_panel.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_window_placement.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Fallback pages for a window that names no help page of its own; helpContextOfWindow chooses
// between them.
constexpr int SheetHelpContext = 108;
constexpr int ListHelpContext = 109;

// Wraps an action so that it always reports the command as handled, even when the action found
// nothing to do or its list was cancelled. needsSheet is false, so the action can run with a null
// context.sheet and has to test it before use.
CommandHandler programCommand(std::function<void(const CommandContext&)> run) {
    CommandHandler handler;
    handler.run = [run](const CommandContext& context) {
        run(context);
        return true;
    };
    handler.needsSheet = false;
    return handler;
}

// Tells a list by the widget's object name, not its class, so changing that name would alter both
// the help page and the branch gameSystemInfo takes. A null window is no list.
bool isList(const QWidget* window) { return window && window->objectName() == QLatin1String("SCRlistClass"); }

// The program's help page of a window: the one it names, else its kind's.
int helpContextOfWindow(const QWidget* window) {
    // Zero means the window names no page; any other value wins over its kind's page.
    if (int named = namedHelpContext(window))
        return named;
    return isList(window) ? ListHelpContext : SheetHelpContext;
}

// Flips the stored setting before asking the furniture to show its bars: 0 becomes 1, any other
// value becomes 0. The setting changes even when there is no furniture yet.
void toggleBar(const IntSetting& setting) {
    auto key = openProgramKey();
    writeSetting(key.get(), setting, readSetting(key.get(), setting) ? 0 : 1);
    if (FrameFurniture* furniture = frameFurniture())
        furniture->showBars();
}

// Game System Info: the game system's help at "Dialog: name" or "List: name".
void gameSystemInfo(const CommandContext& context) {
    // The cast gives null for a window that is no sheet child, and then the program's own help
    // opens instead, as it does without a sheet.
    auto* child = qobject_cast<MdiChild*>(context.window);
    FileInfo* sheet = context.sheet;
    if (!child || !sheet) {
        openProgramHelp(0);
        return;
    }
    // The index counts within the sheet's lists or its dialogs, depending on the window's kind, so
    // it is checked against the count of the array it is about to read.
    int index = child->index();
    if (isList(child) && index >= 0 && index < sheet->listCount) {
        const ListWindow& list = sheet->lists[static_cast<size_t>(index)];
        // The list's own help keyword goes before its name: a list named "Skills" with empty help
        // is looked up as "List" and "Skills".
        showKeywordHelp(sheet->help.str(), "List", list.help.empty() ? list.name.str() : list.help);
    } else if (index >= 0 && index < sheet->dialogCount) {
        const DialogWindow& dialog = sheet->dialogs[static_cast<size_t>(index)];
        showKeywordHelp(sheet->help.str(), "Dialog", dialog.help.empty() ? dialog.name.str() : dialog.help);
    }
}

// The sheet's game-system help at its contents, or at the partial keyword "Tutorial".
void sheetGameSystemHelp(FileInfo* sheet, const std::string& keyword) {
    std::string path;
    // The sheet must not be null; the callers test it. A sheet that names no help, or whose file
    // isn't found, opens nothing here.
    if (!sheet->help.empty() && findHelpFile(sheet->help.str(), path, true))
        host().showHelp(path, keyword);
}

// A list of names to choose from; the index chosen, or -1.
int chooseFrom(const char* templateName, const QString& title, const QStringList& rows, int selected) {
    // The dialog lives on the stack and owns its list, buttons and layout, so they all go when the
    // function returns.
    QDialog dialog(shellState().frame);
    dialog.setObjectName(QString::fromLatin1(templateName));
    dialog.setWindowTitle(title);
    auto* list = new QListWidget(&dialog);
    list->setProperty("ctlId", 100);
    list->addItems(rows);
    // A selected value of -1 leaves no row current.
    list->setCurrentRow(selected);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click accepts as OK does, with the clicked row as the current one.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // OK without a current row, as in an empty list, counts as a cancel, so callers may index
    // their entries with any result that isn't negative.
    if (runDialog(shellState().frame, dialog) != QDialog::Accepted || list->currentRow() < 0)
        return -1;
    return list->currentRow();
}

// Finds the help file in one of three ways: no entries offers the plain help files, a single entry
// is taken without asking, and several are offered by game system. A cancelled choice ends it
// before any help is shown.
void openGameSystemHelp(const char* templateName, const std::string& keyword) {
    std::vector<GameSystemHelpEntry> entries = scanGameSystemHelp();
    std::string file;
    if (entries.empty()) {
        std::vector<std::string> files = sourceHelpFiles();
        QStringList rows;
        for (const std::string& name : files)
            rows << QString::fromStdString(name);
        int chosen = chooseFrom(templateName, QStringLiteral("Help Files"), rows, rows.isEmpty() ? -1 : 0);
        if (chosen < 0)
            return;
        // The name alone: the help file is located in the source directory first.
        file = files[static_cast<size_t>(chosen)];
    } else if (entries.size() == 1) {
        file = entries.front().helpFile;
    } else {
        QStringList rows;
        for (const GameSystemHelpEntry& entry : entries)
            rows << QString::fromStdString(entry.gameSystem);
        // Rows stand in the order of the entries, so the chosen row is also the index of the
        // entry: row 2 takes entries[2]. The preferred entry for the current game system is only
        // preselected.
        int chosen = chooseFrom(templateName, QStringLiteral("Game Systems"), rows,
                                static_cast<int>(preferredGameSystemHelp(entries, currentGameSystem())));
        if (chosen < 0)
            return;
        file = entries[static_cast<size_t>(chosen)].helpFile;
    }
    std::string path;
    if (findHelpFile(file, path, true))
        host().showHelp(path, keyword);
}

}  // namespace

// The first argument becomes the object name of the choice dialog, if one is shown; the second is
// the keyword, where an empty one means the contents.
void gameSystemContents() { openGameSystemHelp("GameSystemContents", ""); }
void gameSystemTutorial() { openGameSystemHelp("GameSystemTutorial", "Tutorial"); }

void installFurnitureCommands() {
    // The handlers look the furniture up when they run, not here, so the commands can be
    // registered before it exists.
    registerCommand(CmdButtonBar, programCommand([](const CommandContext&) { toggleBar(setting::ShowButtonBar); }));
    registerCommand(CmdStatusBar, programCommand([](const CommandContext&) { toggleBar(setting::ShowStatusBar); }));
    registerCommand(CmdShowTipsWindow, programCommand([](const CommandContext&) {
                        if (FrameFurniture* furniture = frameFurniture())
                            furniture->openTipWindow();
                    }));
    registerCommand(CmdShortcuts, programCommand([](const CommandContext&) {
                        FrameFurniture* furniture = frameFurniture();
                        if (furniture && furniture->shortcutPanel())
                            furniture->closeShortcutPanel();
                        else if (furniture)
                            furniture->openShortcutPanel();
                    }));
    // Built by hand rather than through programCommand, because it works on a sheet: needsSheet
    // keeps its default and context.sheet is passed on untested.
    CommandHandler pack;
    pack.run = [](const CommandContext& context) {
        packSheetWindows(context.sheet);
        // Gives the focus back to the window the command came from once the windows have been
        // packed.
        if (context.window)
            context.window->setFocus();
        return true;
    };
    registerCommand(CmdPackWindows, pack);

    registerCommand(CmdHelpContents, programCommand([](const CommandContext&) { openProgramHelp(0); }));
    registerCommand(CmdHelp, programCommand([](const CommandContext& context) {
                        openProgramHelp(qobject_cast<MdiChild*>(context.window) ? helpContextOfWindow(context.window) : 0);
                    }));
    registerCommand(CmdHelpKeyword, programCommand([](const CommandContext&) {
                        openProgramHelpKeyword(QString::fromStdString(shortcutCommandArgument()));
                    }));
    CommandHandler info = programCommand(gameSystemInfo);
    // Disabled only for a sheet that names no help. Without a sheet it stays enabled, since the
    // commands then fall back to the program's help or to a choice of game systems.
    info.state = [](const CommandContext& context) {
        CommandState state;
        state.enabled = !context.sheet || !context.sheet->help.empty();
        return state;
    };
    registerCommand(CmdGameSystemInfo, info);
    CommandHandler contents = programCommand([](const CommandContext& context) {
        // With a sheet its own help file is used and nothing is asked; without one the user may
        // have to choose a game system.
        context.sheet ? sheetGameSystemHelp(context.sheet, "") : gameSystemContents();
    });
    contents.state = info.state;
    registerCommand(CmdGameSystemContents, contents);
    CommandHandler tutorial = programCommand([](const CommandContext& context) {
        context.sheet ? sheetGameSystemHelp(context.sheet, "Tutorial") : gameSystemTutorial();
    });
    tutorial.state = info.state;
    registerCommand(CmdGameSystemTutorial, tutorial);
}

}  // namespace scrivan
