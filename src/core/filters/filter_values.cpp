// The built-in values of filter texts, short dates, the "@" identifiers of a running filter and
// the texts of dialog fields.
#include "filters/filter_values.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "filters/filter_run.h"
#include "filters/filter_run_internal.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "richtext/sheet_details.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Answers the names that filter texts and expressions ask about. Built-ins come out of
// builtinValue as text, which getFilterBuiltin hands to the caller or emits to the active run.
// Names with "@" come out of answerIdentifier as typed values, which filterIdentifier tries before
// it passes the name to the resolver installed earlier. Dialog fields have a path of their own:
// dialogFieldText picks the source by field kind, and formatFieldValue evaluates a display format.
// The run is found through activeFilterRun, so "@" names are answered here only while one is
// active.
bool localToday(std::tm& out) {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    if (now == static_cast<std::time_t>(-1))
        return false;
#if defined(_WIN32)
    return localtime_s(&out, &now) == 0;
#else
    return localtime_r(&now, &out) != nullptr;
#endif
}

// "month/day/year" in front of a stamp gives the short date; any other stamp its first line.
std::string createdDate(const FileInfo& sheet) {
    std::string stamp = sheet.created.str();
    int month = 0, day = 0, year = 0;
    // Only the front of the stamp has to match: "3/7/1998 10:15" gives 3, 7 and 1998, and the rest
    // is ignored.
    if (std::sscanf(stamp.c_str(), "%d/%d/%d", &month, &day, &year) == 3)
        return formatShortDate(month, day, year);
    // Without a line break find gives npos, and substr then takes the whole stamp.
    return utf8Cut(std::string_view(stamp).substr(0, stamp.find('\n')), MaxCreatedDateChars);
}

std::string flagText(bool on) { return on ? "1" : "0"; }

// 1 with the value, 0 for no built-in.
int builtinValue(FileInfo* sheet, std::string_view name, std::string& value) {
    auto is = [&](std::string_view builtin) { return equalsNoCase(name, builtin); };
    if (is("date")) {
        std::tm today{};
        // tm counts months from 0 and years from 1900, hence the two additions. The fixed date
        // stands in when the clock cannot be read.
        value = localToday(today) ? formatShortDate(today.tm_mon + 1, today.tm_mday, today.tm_year + 1900)
                                  : formatShortDate(1, 1, 1997);
        return 1;
    }
    if (is("pagenumber")) {
        value = std::to_string(filterPageNumber());
        return 1;
    }
    if (is("blankcharsheet")) {
        value = flagText(blankSheet());
        return 1;
    }
    if (is("checkrequirements")) {
        value = flagText(settingOn(setting::CheckReq));
        return 1;
    }
    // The names that need a sheet are gathered first, so that a missing sheet gives an empty text
    // and still counts as found, while an unknown name gives 0.
    bool sheetValue = is("datecreated") || is("notes") || is("detailsrtf") || is("detailstext") ||
                      is("detailshtml") || is("charsheetlevel") || is("filename") || is("sheettype");
    if (!sheetValue)
        return 0;
    if (!sheet) {
        value.clear();
        return 1;
    }
    if (is("datecreated"))
        value = createdDate(*sheet);
    else if (is("notes"))
        value = sheet->notes;
    else if (std::optional<std::string> details = detailsBuiltin(*sheet, name))
        value = std::move(*details);
    else if (is("charsheetlevel"))
        value = std::to_string(sheet->level);
    else if (is("filename"))
        value = sheet->name.str();
    else
        value = sheet->sheetType.str();
    return 1;
}

// The number or flag of a dialog field for an expression.
bool dialogFieldValue(DialogField& field, TypedValue& value) {
    TypedValue own;
    if (field.variable && readVariable(field.variable, &own, nullptr)) {
        // A readable variable wins over what the field shows. A number passes unchanged; a string
        // becomes 1 when it is filled and 0 when it is empty, so no string leaves this method.
        value = own.type == TypeString ? integerValue(textOf(own).empty() ? 0 : 1) : own;
        return true;
    }
    bool shows = field.kind == FieldPicture ? field.picture.holdsPicture() : !field.text.empty();
    value = integerValue(shows ? 1 : 0);
    return true;
}

// TypedValue holds only a char pointer, so the text goes through keepResolverText first; a pointer
// into a local string would dangle as soon as this returns.
TypedValue textValue(FilterRun& run, std::string_view text) {
    TypedValue value;
    value.type = TypeString;
    value.s = const_cast<char*>(keepResolverText(run, text));
    return value;
}

