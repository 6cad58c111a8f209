// The built-in table (name, id, argument class), its lookup, and the dispatch to the functions
// that builtins_*.cpp register.
#include "formula/builtin_table.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "formula/builtins.h"
#include "formula/expression_error.h"
#include "formula/interpreter.h"
#include "formula/opcodes.h"
#include "formula/symbol_table.h"

namespace scrivan {
namespace {

// Resolves a built-in's name to an entry by binary search, and runs the built-in by the entry's id
// through a separate array of function pointers. The constant table is ordered by name, while the
// function array and the entriesById index are ordered by id, so a position in one is no index
// into the other. The function array fills itself with the standard set on first access, whether
// that is a call, a look-up or a replacement.
constexpr uint8_t One = OpBuiltin1, Two = OpBuiltin2, Three = OpBuiltin3, Four = OpBuiltin4, Variadic = OpBuiltinN;

// Sorted by name without case (findBuiltin relies on it).
constexpr BuiltinEntry Builtins[BuiltinCount] = {
    {"abs", 22, One},
    {"addelement", 38, Two},
    {"categorybonus", 46, Two},
    {"ceil", 5, One},
    {"childiteminfo", 26, Two},
    {"chrval", 31, One},
    {"concat", 20, Two},
    {"configparam", 36, One},
    {"countitems", 18, Four},
    {"dialogfieldvalue", 42, Two},
    {"dround", 7, One},
    {"dupstr", 21, Two},
    {"eval", 23, One},
    {"evaluatedefault", 56, One},
    {"fileexists", 50, Variadic},
    {"finditemvalue", 54, Three},
    {"float", 1, One},
    {"format", 11, Variadic},
    {"getassoc", 43, Two},
    {"getcategorylist", 60, Variadic},
    {"getfilevalue", 59, Two},
    {"getglobal", 52, One},
    {"getsourcedir", 51, One},
    {"incategory", 45, One},
    {"index", 9, Two},
    {"integer", 0, One},
    {"itemcheckexpression", 63, One},
    {"itemcostfunction", 62, One},
    {"iteminfo", 24, One},
    {"listentries", 28, One},
    {"listiteminfo", 29, Three},
    {"listoptions", 37, Three},
    {"log", 14, One},
    {"log10", 15, One},
    {"lookup", 10, Two},
    {"max", 4, Variadic},
    {"min", 3, Variadic},
    {"optcount", 58, One},
    {"optpresent", 25, One},
    {"opttextvalue", 32, One},
    {"optvalue", 30, Variadic},
    {"parentiteminfo", 27, One},
    {"putassoc", 44, Three},
    {"qindex", 19, Variadic},
    {"rand", 6, One},
    {"removeallelements", 40, One},
    {"removeelement", 39, Two},
    {"replaceString", 35, Three},
    {"rolldice", 8, Variadic},
    {"round", 2, One},
    {"setconfigparam", 61, Two},
    {"setelement", 55, Three},
    {"setglobal", 53, Two},
    {"setvariable", 57, Two},
    {"sizeof", 17, One},
    {"sortelements", 41, Two},
    {"split", 34, Variadic},
    {"sqrt", 13, One},
    {"strindex", 16, Two},
    {"strlen", 33, One},
    {"substr", 12, Three},
    {"tolower", 48, One},
    {"totalitems", 49, Four},
    {"totalitemvalues", 64, Two},
    {"toupper", 47, One},
};

// The standard built-ins are installed on the first use of the table, before any call, look-up or
// replacement (the flag is set first: the installation itself goes through setBuiltinFunction).
std::array<BuiltinFunction, BuiltinCount>& functions() {
    // Starts with null in each slot, which callBuiltin takes as no implementation. Being local to
    // the function, it is ready even for a BuiltinRegistrar that runs during program start.
    static std::array<BuiltinFunction, BuiltinCount> table{};
    static bool standardInstalled = false;
    if (!standardInstalled) {
        standardInstalled = true;
        // Comes back into this function through setBuiltinFunction; the flag is already set then,
        // so the inner call just returns the table.
        installStandardBuiltins();
    }
    return table;
}

const std::array<const BuiltinEntry*, BuiltinCount>& entriesById() {
    // Needs the ids 0 to 64 to occur once each: a repeated id would overwrite one entry and leave
    // another slot null, and a larger one would write past the array. For example "abs" stands
    // first in Builtins but goes to slot 22.
    static const std::array<const BuiltinEntry*, BuiltinCount> byId = [] {
        std::array<const BuiltinEntry*, BuiltinCount> result{};
        for (const BuiltinEntry& entry : Builtins)
            result[entry.id] = &entry;
        return result;
    }();
    return byId;
}

}  // namespace

// The view stays valid for the whole run. It is in name order: element 0 is "abs" with id 22.
std::span<const BuiltinEntry> builtinTable() { return Builtins; }

const BuiltinEntry* findBuiltin(std::string_view name) {
    // Built once, so that the search need not measure the C strings at each probe. The order
    // matches Builtins, which lets an index found here pick the entry there.
    static const std::array<std::string_view, BuiltinCount> names = [] {
        std::array<std::string_view, BuiltinCount> result;
        for (size_t i = 0; i < BuiltinCount; ++i)
            result[i] = Builtins[i].name;
        return result;
    }();
    // The size is in bytes and a UTF-8 character takes at most four, hence 76 for 19 characters.
    if (name.empty() || name.size() > 4 * 19)  // more characters than the longest built-in name has
        return nullptr;
    // The candidates are those from low up to but not including high. For "round" the first probe
    // is 32 ("log"), so low becomes 33; the next is 49, which matches.
    size_t low = 0, high = BuiltinCount;
    while (low < high) {
        size_t middle = (low + high) / 2;
        int order = compareNoCaseText(name, names[middle]);
        if (order == 0)
            return &Builtins[middle];
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

const BuiltinEntry* builtinById(int id) {
    // The range is tested before the cast, as a negative id would become a huge index.
    return id >= 0 && id < BuiltinCount ? entriesById()[static_cast<size_t>(id)] : nullptr;
}

BuiltinFunction setBuiltinFunction(int id, BuiltinFunction function) {
    // Null is also the answer for an empty slot, so the caller cannot tell a refused id from a
    // first installation.
    if (id < 0 || id >= BuiltinCount)
        return nullptr;
    // This access installs the standard set if nothing has yet, so the new function replaces a
    // standard one instead of being overwritten by it later. Passing null empties the slot.
    BuiltinFunction previous = functions()[static_cast<size_t>(id)];
    functions()[static_cast<size_t>(id)] = function;
    return previous;
}

BuiltinFunction builtinFunction(int id) {
    return id >= 0 && id < BuiltinCount ? functions()[static_cast<size_t>(id)] : nullptr;
}

// The argument count is handed on as given; the entry's argument class is not consulted here.
int callBuiltin(int id, SymbolTable* table, TypedValue* args, int argCount, TypedValue& result) {
    BuiltinFunction function = builtinFunction(id);
    // On this path result is not written and keeps what the caller had in it.
    if (!function)
        return ErrInternal;  // not (yet) part of this build: fails instead of inventing a value
    BuiltinCall call{table, args, argCount, TypedValue{}};
    int error = function(call);
    // Copied on failure too, because the interpreter frees whatever the function left in the
    // result.
    result = call.result;
    return error;
}

ListItem* builtinItem(const SymbolTable* table) {
    // The running item wins even when the table has a current item of its own; the table may be
    // null.
    if (ListItem* running = runningItem())
        return running;
    return table ? table->currentItem : nullptr;
}

}  // namespace scrivan
