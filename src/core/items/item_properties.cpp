// The item property sheet's page codecs, flag table, string lists and alternate-format check.
#include "items/item_properties.h"

#include "base/message_style.h"
#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "formula/expression.h"
#include "formula/expression_error.h"
#include "formula/value_conversion.h"
#include "formula/values.h"

namespace scrivan {
namespace {

// Converts between a ListItem and the plain fields that the property pages edit. Reading turns
// numbers and packed bit groups of flags and flags2 into text; writing parses the text again, and
// a number that can't be parsed leaves the item's present value in place while the other fields
// are still stored. The string-list functions work on one semicolon-separated string inside the
// item, so entries must pass stringListEntryAllowed before they are joined. An alternate format is
// checked by validateAltFormat and then stored by storeAltFormat, which does no checking of its
// own.
constexpr int PipsBits = 9;
constexpr int PriorityBits = 4;
constexpr int EditTypeBits = 3;

// The nine bits hold a signed number in two's complement, with 0x100 as the sign bit. Stored 511
// gives 511 - 512 = -1, while 255 has the sign bit clear and stays 255.
int randomPipsOf(const ListItem& item) {
    int raw = static_cast<int>(bitField(item.flags, ItemRandShift, PipsBits));
    return (raw & 0x100) ? raw - 0x200 : raw;
}

// A whole signed number, or nothing.
std::optional<int32_t> readSigned(std::string_view text) {
    int32_t value = 0;
    size_t end = scanInt(text, value);
    // Either no number was found or the scan used up no characters.
    if (end == std::string::npos || end == 0)
        return std::nullopt;
    // Blanks after the number are accepted and anything else is refused: "12 " gives 12, "12x"
    // gives nothing.
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    if (end != text.size())
        return std::nullopt;
    return value;
}

// The cost text evaluated without a table; nothing (reported) when it fails.
std::optional<float> evaluateCost(std::string_view text) {
    TypedValue value;
    // The null table means that a cost can't draw on a sheet's symbols.
    if (parseExp(nullptr, text, &value) != 0) {
        reportExpressionError(text);
        return std::nullopt;
    }
    // A string result is read as a number by atof, which gives 0 for text that doesn't start with
    // one; a null string counts as empty.
    if (value.type == TypeString)
        return static_cast<float>(std::atof(value.s ? value.s : ""));
    return static_cast<float>(valueToDouble(value));
}

}  // namespace

// The position in the list is the edit type number, so 0 is Standard and 4 is Cost Only;
// reordering the names would relabel the types that items already hold.
const std::vector<std::string>& editTypeNames() {
    static const std::vector<std::string> names{"Standard", "Name Only", "Options Only", "Level Only", "Cost Only"};
    return names;
}

// Takes the item's own cost, not its total, since writeBasicPage stores this text back into cost.
BasicPageFields readBasicPage(const ListItem& item) {
    BasicPageFields f;
    f.name = item.name;
    f.levelText = item.levelText;
    f.cost = formatNumber(item.cost);
    f.itemClass = item.itemClass;
    f.alias = item.alias;
    f.variableName = item.variableName;
    f.format = item.format;
    f.selectionFormat = item.shortFormat;
    f.original = item.original;
    f.lookupArray = item.lookupArray;
    f.dataSheetId = std::string(item.dataSheetId.view());
    f.randomPips = std::to_string(randomPipsOf(item));
    f.autoId = std::to_string(item.autoId);
    f.autoParentId = std::to_string(item.autoParentId);
    f.priority = std::to_string(bitField(item.flags2, ItemPriorityShift, PriorityBits));
    f.editType = static_cast<int>(bitField(item.flags, ItemEditDialogShift, EditTypeBits));
    return f;
}

void writeBasicPage(const BasicPageFields& f, ListItem& item, bool originalAllowed) {
    // A cost that fails to evaluate has been reported by evaluateCost, and the item keeps its old
    // one.
    if (std::optional<float> cost = evaluateCost(utf8Cut(f.cost, 31)))
        item.cost = *cost;
    std::optional<int32_t> pips = readSigned(f.randomPips);
    // The mask keeps the low nine bits, so -1 is stored as 511 and randomPipsOf turns it back into
    // -1. Text that isn't a whole number takes the same warning branch as a number out of range.
    if (pips && *pips >= -1 && *pips <= 255)
        item.flags = withBitField(item.flags, ItemRandShift, PipsBits, static_cast<uint32_t>(*pips) & 0x1FF);
    else
        showMessageBox("Bad Rand Pips Value", MsgIconWarning, "The Rand Pips value must be in the range -1 to 255");
    // Text that isn't a whole number leaves the present id alone; the parent id and the priority
    // below work the same way.
    if (std::optional<int32_t> id = readSigned(f.autoId))
        item.autoId = *id;
    if (std::optional<int32_t> parent = readSigned(f.autoParentId))
        item.autoParentId = *parent;
    if (std::optional<int32_t> priority = readSigned(f.priority))
        item.flags2 = withBitField(item.flags2, ItemPriorityShift, PriorityBits, static_cast<uint32_t>(*priority));
    // The total starts again from the item's own cost, even when the cost text failed and the old
    // cost was kept.
    item.totalCost = item.cost;
    item.flags = withBitField(item.flags, ItemEditDialogShift, EditTypeBits, static_cast<uint32_t>(f.editType));
    if (originalAllowed)
        item.original = f.original;
    item.name = f.name;
    item.levelText = f.levelText;
    item.itemClass = f.itemClass;
    item.format = f.format;
    item.shortFormat = f.selectionFormat;
    item.variableName = f.variableName;
    item.alias = f.alias;
    item.lookupArray = f.lookupArray;
    // At most four characters of the id are kept.
    item.dataSheetId = utf8Cut(f.dataSheetId, 4);
}

// The word number must match the word in which the flag's bit lives, because itemFlagShown and
// setItemFlag choose between flags and flags2 by it alone. Neighbouring rows can differ in this.
const std::vector<ItemFlagEntry>& itemFlagTable() {
    static const std::vector<ItemFlagEntry> table{
        {117, "Auto&matic Item", 1, ItemAutoAdded, false},
        {118, "E&xclude From Total", 1, ItemNotInTotal, false},
        {120, "&Generic Item", 1, ItemGeneric, false},
        {123, "&Use Default", 1, ItemUseDefault, false},
        {142, "Baseable on Default", 2, ItemDefBaseable, false},
        {143, "Based on Default", 2, ItemDefBased, false},
        {127, "&Add as List", 1, ItemAddAsList, false},
        {130, "&Keep Cost", 1, ItemKeepCost, false},
        {132, "Create Unique &Variable", 1, ItemUniqueVar, false},
        {137, "Don't Duplicate Automatic Items", 2, ItemNoAutoDup, false},
        {138, "Delete Auto-added Items", 2, ItemDeleteAuto, false},
        {144, "Disallow Check Exp. Violation", 2, ItemNoViolation, false},
        {145, "Duplicates Expected", 2, ItemDupExpected, false},
        {147, "Reference Item", 2, ItemSee, false},
        {153, "Check Req. only when adding", 2, ItemCheckOnInsert, false},
        {128, "&Charge for Automatic Items", 1, ItemAutoChargeCost, false},
        {129, "&Don't Mark Automatic Items", 1, ItemDontMarkAuto, false},
        {131, "Add &Sublist and Contents", 2, ItemAddWholeList, false},
        {133, "Children &Inherit Options", 1, ItemInheritOpts, false},
        {134, "&List Has Own Cost", 1, ItemSetListCost, false},
        {135, "C&hild Costs Are Separate", 1, ItemChildCostsSeparate, false},
    };
    return table;
}

// The comparison works as an exclusive or: a plain entry shows the bit, an inverted one shows its
// opposite.
bool itemFlagShown(const ListItem& item, const ItemFlagEntry& entry) {
    uint32_t word = entry.word == 1 ? item.flags : item.flags2;
    return ((word & entry.bit) != 0) != entry.inverted;
}

// Mirrors itemFlagShown, so a state that is set reads back the same: for an inverted entry, on
// clears the bit and off sets it. The other bits of the word are kept.
void setItemFlag(ListItem& item, const ItemFlagEntry& entry, bool on) {
    uint32_t& word = entry.word == 1 ? item.flags : item.flags2;
    if (on != entry.inverted)
        word |= entry.bit;
    else
        word &= ~entry.bit;
}

// The values are matched to the fields by position, in the order in which ExpressionPageFields
// declares them. All six are strings, so a swapped pair would still compile and put texts into the
// wrong boxes.
ExpressionPageFields readExpressionPage(const ListItem& item) {
    return {item.formula, item.checkExpression, item.checkMessage, item.defaultText, item.defaultFormula,
            item.totalCostFormula};
}

void writeExpressionPage(const ExpressionPageFields& f, ListItem& item) {
    item.formula = f.formula;
    item.checkExpression = f.checkExpression;
    item.checkMessage = f.checkMessage;
    item.defaultText = f.defaultText;
    item.totalCostFormula = f.totalCostFormula;
    item.defaultFormula = f.defaultFormula;
}

// Returns a reference into the item, so an assignment through it changes the item directly, and it
// must not outlive the item. The default case serves AutomaticItems.
std::string& stringListText(ListItem& item, StringListPage page) {
    switch (page) {
    case StringListPage::Adjustments: return item.adjustments;
    case StringListPage::Categories: return item.category;
    default: return item.autoItems;
    }
}

std::vector<std::string> splitStringList(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    // A start equal to the size is still allowed and yields an empty part, which is skipped; the
    // next start lies past the end and stops the loop. "a;;b;" has size 5: starts 0 and 3 give a
    // and b, while 2 and 5 give nothing.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string joinStringList(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& entry : entries) {
        if (entry.empty())
            continue;
        // Testing the output instead of the position keeps skipped entries from leaving a stray
        // separator: "", "a", "b" gives "a;b".
        if (!out.empty())
            out += ';';
        out += entry;
    }
    return out;
}

