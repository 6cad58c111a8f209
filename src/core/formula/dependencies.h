// Dependency links between symbols, the change pass that recomputes dependent formulas, and the
// refusal of code that would make a formula depend on itself.
#pragma once

#include <functional>
#include <span>

#include "formula/opcodes.h"

namespace scrivan {

struct Symbol;
struct SymbolTable;

// Links the symbol into the dependants of every symbol its code refers to (each once).
int addDependencies(Symbol* symbol, std::span<const ByteCode> code);
// Undoes addDependencies for the symbol's present links.
int removeDependencies(Symbol* symbol);
// After a symbol's value or formula changed: its callback, then every transitive dependant recomputed.
int propagateChange(SymbolTable* table, Symbol* symbol);
void clearCurrentFlags(Symbol* symbol);
// Every transitive dependant recomputed; while a DependantsLater lives, left for it.
int recomputeDependents(SymbolTable* table, Symbol* symbol);
int recomputeInputs(SymbolTable* table, Symbol* symbol);
// 0, or -1 when the code refers back to the symbol (ExprError -4) or holds an illegal byte.
int checkSelfReference(Symbol* symbol, std::span<const ByteCode> code);

// While one lives, a change pass runs the changed symbol's callback at once but leaves its dependants
// for the end of the outermost one, where each symbol changed meanwhile has them recomputed once, for
// work that changes the same variables many times over (a dependant read in between may be stale).
class DependantsLater {
public:
    DependantsLater();
    ~DependantsLater();
    // Recomputes now the dependants left so far (before a formula that may read them is evaluated).
    static void catchUp();
    // Recomputes now only what the values of the symbols may wait on: the dependants of each waiting
    // symbol among their inputs at any depth (the symbols read by a formula about to be evaluated).
    // False, with nothing recomputed, when one of them or of their inputs is opaque (a value that
    // callbacks, not links, derive from others) or the inputs are too many to follow: the caller
    // then catches up everything.
    static bool catchUpInputsOf(std::span<Symbol* const> reads, const std::function<bool(const Symbol*)>& opaque);
    // Recomputes now the dependants of the one symbol when they wait (not those of its inputs).
    static void catchUpSymbol(Symbol* symbol);
    DependantsLater(const DependantsLater&) = delete;
    DependantsLater& operator=(const DependantsLater&) = delete;
};

// Counts the runs of formula code made by the change passes (for measurements and tests).
struct RecomputeCounters {
    long long evaluations = 0;
    long long callbacks = 0;
};
RecomputeCounters& recomputeCounters();

}  // namespace scrivan
