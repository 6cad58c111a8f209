// Symbols (formula variables, procedures, arrays) and the tables that hold them by name.
// Byte code refers to a symbol by a stable 32-bit handle; symbolFromHandle turns it back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "formula/engine_limits.h"
#include "formula/opcodes.h"
#include "formula/typed_value.h"

namespace scrivan {

struct ListItem;
struct FileInfo;
struct SymbolTable;

enum SymbolKind : int32_t {
    KindVariable = OpVariable,    // 7
    KindProcedure = OpCall,       // 28
    KindArray = OpArray,          // 30
};

enum SymbolFlag : uint32_t {
    SymbolCurrent = 1u << 0,          // recomputed in the running change pass
    SymbolConstant = 1u << 1,         // keeps no code: its formula named nothing, or its value was set
    SymbolPlaceholder = 1u << 2,      // referenced before its definition, or deleted while still used
    SymbolBonusSet = 1u << 3,         // the item rules set a bonus on it
    SymbolCallbackRunning = 1u << 4,  // its change callback is running
};

// A stable reference to a symbol: 0 is none. It stays valid while the symbol lives; after the symbol
// is freed it resolves to null (the slot's generation changes before it is reused).
using SymbolHandle = uint32_t;

// Called after a symbol's value changed.
using ChangeCallback = void (*)(struct Symbol* symbol, void* data);
// Supplies a value for a name at compile time; returns non-zero when it knows the name. A text value
// stays the resolver's; an array value (TypeArrayRef) names the array's symbol.
using SymbolResolver = int (*)(const char* name, TypedValue* value);

struct Symbol {
    std::string name;
    // The symbols whose code refers to this one, in the order the links were added.
    std::vector<Symbol*> dependants;
    int32_t kind = KindVariable;
    uint32_t flags = 0;
    int32_t propagationDepth = 0;
    // Compiled code ending in OpEnd; empty when the symbol has none.
    std::vector<ByteCode> code;
    // A variable's value (owned text for strings).
    TypedValue value;
    // An array's elements (owned texts for strings).
    std::vector<TypedValue> elements;
    // A procedure's declared argument count.
    int32_t argumentCount = 0;
    float bonus = 0.0f;
    ChangeCallback changeCallback = nullptr;
    void* callbackData = nullptr;
    ListItem* owningItem = nullptr;

    // Bookkeeping of the engine, not part of the formula model.
    SymbolHandle handle = 0;
    std::string sortKey;              // the folded name: its byte order is the order without case
    std::vector<Symbol*> linkedInto;  // the symbols whose dependants hold this one
    uint32_t walkMark = 0;            // stamps of the dependency walks
    uint32_t freshEpoch = 0;          // recomputed as an input in this change epoch
    size_t slotPosition = 0;          // position in the table's slot array
    std::string formula;              // the text of a variable's present formula; empty once its value was set

    Symbol() = default;
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;
    ~Symbol();

    bool hasCode() const { return !code.empty(); }
    bool isVariable() const { return kind == KindVariable; }
    bool is(SymbolFlag flag) const { return (flags & flag) != 0; }
    void set(SymbolFlag flag) { flags |= flag; }
    void clear(SymbolFlag flag) { flags &= ~static_cast<uint32_t>(flag); }
};

namespace detail {
struct HandleSlot {
    Symbol* symbol;
    SymbolHandle handle;  // the handle now living in this slot (its generation included)
};
extern std::vector<HandleSlot> handleSlots;
}  // namespace detail

// The symbol a handle refers to, or null when none lives under it.
inline Symbol* symbolFromHandle(SymbolHandle handle) {
    uint32_t index = handle & MaxLiveSymbols;
    if (index >= detail::handleSlots.size())
        return nullptr;
    const detail::HandleSlot& slot = detail::handleSlots[index];
    return slot.handle == handle ? slot.symbol : nullptr;
}

struct SymbolTable {
    SymbolResolver resolver = nullptr;
    FileInfo* sheet = nullptr;
    ListItem* currentItem = nullptr;
    ListItem* contextItem = nullptr;

