// The work of an item or sublist edit dialog on its item: a copy of what the item was when the
// dialog opened, the level or points typed and applied at once (Try It, spins, lookup, Default,
// Exclude), OK keeping the name and level text, and Cancel putting back the item with its level,
// cost, totals and effects exactly as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "items/level_search.h"

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;

// An item's edit type: its own, else its list's (0 level and points, 1 name only, 2 options only,
// 3 level only, 4 points only).
int itemEditType(const ListItem& item, const ListWindow* list);
// The dialog an item is edited in: "UnivarDlg", "editNameOnly", "itemEditOptOnly",
// "itemEditLevOnly", "itemEditCostOnly", or for a sublist "SublistCostDlg" / "SublistDlg". Empty,
// after the internal error, for an edit type of 5 to 7.
std::string itemEditTemplate(const ListItem& item, const ListWindow* list);

class ItemEditSession {
public:
    ItemEditSession(FileInfo* sheet, ListWindow* list, ListItem* item);
    ~ItemEditSession();
    ItemEditSession(const ItemEditSession&) = delete;
    ItemEditSession& operator=(const ItemEditSession&) = delete;

    // False when the item could not be copied ("Can't duplicate original values" was shown).
    bool valid() const { return backup_ != nullptr; }
    ListItem* item() const { return item_; }
    bool applied() const { return applied_; }
    // The item has a value: a variable name or a cost formula.
    bool hasValue() const;

    // The level the level field shows as the dialog opens: the default value's text, else the level
    // text evaluated (the item's level set again when the result differs), else the nearest valid
    // level of an item with a cost formula and a check (its cost and level set to it).
    std::string openingLevelText();
    // Commits the level or points typed in the edit's control; refused values are put back.
    int apply(LevelCostEdit& edit);
    // The level field's text stepped by the step (+1, -1, or 5 with Shift) to the next valid level,
    // as "%d"; null after "Illegal value: %s".
    std::optional<std::string> stepLevel(std::string_view text, int step);
    // Exclude: the item left out of (or put back into) the list total.
    void setExcluded(bool excluded);
    // Default: default-based cost for an item that may be, else the default value used as the level.
    // The level field's text afterwards.
    std::string setDefault(bool on, LevelCostEdit& edit);

    // OK: the name and level text kept. 1.
    int commit(std::string_view name);
    // Cancel: everything put back.
    void cancel();

private:
    // Cancel's work: the backup's values back in the item.
    void putBack();

    FileInfo* sheet_;
    ListWindow* list_;
    ListItem* item_;
    ListItem* backup_ = nullptr;
    bool applied_ = false;
    bool openedAtNearest_ = false;
    bool finished_ = false;
    std::string levelText_;
};

class SublistEditSession {
public:
    SublistEditSession(FileInfo* sheet, ListWindow* list, ListItem* sublist);
    ~SublistEditSession();
    SublistEditSession(const SublistEditSession&) = delete;
    SublistEditSession& operator=(const SublistEditSession&) = delete;

    bool valid() const { return backup_ != nullptr; }
    ListItem* sublist() const { return sublist_; }
    bool applied() const { return applied_; }

    // Applies a typed cost ("0" when empty): refused by the sublist's check (the old cost stays) or
    // "Illegal value: %s"; else the cost, the children's levels and the totals follow. 1 or 0.
    int applyCost(std::string_view text);
    // The cost stepped to the next valid level, applied; the new text, or null.
    std::optional<std::string> stepCost(std::string_view text, int step);
    void setExcluded(bool excluded);
    void setInheritOptions(bool inherit);

    int commit(std::string_view name);
    void cancel();

private:
    FileInfo* sheet_;
    ListWindow* list_;
    ListItem* sublist_;
    ListItem* backup_ = nullptr;
    bool applied_ = false;
    bool finished_ = false;
};

// Every child of the sublist moved to its nearest valid level (a child with a cost variable) or its
// level set again from its level text.
void recomputeSublistChildren(ListItem* sublist);

}  // namespace scrivan
