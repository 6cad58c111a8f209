// The run's cache of compiled expressions.
#include "script/expression_cache.h"

#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "formula/expression.h"
#include "formula/expression_compiler.h"
#include "formula/interpreter.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "script/subroutines.h"

namespace scrivan {
namespace {

// Looks texts up without making a string of them first.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Holds code for one table at a time, the one in the table field; codeOf empties the map when it
// is asked about another.
struct Cache {
    SymbolTable* table = nullptr;
    // The transparent std::equal_to<> is needed beside TextHash, or find would not take a
    // string_view.
    std::unordered_map<std::string, std::vector<ByteCode>, TextHash, std::equal_to<>> codes;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

bool cacheable(std::string_view text) { return !parametersVisible() && text.find('@') == std::string_view::npos; }

// The code of the text, compiled on first use; null when it does not compile.
const std::vector<ByteCode>* codeOf(SymbolTable* table, std::string_view text) {
    Cache& c = cache();
    // Code compiled against one symbol table is not run against another, so a change of table
    // drops it all before the lookup.
    if (c.table != table) {
        c.codes.clear();
        c.table = table;
    }
    auto found = c.codes.find(text);
    if (found != c.codes.end())
        return &found->second;
    CodeBuffer buffer;
    int length = compileText(table, text, buffer);
    if (length < 0)
        return nullptr;
    // The map is emptied whole at the limit of 4096. This has to precede the insertion: the
    // returned pointer leads into the map and lasts only until the next clearing.
    if (c.codes.size() >= MaxCachedExpressions)
        c.codes.clear();
    auto& code = c.codes[std::string(text)];
    code.assign(buffer.bytes.begin(), buffer.bytes.begin() + length);
    return &code;
}

}  // namespace

// Texts that may not be cached go to evaluateForItem; the others run the code from codeOf with the
// item set on the table by hand. The result is written only on success.
int evaluateCached(SymbolTable* table, ListItem* item, std::string_view text, TypedValue& result) {
    if (!table)
        return -1;
    if (!cacheable(text)) {
        TypedValue value = integerValue(0);
        if (evaluateForItem(table, item, item, text, &value) != 0)
            return -1;
        if (value.type != TypeString) {
            result = value;
            return 0;
        }
        return copyValue(result, value) ? 0 : -1;
    }
    const std::vector<ByteCode>* code = codeOf(table, text);
    if (!code)
        return -1;
    // Both fields are put back before the status is tested, so a failed run also leaves the table
    // as it was.
    ListItem* savedItem = table->currentItem;
    ListItem* savedContext = table->contextItem;
    table->currentItem = item;
    table->contextItem = item;
    TypedValue value = integerValue(0);
    int status = runCode(table, "Expression", std::span<const ByteCode>(*code), &value);
    table->currentItem = savedItem;
    table->contextItem = savedContext;
    if (status != 0)
        return -1;
    result = value;
    return 0;
}

void clearExpressionCache() {
    cache().codes.clear();
    cache().table = nullptr;
}

}  // namespace scrivan
