// Symbol tables: the handle registry, lookup without case, lazily sorted slots, and the operations
// that define, change and delete variables, arrays and procedures.
#include "formula/symbol_table.h"

#include <algorithm>
#include <deque>
#include <new>

#include "base/messages.h"
#include "base/text.h"
#include "base/text.h"
#include "formula/dependencies.h"
#include "formula/expression_compiler.h"
#include "formula/expression_error.h"
#include "formula/expression_lexer.h"
#include "formula/interpreter.h"
#include "formula/values.h"

namespace scrivan {

// ---- Handles -------------------------------------------------------------------------------------

namespace detail {
// Slot 0 is taken from the start, so the first index handed out is 1 and 0 stays free as
// allocateHandle's answer for a full registry.
std::vector<HandleSlot> handleSlots{HandleSlot{nullptr, 0xFFFFFFFFu}};
}  // namespace detail

namespace {

// Freed slots wait in a queue this long before reuse, so that a stale handle meets a new symbol
// only after very many deletions (the generation tells them apart up to 256 reuses).
constexpr size_t HandleReuseDelay = 4096;
// Indexes enter at the back in releaseHandle and leave at the front in allocateHandle, so the one
// that has rested longest is reused first.
std::deque<uint32_t> freeHandleSlots;

// Takes a rested slot when more than HandleReuseDelay of them wait, else appends a new one whose
// generation is 0, so that its handle equals its index. A reused slot already carries its next
// handle, written by releaseHandle. Returns 0 when the registry is full.
SymbolHandle allocateHandle(Symbol* symbol) {
    using detail::handleSlots;
    if (freeHandleSlots.size() > HandleReuseDelay) {
        uint32_t index = freeHandleSlots.front();
        freeHandleSlots.pop_front();
        SymbolHandle handle = handleSlots[index].handle;
        handleSlots[index].symbol = symbol;
        return handle;
    }
    if (handleSlots.size() > MaxLiveSymbols)
        return 0;
    uint32_t index = static_cast<uint32_t>(handleSlots.size());
    handleSlots.push_back({symbol, index});
    return index;
}

// The low bits are the index and the 8 bits above them the generation, which grows at release
// rather than at reuse, so old handles stop matching at once. Index 5 of generation 0 becomes
// index 5 of generation 1; after 255 the generation returns to 0.
void releaseHandle(SymbolHandle handle) {
    uint32_t index = handle & MaxLiveSymbols;
    detail::HandleSlot& slot = detail::handleSlots[index];
    uint32_t generation = ((handle >> SymbolHandleIndexBits) + 1) & 0xFF;
    slot.symbol = nullptr;
    slot.handle = (generation << SymbolHandleIndexBits) | index;
    freeHandleSlots.push_back(index);
}

// Every change of a symbol's code goes through here: code that may still be running is kept.
void replaceCode(Symbol* symbol, std::vector<ByteCode> code) {
    // The old code is moved out before the new code is assigned; assigning directly would free
    // bytes that a run may still be reading.
    retireCode(std::move(symbol->code));
    symbol->code = std::move(code);
}

// Removes one occurrence and accepts a missing item. A caller that walks a list with a repeated
// link therefore takes away one back link per entry.
template <typename T>
void eraseFirst(std::vector<T*>& list, const T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

}  // namespace

// ---- Symbols and tables --------------------------------------------------------------------------

Symbol::~Symbol() {
    // The symbol owns the texts of its value and its elements. disposeSymbol may delay this
    // destructor until the outermost run ends.
    if (value.type == TypeString && value.s)
        freeText(value.s);
    for (TypedValue& element : elements)
        if (element.type == TypeString && element.s)
            freeText(element.s);
}

SymbolTable::SymbolTable() { slots_.reserve(SymbolTableStartSlots); }

// clear() gives back the handles and undoes links from other tables before the members go.
SymbolTable::~SymbolTable() { clear(); }

// The index position holding the name, or the empty position where it would go.
size_t SymbolTable::indexPosition(std::string_view name, size_t hash) const {
    // The mask needs a size that is a power of two, which growIndex keeps by starting at 256 and
    // doubling. The index must not be empty here; find() checks that itself and create() grows it
    // first.
    const size_t mask = index_.size() - 1;
    // The loop has no end test: it stops at an empty position, and there is one because create()
    // keeps the index at most half full.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const IndexEntry& entry = index_[i];
        if (!entry.symbol || (entry.hash == hash && equalsNoCase(entry.symbol->name, name)))
            return i;
    }
}

// Entries are placed by their stored hashes, without reading names, since those in the index are
// already distinct. The old index is swapped out last, so a failed allocation leaves it as it was.
void SymbolTable::growIndex() {
    std::vector<IndexEntry> larger(index_.empty() ? 256 : index_.size() * 2);
    const size_t mask = larger.size() - 1;
    for (const IndexEntry& entry : index_) {
        if (!entry.symbol)
            continue;
        size_t i = entry.hash & mask;
        while (larger[i].symbol)
            i = (i + 1) & mask;
        larger[i] = entry;
    }
    index_.swap(larger);
}

Symbol* SymbolTable::find(std::string_view name) const {
    if (index_.empty())
        return nullptr;
    return index_[indexPosition(name, hashNoCase(name))].symbol;
}

Symbol* SymbolTable::create(std::string_view name) {
    Symbol* symbol = new (std::nothrow) Symbol;
    if (!symbol)
        return nullptr;
    // The failures in here end in null with nothing left behind: the handler gives the handle
    // back, if there is one, and deletes the symbol.
    try {
        symbol->name.assign(name);
        symbol->sortKey = foldCase(name);
        symbol->handle = allocateHandle(symbol);
        if (!symbol->handle) {
            delete symbol;
            return nullptr;
        }
        // Keeps the load at one half. With 256 positions the 129th symbol gives 258 > 256 and
        // doubles the index to 512; the first symbol of a table gives 2 > 0 and creates it.
        // Growing comes before the push below, so its failure leaves no slot pointing at a deleted
        // symbol.
        if ((indexCount_ + 1) * 2 > index_.size())
            growIndex();
        // The symbol goes to the unsorted tail of the slots; sortSlots() merges it in later. Its
        // position is noted so that remove() needs no search.
        symbol->slotPosition = slots_.size();
        slots_.push_back(symbol);
        const size_t hash = hashNoCase(symbol->name);
        index_[indexPosition(symbol->name, hash)] = IndexEntry{hash, symbol};
        ++indexCount_;
    } catch (const std::bad_alloc&) {
        if (symbol->handle)
            releaseHandle(symbol->handle);
        delete symbol;
        return nullptr;
    }
    return symbol;
}

// Unhooks a symbol from every chain it is part of, so that nothing keeps a pointer to it.
static void unlinkEverywhere(Symbol* symbol) {
    // Links are kept on both sides: linkedInto lists the inputs of this symbol, and each input
    // lists it among its dependants. Clearing one side alone would leave a pointer to a deleted
    // symbol on the other.
    for (Symbol* input : symbol->linkedInto)
        eraseFirst(input->dependants, symbol);
    symbol->linkedInto.clear();
    for (Symbol* dependant : symbol->dependants)
        eraseFirst(dependant->linkedInto, symbol);
    symbol->dependants.clear();
}

// The symbol must belong to this table. It leaves the links, the index, the slots and the handle
// registry in turn; disposeSymbol comes last because it may delete the symbol immediately, and the
// steps before it still read it.
void SymbolTable::remove(Symbol* symbol) {
    takenSuffixes.clear();
    unlinkEverywhere(symbol);
    // Removal from the open-addressing index: later entries of the probe run move back into the gap.
    const size_t mask = index_.size() - 1;
    size_t gap = indexPosition(symbol->name, hashNoCase(symbol->name));
    if (index_[gap].symbol == symbol) {
        index_[gap] = IndexEntry{};
        --indexCount_;
        for (size_t i = (gap + 1) & mask; index_[i].symbol; i = (i + 1) & mask) {
            size_t home = index_[i].hash & mask;
            // An entry may move into the gap unless its home lies after the gap and up to i,
            // because a search from such a home would never pass the gap. With gap 5 and i 7,
            // homes 6 and 7 stay and home 4 moves. The second form serves a run that wraps: with
            // gap 254 and i 1 of 256 positions, homes 255, 0 and 1 stay.
            bool movable = gap <= i ? (home <= gap || home > i) : (home <= gap && home > i);
            if (movable) {
                index_[gap] = index_[i];
                index_[i] = IndexEntry{};
                gap = i;
            }
        }
    }
    if (symbol->slotPosition < slots_.size() && slots_[symbol->slotPosition] == symbol) {
        // The slot becomes a hole instead of closing up, so the positions noted in other symbols
        // stay right until sortSlots() packs the list.
        slots_[symbol->slotPosition] = nullptr;
        ++holes_;
    }
    releaseHandle(symbol->handle);
    disposeSymbol(symbol);
}

void SymbolTable::clear() {
    takenSuffixes.clear();
    // Links among the table's own symbols go with them; links to other tables' symbols are undone.
    const uint32_t mark = 0xFFFFFFFFu;
    // The mark tells the table's own symbols from those of other tables without a search. Every
    // symbol must carry it before the next pass compares marks.
    forEach([&](Symbol* symbol) { symbol->walkMark = mark; });
    forEach([&](Symbol* symbol) {
        for (Symbol* input : symbol->linkedInto)
            if (input->walkMark != mark)
                eraseFirst(input->dependants, symbol);
        for (Symbol* dependant : symbol->dependants)
            if (dependant->walkMark != mark)
                eraseFirst(dependant->linkedInto, symbol);
    });
    // Handles are released before disposal, so a lookup by an old handle fails even while a
    // running evaluation keeps the symbol allocated.
    forEach([](Symbol* symbol) {
        releaseHandle(symbol->handle);
        disposeSymbol(symbol);
    });
    // With the index empty, find() answers null and the next create() builds it anew, so the table
    // can be used again after this.
    index_.clear();
    indexCount_ = 0;
    slots_.clear();
    sortedCount_ = 0;
    holes_ = 0;
}

// The first sortedCount_ slots are in key order apart from holes; newer symbols follow unsorted.
// With a, hole, d sorted and c, b added, packing gives a d c b, sorting the new ones gives a d b
// c, and merging gives a b c d.
void SymbolTable::sortSlots() {
    if (sortedCount_ == slots_.size() && holes_ == 0)
        return;
    size_t keptSorted = 0, out = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i])
            continue;
        // Counts the survivors of the sorted part, which marks where the new symbols begin after
        // packing.
        if (i < sortedCount_)
            ++keptSorted;
        slots_[out++] = slots_[i];
    }
    slots_.resize(out);
    // The new symbols are sorted by copies of their keys laid side by side, so that comparisons stay in
    // one compact block instead of visiting every symbol record.
    struct Entry {
        size_t offset;
        size_t length;
        Symbol* symbol;
    };
    // Entries hold offsets rather than pointers because the string may move while it grows; the
    // comparison builds its views once the string is complete.
    std::string keys;
    std::vector<Entry> added;
    added.reserve(slots_.size() - keptSorted);
    for (size_t i = keptSorted; i < slots_.size(); ++i) {
        added.push_back({keys.size(), slots_[i]->sortKey.size(), slots_[i]});
        keys += slots_[i]->sortKey;
    }
    std::sort(added.begin(), added.end(), [&keys](const Entry& a, const Entry& b) {
        return std::string_view(keys).substr(a.offset, a.length) < std::string_view(keys).substr(b.offset, b.length);
    });
    for (size_t i = 0; i < added.size(); ++i)
        slots_[keptSorted + i] = added[i].symbol;
    auto byKey = [](const Symbol* a, const Symbol* b) { return a->sortKey < b->sortKey; };
    std::inplace_merge(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(keptSorted), slots_.end(), byKey);
    // Packing and merging moved symbols, and remove() trusts slotPosition to find its slot, so the
    // positions are written afresh.
    for (size_t i = 0; i < slots_.size(); ++i)
        slots_[i]->slotPosition = i;
    sortedCount_ = slots_.size();
    holes_ = 0;
}

