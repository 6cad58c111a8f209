// The command ids of the program's menus, accelerators and dialogs. Every QAction carries one;
// each window's onCommand(id) follows the command tables of its kind.
#pragma once

namespace scrivan {

enum Command : int {
    CmdOk = 1,  // Enter in a dialog window
    CmdCancel = 2,  // Esc in a dialog window

    CmdNew = 1041,
    CmdOpen = 1042,
    CmdSave = 1043,
    CmdSaveAs = 1044,
    CmdExit = 1045,
    CmdPrintThroughFilter = 1047,
    CmdClose = 1048,
    CmdLoadDataSheet = 1050,
    CmdSetCopyPrintFilters = 1053,
    CmdPreviewThroughFilter = 1054,
    CmdPageSetup = 1055,
    CmdPrintThroughTemplate = 1056,
    CmdPreviewThroughTemplate = 1057,
    CmdConvert = 1058,
    CmdUnloadAllDataSheets = 1059,
    CmdRecentFiles = 1061,
    CmdRecentFile0 = 1062,  // to 1069
    CmdRecentFile7 = 1069,
    CmdRecentFilesEnd = 1070,
    CmdPrintWithFilter = 1070,
    CmdGenerateCharacter = 1071,
    CmdUpdateCharacterSheets = 1072,
    CmdReloadAllDataSheets = 1073,
    CmdReloadSheetScript = 1075,
    CmdSaveAll = 1076,
    CmdPrintAuxiliaryFiles = 1079,
    CmdUndo = 1080,
    CmdCut = 1081,
    CmdCopy = 1082,
    CmdPaste = 1083,
    CmdClear = 1084,
    CmdFilterCopy = 1085,
    CmdSelectAll = 1086,
    CmdToFront = 1088,
    CmdToBack = 1089,
    CmdDuplicate = 1090,
    CmdSearch = 1092,
    CmdSearchAgain = 1093,
    CmdPrintTemplatePages = 1097,
    CmdSort = 1100,
    CmdSelectItem = 1101,
    CmdInsertSublist = 1102,
    CmdModify = 1103,
    CmdOpenCloseSublist = 1104,
    CmdSelectFromMasterList = 1105,
    CmdResetField = 1106,
    CmdResetAllFields = 1107,
    CmdShowRequirements = 1108,
    CmdCheckRequirements = 1109,
    CmdListSummary = 1110,
    CmdEditProperties = 1111,
    CmdDeleteItem = 1112,
    CmdAddOne = 1115,
    CmdSubtractOne = 1116,
    CmdItemNotes = 1117,
    CmdMoveUp = 1118,
    CmdMoveDown = 1119,
    CmdStartDrag = 1131,
    CmdListFormatPopup = 1137,
    CmdHelpContents = 1290,
    CmdAbout = 1291,
    CmdHelp = 1292,
    CmdGameSystemInfo = 1293,
    CmdItemInfo = 1294,
    CmdGameSystemContents = 1296,
    CmdGameSystemTutorial = 1297,
    CmdHelpKeyword = 1298,
    CmdOnlineSupport = 1299,
    CmdNameFinder = 1300,
    CmdNotes = 1301,
    CmdDieRoller = 1302,
    CmdPreferences = 1303,
    CmdShowTipsWindow = 1305,
    CmdFilterCharacterSheets = 1306,
    CmdGameSystemPreferences = 1307,
    CmdRecalculate = 1308,
    CmdAssociatedFiles = 1309,
    CmdSelectionRules = 1310,
    CmdDetails = 1311,
    CmdShortcuts = 1312,
    CmdButtonBar = 1313,
    CmdStatusBar = 1314,
    CmdPictureLibrary = 1315,
    CmdNotImplemented = 1417,
    CmdCascade = 1570,
    CmdArrangeIcons = 1572,
    CmdCloseAll = 1573,
    CmdOpenAll = 1575,
    CmdPackWindows = 1576,
    CmdOverlapWindows = 1577,
    CmdDialogWindow0 = 1700,  // 1700 + dialog index
    CmdListWindow0 = 1800,    // 1800 + list index
    CmdScriptMenu0 = 1900,    // 1900 + script-menu entry
    CmdListFormatDefault = 2000,
    CmdMdiWindow0 = 5000,     // the MDI window list
    // The text-file and details windows.
    CmdPrintTextFile = 1077,
    CmdPrintDetails = 1078,
    CmdGotoLine = 1099,
    CmdPlain = 1251,
    CmdBold = 1252,
    CmdItalic = 1253,
    CmdUnderline = 1254,
    CmdAlignLeft = 1255,
    CmdAlignCentre = 1256,
    CmdAlignRight = 1257,
    CmdTextFont = 1259,
    CmdFontSize = 1271,
    CmdFontFace = 1273,
    CmdSearchReplace = 1500,
    CmdDeleteLine = 1501,
    CmdScrollLineUp = 1502,
    CmdScrollLineDown = 1503,
    CmdBullets = 1504,
    CmdIncreaseIndent = 1505,
    CmdIncreaseExdent = 1506,
    CmdFirstLineIndent = 1507,
    CmdFirstLineExdent = 1508,
    CmdParagraph = 1510,
    CmdCharFont = 1511,
    // The option-list editor of the active sheet's game system.
    CmdEditOptionList = 1316,
};

// The numbered ranges.
constexpr bool isDialogCommand(int id) { return id >= CmdDialogWindow0 && id < CmdDialogWindow0 + 12; }
constexpr bool isListCommand(int id) { return id >= CmdListWindow0 && id < CmdListWindow0 + 12; }
constexpr bool isScriptMenuCommand(int id) { return id >= CmdScriptMenu0 && id < CmdListFormatDefault; }
constexpr bool isRecentFileCommand(int id) { return id >= CmdRecentFile0 && id <= CmdRecentFile7; }

// The enabled and checked state a window gives a command before its menu shows or its key works.
struct CommandState {
    bool enabled = true;
    bool checked = false;
};

}  // namespace scrivan
