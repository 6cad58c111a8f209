// Level searches (the level for a wanted cost, the next and the nearest acceptable level), putting a
// found level into an item, and the commit of a level or cost typed in an item edit dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;
struct Symbol;

// The searches' attempts when the sheet's maxAttempts is 0.
constexpr int DefaultCostSearchAttempts = 200;
constexpr int DefaultNextLevelAttempts = 50;
constexpr int DefaultNearestLevelAttempts = 200;
constexpr size_t MaxTypedCostChars = 127;

// The edit dialog's controls that a commit reads and writes.
enum LevelEditControl : int {
    LevelField = 102,
    CostField = 103,
    TotalField = 110,
};

// Every level these searches take and give is in the level text's terms (the evaluated level less
// its variable's bonus, see levelTextLevel): what they find becomes the level text as it stands.
//
// The level whose cost equals the item's present cost, as text. 1, or 0 (reported).
int findLevelForCost(ListItem* item, std::string& output, size_t size = 512);
// The next level from the given one, in steps of the step, that passes the item's checks.
int nextValidLevel(FileInfo* sheet, ListItem* item, int level, int step);
// The passing level nearest to the item's level value (above first). 1, or 0 (the base in out when
// none passes).
int findNearestValidLevel(FileInfo* sheet, ListItem* item, int* out);
int snapToValidLevel(Symbol* levelVariable, ListItem* item);
// Puts a found level into the item quietly (its level text set, effects applied).
int setFoundLevel(Symbol* levelVariable, ListItem* item, std::string_view level);
// The cost at an integer evaluated level: the cost the item's formula gives once the level less its
// variable's bonus is its level text. 1, or 0 without a cost formula or when it fails ("Can't parse
// formula!").
int costForLevel(FileInfo* sheet, ListItem* item, int level, float* cost);

// The list check of the requirements layer: 1 passes, 0 fails with its message. Absent: passes.
using ListCheckFunction = int (*)(FileInfo* sheet, ListWindow* list, std::string* message);
ListCheckFunction setListCheckFunction(ListCheckFunction check);

// The texts of an item edit dialog that a commit reads and rewrites.
struct LevelCostEdit {
    int editedControl = LevelField;
    std::string levelField;
    std::string costField;
    std::string totalField;
    bool changed = false;                     // set when the item's value or cost changed
    std::function<void()> refillLookupCombo;  // the lookup combo of an item with a lookup array
};
// Commits the typed level or cost of the edited control. 1 when the new value stands, 0 when it was
// refused and the old one is shown again (a refused cost puts back both the old cost and the old
// level). The new level text (at most size - 1 characters) is what the level field shows.
int applyEditedLevelOrCost(FileInfo* sheet, ListWindow* list, ListItem* item, LevelCostEdit& edit,
                           std::string_view oldLevelText, std::string& newLevelText, size_t size = 128);

}  // namespace scrivan