// The number counts in key order and holds until a symbol is created or removed. Sorting first
// also drops the holes, so a number in range does not yield null for a deleted symbol.
Symbol* SymbolTable::slot(int i) {
    sortSlots();
    return i >= 0 && static_cast<size_t>(i) < slots_.size() ? slots_[static_cast<size_t>(i)] : nullptr;
}

// The index is set even when the name is missing: it is then the place where the name would go.
// With symbols a and c, looking for b gives index 1 and false.
bool SymbolTable::findSlot(std::string_view name, int* index) {
    sortSlots();
    std::string key = foldCase(name);
    auto it = std::lower_bound(slots_.begin(), slots_.end(), key,
                               [](const Symbol* s, const std::string& k) { return s->sortKey < k; });
    *index = static_cast<int>(it - slots_.begin());
    return it != slots_.end() && (*it)->sortKey == key;
}

SymbolTable* newSymbolTable() { return new (std::nothrow) SymbolTable; }

void freeSymbolTable(SymbolTable* table) { delete table; }

void clearSymbolTable(SymbolTable* table) {
    if (table)
        table->clear();
}

// The previous resolver is returned so that a caller can put it back after a temporary change.
SymbolResolver setSymbolResolver(SymbolTable* table, SymbolResolver resolver) {
    if (!table)
        return nullptr;
    SymbolResolver previous = table->resolver;
    table->resolver = resolver;
    return previous;
}

