// Expressions of templates evaluated against a sheet.
#include "print/template_filter.h"

#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// Parses and evaluates an expression in one step, with a null symbol table when there is no sheet.
// Text is set just for string results: a null string gives empty text, a number none.
std::optional<ExpressionValue> evaluateSheetExpression(FileInfo* sheet, std::string_view expression) {
    TypedValue result;
    if (parseExp(sheet ? sheet->symbolTable : nullptr, expression, &result) != 0)
        return std::nullopt;
    ExpressionValue value;
    value.integer = valueToInt(result);
    if (result.type == TypeString)
        value.text = result.s ? std::string(result.s) : std::string();
    return value;
}

}  // namespace scrivan
