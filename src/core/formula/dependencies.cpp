// Dependency links, change passes and the self-reference check. The walks keep the order of a
// depth-first walk over the links but visit each symbol once per walk (marks), and use explicit
// stacks so that long chains do not exhaust the native stack.
#include "formula/dependencies.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "formula/expression_error.h"
#include "formula/interpreter.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan {
namespace {

uint32_t walkStamp = 0;
// Raised by every change pass: an input recomputed in an older epoch may be out of date.
uint32_t changeEpoch = 1;

int dependantsLaterDepth = 0;
std::vector<std::pair<SymbolTable*, SymbolHandle>> dependantsWaiting;
std::unordered_set<SymbolHandle> handlesWaiting;

uint32_t nextStamp() {
    if (++walkStamp == 0xFFFFFFFFu)  // the value that table clearing uses
        walkStamp = 1;
    return walkStamp;
}

// Length of the instruction at pos, never reaching past the end of the code.
size_t instructionLengthAt(std::span<const ByteCode> code, size_t pos) {
    if (code[pos] == OpString) {
        size_t end = pos + 1;
        while (end < code.size() && code[end] != 0)
            ++end;
        return end + 1 - pos;
    }
    return static_cast<size_t>(instructionLength(code.data() + pos));
}

// Calls f(op, symbol) for every symbol operand of the code.
template <typename F>
void forEachReference(std::span<const ByteCode> code, F&& f) {
    for (size_t pos = 0; pos < code.size();) {
        ByteCode op = code[pos];
        size_t length = instructionLengthAt(code, pos);
        if (pos + length > code.size())
            break;
        if (refersToSymbol(op)) {
            if (Symbol* target = symbolFromHandle(readOperand32(code.data() + pos + 1)))
                f(op, target);
        }
        pos += length;
    }
}

void runChangeCallback(Symbol* symbol) {
    ++recomputeCounters().callbacks;
    symbol->changeCallback(symbol, symbol->callbackData);
}

// Runs a variable's code into its value; 0, or the run's error (the old value stays on failure).
int recomputeVariable(SymbolTable* table, Symbol* symbol) {
    ++recomputeCounters().evaluations;
    const SymbolHandle handle = symbol->handle;
    TypedValue result = integerValue(0);
    int error = runCode(table, symbol->name.c_str(), symbol->code, &result, nullptr, 0, symbol->owningItem);
    if (error != 0)
        return error;
    if (symbolFromHandle(handle) != symbol) {
        freeValue(result);
        return 0;
    }
    freeValue(symbol->value);
    symbol->value = result;
    return 0;
}

}  // namespace

RecomputeCounters& recomputeCounters() {
    static RecomputeCounters counters;
    return counters;
}

