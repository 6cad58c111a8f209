// Automatic items: the items an item brings with it when it is added to a list. Its "autoitems" text
// names them, with "?" modifiers that pick at random, let the user choose, ask for values, add
// options, send items to another list or into a sublist, and branch on expressions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scrivan {

struct AddItemChain;
struct FileInfo;
struct ListCursor;
struct ListItem;
struct ListWindow;

// Limits of the texts of a run, in characters.
constexpr size_t MaxAutoEntryChars = 511;      // one item entry, trimmed
constexpr size_t MaxAutoListNameChars = 31;    // "?list:" names
constexpr size_t MaxAutoCategoryChars = 31;    // "?cat:" names
constexpr size_t MaxSetValueVariableChars = 63;
constexpr size_t MaxSetValueChars = 127;       // a value listed by "?setval:"; 127 is too long to keep
constexpr int MaxOpenAutoSublists = 10;
// "?nrand:" repeats an entry at most this often.
constexpr int MaxAutoRandomCount = 1000;

// The help contexts of the three dialogs.
constexpr int ChooseItemsHelpContext = 198;
constexpr int GetItemRefHelpContext = 199;
constexpr int SetValueHelpContext = 200;

enum AutoModifierCode : int {
    AutoRand = 0,
    AutoClear = 1,
    AutoClearOptions = 2,  // "clearopt" and "zopt"
    AutoElse = 3,
    AutoEndIf = 4,
    AutoCharge = 5,
    AutoNoCharge = 6,
    AutoClearItemRefs = 7,  // "zref"
    AutoElseIf = 8,
    AutoIf = 9,
    AutoAdjustment = 10,
    AutoOption = 11,
    AutoItemRef = 12,
    AutoList = 13,
    AutoCategory = 14,
    AutoChoose = 15,
    AutoUniqueChoose = 16,
    AutoOpen = 17,
    AutoClose = 18,
    AutoAddCategory = 19,
    AutoDefault = 20,
    AutoDataSheet = 21,
    AutoSelectionExpression = 22,
    AutoDuplicateOption = 23,
    AutoAllowDuplicate = 24,
    AutoRemoveOption = 25,
    AutoSetValue = 26,
    AutoDefaultItem = 27,
    AutoRandomCount = 28,
};

struct AutoModifier {
    std::string_view name;
    int code;
    bool takesArgument;
};

// The modifier of that word (without case), or null.
const AutoModifier* lookupAutoModifier(std::string_view word);

// Carries out the owner's automatic-items text: the items are added to the owner's list after the
// owner (through the cursor when the list is shown; a sublist owner receives them as children), or
// where the modifiers send them. An owner without an automatic-item id gets the sheet's next one, and
// each added item names it as its automatic parent. The number of items added to the owner's list,
// or -1 after an error (message shown). Cancelled is set when the user cancelled a dialog; the caller
// then deletes the owner with what it added (addItemToList does).
// While one lives, the questions of automatic items name the sheet and item given (an update asks
// them of items the user is not adding).
class AutoItemQuestionContext {
public:
    explicit AutoItemQuestionContext(std::string context);
    ~AutoItemQuestionContext();
    AutoItemQuestionContext(const AutoItemQuestionContext&) = delete;
    AutoItemQuestionContext& operator=(const AutoItemQuestionContext&) = delete;

private:
    std::string previous_;
};

int processAutoItems(FileInfo* sheet, ListWindow* list, ListCursor* cursor, ListItem* owner, std::string_view text,
                     const AddItemChain* chain, bool* cancelled);

// What Select Item and the automatic items hand each other while an item's requirements are being
// satisfied during its own selection: the name of the item under selection (empty: none), and the
// automatic-item id of the owner that would have brought that item (0: none). An owner marked
// `noautodup` whose entry names the item under selection adds nothing, hands back its id and clears
// the name; the item selected then becomes that owner's automatic item.
struct SelectionHandOver {
    std::string itemUnderSelection;
    int32_t automaticParent = 0;
};
SelectionHandOver& selectionHandOver();

// The prompt of the "ChooseItems" dialog for the limits (-1: none).
std::string chooseItemsPrompt(int minimum, int maximum);

}  // namespace scrivan
