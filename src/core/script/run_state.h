// The state of the one script run the program allows at a time: its flags, the live script
// position, the item pointers that deleted items are cleared from, and the error report and the
// cancel poll that every statement shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "formula/typed_value.h"

namespace scrivan {

struct DialogField;
struct FileInfo;
struct ItemOption;
struct ListItem;
struct ListWindow;
struct MasterList;
struct SymbolTable;

// Marks that conversion runs put on the items and options of the source sheet.
constexpr uint32_t ItemConvertedMark = 1u << 5;
constexpr int32_t OptionConvertedMark = 1 << 1;

// Where the run reads: the file named in messages, the line, the resume position and the current
// item and option. Handlers that re-read text save and restore it whole. The file name points at a
// text interned for the run (internScriptName), so the record copies freely.
struct ScriptPosition {
    const std::string* fileName = nullptr;
    int line = 1;
    const char* resume = nullptr;
    ListItem* currentItem = nullptr;
    ItemOption* currentOption = nullptr;
};

// One level of a walk (foreach, a list block): the items of the level as they stood when it began,
// and the item being visited. The walk visits only those items, each once, so items the body adds
// or moves are never reached again. The item hooks clear the entry of a deleted or freed item (or of
// one below it), and clear the visited item and mark it gone when it is deleted.
struct ForeachWalk {
    std::vector<ListItem*> items;
    ListItem* visiting = nullptr;
    bool visitingGone = false;

    explicit ForeachWalk(ListItem* chain);
    // Starts the visit of the item at the index; false when that item is gone.
    bool enter(size_t index);
};

struct ScriptRunState {
    int runCount = 0;
    bool errorReported = false;
    bool userCanceled = false;
    bool progressCanceled = false;
    bool sameSheet = false;
    ScriptPosition position;
    ScriptPosition tokenStart;
    ListItem* lastAdded = nullptr;
    // The sheets of the running script (a run holds them: they may not be closed meanwhile).
    FileInfo* source = nullptr;
    FileInfo* destination = nullptr;
    // The text being run: the runner's file, a sheet script's text, or the file of the last exec.
    std::string scriptText;
    bool restartPending = false;
    const char* restartPosition = nullptr;
    int restartLine = 1;
    bool returning = false;
    TypedValue returnValue;
    std::string execName;
    // Nesting of blocks and included files, and the statements run since the last event pump.
    int blockDepth = 0;
    int includeDepth = 0;
    int statementsSincePoll = 0;
    // Open foreach levels, innermost last, and item pointers that statements keep for later.
    std::vector<ForeachWalk*> walks;
    std::vector<ListItem**> itemSlots;
    // The list block's state: the destination sublist that add puts new items under (none: the list
    // itself), the destination list with its list field (its list box) and data-sheet list, and
    // whether a list block is running (list blocks do not nest).
    ListItem* openSublist = nullptr;
    ListWindow* destinationList = nullptr;
    DialogField* destinationField = nullptr;
    MasterList* destinationMaster = nullptr;
    int listDepth = 0;
    // The destination list of an unconverted statement inside a list block, run at the block's end.
    std::string pendingUnconverted;
};

// The one run state of the program.
extern ScriptRunState theRunState;
inline ScriptRunState& runState() { return theRunState; }
// True while a run is in progress, and while it holds that sheet as its source or destination.
bool isScriptRunning();
bool scriptHoldsSheet(const FileInfo* sheet);

// A stable copy of a file name for ScriptPosition. The copies live until forgetScriptNames, which a
// run calls as it starts (before it names its own file), so they are never more than one run's.
const std::string* internScriptName(std::string_view name);
void forgetScriptNames();
// The position's file name, or "" without one.
const std::string& positionFileName(const ScriptPosition& position);

// Shows a script error: the message (at most 511 characters with its suffix), then the file and
// line and the current item or the last added item; caption "Script Error", OK and Cancel. Sets the
// error-reported flag. Returns the button pressed.
int scriptError(const char* format, ...) SCRIVAN_PRINTF(1, 2);
// Lets the interface handle its events; Esc or Ctrl+Break sets the progress-canceled flag while a
// progress window is open, else the user-canceled flag. 1 after "Conversion canceled." when the
// user-canceled flag is set: the run must stop.
int pollCancel();

// Keeps an item pointer of a statement clear of deleted items while the guard lives.
class ItemSlotGuard {
public:
    explicit ItemSlotGuard(ListItem*& slot);
    ~ItemSlotGuard();
    ItemSlotGuard(const ItemSlotGuard&) = delete;
    ItemSlotGuard& operator=(const ItemSlotGuard&) = delete;

private:
    ListItem** slot_;
};

// One more level of nested blocks for as long as it lives. entered() is false (after "Statements
// nested too deeply") when the level would pass the limit; the statement then stops.
class BlockNesting {
public:
    BlockNesting();
    ~BlockNesting();
    BlockNesting(const BlockNesting&) = delete;
    BlockNesting& operator=(const BlockNesting&) = delete;
    bool entered() const { return entered_; }

private:
    bool entered_;
};

// Clears every pointer of the run to the item or to an item below it (it is being deleted).
void forgetDeletedItem(const ListItem* item);

}  // namespace scrivan
