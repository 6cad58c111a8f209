// The byte-code interpreter: runs compiled formulas and procedures on a fixed value stack.
#pragma once

#include <span>
#include <vector>

#include "formula/opcodes.h"
#include "formula/typed_value.h"

namespace scrivan {

struct SymbolTable;
struct ListItem;

// Runs code (ending in OpEnd). On success frees the result's old value and stores the computed one;
// on failure the result is untouched. Returns 0 or a negative ExprError (also stored in ExprError).
// The result is an integer, a float or a text: code that ends with an array fails with -6.
// Nested runs beyond MaxEvaluationNesting fail with -9.
int runCode(SymbolTable* table, const char* name, std::span<const ByteCode> code, TypedValue* result,
            const TypedValue* args = nullptr, int argCount = 0, ListItem* owningItem = nullptr);

// The program-wide running item: the owning item of the innermost run, or null.
ListItem* runningItem();

// How many runs of code are nested at this moment.
int evaluationDepth();

// Asks the user whether to abort when the host's cancel poll says the interrupt key was pressed:
// 1 (ExprError -35, the name as its symbol text) when the answer is Yes, else 0.
int checkUserInterrupt(const char* name);

// Guards a nested evaluation that does not go through runCode (a change pass started by a callback):
// false (ExprError -9) when the nesting limit is reached; a true guard must be released.
class EvaluationNestingGuard {
public:
    EvaluationNestingGuard();
    ~EvaluationNestingGuard();
    EvaluationNestingGuard(const EvaluationNestingGuard&) = delete;
    EvaluationNestingGuard& operator=(const EvaluationNestingGuard&) = delete;
    explicit operator bool() const { return entered_; }

private:
    bool entered_;
};

}  // namespace scrivan

namespace scrivan {

struct Symbol;

// While code runs, code that is replaced and symbols that are deleted stay allocated until the outermost
// run ends, so that a run never executes freed code or reads a freed symbol.
void retireCode(std::vector<ByteCode>&& code);
// Deletes the symbol now, or when the outermost run ends.
void disposeSymbol(Symbol* symbol);

}  // namespace scrivan
