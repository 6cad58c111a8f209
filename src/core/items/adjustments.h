// Adjustment texts ("ST+2;DX*(x)!ST-1") applied to and removed from the sheet's variables, and the
// category bonuses that a list keeps for its items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace scrivan {

struct CategoryBonus;
struct FileInfo;
struct ListItem;
struct ListWindow;

// ListItem::flags2, never stored: a category bonus of the item named a list the sheet lacks and
// was reported.
constexpr uint32_t ItemBonusListReported = 1u << 18;

// The longest operand of an entry and the longest removal part, in characters.
constexpr size_t MaxAdjustmentOperandChars = 1023;
constexpr size_t MaxAdjustmentPartChars = 1023;

// While one is open, an error in an item's adjustments is shown once for that item: one command
// takes an item's effects back and applies them again, often more than once. Scopes nest; the
// outermost one's end forgets what was shown. With none open every error is shown.
class AdjustmentReportScope {
public:
    AdjustmentReportScope();
    ~AdjustmentReportScope();
    AdjustmentReportScope(const AdjustmentReportScope&) = delete;
    AdjustmentReportScope& operator=(const AdjustmentReportScope&) = delete;
};
// A command of its own inside another (a modal dialog's button, the dialog's loop as a whole): the
// open scopes and what they have shown are set aside for a fresh scope, and come back at its end.
class AdjustmentReportCommand {
public:
    AdjustmentReportCommand();
    ~AdjustmentReportCommand();
    AdjustmentReportCommand(const AdjustmentReportCommand&) = delete;
    AdjustmentReportCommand& operator=(const AdjustmentReportCommand&) = delete;

private:
    int scopes_ = 0;
    std::set<std::pair<const ListItem*, std::string>> shown_;
};
// False when the same text was already shown for the item inside the open scope; records it.
bool adjustmentErrorToShow(const ListItem* item, const std::string& text);
// An item that takes another's place (an edited copy) counts as having shown what that one showed;
// the one it replaces, about to go, is forgotten.
void passAdjustmentReports(const ListItem* from, const ListItem* to);

// Applies (add) or removes an adjustment text for the item; "x" stands for the level. Errors are
// shown; entries before a failing one stay applied.
void applyAdjustments(FileInfo* sheet, ListItem* item, bool add, std::string_view text, int32_t level);

// "list:category" gets the amount: the list's bonus record grows and its present items receive it.
// A list that the sheet lacks is reported naming the item and the adjustment when an item is given,
// once for that item (ItemBonusListReported).
void addCategoryBonus(FileInfo* sheet, std::string_view name, float amount, ListItem* item = nullptr,
                      std::string_view adjustment = {});
void applyBonusToItems(FileInfo* sheet, ListItem* chain, std::string_view category, float amount);
// True when the item is of the category (its variable name, original name or categories).
bool applyBonusToItem(FileInfo* sheet, ListItem* item, std::string_view category, float amount);
// Gives the item every bonus of the list (add) or takes them back.
void applyCategoryBonuses(FileInfo* sheet, ListWindow* list, ListItem* item, bool add);
CategoryBonus* findCategoryBonus(ListWindow* list, std::string_view category);

}  // namespace scrivan
