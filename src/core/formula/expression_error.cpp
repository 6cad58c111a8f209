// The present formula error, its texts with the symbol and element filled in, and its report.
#include "formula/expression_error.h"

#include <cstring>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/string_table.h"
#include "base/text.h"
#include "formula/engine_limits.h"

namespace scrivan {

// Keeps the present formula error as a code, a quoted symbol and an element number, and turns them
// into message text. The setExprError calls write this state; expressionErrorText combines a code
// with the stored symbol and element, and the getters and the report build on it. Symbol and
// element belong to the latest error, so the text must be fetched before another call sets a new
// one.
int ExprError = 0;

namespace {

std::string errorSymbol;
int errorElement = 0;

// Indexed by the negated code, so the order must follow ExprErrorCode: -8 picks entry 8,
// "Expression incomplete". A new code needs its text at the same place.
const char* const ErrorTexts[] = {
    "No error",
    "Symbol undefined %s",
    "Variable redefined %s",
    "No memory",
    "Variable recursively defined",
    "Stack underflow or missing argument",
    "Variable of wrong type for indexing or array undefined",
    "Stack overflow or missing argument",
    "Expression incomplete",
    "Expression too complicated",
    "Ill-formed string",
    "Error in array definition",
    "Bad operator",
    "Duplicate argument: %s",
    "Comma or parenthesis expected in function definition",
    "Incomplete function definition",
    "Symbol expected for argument",
    "Function name expected",
    "Bad format invocation",
    "Only constants allowed",
    "Bad procedure declaration",
    "Illegal symbol for local variable name: %s",
    "No return in procedure: must be last statement before }",
    "Parenthesis missing around if",
    "Unrecognized statement: %s",
    "Semicolon missing",
    "Internal error",
    "Local variable '%s' redefined",
    "Local variable '%s' undefined",
    "Assignment missing",
    "Empty expression",
    "Error in array %s, element %d",
    "Missing parenthesis around while expression",
    "Name is a reserved word: %s",
    "Odd number of elements in associative array: %s",
    "User interrupt in %s",
    "Bad default value",
    "Variable in default value missing",
    "Recursive optValue reference",
    "Number too large",
};
constexpr int KnownErrors = static_cast<int>(sizeof ErrorTexts / sizeof ErrorTexts[0]);

}  // namespace

int setExprError(int code) {
    // Clearing both keeps a later message from quoting the symbol or element of an earlier error.
    errorSymbol.clear();
    errorElement = 0;
    ExprError = code;
    return code;
}

int setExprError(int code, std::string_view symbol) {
    // The element number is left alone here, unlike in the form without a symbol, which sets it to
    // 0.
    errorSymbol = utf8Cut(symbol, MaxErrorSymbolChars);
    ExprError = code;
    return code;
}

void setExprErrorElement(int element) { errorElement = element; }
int exprErrorElement() { return errorElement; }
const std::string& exprErrorSymbol() { return errorSymbol; }

std::string expressionErrorText(int code) {
    if (code > 0)
        code = 0;  // a compile's code length: no error
    // With 40 texts the last valid code is -39; -40 gives "Unknown error -40" instead of reading
    // past the table.
    if (code < -(KnownErrors - 1))
        return formatText("Unknown error %d", code);
    const char* text = ErrorTexts[-code];
    // This text takes a symbol and a number, so it needs its own call with both arguments.
    if (code == ErrArrayElement)
        return formatText(text, errorSymbol.c_str(), errorElement);
    if (std::strstr(text, "%s"))
        return formatText(text, errorSymbol.c_str());
    return text;
}

std::string getExpressionError() { return expressionErrorText(ExprError); }

void getExpressionError(char* buffer, size_t size) {
    if (!buffer || size == 0)
        return;
    // One byte is kept back for the closing zero; with a size of 1 the result is an empty string.
    std::string text = utf8CutBytes(getExpressionError(), size - 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

int reportExpressionError(std::string_view expression) {
    std::string error = utf8CutBytes(getExpressionError(), ExpressionErrorTextChars - 1);
    // A string_view need not end in a zero byte, so the expression is copied before c_str is
    // passed on.
    std::string quoted(expression);
    return showMessageId(MsgIconWarning, StrExpressionError, error.c_str(), quoted.c_str());
}

}  // namespace scrivan