int addDependencies(Symbol* symbol, std::span<const ByteCode> code) {
    const uint32_t stamp = nextStamp();
    try {
        forEachReference(code, [&](ByteCode, Symbol* target) {
            if (target == symbol || target->walkMark == stamp)
                return;
            target->walkMark = stamp;
            if (std::find(symbol->linkedInto.begin(), symbol->linkedInto.end(), target) != symbol->linkedInto.end())
                return;
            target->dependants.push_back(symbol);
            try {
                symbol->linkedInto.push_back(target);
            } catch (...) {
                target->dependants.pop_back();
                throw;
            }
        });
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int removeDependencies(Symbol* symbol) {
    for (Symbol* target : symbol->linkedInto) {
        auto it = std::find(target->dependants.begin(), target->dependants.end(), symbol);
        if (it != target->dependants.end())
            target->dependants.erase(it);
    }
    symbol->linkedInto.clear();
    return 0;
}

void clearCurrentFlags(Symbol* symbol) {
    const uint32_t stamp = nextStamp();
    std::vector<Symbol*> pending{symbol};
    symbol->walkMark = stamp;
    while (!pending.empty()) {
        Symbol* next = pending.back();
        pending.pop_back();
        // Reverse order on the stack keeps the depth-first order of the chain.
        for (auto it = next->dependants.rbegin(); it != next->dependants.rend(); ++it) {
            Symbol* dependant = *it;
            dependant->clear(SymbolCurrent);
            if (dependant->walkMark != stamp) {
                dependant->walkMark = stamp;
                pending.push_back(dependant);
            }
        }
    }
}

int recomputeInputs(SymbolTable* table, Symbol* symbol) {
    if (!symbol->hasCode())
        return 0;
    struct Frame {
        SymbolHandle handle;
        size_t pos;
    };
    // Each frame scans its symbol's code for the next input that needs computing; a frame that has
    // scanned all its code is done, and (unless it is the starting symbol) its own code is run.
    std::vector<Frame> frames{{symbol->handle, 0}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        Symbol* current = symbolFromHandle(frame.handle);
        if (!current) {
            frames.pop_back();
            continue;
        }
        std::span<const ByteCode> code = current->code;
        Symbol* input = nullptr;
        while (frame.pos < code.size() && !input) {
            size_t pos = frame.pos;
            size_t length = instructionLengthAt(code, pos);
            frame.pos += length;
            if (pos + length > code.size())
                break;
            ByteCode op = code[pos];
            if (op != OpVariable && op != OpValueWithoutBonus)
                continue;
            Symbol* candidate = symbolFromHandle(readOperand32(code.data() + pos + 1));
            if (!candidate || candidate->is(SymbolCurrent) || candidate->is(SymbolConstant) ||
                !candidate->isVariable())
                continue;
            // The dependant's own inputs are computed again in every turn, as they stand; inputs of
            // inputs once per change pass, which keeps the walk linear on lattices.
            if (frames.size() > 1 && candidate->freshEpoch == changeEpoch)
                continue;
            candidate->freshEpoch = changeEpoch;
            input = candidate;
        }
        if (input) {
            frames.push_back({input->handle, 0});
            continue;
        }
        const SymbolHandle done = frame.handle;
        frames.pop_back();
        if (frames.empty())
            break;  // the starting symbol itself is left to the caller
        if (!current->hasCode()) {
            setExprError(ErrSymbolUndefined, current->name);
            return -1;
        }
        int error = recomputeVariable(table, current);
        if (error == ErrSymbolUndefined)
            return -1;
        current = symbolFromHandle(done);
        if (current && current->changeCallback)
            runChangeCallback(current);
    }
    return 0;
}

namespace {

// One symbol's chain in a walk. The node after the one being processed is taken before processing
// (callbacks may link and unlink entries meanwhile); it is found again by its handle.
struct ChainWalk {
    SymbolHandle owner;
    SymbolHandle next = 0;  // the dependant to visit next; 0 once the chain's end was taken
    size_t at = 0;          // where it stood when it was taken
    bool started = false;

    // The dependant to process now, or null at the end of the chain.
    Symbol* take() {
        Symbol* symbol = symbolFromHandle(owner);
        if (!symbol)
            return nullptr;
        const std::vector<Symbol*>& chain = symbol->dependants;
        size_t pos = 0;
        if (started) {
            if (next == 0)
                return nullptr;
            pos = at < chain.size() && chain[at]->handle == next ? at : positionOf(chain, next);
        }
        started = true;
        if (pos >= chain.size())
            return nullptr;
        at = pos + 1;
        next = at < chain.size() ? chain[at]->handle : 0;
        return chain[pos];
    }

    // Where the node stands now; a node that left the chain sends the walk back to its start, where
    // whatever was processed already is current and skipped.
    static size_t positionOf(const std::vector<Symbol*>& chain, SymbolHandle handle) {
        for (size_t i = 0; i < chain.size(); ++i)
            if (chain[i]->handle == handle)
                return i;
        return 0;
    }
};

}  // namespace

int recomputeDependents(SymbolTable* table, Symbol* symbol) {
    // Within work that leaves dependants for later, every change pass waits, the deletion of a
    // symbol others use included: they are recomputed once, as they finally read.
    if (dependantsLaterDepth > 0) {
        if (!symbol->dependants.empty() && handlesWaiting.insert(symbol->handle).second)
            dependantsWaiting.emplace_back(table, symbol->handle);
        return 0;
    }
    ++changeEpoch;  // inputs computed before this walk may predate the change
    std::vector<ChainWalk> frames{{symbol->handle}};
    while (!frames.empty()) {
        Symbol* dependant = frames.back().take();
        if (!dependant) {
            frames.pop_back();
            continue;
        }
        if (dependant->is(SymbolCurrent) || dependant->is(SymbolConstant))
            continue;
        const SymbolHandle handle = dependant->handle;
        if (recomputeInputs(table, dependant) != 0)
            return -1;
        dependant = symbolFromHandle(handle);
        if (!dependant)
            continue;
        if (dependant->isVariable()) {
            if (!dependant->hasCode()) {
                setExprError(ErrSymbolUndefined, dependant->name);
                return -1;
            }
            if (recomputeVariable(table, dependant) == ErrSymbolUndefined)
                return -1;
            dependant = symbolFromHandle(handle);
            if (dependant && dependant->changeCallback)
                runChangeCallback(dependant);
            dependant = symbolFromHandle(handle);
            if (!dependant)
                continue;
        }
        dependant->set(SymbolCurrent);
        frames.push_back({handle});
    }
    return 0;
}

int propagateChange(SymbolTable* table, Symbol* symbol) {
    if (symbol->propagationDepth >= MaxPropagationDepth)
        return 0;
    EvaluationNestingGuard nesting;
    if (!nesting)
        return -1;
    const SymbolHandle handle = symbol->handle;
    ++symbol->propagationDepth;
    ++changeEpoch;
    int result = 0;
    if (symbol->changeCallback && !symbol->is(SymbolCallbackRunning)) {
        symbol->set(SymbolCallbackRunning);
        runChangeCallback(symbol);
        if (symbolFromHandle(handle) != symbol)
            return 0;  // the callback removed the symbol
        symbol->clear(SymbolCallbackRunning);
    }
    symbol->set(SymbolCurrent);
    clearCurrentFlags(symbol);
    if (dependantsLaterDepth > 0) {
        if (!symbol->dependants.empty() && handlesWaiting.insert(handle).second)
            dependantsWaiting.emplace_back(table, handle);
    } else if (recomputeDependents(table, symbol) != 0) {
        result = -1;
    }
    if (symbolFromHandle(handle) == symbol)
        --symbol->propagationDepth;
    return result;
}

DependantsLater::DependantsLater() { ++dependantsLaterDepth; }

DependantsLater::~DependantsLater() {
    if (--dependantsLaterDepth == 0)
        catchUp();
}

namespace {

// The dependants of each waiting symbol recomputed, in the order they began to wait.
void recomputeWaiting(const std::vector<std::pair<SymbolTable*, SymbolHandle>>& waiting) {
    // The recomputes below run their own change passes at once.
    int depth = dependantsLaterDepth;
    dependantsLaterDepth = 0;
    for (auto [table, handle] : waiting) {
        Symbol* symbol = symbolFromHandle(handle);
        if (!symbol || symbol->propagationDepth >= MaxPropagationDepth)
            continue;
        EvaluationNestingGuard nesting;
        if (!nesting)
            continue;
        ++symbol->propagationDepth;
        ++changeEpoch;
        symbol->set(SymbolCurrent);
        clearCurrentFlags(symbol);
        recomputeDependents(table, symbol);
        if (symbolFromHandle(handle) == symbol)
            --symbol->propagationDepth;
    }
    dependantsLaterDepth = depth;
}

// Beyond this many inputs a catch-up of only some waiting symbols is not worth the walk.
constexpr size_t MaxFollowedInputs = 4096;

}  // namespace

void DependantsLater::catchUp() {
    std::vector<std::pair<SymbolTable*, SymbolHandle>> waiting;
    waiting.swap(dependantsWaiting);
    handlesWaiting.clear();
    recomputeWaiting(waiting);
}

void DependantsLater::catchUpSymbol(Symbol* symbol) {
    if (!symbol || !handlesWaiting.count(symbol->handle))
        return;
    auto at = std::find_if(dependantsWaiting.begin(), dependantsWaiting.end(),
                           [symbol](const auto& entry) { return entry.second == symbol->handle; });
    if (at == dependantsWaiting.end())
        return;
    std::vector<std::pair<SymbolTable*, SymbolHandle>> now{*at};
    dependantsWaiting.erase(at);
    handlesWaiting.erase(symbol->handle);
    recomputeWaiting(now);
}

bool DependantsLater::catchUpInputsOf(std::span<Symbol* const> reads,
                                      const std::function<bool(const Symbol*)>& opaque) {
    const uint32_t stamp = nextStamp();
    std::vector<Symbol*> pending;
    std::unordered_set<SymbolHandle> wanted;
    for (Symbol* read : reads) {
        if (!read || read->walkMark == stamp)
            continue;
        if (opaque(read))
            return false;
        read->walkMark = stamp;
        pending.push_back(read);
    }
    // A read symbol that waits itself holds its own value already; only what it is computed from can
    // be behind.
    size_t followed = 0;
    while (!pending.empty()) {
        Symbol* next = pending.back();
        pending.pop_back();
        for (Symbol* input : next->linkedInto) {
            if (input->walkMark == stamp)
                continue;
            if (++followed > MaxFollowedInputs || opaque(input))
                return false;
            input->walkMark = stamp;
            if (handlesWaiting.count(input->handle))
                wanted.insert(input->handle);
            pending.push_back(input);
        }
    }
    if (wanted.empty())
        return true;
    std::vector<std::pair<SymbolTable*, SymbolHandle>> now;
    std::vector<std::pair<SymbolTable*, SymbolHandle>> later;
    for (const auto& entry : dependantsWaiting)
        (wanted.count(entry.second) ? now : later).push_back(entry);
    dependantsWaiting.swap(later);
    for (const auto& entry : now)
        handlesWaiting.erase(entry.second);
    recomputeWaiting(now);
    return true;
}

int checkSelfReference(Symbol* symbol, std::span<const ByteCode> code) {
    if (code.empty())
        return 0;
    const uint32_t stamp = nextStamp();
    std::vector<std::span<const ByteCode>> pending{code};
    while (!pending.empty()) {
        std::span<const ByteCode> next = pending.back();
        pending.pop_back();
        for (size_t pos = 0; pos < next.size();) {
            ByteCode op = next[pos];
            if (static_cast<int8_t>(op) > HighestTokenCode || static_cast<int8_t>(op) < 0) {
                showMessage("Illegal opcode for %s", symbol->name.c_str());
                return -1;
            }
            size_t length = instructionLengthAt(next, pos);
            if (pos + length > next.size())
                break;
            if (op == OpVariable || op == OpCall || op == OpValueWithoutBonus) {
                Symbol* target = symbolFromHandle(readOperand32(next.data() + pos + 1));
                if (target == symbol) {
                    setExprError(ErrRecursiveDefinition);
                    return -1;
                }
                // Installed code that names the symbol is always linked into its dependants, so a symbol
                // that nobody uses cannot be reached through other code: only its new code needs looking at.
                if (target && target->hasCode() && target->walkMark != stamp && !symbol->dependants.empty()) {
                    target->walkMark = stamp;
                    pending.push_back(target->code);
                }
            }
            pos += length;
        }
    }
    return 0;
}

}  // namespace scrivan
