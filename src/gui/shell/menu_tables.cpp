// The menu tables.
#include "gui/shell/menu_tables.h"

#include <iterator>

#include "gui/platform/command_ids.h"

namespace scrivan {
namespace {

// Lays out the menu bars of the frame and of the sheet windows as flat constant arrays. Nesting is
// expressed by order alone: a popup entry opens a level, the entries after it belong to that
// level, and an end entry closes the innermost one still open. The small helpers fill in the
// fields that a given kind of entry does not use, and the two accessors at the bottom hand the
// arrays out as spans. Nothing is built at run time, so the order of the lines here is the order
// of the menus.
constexpr MenuEntry cmd(int id, const char* text) { return {MenuEntryKind::Command, id, text}; }
// The id is 0 because opening a level runs no command. Each call needs its own `end` further down
// the same table; without it the entries that follow would land inside this submenu.
constexpr MenuEntry popup(const char* text) { return {MenuEntryKind::Popup, 0, text}; }
// The text is null here and in `end`, so a reader of the tables has to look at the kind before it
// uses the text.
constexpr MenuEntry separator{MenuEntryKind::Separator, 0, nullptr};
// Closes one level only, so two nested popups that finish together need two of these in a row.
constexpr MenuEntry end{MenuEntryKind::PopupEnd, 0, nullptr};

// Five popups at the top level, none nested. Print Auxiliary Files therefore sits directly in File
// here, while the sheet table keeps it in a Print submenu. Many commands stand in both tables,
// each with its own copy of the text, so a renamed or added command such as Preferences has to be
// changed in both.
constexpr MenuEntry kFrameMenu[] = {
    popup(FileMenuText),
    cmd(CmdNew, "&New..."), cmd(CmdOpen, "&Open..."), separator,
    cmd(CmdLoadDataSheet, "Load &Data Sheet..."), cmd(CmdUnloadAllDataSheets, "&Unload All Data Sheets"), separator,
    cmd(CmdPrintAuxiliaryFiles, "Print Auxiliar&y Files..."), separator,
    cmd(CmdRecentFiles, "R&ecent Files"), separator,
    cmd(CmdExit, "E&xit"),
    end,
    popup("&Edit"),
    cmd(CmdUndo, "&Undo"), separator,
    cmd(CmdCut, "Cu&t"), cmd(CmdCopy, "&Copy"), cmd(CmdPaste, "&Paste"), cmd(CmdClear, "C&lear"),
    end,
    popup("&Utilities"),
    cmd(CmdNameFinder, "Name &Finder..."), cmd(CmdDieRoller, "&Die Roller..."), cmd(CmdPictureLibrary, "Picture &Library..."),
    separator,
    cmd(CmdPreferences, "&Preferences..."), cmd(CmdGameSystemPreferences, "&Game System Preferences..."),
    cmd(CmdSelectionRules, "S&election Rules..."), separator,
    cmd(CmdShowTipsWindow, "&Show Tips Window"), cmd(CmdShortcuts, "Show Shortcuts"), separator,
    cmd(CmdUpdateCharacterSheets, "&Update Character Sheets..."), cmd(CmdFilterCharacterSheets, "F&ilter Character Sheets..."),
    end,
    popup(WindowMenuText),
    cmd(CmdArrangeIcons, "Arrange &Icons"), cmd(CmdCloseAll, "Close &All"),
    end,
    popup("&Help"),
    cmd(CmdHelpContents, "Contents"), cmd(CmdHelp, "&Help"), cmd(CmdOnlineSupport, "&Online Support"), separator,
    cmd(CmdGameSystemContents, "Game &System Contents"), cmd(CmdGameSystemTutorial, "Game System &Tutorial"), separator,
    cmd(CmdAbout, "&About..."),
    end,
};

// Seven popups at the top level, some with submenus. In File, the depth goes from 1 to 2 at Print,
// back to 1 at its `end`, to 2 again at Print Preview, and reaches 0 only at the `end` after Exit.
// Data is closed right after it is opened: it holds no entries here but keeps its place between
// Utilities and Tools. The two `end` entries after List Format close first that submenu, then
// Tools.
constexpr MenuEntry kSheetMenu[] = {
    popup(FileMenuText),
    cmd(CmdNew, "&New..."), cmd(CmdOpen, "&Open..."), cmd(CmdSave, "&Save"), cmd(CmdSaveAs, "Save &As..."),
    cmd(CmdClose, "&Close"), separator,
    cmd(CmdGenerateCharacter, "&Generate Character"), cmd(CmdConvert, "Conver&t..."), separator,
    cmd(CmdLoadDataSheet, "Load &Data Sheet..."), separator,
    cmd(CmdSetCopyPrintFilters, "Set Copy/Print &Filters..."), cmd(CmdAssociatedFiles, "Assoc&iated Files..."), separator,
    popup("&Print"),
    cmd(CmdPrintThroughFilter, "Through &Filter..."), cmd(CmdPrintThroughTemplate, "Through &Template..."),
    cmd(CmdPrintAuxiliaryFiles, "Print Auxiliar&y Files..."),
    end,
    popup("Print Pre&view"),
    cmd(CmdPreviewThroughFilter, "Through &Filter..."), cmd(CmdPreviewThroughTemplate, "Through &Template..."),
    end,
    cmd(CmdPageSetup, "Page Set&up..."), separator,
    cmd(CmdRecentFiles, "R&ecent Files"), separator,
    cmd(CmdExit, "E&xit"),
    end,
    popup("&Edit"),
    cmd(CmdUndo, "&Undo"), separator,
    cmd(CmdCut, "Cu&t"), cmd(CmdCopy, "&Copy"), cmd(CmdPaste, "&Paste"), cmd(CmdClear, "C&lear"),
    cmd(CmdFilterCopy, "&Filter Copy"), separator,
    cmd(CmdSearch, "&Search..."), cmd(CmdSearchAgain, "Search &Again"),
    end,
    popup("&Utilities"),
    cmd(CmdNotes, "&Notes"), cmd(CmdDetails, "De&tails"), separator,
    cmd(CmdNameFinder, "Name &Finder..."), cmd(CmdDieRoller, "&Die Roller..."), cmd(CmdPictureLibrary, "Picture &Library..."),
    separator,
    cmd(CmdPreferences, "&Preferences..."), cmd(CmdGameSystemPreferences, "&Game System Preferences..."),
    cmd(CmdSelectionRules, "S&election Rules..."), separator,
    cmd(CmdShowTipsWindow, "&Show Tips Window"), cmd(CmdShortcuts, "Show Shortcuts"), separator,
    cmd(CmdUpdateCharacterSheets, "&Update Character Sheets..."), cmd(CmdFilterCharacterSheets, "F&ilter Character Sheets..."),
    separator,
    cmd(CmdRecalculate, "&Recalculate"),
    end,
    popup(DataMenuText),
    end,
    popup("&Tools"),
    cmd(CmdSelectItem, "&Select Item..."), cmd(CmdInsertSublist, "&Insert Sublist..."),
    cmd(CmdSelectFromMasterList, "Select from &Master List..."), separator,
    cmd(CmdModify, "&Modify..."), cmd(CmdOpenCloseSublist, "&Open/Close Sublist"), cmd(CmdDeleteItem, "&Delete Item"),
    cmd(CmdEditProperties, "Edit &Properties..."), cmd(CmdItemNotes, "Item &Notes..."), separator,
    cmd(CmdShowRequirements, "Show &Requirements..."), cmd(CmdCheckRequirements, "&Check Requirements..."),
    cmd(CmdListSummary, "List S&ummary..."),
    popup("Mo&ve"),
    cmd(CmdMoveUp, "&Up"), cmd(CmdMoveDown, "&Down"),
    end,
    separator,
    cmd(CmdAddOne, "&Add 1"), cmd(CmdSubtractOne, "Subtract &1"), cmd(CmdResetField, "Reset &Field"),
    cmd(CmdResetAllFields, "Reset A&ll Fields"), separator,
    cmd(CmdSort, "S&ort..."),
    popup("List Format"),
    cmd(CmdListFormatDefault, "Default"),
    end,
    end,
    popup(WindowMenuText),
    cmd(CmdPackWindows, "&Pack Windows"), cmd(CmdOverlapWindows, "O&verlap Windows"), cmd(CmdArrangeIcons, "Arrange &Icons"),
    cmd(CmdCloseAll, "Close &All"), cmd(CmdOpenAll, "&Open All"),
    end,
    popup("&Help"),
    cmd(CmdHelpContents, "Contents"), cmd(CmdHelp, "&Help"), cmd(CmdOnlineSupport, "&Online Support"), separator,
    cmd(CmdGameSystemContents, "Game &System Contents"), cmd(CmdGameSystemTutorial, "Game System &Tutorial"),
    cmd(CmdGameSystemInfo, "&Game System Info"), cmd(CmdItemInfo, "&Item Info"), separator,
    cmd(CmdAbout, "&About..."),
    end,
};

}  // namespace

// The span takes its length from the array type, so a new entry needs no count changed and the
// table has no terminator. The array has static storage, so the span stays valid for as long as
// the program runs.
std::span<const MenuEntry> frameMenuTable() { return kFrameMenu; }
// The array is private to this source, so this span is the way other code reaches it.
std::span<const MenuEntry> sheetMenuTable() { return kSheetMenu; }

}  // namespace scrivan
