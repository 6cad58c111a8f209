// The entry points parseExp and evaluateForItem, and the shared buffer of string results.
#include "formula/expression.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/messages.h"
#include "formula/expression_compiler.h"
#include "formula/interpreter.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan {

namespace {

// The shared text of string results: grows only, lives until freeExpressionBuffers.
char* resultBuffer = nullptr;
size_t resultBufferSize = 0;

std::vector<void (*)()>& bufferReleases() {
    static std::vector<void (*)()> releases;
    return releases;
}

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

int parseExp(SymbolTable* table, std::string_view text, TypedValue* result) {
    CodeBuffer code;
    int length = compileText(table, text, code);
    if (length < 0)
        return -1;
    // The run computes into a value of its own: a failure leaves the caller's result as it was.
    TypedValue value = integerValue(0);
    if (runCode(table, "Expression", std::span<const ByteCode>(code.bytes.data(), static_cast<size_t>(length)), &value,
                nullptr, 0, nullptr) != 0)
        return -1;
    if (value.type == TypeString && !moveIntoResultBuffer(&value)) {
        freeValue(value);
        return -1;
    }
    *result = value;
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

}  // namespace scrivan
