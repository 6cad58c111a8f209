// The fields of an item that filters print and options read by name: costs, level, flags, texts,
// the item line, and the option at which a running filter's option loop stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sheet/sheet_records.h"

namespace scrivan {

// The longest text of the item line as an item field, and of a backquoted field name.
constexpr size_t MaxItemLineFieldChars = 511;
constexpr size_t MaxQuotedFieldNameChars = 62;

// A named field of the item as text (see the field table in item_fields.cpp); a name in
// backquotes must equal a field name, a plain name may be any leading part of one; any other
// name is an option of the item. 1 with the text, or 0 with the text untouched.
int getItemField(ListItem* item, std::string_view name, std::string& text);

}  // namespace scrivan
