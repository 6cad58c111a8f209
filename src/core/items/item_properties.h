// The models of the item property sheet: the page codecs that read an item copy into the pages'
// fields and write them back, the flag table, the string-list pages, and the check of an
// alternate format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_records.h"

namespace scrivan {

// ---- "Basic"

// The edit-type names of the Dialog box, in edit-type order.
const std::vector<std::string>& editTypeNames();

struct BasicPageFields {
    std::string name, levelText, cost, itemClass, alias, variableName, format, selectionFormat, original,
        lookupArray, dataSheetId;
    std::string randomPips, autoId, autoParentId, priority;
    int editType = 0;
};
BasicPageFields readBasicPage(const ListItem& item);
// Writes the fields into the item (the original name only when allowed). Problems are shown with
// their messages; the rest is written all the same.
void writeBasicPage(const BasicPageFields& fields, ListItem& item, bool originalAllowed);

// ---- "Flags"

struct ItemFlagEntry {
    int control;
    const char* label;
    int word;  // 1 or 2
    uint32_t bit;
    bool inverted;  // the box shows the bit cleared ("Exclude From Total" is intotal 0)
};
const std::vector<ItemFlagEntry>& itemFlagTable();
bool itemFlagShown(const ListItem& item, const ItemFlagEntry& entry);
void setItemFlag(ListItem& item, const ItemFlagEntry& entry, bool on);

// ---- "Expressions" and "Automation"

struct ExpressionPageFields {
    std::string formula, checkExpression, checkMessage, defaultText, defaultFormula, totalCostFormula;
};
ExpressionPageFields readExpressionPage(const ListItem& item);
void writeExpressionPage(const ExpressionPageFields& fields, ListItem& item);

// ---- string-list pages ("Adjustments", "Categories", "Automatic Items")

enum class StringListPage { Adjustments, Categories, AutomaticItems };
std::string& stringListText(ListItem& item, StringListPage page);
// The non-empty parts of a ";" text, in order.
std::vector<std::string> splitStringList(std::string_view text);
// The non-empty entries joined by ";".
std::string joinStringList(const std::vector<std::string>& entries);
// An entry the list can hold: refused (message shown) when it holds ";".
bool stringListEntryAllowed(std::string_view entry);

// ---- alternate formats

// The name shown for a format in the Alt Fmts combo.
std::string altFormatLabel(const AltFormat& format);
// The OK check of the format dialog for the texts typed, the array and the index being edited
// (-1: a new one). True when they may be stored; otherwise the message has been shown.
bool validateAltFormat(const AltFormatArray& formats, int index, std::string_view name, std::string_view format);
// Stores the texts that differ into the format. True when anything changed.
bool storeAltFormat(AltFormat& target, std::string_view name, std::string_view header, std::string_view format);

}  // namespace scrivan