// A semicolon inside an entry would make splitStringList return it as several entries after the
// next read.
bool stringListEntryAllowed(std::string_view entry) {
    if (entry.find(';') == std::string_view::npos)
        return true;
    showMessage("An entry may not contain \";\"");
    return false;
}

std::string altFormatLabel(const AltFormat& format) { return format.name.empty() ? "(Default)" : format.name; }

bool validateAltFormat(const AltFormatArray& formats, int index, std::string_view name, std::string_view format) {
    if (format.empty()) {
        showMessageBox("Format Required", MsgIconInformation, "Format may not be empty.");
        return false;
    }
    // The message needs a zero-terminated string, which a string_view doesn't promise.
    std::string shown(name);
    if (equalsNoCase(name, AltFormat::ReservedName)) {
        showMessageBox("Name Not Allowed", MsgIconWarning,
                       "The name \"%s\" is reserved and may not be used. Please choose another name.", shown.c_str());
        return false;
    }
    // The format being edited is skipped so that it can keep its own name; index -1 skips none.
    // Case is ignored, so "Short" clashes with "short", and an empty name is compared like any
    // other.
    for (int i = 0; i < formats.count(); ++i)
        if (i != index && equalsNoCase(formats.at(i)->name, name)) {
            showMessageBox("Duplicate Name", MsgIconWarning,
                           "The name \"%s\" is already in use. Please choose another name.", shown.c_str());
            return false;
        }
    return true;
}

bool storeAltFormat(AltFormat& target, std::string_view name, std::string_view header, std::string_view format) {
    bool changed = false;
    // The first pair spells out its type so that the element type of the list can be deduced; the
    // two braced pairs after it take the same type.
    for (auto [field, text] : {std::pair<std::string*, std::string_view>{&target.name, name},
                               {&target.header, header},
                               {&target.format, format}})
        if (*field != text) {
            *field = std::string(text);
            // The loop goes on after a difference, so all three texts are brought up to date. The
            // comparison is exact, and a change of case alone counts as a change.
            changed = true;
        }
    return changed;
}

}  // namespace scrivan
