// Filter: one loaded text filter (its body, header values, page setup and character translations).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sheet/page_setup.h"

namespace scrivan {

// Limits of the header values, in characters.
constexpr size_t MaxClipFormatChars = 31;
constexpr size_t MaxExtensionChars = 31;
constexpr size_t MaxFilterGameSystemChars = 23;
constexpr size_t MaxTransReplacementChars = 255;

// One character translation of a "@trans" line.
struct FilterTrans {
    char32_t character = 0;
    std::string replacement;
};

// A header line that the writer does not make from the record's fields, kept as it stood so that a
// rewrite carries it: a command the page setup does not change, or a line holding macro text.
struct KeptHeaderLine {
    int command = 0;  // 0: a macro statement line ("$$...") among the header lines
    std::string text;  // without its line end
    bool macroText = false;
};

struct Filter {
    std::string body;                    // line ends kept (CR LF)
    std::vector<FilterTrans> transList;  // in file order: the first one of a character applies
    size_t endPosition = 0;              // body position reached by the last run
    PageSetup pageSetup;
    std::string clipFormat;
    std::string extension;  // dot included
    std::string gameSystem;
    std::string sheetType;
    std::optional<std::string> description;
    std::optional<std::string> sortExpression;
    int32_t sortOrder = 0;  // non-zero: descending
    int32_t samePage = 0;
    // The line number of the body's first line: the header lines kept out of the body, plus one
    // (the comment lines among them go into the body and are counted there).
    int32_t headerLines = 0;
    int32_t landscape = 0;
    std::vector<KeptHeaderLine> keptLines;  // in file order
    std::string fileName;                   // named by its error messages
};

}  // namespace scrivan
