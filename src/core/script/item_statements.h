// The statements that put items and options on a sheet: add and option, the level text an item is
// set from after each of them, the lookup text of an item, and the destination lists they share
// with the other statements that change a sheet.
#pragma once

#include <string>
#include <string_view>

#include "formula/typed_value.h"
#include "script/run_state.h"

namespace scrivan {

struct DialogField;
struct FileInfo;
struct ListItem;
struct ListWindow;
struct ScriptContext;

// A list of the destination sheet and, for a list field of a dialog, the field (whose control is
// its list box).
struct ListTarget {
    ListWindow* list = nullptr;
    DialogField* field = nullptr;
};

// The list of that name in the sheet; false after "'%s' is not a list name.".
bool findTargetList(FileInfo* sheet, const std::string& name, ListTarget& target);
// True when the list is shown: its list window is open, or its field has a control.
bool hasListBox(const ListTarget& target);
// Tells the interface that the list's rows changed (nothing when it is not shown).
void listRowsChanged(const ListTarget& target);
// The target of the list that holds the item (or its nearest ancestor with a list).
ListTarget targetOfItem(FileInfo* sheet, ListItem* item);
// The parent for an item added or copied into the list: the block's open sublist when it is a
// sublist of that list, else none (the list itself).
ListItem* openSublistOf(const ListWindow* list);

// Sets the item from a level text (none: its own), as every statement that changes an item does.
//
// The new-item flag and the effects. The item engine keeps an item's effects (options, adjustment
// text, category bonuses) in pairs: setItemLevel applies them once for the new value, and applying
// over standing effects takes those back first. The flag chooses setItemLevel's applyEffects:
//   1 (add, set, an item whose effects stand): applyEffects on, the standing effects are taken back
//     before the variables are bound again, and the value's second check may refuse it;
//   0 (option, copyoption: the caller took the effects back before it changed the options, because
//     the engine records the level and cost the effects stood for, not the options): applyEffects
//     off, nothing stands to be taken back.
// Either way the effects stand exactly once afterwards; when the level cannot be set, the caller of
// a 0 puts them back itself (OptionEffectsHold). 1, or 0 when the value was refused or the item
// belongs to no sheet.
int applyItemLevelText(FileInfo* sheet, ListWindow* list, ListItem* item, const std::string* levelText,
                       bool newItem);

// The value that the item's lookup text gives for the text: 1 found (value set, a text owned by the
// caller), 0 not found or an evaluation failed (reported), -1 a key without value (reported).
int lookupItemValue(ListItem* item, std::string_view text, TypedValue& value);

// The statements after their keyword. option works on the item it is given.
const char* addStatement(ScriptContext& context, const char* position, std::string& work);
// Ends the run of add statements one after another that addStatement keeps going: the lists' totals
// and the dependants of what the adds changed are brought up to date (before any other statement,
// and at the end of a run).
void endAddStatements();
const char* optionStatement(ScriptContext& context, ListItem* item, const char* position, std::string& work);

// Holds an item's effects taken back while its options change, and puts them back on every way
// out unless the level text was applied again (release).
class OptionEffectsHold {
public:
    OptionEffectsHold(FileInfo* sheet, ListItem* item);
    ~OptionEffectsHold();
    OptionEffectsHold(const OptionEffectsHold&) = delete;
    OptionEffectsHold& operator=(const OptionEffectsHold&) = delete;
    // Applies the item's level text (new-item flag 0); the effects stand again whatever it gives.
    int reapply();

private:
    FileInfo* sheet_;
    ListItem* item_;  // cleared when the item is deleted meanwhile
    ItemSlotGuard guard_;
    bool done_ = false;
};

}  // namespace scrivan
