// What filter texts read from the sheet besides formulas: the built-in values, short dates, the
// "@" identifiers that expressions see during a run, and the texts of dialog fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct DialogField;

// The longest text of a dialog field's value.
constexpr size_t MaxFieldValueChars = 511;
constexpr size_t MaxCreatedDateChars = 31;

// The value of a built-in name (without case): 1 with the value, 0 when the name is no built-in
// (the details read as rich text give nothing when they do not read). Without a value out, the value is emitted to the
// running filter's sink through its translations.
int getFilterBuiltin(FileInfo* sheet, std::string_view name, std::string* value);

// The date in the short-date pattern of the settings ([intl] "sShortDate", default "m/d/yy"): d and
// m as "%d" for one letter and "%02d" for more, y as four digits for three letters or more, else the
// last two (years below 1900 count from 1900).
std::string formatShortDate(int month, int day, int year);

// The resolver that the running filter installs on the sheet's table: "@dialog.field", "@list",
// "@notes", "@details", "@filename", "@sheettype", "@blankcharsheet", "@checkrequirements"; any
// other name goes to the resolver installed before.
int filterIdentifier(const char* name, TypedValue* value);

// The display text of a field's variable: its value, or with a display format the format with
// every "x" replaced by the value and evaluated (the plain value when that fails).
std::string formatFieldValue(FileInfo* sheet, const DialogField& field, size_t size);
// What a substitution of the field gives: a list field the name of its first item, a combo box the
// label of its choice, a field showing its variable that variable's display text, any other field
// its text.
std::string dialogFieldText(FileInfo* sheet, const DialogField& field);

}  // namespace scrivan
