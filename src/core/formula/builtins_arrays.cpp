// The array built-ins: sizeof, index, lookup, the associative getassoc and putassoc, and the element
// edits addelement, removeelement, removeallelements, sortelements and setelement. Positions count from 1.
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/builtins.h"
#include "formula/expression_error.h"
#include "formula/expression_lexer.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan::builtins {

namespace {

// setelement stores nothing beyond this position.
constexpr int32_t MaxSetElementPosition = 65536;

// Narrowed to 32 bits because positions and built-in results are 32-bit integers, so bounds checks
// compare signed with signed.
int32_t count(const Symbol* array) { return static_cast<int32_t>(array->elements.size()); }

// The shared exit of the built-ins here when arrayArgument gives null; they take it before
// touching any element.
int notAnArray() { return setExprError(ErrWrongTypeForIndexing); }

// Gives sameValue a number for either side of a mixed-type comparison. A text is parsed as a
// decimal, and a type that is neither number nor text counts as 0.
double asFloat(const TypedValue& value) {
    switch (value.type) {
    case TypeInteger:
        return value.i;
    case TypeFloat:
        return value.f;
    case TypeString:
        return parseDecimal(textOf(value));
    default:
        return 0;
    }
}

// index's equality: the same type and equal (texts without case), or equal as floats.
bool sameValue(const TypedValue& a, const TypedValue& b) {
    if (a.type == b.type) return compareValues(a, b) == 0;
    // Both sides are narrowed to 32 bits because formula floats have that precision: the text
    // "0.1" parses to a double that would differ from the float 0.1 if compared unnarrowed. The
    // cost is that integer 16777217 equals float 16777216.
    return static_cast<float>(asFloat(a)) == static_cast<float>(asFloat(b));
}

// Appends a copy of the value; false when its text cannot be copied.
bool appendCopy(Symbol* array, const TypedValue& value) {
    TypedValue copy;
    if (!copyValue(copy, value)) return false;
    // The array takes over the copy's text here, so the copy must not be freed afterwards.
    array->elements.push_back(copy);
    return true;
}

// Replaces element i (from 0) by a copy of the value.
bool storeCopy(Symbol* array, size_t i, const TypedValue& value) {
    TypedValue copy;
    // Copying comes before freeing, so a failed copy leaves the old element intact.
    if (!copyValue(copy, value)) return false;
    freeValue(array->elements[i]);
    array->elements[i] = copy;
    return true;
}

int oddArrayError(const Symbol* array) { return setExprError(ErrOddAssociativeArray, array->name); }

int builtinSizeof(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    call.result = integerValue(count(array));
    return ErrNone;
}

// Gives the position of the first equal element, or -1 when there is none. The elements need no
// order.
int builtinIndex(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    call.result = integerValue(-1);
    for (size_t i = 0; i < array->elements.size(); ++i)
        if (sameValue(array->elements[i], call.args[1])) {
            call.result = integerValue(static_cast<int32_t>(i + 1));
            break;
        }
    return ErrNone;
}

// Treats the array as key, value pairs in ascending key order and gives the value of the first key
// not below the argument. With 10, "a", 20, "b", the argument 15 gives "b". An unpaired last
// element is ignored.
int builtinLookup(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    size_t pairs = array->elements.size() / 2;
    if (pairs == 0) return ErrNone;  // integer 0
    // A argument above all the keys falls back to the last pair: 99 in the example also gives "b".
    size_t chosen = pairs - 1;
    for (size_t p = 0; p < pairs; ++p)
        if (compareValues(array->elements[2 * p], call.args[1]) >= 0) {
            chosen = p;
            break;
        }
    if (!copyValue(call.result, array->elements[2 * chosen + 1])) return setExprError(ErrNoMemory);
    return ErrNone;
}

// The position (from 0) of the key of the first pair whose key equals the key, or npos.
size_t findKey(const Symbol* array, const TypedValue& key) {
    // Steps over whole pairs, so a value that happens to equal the key is not mistaken for one.
    for (size_t i = 0; i + 1 < array->elements.size(); i += 2)
        if (compareValues(array->elements[i], key) == 0) return i;
    return std::string::npos;
}

int builtinGetassoc(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    if (array->elements.size() % 2) return oddArrayError(array);
    size_t at = findKey(array, call.args[1]);
    // A missing key leaves the result at integer 0, which the formula cannot tell from a stored 0.
    if (at == std::string::npos) return ErrNone;
    if (!copyValue(call.result, array->elements[at + 1])) return setExprError(ErrNoMemory);
    return ErrNone;
}

int builtinPutassoc(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    if (array->elements.size() % 2) return oddArrayError(array);
    size_t at = findKey(array, call.args[1]);
    // A known key keeps its place and only its value is replaced. A new key is appended before its
    // value, as findKey expects.
    bool stored = at != std::string::npos ? storeCopy(array, at + 1, call.args[2])
                                          : appendCopy(array, call.args[1]) && appendCopy(array, call.args[2]);
    if (!stored) return setExprError(ErrNoMemory);
    call.result = integerValue(count(array));
    return ErrNone;
}

int builtinAddelement(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    if (!appendCopy(array, call.args[1])) return setExprError(ErrNoMemory);
    call.result = integerValue(count(array));
    return ErrNone;
}

int builtinRemoveelement(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    forceInteger(call.args[1]);
    int32_t n = call.args[1].i;
    if (array->elements.empty()) return ErrNone;  // integer 0
    // Checked before n - 1 is used as an index. The -1 sets a bad position apart from the 0 of an
    // array that is empty.
    if (n < 1 || n > count(array)) {
        call.result = integerValue(-1);
        return ErrNone;
    }
    // Erasing drops only the slot, so the element's text is released first. Later elements then
    // move down one position.
    freeValue(array->elements[n - 1]);
    array->elements.erase(array->elements.begin() + (n - 1));
    call.result = integerValue(count(array));
    return ErrNone;
}

int builtinRemoveallelements(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    freeArrayElements(array);
    return ErrNone;
}

int builtinSortelements(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    forceInteger(call.args[1]);
    bool ascending = call.args[1].i != 0;
    // Descending order is the same comparison with its sign turned; equal elements still compare
    // as 0.
    shellSort(std::span<TypedValue>(array->elements), [ascending](const TypedValue& a, const TypedValue& b) {
        int order = compareValues(a, b);
        return ascending ? order : -order;
    });
    call.result = integerValue(count(array));
    return ErrNone;
}

int builtinSetelement(BuiltinCall& call) {
    Symbol* array = arrayArgument(call, 0);
    if (!array) return notAnArray();
    forceInteger(call.args[1]);
    int32_t n = call.args[1].i;
    if (n < 1 || n > MaxSetElementPosition) return ErrNone;  // integer 0
    // Fills the gap with integer zeros: setting position 5 of a two-element array makes positions
    // 3 and 4 zero. The filler owns no text, so repeating it shares nothing.
    if (count(array) < n) array->elements.resize(static_cast<size_t>(n), integerValue(0));
    if (!storeCopy(array, static_cast<size_t>(n - 1), call.args[2])) return setExprError(ErrNoMemory);
    // Returns the position written, not the array's size, so 0 remains free to mean a refused
    // position.
    call.result = integerValue(n);
    return ErrNone;
}

}  // namespace

void installArrayBuiltins() {
    setBuiltinFunction(IdSizeof, builtinSizeof);
    setBuiltinFunction(IdIndex, builtinIndex);
    setBuiltinFunction(IdLookup, builtinLookup);
    setBuiltinFunction(IdGetassoc, builtinGetassoc);
    setBuiltinFunction(IdPutassoc, builtinPutassoc);
    setBuiltinFunction(IdAddelement, builtinAddelement);
    setBuiltinFunction(IdRemoveelement, builtinRemoveelement);
    setBuiltinFunction(IdRemoveallelements, builtinRemoveallelements);
    setBuiltinFunction(IdSortelements, builtinSortelements);
    setBuiltinFunction(IdSetelement, builtinSetelement);
}

}  // namespace scrivan::builtins