Symbol* findSymbol(SymbolTable* table, std::string_view name) {
    if (!table)
        return nullptr;
    // Definitions cut names to the same number of characters, so an overlong name finds the symbol
    // that was defined from it.
    if (name.size() > static_cast<size_t>(MaxSymbolNameChars))  // a name of more bytes may hold more characters
        return table->find(utf8Cut(name, MaxSymbolNameChars));
    return table->find(name);
}

int findSymbolSlot(SymbolTable* table, std::string_view name, int* index) {
    // Without a table the caller still receives a defined index, 0, along with the answer "not
    // found".
    int slot = 0;
    bool found = table && table->findSlot(name, &slot);
    if (index)
        *index = slot;
    return found ? 1 : 0;
}

// ---- Shared steps of the define operations ------------------------------------------------------------

namespace {

// A name may be defined when it is new, a placeholder of the same kind, or an unused placeholder.
bool mayDefine(Symbol* existing, int kind) {
    if (!existing)
        return true;
    // A symbol that is really defined must be deleted before its name can be defined again.
    if (!existing->is(SymbolPlaceholder))
        return false;
    // While others depend on a placeholder its kind is fixed, because their code reaches it by
    // operations made for that kind, such as OpArray or OpCall.
    return existing->kind == kind || existing->dependants.empty();
}

// Finds or creates the symbol and turns it into an empty record of the kind.
Symbol* prepareSymbol(SymbolTable* table, std::string_view name, int kind) {
    // A placeholder is reused rather than replaced. It keeps its handle and its dependants, so
    // code compiled against it works with the new definition.
    Symbol* symbol = table->find(name);
    if (!symbol) {
        symbol = table->create(name);
        if (!symbol) {
            setExprError(ErrNoMemory);
            return nullptr;
        }
    } else if (symbol->kind != kind) {
        removeDependencies(symbol);
        replaceCode(symbol, {});
        freeValue(symbol->value);
        // Must run before the kind is changed below: freeArrayElements does nothing for a symbol
        // that is not an array, and the old elements would stay in the record.
        freeArrayElements(symbol);
        symbol->argumentCount = 0;
    }
    symbol->kind = kind;
    symbol->clear(SymbolCurrent);
    return symbol;
}

// Marks the symbol current and recomputes what depends on it (after an array or procedure changed).
int refreshDependants(SymbolTable* table, Symbol* symbol) {
    // Returns 0 at once when nobody reads the symbol; otherwise the result is that of the
    // recomputation, and callers withdraw the definition when it is not 0.
    if (symbol->dependants.empty())
        return 0;
    symbol->set(SymbolCurrent);
    clearCurrentFlags(symbol);
    return recomputeDependents(table, symbol);
}

// Installs new code: the old links go, the new ones come.
int installCode(Symbol* symbol, const CodeBuffer& code, int length) {
    removeDependencies(symbol);
    // Only the first length bytes of the buffer are code. The links are then made from the stored
    // copy, and a result other than 0 is reported by the callers as lack of memory.
    replaceCode(symbol, std::vector<ByteCode>(code.bytes.begin(), code.bytes.begin() + length));
    return addDependencies(symbol, symbol->code);
}

}  // namespace

