// Search and Change over the items of a list: the search state the program keeps for its run, the
// walk from item to item, matching a field's text (plain, without case, or a regular expression of
// the engine's own matcher) and the changes applied at a find (replace, add, set, delete).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "formula/builtins.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// One searchable field of an item: its string id and label.
struct SearchField {
    int id;
    std::string_view label;
};
constexpr int SearchFieldCount = 22;
extern const std::array<SearchField, SearchFieldCount> searchFields;
// Indexes into searchFields of the fields with a meaning of their own.
enum SearchFieldIndex : int {
    FieldName = 0,
    FieldValue = 1,
    FieldCost = 2,
    FieldClass = 3,
    FieldVariableName = 6,
    FieldCostExpression = 7,
    FieldCategory = 10,
    FieldAdjustment = 13,
    FieldAutomaticItems = 14,
    FieldOptionName = 19,
    FieldOptionValue = 20,
    FieldOptionExpression = 21,
};
// The target beyond the fields: the whole option; and the target of the found field itself.
constexpr int TargetSameField = -1;
constexpr int TargetOption = SearchFieldCount;

enum SearchAction : int { ActionReplace = 109, ActionAdd = 110, ActionSet = 111, ActionDelete = 112 };

struct OptionDeleter {
    void operator()(ItemOption* option) const;
};
using OwnedOption = std::unique_ptr<ItemOption, OptionDeleter>;

struct SearchState {
    std::string findText;
    std::string newValue;
    int searchField = 0;  // 0 "All Fields", else 1 + an index into searchFields
    int targetField = TargetSameField;
    int action = ActionReplace;
    bool matchAnything = false;
    bool currentListOnly = false;
    bool ignoreCase = true;
    bool regularExpressions = false;
    // The compiled find text while regular expressions are on.
    std::unique_ptr<EighthEditionRegex> regex;
    // The option that Add and Set put in for the target "Option".
    OwnedOption option;

    // What is searched, and the cursor: the item examined, the start of the walk, and the place of
    // the last find in the item (its field and option; field -1: none yet).
    FileInfo* sheet = nullptr;
    ListWindow* list = nullptr;
    ListItem* item = nullptr;
    ListItem* startItem = nullptr;
    int field = -1;
    ItemOption* currentOption = nullptr;
    int position = -1;  // the order of the last find among the item's fields and options
    bool found = false;
    // While a walk over the whole list runs: the bound of the steps of one move (the list's entries
    // and one), counted once for it; 0 counts at each move.
    int walkBound = 0;
};

// The one state of the program's run.
SearchState& searchState();
// Frees the remembered option (at exit).
void freeSearchState();
// "Regular expression error: %s" (warning): the report of every user of regular expressions.
void reportRegexpError(std::string_view message);

// The entry after the item in the walk of the state's list (items only; sublists entered, or with
// Current List Only passed over), or null when the walk is back at start or out of entries.
ListItem* nextSearchItem(const SearchState& state, ListItem* item, ListItem* start);

// Takes the list and the item at the caret (null: the list's first entry) as the cursor and start;
// a sublist gives the first item after it. False after "No items in list to search.".
bool startSearch(SearchState& state, FileInfo* sheet, ListWindow* list, ListItem* caret);
// Compiles the find text when regular expressions are on; false after the error report.
bool compileFindText(SearchState& state);
// Seeks the next match from the cursor; false when the walk came round without one (the cursor is
// then back on the start item).
bool findNextMatch(SearchState& state);
// Moves the cursor past the item it is on, so that the next find begins with the item after it.
void skipCurrentItem(SearchState& state);

// The text of the field of the item (the option's for option fields); false when it has none.
bool searchFieldText(const ListItem& item, const ItemOption* option, int field, std::string& text);
// The label and text of the current find, for the Found fields.
std::string foundFieldText(const SearchState& state);

// The action at the current find; false when it was refused (after its message) or nothing changed.
bool applySearchChange(SearchState& state);
// Applies at the current find, then finds and applies until no match is left, an action fails,
// the walk is back at the start or keepGoing (asked after each change with the count so far)
// returns false; the number of changes made.
int changeAllMatches(SearchState& state, const std::function<bool(int changes)>& keepGoing = {});

// The target text with every match of the find text replaced by the new value (regular
// expressions: "\0" to "\9" stand for the match and its groups).
std::string replaceMatches(const SearchState& state, std::string_view text);

}  // namespace scrivan