    SymbolTable();
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;
    ~SymbolTable();

    // Number of symbols, and the symbol in slot i (slots sorted by name without case).
    int count() const { return static_cast<int>(indexCount_); }
    Symbol* slot(int i);

    // Internal to the engine: lookup, insertion and removal keep the slot order lazily, so that
    // defining many symbols in any order costs O(1) amortised each.
    Symbol* find(std::string_view name) const;
    Symbol* create(std::string_view name);
    void remove(Symbol* symbol);
    void clear();
    // Slot of a name, or the insertion index when absent; true when found.
    bool findSlot(std::string_view name, int* index);

    // For the search of a free variable name (a name with a number after it): per name, the first
    // number that may give a free name, every one below it giving a name taken. Emptied whenever a
    // name stops being taken (a symbol removed, or left as a placeholder), so that the search finds
    // the first free name as a search from 0 would.
    std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> takenSuffixes;

    // Every symbol, in no particular order (for walks over the whole table).
    template <typename F>
    void forEach(F&& f) const {
        for (const IndexEntry& entry : index_)
            if (entry.symbol)
                f(entry.symbol);
    }

private:
    void sortSlots();
    void growIndex();
    size_t indexPosition(std::string_view name, size_t hash) const;

    // Owns the symbols: an open-addressing index by name without case (hash kept beside each entry, so
    // growing never touches the symbols themselves).
    struct IndexEntry {
        size_t hash = 0;
        Symbol* symbol = nullptr;
    };
    std::vector<IndexEntry> index_;
    size_t indexCount_ = 0;
    // A sorted prefix, then symbols added since the last sort; removed ones leave null until then.
    std::vector<Symbol*> slots_;
    size_t sortedCount_ = 0;
    size_t holes_ = 0;
};

// Tables.
SymbolTable* newSymbolTable();
void freeSymbolTable(SymbolTable* table);
void clearSymbolTable(SymbolTable* table);
SymbolResolver setSymbolResolver(SymbolTable* table, SymbolResolver resolver);
// Symbols are defined and found under the first MaxSymbolNameChars characters of a name.
Symbol* findSymbol(SymbolTable* table, std::string_view name);
int findSymbolSlot(SymbolTable* table, std::string_view name, int* index);

// Variables.
Symbol* defineVariable(SymbolTable* table, std::string_view name, std::string_view formula,
                       ChangeCallback callback = nullptr, void* data = nullptr, ListItem* item = nullptr);
int setVariableFormula(SymbolTable* table, Symbol* symbol, std::string_view formula);
// -1 for a symbol that is no variable, a value that is no integer, float or text, or a failing dependant.
int setVariableValue(SymbolTable* table, Symbol* symbol, const TypedValue& value);
// The value shares the symbol's text (not to be freed).
int getVariableValue(const Symbol* symbol, TypedValue* value);
int setChangeCallback(Symbol* symbol, ChangeCallback callback, void* data);
int getChangeCallback(const Symbol* symbol, ChangeCallback* callback, void** data);
int setVariableItem(Symbol* symbol, ListItem* item);
int getVariableBonus(const Symbol* symbol, float* bonus);
int setVariableBonus(SymbolTable* table, Symbol* symbol, float bonus);

// Arrays and procedures.
Symbol* defineArray(SymbolTable* table, std::string_view declaration, std::string_view elements);
Symbol* defineProcedure(SymbolTable* table, std::string_view header, std::string_view body);

// Removes a symbol, or keeps it as a placeholder when others use it. 1, or 0 when it is not the
// table's symbol of that name.
int deleteSymbol(SymbolTable* table, Symbol* symbol);

void freeArrayElements(Symbol* symbol);
int allocArrayElements(Symbol* symbol, int count);
// Stores value at a zero-based index, taking over its text.
int putArrayElement(Symbol* symbol, int index, const TypedValue& value);
int copySymbolName(const Symbol* symbol, char* buffer, size_t size);

}  // namespace scrivan