// ---- Variables -----------------------------------------------------------------------------------

Symbol* defineVariable(SymbolTable* table, std::string_view name, std::string_view formula, ChangeCallback callback,
                       void* data, ListItem* item) {
    if (!table)
        return nullptr;
    // The cut comes first so that the reserved word check, the lookup and the new symbol use the
    // same name.
    std::string cut = utf8Cut(name, MaxSymbolNameChars);
    if (isReservedName(cut)) {
        setExprError(ErrReservedWord, cut);
        return nullptr;
    }
    if (!mayDefine(table->find(cut), KindVariable)) {
        setExprError(ErrVariableRedefined, cut);
        return nullptr;
    }
    Symbol* symbol = prepareSymbol(table, cut, KindVariable);
    if (!symbol)
        return nullptr;
    symbol->clear(SymbolPlaceholder);
    // Callback and owning item are set before the formula is evaluated, because that run already
    // takes the owning item and the change pass after it may need the callback.
    symbol->changeCallback = callback;
    symbol->callbackData = data;
    symbol->owningItem = item;
    // Null here says that the formula failed; this function does not take the symbol out of the
    // table again.
    return setVariableFormula(table, symbol, formula) == 0 ? symbol : nullptr;
}

// Compiles, checks and runs the formula from a local buffer before touching the symbol, so an
// error in these steps leaves its old value, code and formula text in place. Once the new value is
// stored, a failing change pass gives -1 but does not bring the old one back.
int setVariableFormula(SymbolTable* table, Symbol* symbol, std::string_view formula) {
    if (!symbol || !symbol->isVariable()) {
        setExprError(ErrSymbolUndefined, symbol ? std::string_view(symbol->name) : std::string_view());
        return -1;
    }
    CodeBuffer code;
    int namedNothing = 1;
    int length = compileText(table, formula, code, {}, &namedNothing);
    if (length < 0)
        return -1;
    std::span<const ByteCode> compiled(code.bytes.data(), static_cast<size_t>(length));
    // Checked before the run, so that a formula that refers back to its own variable is refused
    // without being executed.
    if (checkSelfReference(symbol, compiled) != 0)
        return -1;
    // Running code can delete this very symbol. The handle is copied beforehand so that the check
    // afterwards need not read through a pointer that may be stale.
    const SymbolHandle handle = symbol->handle;
    TypedValue result = integerValue(0);
    if (runCode(table, symbol->name.c_str(), compiled, &result, nullptr, 0, symbol->owningItem) != 0)
        return -1;
    if (symbolFromHandle(handle) != symbol) {
        freeValue(result);  // the run removed the symbol itself
        return -1;
    }
    // The symbol takes over the result, including its text, so the result is not freed on this
    // path.
    freeValue(symbol->value);
    symbol->value = result;
    // A formula that names no symbol cannot change later, so its code is dropped and the value
    // alone is kept: "2+3" leaves the integer 5. A formula such as "a+1" keeps its code and its
    // link to a, to be run again when a changes.
    if (namedNothing) {
        removeDependencies(symbol);
        replaceCode(symbol, {});
        symbol->set(SymbolConstant);
    } else {
        symbol->clear(SymbolConstant);
        if (installCode(symbol, code, length) != 0) {
            setExprError(ErrNoMemory);
            return -1;
        }
    }
    symbol->formula = std::string(formula);
    if (propagateChange(table, symbol) != 0)
        return -1;
    // The change pass may have deleted the symbol too; the flag is touched only if the handle
    // still leads to it.
    if (symbolFromHandle(handle) == symbol)
        symbol->clear(SymbolPlaceholder);
    return 0;
}

