// What printing through a template asks of the filter engine: the text of a text box run against
// the sheet, page and picture expressions with the identifiers a filter run offers, the page
// number that the built-in "pagenumber" gives, and the blank-sheet mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scrivan {

struct FileInfo;

// The value of an expression: as an integer, and its text when it is a string.
struct ExpressionValue {
    int32_t integer = 0;
    std::optional<std::string> text;
};

// The expression evaluated once against the sheet's symbol table; nothing when it does not parse
// (nothing shown: the caller reports it).
std::optional<ExpressionValue> evaluateSheetExpression(FileInfo* sheet, std::string_view expression);

class TemplateFilter {
public:
    virtual ~TemplateFilter() = default;

    // The output of the text run through the filter engine against the sheet, formatting lines
    // kept; nothing after the engine's own message.
    virtual std::optional<std::string> filterText(FileInfo* sheet, std::string_view text) = 0;
    // A page or picture expression, with the sheet made the filter engine's current sheet for it.
    virtual std::optional<ExpressionValue> evaluate(FileInfo* sheet, std::string_view expression) {
        return evaluateSheetExpression(sheet, expression);
    }
    // The page being produced, counted from 1; 0 before and after production.
    virtual void setPageNumber(int page) {}
    // True while the sheet prints blank: fields and lists give nothing.
    virtual bool blankSheet() const { return false; }
};

}  // namespace scrivan
