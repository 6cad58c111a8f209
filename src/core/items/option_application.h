// Option application and editing: an item's option adjustments and adjustment text applied and
// removed, distributed adjustments kept summing to the item's level or total cost, fill-in options
// recomputed, and the editing steps of the option dialogs and scripts (stepping, setting by label
// or value, the fixed-size edit buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/inline_text.h"
#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct HostWindow;
struct ItemOption;
struct ListItem;
struct Symbol;

// At most this many options of one kind take part in a redistribution.
constexpr int MaxDistributedAdjustments = 20;
// The texts of fill-ins, in characters (option formulas and fill-in formulas grow as needed).
constexpr size_t MaxFillInChars = 511;
constexpr size_t MaxFillInValueChars = 63;
constexpr size_t MaxSteppedNumberChars = 32;
// Room an item's adjustment text gets for its substitutions.
constexpr size_t AdjustmentTextRoom = 2000;

// The edit copy of an option that the option dialogs use. Its flags pack differently from the
// option's: bit 0 noprint, bit 1 noedit, bit 2 keepold, bit 3 usemsg, bits 4-6 editdlg.
struct OptionEditBuffer {
    int32_t kind = 0;
    uint32_t flags = 0;
    InlineText<512> value;
    InlineText<128> name;
    InlineText<128> text;
    InlineText<512> checkExpression;
    InlineText<64> itemRef;
    InlineText<128> itemRefCategory;
    InlineText<512> displayExpression;
    InlineText<256> alias;
    InlineText<64> category;
    InlineText<512> qualifier;
};

// The option list of an option dialog: distAdj rewrites the line of an option whose amount changed.
class OptionListBox {
public:
    virtual ~OptionListBox() = default;
    // The option at that position of the item's options changed its value.
    virtual void setOptionListLine(int position, const ItemOption& option) = 0;
};

// Applies (add) or removes the item's option adjustments and its adjustment text, for a level and
// a cost. With recurse a sublist does the same for each of its children (one level).
void applyOptionsAndAdjustments(ListItem* item, bool add, const TypedValue& level, float cost, bool recurse);
// One option's adjustment: "x" the option's value, "c" the cost, "@v@" the level's text (when a
// level is given), "v" the variable's name (when one is given).
void applyOptionAdjustment(ListItem* item, int32_t kind, std::string_view itemRef, std::string_view formula,
                           std::string_view valueText, Symbol* levelVariable, float cost, bool add,
                           const TypedValue* level);

// Rescales the distributed options of the kind (121 level, 122 cost) from the old total to the new
// one, leaving the option at the skipped position alone. 1, or 0 when more than 20 options of the
// kind take part (reported, nothing changed).
int distAdj(OptionListBox* box, int32_t kind, ListItem* item, int skipPosition, int32_t oldTotal, int32_t newTotal);
// Rescales the distributed cost options from the old total cost to the item's total cost, removing
// and applying their adjustments around it with the reapply flag.
void redistributeCost(OptionListBox* box, ListItem* item, float oldTotal, bool reapply);
// Keeps the number typed for a distributed option within the total it shares.
void updateOptionCountText(int32_t kind, int32_t total, ListItem* item, OptionEditBuffer& buffer);

// A fill-in option's new text for a typed text: value computed, check asked. 1 accepted (the fill-in
// text and the value written), 0 refused or failed.
int setFillInValue(FileInfo* sheet, ListItem* item, HostWindow* owner, std::string_view fillIn,
                   std::string_view typed, std::string& newFillIn, size_t newFillInSize, std::string& value,
                   size_t valueSize);
// Recomputes the item's other fill-ins that name the changed option. 0 only when out of memory.
int updateDependentFillIns(FileInfo* sheet, ListItem* item, const ItemOption* changed);
// The value text stepped up or down into the output (the text unchanged when it cannot be stepped:
// reported). A fill-in is stepped through setFillInValue for the item being edited.
void stepOptionValue(FileInfo* sheet, ListItem* item, HostWindow* owner, int32_t kind, std::string_view itemRef,
                     int step, std::string_view valueText, std::string& output, size_t size);
// Sets the option by its value form from a first text (value or state) and a second (label or text).
int setOptionValue(FileInfo* sheet, ListItem* item, ItemOption* option, std::string_view first,
                   std::string_view second);

void optionToEditBuffer(const ItemOption& option, OptionEditBuffer& buffer);
// 1 (the option's value and name replaced, its other texts only by non-empty ones).
int editBufferToOption(const OptionEditBuffer& buffer, ItemOption& option);
// Replaces the field by the text unless both are empty or equal. 1.
int replaceHeapString(std::string_view text, std::string& field);

}  // namespace scrivan