// Turns the variable into a plain constant: formula, links and code go, since they would otherwise
// compute the value anew. The caller keeps its own value, because the symbol stores a copy.
int setVariableValue(SymbolTable* table, Symbol* symbol, const TypedValue& value) {
    if (!symbol || !symbol->isVariable() || !isPlainValue(value))
        return -1;
    TypedValue copy;
    // The copy is made before the old value is freed, so passing the variable's own value works
    // and a failed copy changes nothing.
    if (!copyValue(copy, value))
        return -1;
    freeValue(symbol->value);
    symbol->value = copy;
    symbol->formula.clear();
    removeDependencies(symbol);
    replaceCode(symbol, {});
    symbol->clear(SymbolConstant);
    const SymbolHandle handle = symbol->handle;
    int result = propagateChange(table, symbol);
    if (symbolFromHandle(handle) != symbol)
        return -1;
    if (result != 0)
        return -1;
    // The constant flag is off during the change pass and returns only after the pass succeeded
    // and the symbol still exists.
    symbol->set(SymbolConstant);
    return 0;
}

int getVariableValue(const Symbol* symbol, TypedValue* value) {
    // The value is lent, not copied: a text in it still belongs to the symbol and must not be
    // freed by the caller.
    if (!symbol || !symbol->isVariable())
        return -1;
    *value = symbol->value;
    return 0;
}

int setChangeCallback(Symbol* symbol, ChangeCallback callback, void* data) {
    if (!symbol || !symbol->isVariable())
        return -1;
    symbol->changeCallback = callback;
    symbol->callbackData = data;
    return 0;
}

int getChangeCallback(const Symbol* symbol, ChangeCallback* callback, void** data) {
    if (!symbol || !symbol->isVariable())
        return -1;
    *callback = symbol->changeCallback;
    *data = symbol->callbackData;
    return 0;
}

int setVariableItem(Symbol* symbol, ListItem* item) {
    if (!symbol || !symbol->isVariable())
        return -1;
    symbol->owningItem = item;
    return 0;
}

// A null symbol is no error here: it reads as a bonus of 0.0, and the return value is 0 in either
// case.
int getVariableBonus(const Symbol* symbol, float* bonus) {
    *bonus = symbol ? symbol->bonus : 0.0f;
    return 0;
}

int setVariableBonus(SymbolTable* table, Symbol* symbol, float bonus) {
    if (!symbol)
        return 0;
    symbol->bonus = bonus;
    // The flag is set even for a bonus of 0, and from then on deleteSymbol keeps the symbol as a
    // placeholder, with or without dependants.
    symbol->set(SymbolBonusSet);
    const SymbolHandle handle = symbol->handle;
    // A variable with code is evaluated again under the new bonus; one without code keeps its
    // value, and the change pass alone informs its dependants.
    if (symbol->isVariable() && symbol->hasCode()) {
        TypedValue result = integerValue(0);
        int run = runCode(table, symbol->name.c_str(), symbol->code, &result, nullptr, 0, symbol->owningItem);
        if (symbolFromHandle(handle) != symbol) {
            freeValue(result);
            return 0;
        }
        if (run == 0) {
            freeValue(symbol->value);
            // ErrSymbolUndefined ends the operation with -1. After other errors the old value
            // stays and the change pass still runs, because the bonus itself has changed.
            symbol->value = result;
        } else if (run == ErrSymbolUndefined) {
            return -1;
        }
    }
    return propagateChange(table, symbol) == 0 ? 0 : -1;
}

// ---- Arrays --------------------------------------------------------------------------------------

