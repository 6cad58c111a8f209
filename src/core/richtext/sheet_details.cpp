// A sheet's details through the RTF reader and the plain-text and HTML writers.
#include "richtext/sheet_details.h"

#include "base/text.h"
#include "richtext/rtf_converter.h"
#include "richtext/rtf_reader.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// Turns a sheet's stored RTF into the form asked for, by enum or by builtin name, with a fresh
// converter for each conversion and nullopt for every read result but RtfOk, even RtfGroupsOpen.
std::optional<std::string> rtfToPlainText(std::string_view rtf) {
    RtfConverter converter;
    if (converter.readRtf(rtf) != RtfOk)
        return std::nullopt;
    return converter.takePlainText();
}

std::optional<std::string> rtfToHtml(std::string_view rtf) {
    RtfConverter converter;
    if (converter.readRtf(rtf) != RtfOk)
        return std::nullopt;
    return converter.writeHtml();
}

std::string sheetDetails(const FileInfo& sheet, DetailsForm form) {
    if (sheet.details.empty())
        return {};
    switch (form) {
    // Returned without parsing, so RTF that the reader rejects still comes out here.
    case DetailsForm::Rtf: return sheet.details;
    // A failed read becomes an empty string, which callers cannot tell from a sheet without
    // details.
    case DetailsForm::Text: return rtfToPlainText(sheet.details).value_or(std::string());
    case DetailsForm::Html: return rtfToHtml(sheet.details).value_or(std::string());
    }
    return {};
}

std::optional<std::string> detailsBuiltin(const FileInfo& sheet, std::string_view name) {
    if (equalsNoCase(name, "detailsrtf"))
        return sheetDetails(sheet, DetailsForm::Rtf);
    if (equalsNoCase(name, "detailstext"))
        return sheetDetails(sheet, DetailsForm::Text);
    if (equalsNoCase(name, "detailshtml"))
        return sheetDetails(sheet, DetailsForm::Html);
    // Only an unknown name gives nullopt; a known one gives a string, even if empty.
    return std::nullopt;
}

bool sheetHasDetails(const FileInfo& sheet) { return !sheet.details.empty(); }

}  // namespace scrivan
