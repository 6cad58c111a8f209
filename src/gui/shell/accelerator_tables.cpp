// The accelerator tables.
#include "gui/shell/accelerator_tables.h"

#include <algorithm>
#include <vector>

#include "gui/platform/command_ids.h"

namespace scrivan {
namespace {

// Keeps the key tables and searches them both ways, from a key to its command and from a command
// to a key to show for it. Both searches get their rows from acceleratorTable and take the first
// match, so the order of rows matters where a command has several keys. The two text tables are a
// shared part joined with their own rows, and the edit table is filtered from the main one; these
// are built at first use and then kept.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;

// The modifiers are part of the key and must match exactly, which is why the main table has
// separate rows for Ctrl+Up and Ctrl+Shift+Up, though both run the same command.
constexpr Accelerator key(Qt::KeyboardModifiers modifiers, Qt::Key k, int command) {
    return {QKeyCombination(modifiers, k), command};
}

// "SCRACCEL", 42 keys.
const Accelerator kMain[] = {
    key(Alt, Qt::Key_Backspace, CmdUndo),
    key(Alt, Qt::Key_Return, CmdEditProperties),
    key(Shift, Qt::Key_Delete, CmdCut),
    key(Shift, Qt::Key_F1, CmdHelp),
    key(None, Qt::Key_F1, CmdGameSystemInfo),
    key(None, Qt::Key_F2, CmdModify),
    key(Shift, Qt::Key_F2, CmdOpenCloseSublist),
    key(None, Qt::Key_F3, CmdSearchAgain),
    key(Alt, Qt::Key_F4, CmdExit),
    key(Ctrl, Qt::Key_F4, CmdClose),
    key(Shift, Qt::Key_F4, CmdPackWindows),
    key(None, Qt::Key_F6, CmdShowRequirements),
    key(Shift, Qt::Key_F6, CmdCheckRequirements),
    key(None, Qt::Key_F7, CmdResetField),
    key(Shift, Qt::Key_F7, CmdResetAllFields),
    key(None, Qt::Key_F9, CmdSort),
    key(Shift, Qt::Key_F12, CmdReloadAllDataSheets),
    key(Ctrl, Qt::Key_F12, CmdReloadSheetScript),
    key(None, Qt::Key_Insert, CmdSelectItem),
    key(Shift, Qt::Key_Insert, CmdPaste),
    key(Ctrl, Qt::Key_Insert, CmdCopy),
    key(Shift, Qt::Key_Up, CmdMoveUp),
    key(Ctrl, Qt::Key_Up, CmdAddOne),
    key(Ctrl | Shift, Qt::Key_Up, CmdAddOne),
    key(Shift, Qt::Key_Down, CmdMoveDown),
    key(Ctrl, Qt::Key_Down, CmdSubtractOne),
    key(Ctrl | Shift, Qt::Key_Down, CmdSubtractOne),
    key(Ctrl, Qt::Key_A, CmdSelectAll),
    key(Ctrl, Qt::Key_B, CmdToBack),
    key(Ctrl, Qt::Key_C, CmdCopy),
    key(Ctrl, Qt::Key_D, CmdDuplicate),
    key(Ctrl, Qt::Key_F, CmdToFront),
    key(Ctrl, Qt::Key_G, CmdGenerateCharacter),
    key(Ctrl, Qt::Key_L, CmdPrintTemplatePages),
    key(Ctrl, Qt::Key_N, CmdNew),
    key(Ctrl, Qt::Key_O, CmdOpen),
    key(Ctrl, Qt::Key_P, CmdPrintThroughTemplate),
    key(Ctrl, Qt::Key_S, CmdSave),
    key(Ctrl, Qt::Key_V, CmdPaste),
    key(Ctrl, Qt::Key_W, CmdClose),
    key(Ctrl, Qt::Key_X, CmdCut),
    key(Ctrl, Qt::Key_Z, CmdUndo),
};
// Stops the build when a row is added or lost unnoticed; a deliberate change must alter this
// number too.
static_assert(std::size(kMain) == 42);

// The keys both text tables share: "SCRTEXT" (text-file windows) and "SCRRICHED" (details windows).
const Accelerator kTextShared[] = {
    key(Ctrl, Qt::Key_A, CmdSelectAll),     key(Ctrl, Qt::Key_B, CmdBold),
    key(Ctrl, Qt::Key_C, CmdCopy),          key(Ctrl, Qt::Key_Insert, CmdCopy),
    key(Ctrl, Qt::Key_D, CmdDeleteLine),    key(Ctrl, Qt::Key_F, CmdSearch),
    key(Ctrl, Qt::Key_G, CmdGotoLine),      key(Ctrl, Qt::Key_N, CmdNew),
    key(Ctrl, Qt::Key_O, CmdOpen),          key(Ctrl, Qt::Key_P, CmdPrintThroughTemplate),
    key(Ctrl, Qt::Key_R, CmdSearchReplace), key(Ctrl, Qt::Key_S, CmdSave),
    key(Ctrl, Qt::Key_V, CmdPaste),         key(Shift, Qt::Key_Insert, CmdPaste),
    key(Ctrl, Qt::Key_X, CmdCut),           key(Shift, Qt::Key_Delete, CmdCut),
    key(Ctrl, Qt::Key_Z, CmdUndo),          key(Alt, Qt::Key_Backspace, CmdUndo),
    key(Ctrl, Qt::Key_W, CmdClose),         key(Ctrl, Qt::Key_F4, CmdClose),
    key(Alt, Qt::Key_F4, CmdExit),          key(None, Qt::Key_F1, CmdHelp),
    key(None, Qt::Key_F3, CmdSearchAgain),  key(Shift, Qt::Key_F12, CmdReloadAllDataSheets),
};

// The main table uses these two keys for adding and subtracting one. The rich edit table has no
// row for them, so the lookup gives 0 there.
const Accelerator kTextOnly[] = {
    key(Ctrl, Qt::Key_Up, CmdScrollLineUp),
    key(Ctrl, Qt::Key_Down, CmdScrollLineDown),
};

// Shift makes a different key, so Ctrl+Shift+C here stands beside the shared Ctrl+C without a
// clash. No key occurs in both parts, and a new row should keep it so: the shared rows come first
// and would win.
const Accelerator kRichEditOnly[] = {
    // The File menu of the details window shows this key beside Reload Character Sheet Script.
    key(Ctrl, Qt::Key_F12, CmdReloadSheetScript),
    key(Ctrl, Qt::Key_I, CmdItalic),
    key(Ctrl, Qt::Key_U, CmdUnderline),
    key(Ctrl, Qt::Key_Space, CmdPlain),
    key(Ctrl | Shift, Qt::Key_L, CmdAlignLeft),
    key(Ctrl | Shift, Qt::Key_C, CmdAlignCentre),
    key(Ctrl | Shift, Qt::Key_R, CmdAlignRight),
    key(Ctrl | Shift, Qt::Key_P, CmdParagraph),
    key(Ctrl | Shift, Qt::Key_F, CmdTextFont),
};

// "PRTACCEL": the print-template editor's keys.
const Accelerator kPrintTemplate[] = {
    key(Ctrl, Qt::Key_S, CmdSave),          key(Ctrl | Shift, Qt::Key_N, 1074),
    key(Ctrl, Qt::Key_X, CmdCut),           key(Shift, Qt::Key_Delete, CmdCut),
    key(Ctrl, Qt::Key_C, CmdCopy),          key(Ctrl, Qt::Key_Insert, CmdCopy),
    key(Ctrl, Qt::Key_V, CmdPaste),         key(Shift, Qt::Key_Insert, CmdPaste),
    key(None, Qt::Key_Delete, CmdClear),    key(Ctrl, Qt::Key_A, CmdSelectAll),
    key(Alt, Qt::Key_Return, 1087),         key(Ctrl, Qt::Key_F, CmdToFront),
    key(Ctrl, Qt::Key_B, CmdToBack),        key(Ctrl, Qt::Key_D, CmdDuplicate),
    key(Ctrl, Qt::Key_L, CmdPrintTemplatePages), key(Ctrl, Qt::Key_Space, CmdPlain),
    key(Ctrl | Shift, Qt::Key_B, CmdBold),  key(Ctrl | Shift, Qt::Key_I, CmdItalic),
    key(Ctrl | Shift, Qt::Key_U, CmdUnderline), key(Ctrl | Shift, Qt::Key_L, CmdAlignLeft),
    key(Ctrl | Shift, Qt::Key_C, CmdAlignCentre), key(Ctrl | Shift, Qt::Key_R, CmdAlignRight),
    key(Ctrl | Shift, Qt::Key_J, 1258),     key(Ctrl | Shift, Qt::Key_F, CmdTextFont),
    key(Ctrl | Shift, Qt::Key_P, 1260),     key(Ctrl, Qt::Key_K, 1274),
    key(None, Qt::Key_F1, CmdHelp),         key(Alt, Qt::Key_Right, 1600),
    key(Alt, Qt::Key_Left, 1601),           key(Ctrl, Qt::Key_Z, CmdUndo),
    key(Alt, Qt::Key_Backspace, CmdUndo),   key(Ctrl, Qt::Key_N, CmdNew),
    key(Ctrl, Qt::Key_O, CmdOpen),          key(Ctrl, Qt::Key_P, CmdPrintThroughTemplate),
    key(Ctrl, Qt::Key_W, CmdClose),         key(Ctrl, Qt::Key_F4, CmdClose),
    key(Alt, Qt::Key_F4, CmdExit),
};

// Copies both parts, the rows of first ahead of those of second.
std::vector<Accelerator> joined(std::span<const Accelerator> first, std::span<const Accelerator> second) {
    std::vector<Accelerator> keys(first.begin(), first.end());
    keys.insert(keys.end(), second.begin(), second.end());
    return keys;
}

const std::vector<Accelerator>& textTable() {
    // Built once, 24 shared rows and 2 of its own, and kept until the program ends, so spans over
    // it remain valid.
    static const std::vector<Accelerator> table = joined(kTextShared, kTextOnly);
    return table;
}

const std::vector<Accelerator>& richEditTable() {
    static const std::vector<Accelerator> table = joined(kTextShared, kRichEditOnly);
    return table;
}

// "SCREDITACCEL": the main table without Shift+Up and Shift+Down.
const std::vector<Accelerator>& editTable() {
    // Copying from the main table means that a key added there appears here as well. The
    // comparison includes the modifiers, so Ctrl+Up and Ctrl+Shift+Up stay and 40 of the 42 rows
    // remain.
    static const std::vector<Accelerator> table = [] {
        std::vector<Accelerator> keys;
        for (const Accelerator& a : kMain)
            if (a.key != QKeyCombination(Shift, Qt::Key_Up) && a.key != QKeyCombination(Shift, Qt::Key_Down))
                keys.push_back(a);
        return keys;
    }();
    return table;
}

}  // namespace

// The span does not own its rows. Each branch returns storage that lasts as long as the program; a
// span over a local vector would dangle.
std::span<const Accelerator> acceleratorTable(AcceleratorTable table) {
    if (table == AcceleratorTable::Edit)
        return editTable();
    if (table == AcceleratorTable::Text)
        return textTable();
    if (table == AcceleratorTable::RichEdit)
        return richEditTable();
    if (table == AcceleratorTable::PrintTemplate)
        return kPrintTemplate;
    // The list table comes with its windows; until then the main one serves.
    return kMain;
}

// The caller must already have reduced the key as combinationOf does, since an extra modifier bit
// or the keypad's Enter code matches no row. 0 stands for no command, so no row may use it as its
// command.
int findAccelerator(AcceleratorTable table, QKeyCombination wanted) {
    for (const Accelerator& a : acceleratorTable(table))
        if (a.key == wanted)
            return a.command;
    return 0;
}

// The first row with the command decides which of its keys is given. For CmdUndo the main table
// yields Alt+Backspace, listed ahead of Ctrl+Z, while the text tables list Ctrl+Z first and yield
// that.
QKeyCombination keyOfCommand(int command, AcceleratorTable table) {
    for (const Accelerator& a : acceleratorTable(table))
        if (a.command == command)
            return a.key;
    // A default combination holds Key_unknown without modifiers; callers must take it as no key.
    return QKeyCombination();
}

}  // namespace scrivan