namespace {

// What stands before the elements: "t[3]" gives count 3, while "t[]" sets open and leaves count at
// 0, the size then coming from the number of elements.
struct ArrayDeclaration {
    std::string name;
    bool open = false;
    int32_t count = 0;
};

// name "[" N "]" or name "[" "]". Returns 0, or the error code (the name, when read, is kept).
int readArrayDeclaration(std::string_view text, ArrayDeclaration& out) {
    char buffer[IdentifierBufferBytes];
    ExprToken token;
    size_t position = nextExprToken(text, 0, token, buffer, sizeof buffer);
    // A reserved word is let through at this point so that the check below can report it as such
    // instead of as a malformed declaration.
    if (token.code != TokIdentifier && reservedWordToken(buffer) == 0)
        return ErrArrayDefinition;
    out.name = utf8Cut(buffer, MaxSymbolNameChars);
    if (isReservedName(out.name))
        return ErrReservedWord;
    if (position == LexEnd)
        return ErrArrayDefinition;
    position = nextExprToken(text, position, token, buffer, sizeof buffer);
    // The lexer delivers "[" as OpIndex; there is no separate token for it.
    if (token.code != OpIndex || position == LexEnd)
        return ErrArrayDefinition;
    position = nextExprToken(text, position, token, buffer, sizeof buffer);
    if (token.code == TokCloseBracket) {
        out.open = true;
        return 0;
    }
    if (token.code != OpInteger || token.integer < 0 || position == LexEnd)
        return ErrArrayDefinition;
    out.count = token.integer;
    nextExprToken(text, position, token, buffer, sizeof buffer);
    return token.code == TokCloseBracket ? 0 : ErrArrayDefinition;
}

// Turns a backslash followed by n into CR LF. Other backslashes stay, including one at the very
// end, which the length test keeps from reading past the text.
std::string withLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads the elements: [-|+] integer, float or quoted text, separated by ",". Returns 0 or an error.
int readArrayElements(std::string_view text, const std::string& arrayName, std::vector<TypedValue>& out,
                      size_t limit) {
    char buffer[IdentifierBufferBytes];
    size_t position = 0;
    int number = 0;
    // Elements are numbered from 1 in errors. The number is stored beside the array's name for
    // defineArray to pick up.
    auto elementError = [&](int element) {
        setExprError(ErrArrayElement, arrayName);
        setExprErrorElement(element);
        return ErrArrayElement;
    };
    while (true) {
        ++number;
        ExprToken token;
        position = nextExprToken(text, position, token, buffer, sizeof buffer);
        // Text without a first element is a fault of the definition as a whole, so no element
        // number is reported.
        if (token.code == OpEnd && number == 1)
            return ErrArrayDefinition;  // no element at all
        bool negative = false;
        if ((token.code == OpSubtract || token.code == OpAdd) && position != LexEnd) {
            negative = token.code == OpSubtract;
            position = nextExprToken(text, position, token, buffer, sizeof buffer);
        }
        TypedValue element;
        if (token.code == OpInteger) {
            // Negating in unsigned arithmetic wraps instead of overflowing: 5 becomes 4294967291,
            // which is -5 as int32, and the lowest int32 gives itself.
            element = integerValue(negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(token.integer))
                                            : token.integer);
        } else if (token.code == OpFloat) {
            element = floatValue(negative ? -token.number : token.number);
        } else if (token.code == OpString && !negative) {
            if (!setTextValue(element, withLineBreaks(text.substr(token.textStart, token.textLength))))
                return ErrNoMemory;
        } else {
            return elementError(number);
        }
        // The element is not in the list yet, so the caller's cleanup would miss it and it is
        // freed here. For "t[3]" the fourth element ends up here.
        if (out.size() >= limit) {
            freeValue(element);
            return ErrArrayDefinition;
        }
        out.push_back(element);
        if (position == LexEnd)
            return 0;
        position = nextExprToken(text, position, token, buffer, sizeof buffer);
        if (token.code == OpEnd)
            return 0;
        // What follows an element must be a comma with more text behind it; the error names the
        // element that should have come next. Both "1 2" and "1," report element 2.
        if (token.code != TokComma || position == LexEnd)
            return elementError(number + 1);
    }
}

void freeElements(std::vector<TypedValue>& elements) {
    for (TypedValue& element : elements)
        freeValue(element);
    // Emptying the list after freeing leaves no pointer to a freed text behind.
    elements.clear();
}

}  // namespace

