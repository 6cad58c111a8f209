// A sheet's details (its rich text) as stored, as plain text and as HTML: the values of the
// "detailsrtf", "detailstext" and "detailshtml" built-ins of filters and scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivan {

struct FileInfo;

enum class DetailsForm { Rtf, Text, Html };

// The details in a form: RTF as stored; text and HTML through the RTF reader and the writers. Empty
// when the sheet has no details or they do not read as RTF.
std::string sheetDetails(const FileInfo& sheet, DetailsForm form);

// The value of a details built-in ("detailsrtf", "detailstext", "detailshtml", names without case),
// or nothing for any other name.
std::optional<std::string> detailsBuiltin(const FileInfo& sheet, std::string_view name);

// True when the sheet has details ("@details" in a filter's expressions).
bool sheetHasDetails(const FileInfo& sheet);

// The plain text of an RTF text, or nothing when it does not read.
std::optional<std::string> rtfToPlainText(std::string_view rtf);
// The HTML of an RTF text, or nothing when it does not read.
std::optional<std::string> rtfToHtml(std::string_view rtf);

}  // namespace scrivan