// Takes the name without its "@" and returns 0 to let filterIdentifier pass it on. The order
// settles clashes: a dot means a dialog field, and a list of the sheet hides a built-in of the
// same name.
int answerIdentifier(FilterRun& run, std::string_view name, TypedValue& value) {
    FileInfo* sheet = run.sheet;
    // The first dot splits the name, so "main.str" asks for "str" in "main". When that field is
    // missing, neither lists nor built-ins are tried.
    if (size_t dot = name.find('.'); dot != std::string_view::npos) {
        DialogField* field = getDialogField(sheet, name.substr(0, dot), name.substr(dot + 1));
        return field && dialogFieldValue(*field, value) ? 1 : 0;
    }
    if (ListWindow* list = sheet ? findList(sheet, name) : nullptr) {
        // A list answers with its item count, so an empty one is false in a condition. On a blank
        // sheet the count stays 0 whatever the list holds.
        int count = 0;
        if (!blankSheet())
            for (const ListItem* item = list->items; item; item = item->next)
                ++count;
        value = integerValue(count);
        return 1;
    }
    auto is = [&](std::string_view builtin) { return equalsNoCase(name, builtin); };
    if (is("notes") || is("details")) {
        // The && binds tighter than the ?:, so a null sheet gives 0 before its notes or details
        // are touched.
        value = integerValue(sheet && (is("notes") ? !sheet->notes.empty() : sheetHasDetails(*sheet)) ? 1 : 0);
    } else if (is("filename") || is("sheettype")) {
        value = textValue(run, !sheet ? std::string_view() : is("filename") ? sheet->name.view() : sheet->sheetType.view());
    } else if (is("blankcharsheet")) {
        value = integerValue(blankSheet() ? 1 : 0);
    } else if (is("checkrequirements")) {
        value = integerValue(settingOn(setting::CheckReq) ? 1 : 0);
    } else {
        return 0;
    }
    return 1;
}

}  // namespace

int getFilterBuiltin(FileInfo* sheet, std::string_view name, std::string* value) {
    std::string text;
    int found = builtinValue(sheet, name, text);
    if (found <= 0)
        return found;
    // With neither a value out nor an active run the text is dropped, yet the result is still 1
    // because the name was recognised.
    if (value) {
        *value = std::move(text);
    } else if (FilterRun* run = activeFilterRun()) {
        emitTranslated(*run, text);
    }
    return 1;
}

// Walks the pattern in runs of one letter and copies other characters as they stand. For 3 July
// 1998, "m/d/yy" gives "7/3/98" and "dd.MM.yyyy" gives "03.07.1998".
std::string formatShortDate(int month, int day, int year) {
    std::string pattern = readSetting(openProgramKey().get(), TextSetting{"intl", "sShortDate", "m/d/yy"});
    if (year < 1900)
        year += 1900;
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        // Setting this bit lowers ASCII letters, so "M" and "m" count alike. The lowered letter
        // serves only for comparing; the character copied out is the one in the pattern.
        char letter = static_cast<char>(pattern[i] | 0x20);
        if (letter != 'd' && letter != 'm' && letter != 'y') {
            out.push_back(pattern[i++]);
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && static_cast<char>(pattern[i + run] | 0x20) == letter)
            ++run;
        i += run;
        if (letter == 'y')
            out += run >= 3 ? formatText("%04d", year) : formatText("%02d", year % 100);
        else
            out += formatText(run == 1 ? "%d" : "%02d", letter == 'd' ? day : month);
    }
    return out;
}

// An "@" name that is not answered here goes on with its "@" still in place. A null value is
// allowed and leaves just the found flag. Without an active run the result is 0.
int filterIdentifier(const char* name, TypedValue* value) {
    FilterRun* run = activeFilterRun();
    std::string_view text = name ? std::string_view(name) : std::string_view();
    if (run && text.starts_with('@')) {
        TypedValue answer;
        if (answerIdentifier(*run, text.substr(1), answer)) {
            if (value)
                *value = answer;
            return 1;
        }
    }
    SymbolResolver previous = run ? run->previousResolver : nullptr;
    return previous ? previous(name, value) : 0;
}

// Only FieldEditVar uses its format. The value goes in as text: 5 with the format "x + 2" becomes
// "5 + 2" and shows as 7.
std::string formatFieldValue(FileInfo* sheet, const DialogField& field, size_t size) {
    TypedValue value;
    if (!field.variable || !readVariable(field.variable, &value, nullptr))
        return std::string();
    std::string plain = valueToText(value, size);
    if (field.kind != FieldEditVar || field.format.empty())
        return plain;
    std::string expression = field.format;
    if (replaceToken(expression, NoLimit, "x", plain) < 0)
        return plain;
    TypedValue shown;
    if (parseExp(sheet ? sheet->symbolTable : nullptr, expression, &shown) != 0)
        return plain;
    return shown.type == TypeString ? copyBounded(textOf(shown), size) : valueToText(shown, size);
}

// A field whose source is absent gives an empty text: a list field with no list or no items, or a
// combo box whose selection has no label.
std::string dialogFieldText(FileInfo* sheet, const DialogField& field) {
    constexpr size_t Size = MaxFieldValueChars + 1;
    switch (field.kind) {
    case FieldList:
        return field.list && field.list->items ? field.list->items->name : std::string();
    case FieldEditVar:
    case FieldFormula:
        return formatFieldValue(sheet, field, Size);
    case FieldComboBox:
        return comboLabelAt(field.comboEntries, field.comboSelection, Size).value_or(std::string());
    default:
        return field.text;
    }
}

}  // namespace scrivan