Symbol* defineArray(SymbolTable* table, std::string_view declarationText, std::string_view elementText) {
    if (!table)
        return nullptr;
    ArrayDeclaration declaration;
    int error = readArrayDeclaration(declarationText, declaration);
    // The name may have been read even though the declaration is faulty, and the checks below need
    // to know what it already stands for.
    Symbol* existing = declaration.name.empty() ? nullptr : table->find(declaration.name);
    if (error == ErrReservedWord) {
        setExprError(ErrReservedWord, declaration.name);
        return nullptr;
    }
    // Comes before the general error branch, which deletes the existing symbol: past this point
    // that symbol can only be a placeholder, so a mistyped declaration never removes a real
    // definition.
    if (!mayDefine(existing, KindArray)) {
        setExprError(ErrVariableRedefined, declaration.name);
        return nullptr;
    }
    if (error) {
        if (existing)
            deleteSymbol(table, existing);
        setExprError(error);
        return nullptr;
    }
    if (declaration.count > MaxArrayElements) {
        setExprError(ErrNoMemory);
        return nullptr;
    }
    std::vector<TypedValue> elements;
    // For "t[0]" the element text is not read at all and the array is empty.
    if (declaration.open || declaration.count > 0) {
        size_t limit = declaration.open ? static_cast<size_t>(MaxArrayElements) : static_cast<size_t>(declaration.count);
        try {
            error = readArrayElements(elementText, declaration.name, elements, limit);
            // A short list is filled up with integer 0: "t[5]" with "1,2" holds 1, 2, 0, 0, 0.
            if (!error && !declaration.open)
                elements.resize(static_cast<size_t>(declaration.count), integerValue(0));
        } catch (const std::bad_alloc&) {
            error = ErrNoMemory;
        }
    }
    Symbol* symbol = error ? nullptr : prepareSymbol(table, declaration.name, KindArray);
    if (!symbol) {
        // A failed definition removes what it was defining (a used placeholder stays a placeholder).
        if (!error)
            error = ErrNoMemory;
        // Elements read before the failure may own texts, and the vector alone would not free
        // them.
        freeElements(elements);
        // Name and element number are taken out before deleteSymbol, whose recomputation of
        // dependants can store an error of its own; they are put back afterwards.
        std::string quoted = error == ErrArrayElement ? declaration.name : std::string();
        int element = error == ErrArrayElement ? exprErrorElement() : 0;
        if (existing)
            deleteSymbol(table, existing);
        setExprError(error, quoted);
        setExprErrorElement(element);
        return nullptr;
    }
    freeArrayElements(symbol);
    // The texts now belong to the symbol, which frees them in its destructor or through
    // freeArrayElements.
    symbol->elements = std::move(elements);
    removeDependencies(symbol);
    replaceCode(symbol, {OpEnd});
    symbol->clear(SymbolPlaceholder);
    // Dependants are recomputed only now, with the elements in place and the placeholder flag
    // gone. If one fails, the new array is withdrawn again.
    if (refreshDependants(table, symbol) != 0) {
        deleteSymbol(table, symbol);
        return nullptr;
    }
    return symbol;
}

// ---- Procedures ----------------------------------------------------------------------------------

namespace {

// Argument names stay in the order written; their number becomes the procedure's argumentCount,
// and compileText receives them with the body. "f(a, b)" gives the name f and the arguments a and
// b.
struct ProcedureHeader {
    std::string name;
    std::vector<std::string> arguments;
};

int readProcedureHeader(std::string_view text, ProcedureHeader& out) {
    char buffer[IdentifierBufferBytes];
    ExprToken token;
    size_t position = nextExprToken(text, 0, token, buffer, sizeof buffer);
    if (token.code != TokIdentifier)
        return setExprError(ErrFunctionNameExpected);
    out.name = utf8Cut(buffer, MaxSymbolNameChars);
    if (position == LexEnd)
        return setExprError(ErrCommaOrParenExpected);
    position = nextExprToken(text, position, token, buffer, sizeof buffer);
    if (token.code != TokOpenParen)
        return setExprError(ErrCommaOrParenExpected);
    if (position == LexEnd)
        return setExprError(ErrIncompleteFunction);
    // The token after "(" is read ahead to recognise an empty list. If it is not ")", reading goes
    // back to this position and the loop takes it as the first argument.
    size_t afterParen = position;
    position = nextExprToken(text, position, token, buffer, sizeof buffer);
    if (token.code == TokCloseParen)
        return 0;
    position = afterParen;
    while (true) {
        // When a comma has used up the text, nothing is read and the token is still that comma, so
        // the error is ErrSymbolExpectedForArgument rather than ErrIncompleteFunction.
        position = position == LexEnd ? LexEnd : nextExprToken(text, position, token, buffer, sizeof buffer);
        if (token.code != TokIdentifier)
            return token.code == OpEnd ? setExprError(ErrIncompleteFunction) : setExprError(ErrSymbolExpectedForArgument);
        // Names are compared without case, so "f(a, A)" is refused.
        for (const std::string& argument : out.arguments)
            if (compareNoCaseText(argument, buffer) == 0)
                return setExprError(ErrDuplicateArgument, buffer);
        if (static_cast<int>(out.arguments.size()) >= MaxProcedureArguments)
            return setExprError(ErrBadProcedureDeclaration);
        out.arguments.emplace_back(buffer);
        if (position == LexEnd)
            return setExprError(ErrIncompleteFunction);
        position = nextExprToken(text, position, token, buffer, sizeof buffer);
        if (token.code == TokCloseParen)
            return 0;
        if (token.code == OpEnd)
            return setExprError(ErrIncompleteFunction);
        if (token.code != TokComma)
            return setExprError(ErrCommaOrParenExpected);
    }
}

}  // namespace

