// The entry points parseExp and evaluateForItem, the program-wide error code with its texts,
// and the report of a failed expression.
#include "formula/expression.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/string_table.h"
#include "base/text.h"
#include "formula/engine_limits.h"
#include "formula/expression_compiler.h"
#include "formula/interpreter.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan {

int ExprError = 0;

namespace {

std::string errorSymbol;
int errorElement = 0;

// The shared text of string results: grows only, lives until freeExpressionBuffers.
char* resultBuffer = nullptr;
size_t resultBufferSize = 0;

std::vector<void (*)()>& bufferReleases() {
    static std::vector<void (*)()> releases;
    return releases;
}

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

// Puts a string result into the shared buffer; false after "Out of memory in parseExp".
bool moveIntoResultBuffer(TypedValue* result) {
    size_t needed = std::strlen(result->s) + 1;
    if (resultBuffer && resultBufferSize < needed) {
        delete[] resultBuffer;
        resultBuffer = nullptr;
        resultBufferSize = 0;
    }
    if (!resultBuffer) {
        resultBuffer = new (std::nothrow) char[needed];
        if (!resultBuffer) {
            showMessage("Out of memory in parseExp");
            return false;
        }
        resultBufferSize = needed;
    }
    std::memcpy(resultBuffer, result->s, needed);
    freeText(result->s);
    result->s = resultBuffer;
    return true;
}

}  // namespace

int setExprError(int code) {
    ExprError = code;
    return code;
}

int setExprError(int code, std::string_view symbol) {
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
    if (code < -(KnownErrors - 1))
        return formatText("Unknown error %d", code);
    const char* text = ErrorTexts[-code];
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
    std::string text = utf8CutBytes(getExpressionError(), size - 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

int parseExp(SymbolTable* table, std::string_view text, TypedValue* result) {
    CodeBuffer code;
    int length = compileText(table, text, code);
    if (length < 0)
        return -1;
    result->type = TypeInteger;
    result->i = 0;
    if (runCode(table, "Expression", std::span<const ByteCode>(code.bytes.data(), static_cast<size_t>(length)), result,
                nullptr, 0, nullptr) != 0)
        return -1;
    if (result->type == TypeString && !moveIntoResultBuffer(result))
        return -1;
    return 0;
}

int evaluateForItem(SymbolTable* table, ListItem* item, ListItem* contextItem, std::string_view text,
                    TypedValue* result) {
    if (!table)
        return -1;
    ListItem* savedItem = table->currentItem;
    ListItem* savedContext = table->contextItem;
    table->currentItem = item;
    table->contextItem = contextItem;
    int status = parseExp(table, text, result);
    table->currentItem = savedItem;
    table->contextItem = savedContext;
    return status;
}

void addExpressionBufferRelease(void (*release)()) {
    for (auto known : bufferReleases())
        if (known == release)
            return;
    bufferReleases().push_back(release);
}

void freeExpressionBuffers() {
    delete[] resultBuffer;
    resultBuffer = nullptr;
    resultBufferSize = 0;
    for (auto release : bufferReleases())
        release();
}

int reportExpressionError(std::string_view expression) {
    std::string error = utf8CutBytes(getExpressionError(), ExpressionErrorTextChars - 1);
    std::string quoted(expression);
    return showMessageId(MsgIconWarning, StrExpressionError, error.c_str(), quoted.c_str());
}

}  // namespace scrivan