Symbol* defineProcedure(SymbolTable* table, std::string_view headerText, std::string_view body) {
    if (!table)
        return nullptr;
    ProcedureHeader header;
    if (readProcedureHeader(headerText, header) != 0)
        return nullptr;
    if (isReservedName(header.name)) {
        setExprError(ErrReservedWord, header.name);
        return nullptr;
    }
    if (!mayDefine(table->find(header.name), KindProcedure)) {
        setExprError(ErrVariableRedefined, header.name);
        return nullptr;
    }
    Symbol* symbol = prepareSymbol(table, header.name, KindProcedure);
    if (!symbol)
        return nullptr;
    // The symbol and its argument count are in place before the body is compiled; the code is
    // installed only after the check for self-reference has passed.
    symbol->argumentCount = static_cast<int32_t>(header.arguments.size());
    CodeBuffer code;
    int length = compileText(table, body, code, header.arguments);
    // A length of 0 counts as failure as well, so a procedure is never installed without code.
    bool ok = length > 0 &&
              checkSelfReference(symbol, std::span<const ByteCode>(code.bytes.data(), static_cast<size_t>(length))) == 0;
    if (ok && installCode(symbol, code, length) != 0) {
        setExprError(ErrNoMemory);
        ok = false;
    }
    if (ok) {
        symbol->clear(SymbolPlaceholder);
        ok = refreshDependants(table, symbol) == 0;
    }
    if (!ok) {
        // Deleting may recompute dependants and overwrite the error, so the code and its symbol
        // text are saved first and restored for the caller.
        int error = ExprError;
        std::string symbolText = exprErrorSymbol();
        deleteSymbol(table, symbol);
        setExprError(error, symbolText);
        return nullptr;
    }
    return symbol;
}

// ---- Deletion and elements ---------------------------------------------------------------------------

int deleteSymbol(SymbolTable* table, Symbol* symbol) {
    // Returns 1 when the symbol was removed or turned into a placeholder, and 0 when nothing was
    // done.
    if (!table || !symbol)
        return 0;
    // The symbol must be the one this table holds under its name; a symbol of another table would
    // upset the index and the slots.
    if (table->find(symbol->name) != symbol) {
        showMessage("Variable found in slot is different from one being deleted: %s.", symbol->name.c_str());
        return 0;
    }
    // Only a symbol that nobody reads and that never had a bonus set leaves the table; its handle
    // is then retired by remove().
    if (symbol->dependants.empty() && !symbol->is(SymbolBonusSet)) {
        removeDependencies(symbol);
        table->remove(symbol);
        return 1;
    }
    // Others still use it: it stays as a placeholder that reads as 0.
    symbol->set(SymbolPlaceholder);
    table->takenSuffixes.clear();
    const SymbolHandle handle = symbol->handle;
    if (symbol->kind == KindArray) {
        freeArrayElements(symbol);
    } else if (symbol->kind == KindProcedure) {
        removeDependencies(symbol);
        symbol->argumentCount = 1;
        replaceCode(symbol, {OpInteger, 0, 0, 0, 0, OpEnd});
    } else {
        // The callback and its data are cleared before the value is set to 0, so the change pass
        // started below no longer calls the former owner.
        symbol->changeCallback = nullptr;
        symbol->callbackData = nullptr;
        symbol->owningItem = nullptr;
        setVariableValue(table, symbol, integerValue(0));
        // The change pass may have removed the symbol for good; the steps after this would then
        // read a symbol that is gone.
        if (symbolFromHandle(handle) != symbol)
            return 1;
    }
    symbol->set(SymbolCurrent);
    clearCurrentFlags(symbol);
    // A failure among the dependants does not undo the deletion: the result is 1 regardless.
    recomputeDependents(table, symbol);
    return 1;
}

// Does nothing for null or for another kind, so callers need not test first, but the kind must
// still be KindArray when it is called.
void freeArrayElements(Symbol* symbol) {
    if (symbol && symbol->kind == KindArray)
        freeElements(symbol->elements);
}

int allocArrayElements(Symbol* symbol, int count) {
    if (!symbol || symbol->kind != KindArray || count < 0 || count > MaxArrayElements)
        return 0;
    try {
        // The old elements are freed before the new ones are allocated, so running out of memory
        // leaves the array empty, not as it was. A count of 0 simply empties it.
        freeElements(symbol->elements);
        symbol->elements.assign(static_cast<size_t>(count), integerValue(0));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// The index counts from 0, unlike OpIndex in formulas, which counts from 1. Dependants are not
// recomputed here.
int putArrayElement(Symbol* symbol, int index, const TypedValue& value) {
    if (!symbol || symbol->kind != KindArray || index < 0 || static_cast<size_t>(index) >= symbol->elements.size())
        return 0;
    freeValue(symbol->elements[static_cast<size_t>(index)]);
    // The value is taken over without a copy: its text now belongs to the array. It must not share
    // its text with the element it replaces, which has just been freed.
    symbol->elements[static_cast<size_t>(index)] = value;
    return 1;
}

int copySymbolName(const Symbol* symbol, char* buffer, size_t size) {
    if (!symbol || size == 0)
        return 0;
    std::string cut = utf8CutBytes(symbol->name, size);
    // The whole buffer is cleared first, so the bytes behind a short name are zero and not left
    // over from earlier use.
    std::fill(buffer, buffer + size, '\0');
    std::copy(cut.begin(), cut.end(), buffer);
    return 0;
}

}  // namespace scrivan
