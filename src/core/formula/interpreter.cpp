// The byte-code interpreter: one loop, one case per operation, a fixed value stack of 19 slots.
#include "formula/interpreter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "base/host.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "formula/builtin_table.h"
#include "formula/engine_limits.h"
#include "formula/expression_error.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan {
namespace {

// The item the innermost run works for. RunScope sets and restores it, so it is null when no run
// is active and also when a run was started without an item.
ListItem* theRunningItem = nullptr;
int runDepth = 0;

// Code and symbols given up while an evaluation is active wait here, because an outer run may
// still be reading that code or hold a symbol pointer on its stack. They are freed once runDepth
// is back to 0.
std::vector<std::vector<ByteCode>> retiredCode;
std::vector<Symbol*> retiredSymbols;

// Call this only at depth 0. The symbol list is swapped into a local one before the first delete,
// so the loop does not depend on retiredSymbols staying unchanged while symbols are destroyed.
void releaseRetired() {
    retiredCode.clear();
    std::vector<Symbol*> symbols;
    symbols.swap(retiredSymbols);
    for (Symbol* symbol : symbols)
        delete symbol;
}

// Frees a text and leaves integer 0 in its place, so releasing the same slot twice does no harm.
// Values of other types are left as they are.
inline void release(TypedValue& value) {
    if (value.type == TypeString) {
        freeText(value.s);
        value = integerValue(0);
    }
}

// A text is never a numeric zero here, not even "0"; a float -0.0 is one.
inline bool isNumericZero(const TypedValue& v) {
    return (v.type == TypeInteger && v.i == 0) || (v.type == TypeFloat && v.f == 0.0f);
}

// Truth of a value: a float when not 0.0, anything else as an integer (texts converted).
bool truthOf(TypedValue& value) {
    if (value.type == TypeFloat)
        return value.f != 0.0f;
    forceInteger(value);
    return value.i != 0;
}

// A text constant of the code, with every backslash-n turned into a line break.
char* duplicateConstant(const char* text, size_t length) {
    // Without a backslash there is nothing to replace, and the text is copied directly with no
    // intermediate string.
    if (!std::memchr(text, '\\', length))
        return newText(std::string_view(text, length));
    std::string copy;
    copy.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // Only a backslash directly followed by n is replaced, so the four characters a\nb become
        // a, CR, LF, b. A backslash before anything else, or at the very end, is kept. Doubling
        // the backslash does not protect the n: the first one is copied and the second still forms
        // the break.
        if (text[i] == '\\' && i + 1 < length && text[i + 1] == 'n') {
            copy += "\r\n";
            ++i;
        } else {
            copy += text[i];
        }
    }
    return newText(copy);
}

// Signed overflow is undefined in C++, so the three wrap functions calculate on unsigned values
// and convert back: 2147483647 + 1 gives -2147483648.
inline int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// Integer "^": 1 for R = 0; the exact integer power while it stays within int32 and R >= 0;
// otherwise the double power limited to +-1e38, as a float.
TypedValue integerPower(int32_t base, int32_t exponent) {
    if (exponent == 0)
        return integerValue(1);
    // The double power only decides which form the result takes; an integer result is calculated
    // separately so that it is exact. 2^30 stays an integer, while 2^31 = 2147483648 is over the
    // limit and becomes a float. A negative exponent gives a float too: 2^-1 is 0.5 and 1^-1 is
    // 1.0.
    double power = std::pow(static_cast<double>(base), static_cast<double>(exponent));
    if (exponent >= 0 && power >= -2147483647.0 && power <= 2147483647.0) {
        // For the bases 0, 1 and -1 the power stays in range however large the exponent is, so
        // they are answered directly; the loop below stops after 32 factors and relies on the
        // exponent being small.
        if (base == 0 || base == 1)
            return integerValue(base);
        if (base == -1)
            return integerValue((exponent & 1) ? -1 : 1);
        int64_t product = 1;  // |base| >= 2 here, so at most 30 factors
        for (int32_t k = 0; k < exponent && k < 32; ++k)
            product *= base;
        return integerValue(static_cast<int32_t>(product));
    }
    if (std::isnan(power))
        return floatValue(static_cast<float>(power));
    // Keeps the value inside the float range before the cast, infinities included: 0^-1 is
    // infinite as a double and comes out as 1e38.
    power = power > 1e38 ? 1e38 : power < -1e38 ? -1e38 : power;
    return floatValue(static_cast<float>(power));
}

// The range test relies on the codes from OpLess to OpEqual being consecutive with nothing but
// comparisons between them; OpNotEqual lies apart and is tested by itself.
bool isComparison(int op) { return (op >= OpLess && op <= OpEqual) || op == OpNotEqual; }
bool isArithmetic(int op) {
    return op == OpSubtract || op == OpAdd || op == OpMultiply || op == OpDivide || op == OpPower || op == OpMod;
}

// Turns a three-way order (negative, zero or positive) into the 0 or 1 of the operator. Only the
// sign of order counts.
int32_t comparisonResult(int op, int order) {
    switch (op) {
    case OpLess: return order < 0;
    case OpLessEqual: return order <= 0;
    case OpGreater: return order > 0;
    case OpGreaterEqual: return order >= 0;
    case OpEqual: return order == 0;
    default: return order != 0;  // OpNotEqual
    }
}

// There is no case for OpDivide, because both callers' paths turn a division into a float one
// before it could get here.
TypedValue integerOperation(int op, int32_t a, int32_t b) {
    switch (op) {
    case OpSubtract: return integerValue(wrapSub(a, b));
    case OpAdd: return integerValue(wrapAdd(a, b));
    case OpMultiply: return integerValue(wrapMul(a, b));
    // A divisor of 0 gives 0 instead of a fault. -1 is singled out because -2147483648 % -1
    // overflows, and the remainder by -1 is 0 for every other number anyway. The sign follows the
    // left operand: -7 mod 3 is -1.
    case OpMod: return integerValue(b == 0 || b == -1 ? 0 : a % b);
    case OpPower: return integerPower(a, b);
    case OpLess: return integerValue(a < b);
    case OpLessEqual: return integerValue(a <= b);
    case OpGreater: return integerValue(a > b);
    case OpGreaterEqual: return integerValue(a >= b);
    case OpEqual: return integerValue(a == b);
    case OpNotEqual: return integerValue(a != b);
    case OpAnd: return integerValue(a != 0 && b != 0);
    case OpOr: return integerValue(a != 0 || b != 0);
    default: return integerValue(0);
    }
}

// Comparisons and the logical operators return an integer 0 or 1 even for floats; only the
// arithmetic ones return a float. Division and remainder by 0.0 give 0.0.
TypedValue floatOperation(int op, float a, float b) {
    switch (op) {
    case OpSubtract: return floatValue(a - b);
    case OpAdd: return floatValue(a + b);
    case OpMultiply: return floatValue(a * b);
    case OpDivide: return floatValue(b == 0.0f ? 0.0f : a / b);
    case OpMod: return floatValue(b == 0.0f ? 0.0f : static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b))));
    case OpPower:
        return floatValue(b == 0.0f ? 1.0f : static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b))));
    case OpLess: return integerValue(a < b);
    case OpLessEqual: return integerValue(a <= b);
    case OpGreater: return integerValue(a > b);
    case OpGreaterEqual: return integerValue(a >= b);
    case OpEqual: return integerValue(a == b);
    case OpNotEqual: return integerValue(a != b);
    case OpAnd: return integerValue(a != 0.0f && b != 0.0f);
    case OpOr: return integerValue(a != 0.0f || b != 0.0f);
    default: return integerValue(0);
    }
}

// Brings the operands to a common type (texts, integers, floats in that order of rules) and
// applies the operator. The result replaces L; R is consumed. Returns 0 or an error code.
int binaryOperation(int op, TypedValue& left, TypedValue& right) {
    // Texts are settled first. Two numeric texts under an arithmetic operator become floats, so
    // "2" + "3" is 5.0. A numeric text beside an integer becomes a float, so "2" = 2 compares as
    // numbers. A numeric text beside a float is not matched by these rules and is read as an
    // integer further down.
    if (left.type == TypeString || right.type == TypeString) {
        const bool leftText = left.type == TypeString, rightText = right.type == TypeString;
        if (leftText && rightText && isArithmetic(op) && isNumber(textOf(left)) && isNumber(textOf(right))) {
            forceFloat(left);
            forceFloat(right);
        } else if (leftText && right.type == TypeInteger && isNumber(textOf(left))) {
            forceFloat(left);
        } else if (rightText && left.type == TypeInteger && isNumber(textOf(right))) {
            forceFloat(right);
        }
        // A text still here beside an integer is not numeric, so the integer is turned into a text
        // and the two are compared as texts. On a failed conversion both operands stay on the
        // stack, where RunState frees them.
        if (isComparison(op)) {
            if (left.type == TypeString && right.type == TypeInteger && !forceString(right))
                return ErrNoMemory;
            if (right.type == TypeString && left.type == TypeInteger && !forceString(left))
                return ErrNoMemory;
        }
        // Two texts that are left are compared without case; an operator that is no comparison
        // gives 0 for them. Both texts must be released here, because the caller only lowers the
        // depth afterwards and would lose the right one.
        if (left.type == TypeString && right.type == TypeString) {
            int32_t result = isComparison(op) ? comparisonResult(op, compareNoCaseText(textOf(left), textOf(right))) : 0;
            release(left);
            release(right);
            left = integerValue(result);
            return 0;
        }
    }
    if (left.type != TypeInteger && left.type != TypeFloat)
        forceInteger(left);
    if (right.type != TypeInteger && right.type != TypeFloat)
        forceInteger(right);
    // "/" divides as floats whatever its operands, a text read as its integer included.
    if (op == OpDivide && left.type == TypeInteger)
        forceFloat(left);
    // One float operand makes the whole operation a float one, and the integer beside it is
    // rounded to float precision: 16777217 becomes 16777216.
    if (left.type == TypeFloat || right.type == TypeFloat) {
        const float a = left.type == TypeFloat ? left.f : static_cast<float>(left.i);
        const float b = right.type == TypeFloat ? right.f : static_cast<float>(right.i);
        left = floatOperation(op, a, b);
    } else {
        left = integerOperation(op, left.i, right.i);
    }
    return 0;
}

// One run's value stack and locals; whatever is left in them is freed when the run ends.
struct RunState {
    // Left uninitialised: only slots below depth are ever read.
    union Slots {
        // The empty constructor keeps the slots from being initialised on every run. A slot must
        // therefore be written before depth is raised past it, and an old value above depth must
        // never be released.
        Slots() {}
        TypedValue value[ValueStackSlots];
    } slots;
    // Points into this same object, so a RunState has to stay where it was created.
    TypedValue* const stack = slots.value;
    int depth = 0;
    std::unique_ptr<TypedValue[]> locals;
    int localCount = 0;
    bool localsDeclared = false;

    // Every early return of the interpreter relies on this to free its texts. A value moved
    // elsewhere must be taken out of depth first, or its text would be freed twice.
    ~RunState() {
        for (int i = 0; i < depth; ++i)
            release(stack[i]);
        for (int i = 0; i < localCount; ++i)
            release(locals[static_cast<size_t>(i)]);
    }
};

// Keeps the running item and the nesting depth for one run, restoring them on every exit.
struct RunScope {
    ListItem* savedItem;
    explicit RunScope(ListItem* owningItem) : savedItem(theRunningItem) {
        ++runDepth;
        theRunningItem = owningItem;
    }
    // The item is restored for the caller first. Only the outermost scope brings the count to 0
    // and frees what was retired during the runs.
    ~RunScope() {
        theRunningItem = savedItem;
        if (--runDepth == 0 && (!retiredCode.empty() || !retiredSymbols.empty()))
            releaseRetired();
    }
};

bool interruptKeyPressed() { return host().interruptRequested(); }

// Expects pc at the built-in's id byte, before it is advanced; OpBuiltinN carries its count in the
// byte after the id.
int builtinArgumentCount(int op, const ByteCode* pc) {
    switch (op) {
    case OpBuiltin1: return 1;
    case OpBuiltin2: return 2;
    case OpBuiltin3: return 3;
    case OpBuiltin4: return 4;
    default: return pc[1];  // OpBuiltinN
    }
}

}  // namespace

ListItem* runningItem() { return theRunningItem; }

// Counts nested runs together with the EvaluationNestingGuard objects that were let in, since both
// raise the same counter.
int evaluationDepth() { return runDepth; }

// Returns 1 with ErrUserInterrupt already set, so callers return that code without setting it
// again. Any answer but Yes lets the evaluation go on.
int checkUserInterrupt(const char* name) {
    if (!interruptKeyPressed())
        return 0;
    int answer = showMessageBox("User Interrupt", MsgYesNoCancel,
                                "The application was interrupted while evaluating \"%s.\" Do you wish to abort the "
                                "evaluation?\r\n\r\nAborting evaluation can cause incorrect character sheet values and "
                                "unpredictable behavior.",
                                name ? name : "");
    if (answer != ResultYes)
        return 0;
    setExprError(ErrUserInterrupt, name ? name : "");
    return 1;
}

// Shares the counter and limit of the runs themselves. When the limit is reached the counter is
// left alone and the error is set; entered_ remembers this so that the destructor does not lower a
// count that was never raised.
EvaluationNestingGuard::EvaluationNestingGuard() : entered_(runDepth < MaxEvaluationNesting) {
    if (entered_)
        ++runDepth;
    else
        setExprError(ErrTooComplicated);
}

EvaluationNestingGuard::~EvaluationNestingGuard() {
    if (entered_ && --runDepth == 0 && (!retiredCode.empty() || !retiredSymbols.empty()))
        releaseRetired();
}

void retireCode(std::vector<ByteCode>&& code) {
    if (code.empty())
        return;
    // With nothing running the bytes can go at once; the swap gives back the memory, which clear()
    // alone need not do.
    if (runDepth == 0) {
        std::vector<ByteCode>().swap(code);
        return;
    }
    // Moving the vector hands over its buffer without relocating the bytes, so the pointers a
    // running interpreter holds into this code stay valid. The caller is left with an empty vector
    // in either case.
    retiredCode.push_back(std::move(code));
    code.clear();
}

// Takes ownership of the symbol. During an evaluation the delete is put off, because an array
// reference on some value stack may still point at it.
void disposeSymbol(Symbol* symbol) {
    if (runDepth == 0)
        delete symbol;
    else
        retiredSymbols.push_back(symbol);
}

namespace {

// One run. Only a procedure's result goes back onto its caller's stack, so only it may be an array
// reference; every other result leaves the evaluation and must be an integer, a float or a text.
int execute(SymbolTable* table, const char* name, std::span<const ByteCode> code, TypedValue* result,
            const TypedValue* args, int argCount, ListItem* owningItem, bool procedureCall) {
    // Tested before RunScope exists, so a refused run leaves the depth and the running item
    // untouched. This is also what stops endless recursion between procedures.
    if (runDepth >= MaxEvaluationNesting)
        return setExprError(ErrTooComplicated);
    // The scope comes before the interrupt question, so code retired while the message box is open
    // is kept until this run has ended. It also comes before RunState, whose values are therefore
    // freed before any retired symbol.
    RunScope scope(owningItem);
    if (checkUserInterrupt(name))
        return ErrUserInterrupt;

    RunState state;
    TypedValue* const stack = state.stack;
    int& depth = state.depth;
    const ByteCode* const begin = code.data();
    const ByteCode* const end = begin + code.size();
    const ByteCode* pc = begin;

    auto fail = [](int error) { return setExprError(error); };
// These macros return from execute directly. They must come before the read, pop or push they
// guard; values already on the stack are freed by RunState.
#define SCRIVAN_NEED_OPERAND(bytes) \
    if (end - pc < (bytes))         \
        return fail(ErrInternal);
#define SCRIVAN_NEED_VALUES(n) \
    if (depth < (n))           \
        return fail(ErrStackUnderflow);
#define SCRIVAN_NEED_ROOM() \
    if (depth >= ValueStackSlots) \
        return fail(ErrStackOverflow);

    while (true) {
        if (pc >= end)
            return fail(ErrInternal);
        const int op = *pc++;
        switch (op) {
        case OpEnd:
            // A complete expression leaves exactly one value. The result is replaced only after
            // all checks, so a failed run leaves the caller's value as it was.
            if (depth != 1)
                return fail(ErrIncomplete);
            if (!isPlainValue(stack[0]) && !(procedureCall && stack[0].type == TypeArrayRef))
                return fail(ErrWrongTypeForIndexing);
            freeValue(*result);
            *result = stack[0];
            // The value now belongs to the caller; dropping the depth to 0 keeps RunState from
            // freeing its text.
            depth = 0;
            ExprError = 0;
            return 0;

        case OpInteger:
            SCRIVAN_NEED_OPERAND(4);
            SCRIVAN_NEED_ROOM();
            stack[depth++] = integerValue(static_cast<int32_t>(readOperand32(pc)));
            pc += 4;
            break;
        case OpFloat:
            SCRIVAN_NEED_OPERAND(4);
            SCRIVAN_NEED_ROOM();
            stack[depth++] = floatValue(readFloatOperand(pc));
            pc += 4;
            break;
        case OpString: {
            const char* text = reinterpret_cast<const char*>(pc);
            // The constant stands in the code itself, ended by a NUL: "ab" takes three bytes after
            // the operation. The search stops at the end of the code, so a constant without its
            // NUL is an error.
            const void* nul = std::memchr(text, '\0', static_cast<size_t>(end - pc));
            if (!nul)
                return fail(ErrInternal);
            SCRIVAN_NEED_ROOM();
            size_t length = static_cast<size_t>(static_cast<const char*>(nul) - text);
            char* copy = duplicateConstant(text, length);
            if (!copy) {
                showMessage("No memory to duplicate string constant");
                return fail(ErrNoMemory);
            }
            stack[depth].type = TypeString;
            stack[depth++].s = copy;
            pc += length + 1;
            break;
        }
        case OpVariable:
        case OpValueWithoutBonus:
        case OpBonus: {
            SCRIVAN_NEED_OPERAND(4);
            SCRIVAN_NEED_ROOM();
            const Symbol* symbol = symbolFromHandle(readOperand32(pc));
            pc += 4;
            if (!symbol)
                return fail(ErrSymbolUndefined);
            const TypedValue& value = symbol->value;
            TypedValue& top = stack[depth];
            // A plain read of a variable whose value is 0 yields its bonus, as a float: value 0
            // with bonus 1.5 reads as 1.5. Any other value is returned without adding the bonus
            // here.
            if (op == OpBonus || (op == OpVariable && isNumericZero(value))) {
                top = floatValue(symbol->bonus);
            } else if (op == OpValueWithoutBonus) {
                if (value.type == TypeFloat)
                    top = floatValue(value.f - symbol->bonus);
                else if (value.type == TypeInteger)
                    top = integerValue(wrapSub(value.i, floatToInt(symbol->bonus)));
                else
                    top = integerValue(floatToInt(symbol->bonus));
            } else if (value.type == TypeString) {
                if (!copyValue(top, value))
                    return fail(ErrNoMemory);
            } else {
                top = value;
            }
            // Raised only after the slot is filled, so a failed text copy leaves no half-made
            // value for RunState to free.
            ++depth;
            break;
        }
        case OpArray: {
            SCRIVAN_NEED_OPERAND(4);
            SCRIVAN_NEED_ROOM();
            Symbol* symbol = symbolFromHandle(readOperand32(pc));
            pc += 4;
            if (!symbol)
                return fail(ErrWrongTypeForIndexing);
            stack[depth].type = TypeArrayRef;
            stack[depth++].array = symbol;
            break;
        }
        case OpArgument: {
            SCRIVAN_NEED_OPERAND(1);
            const int n = *pc++;
            if (depth >= ValueStackSlots || !args)
                return fail(ErrStackOverflow);
            // Arguments count from 1, and one the caller did not pass reads as 0. The value is
            // copied because the arguments still belong to the caller.
            if (n >= 1 && n <= argCount) {
                if (!copyValue(stack[depth], args[n - 1]))
                    return fail(ErrNoMemory);
            } else {
                stack[depth] = integerValue(0);
            }
            ++depth;
            break;
        }
        case OpLocal: {
            SCRIVAN_NEED_OPERAND(1);
            const int n = *pc++;
            if (depth >= ValueStackSlots || !state.localsDeclared)
                return fail(ErrStackOverflow);
            if (n < state.localCount) {
                if (!copyValue(stack[depth], state.locals[static_cast<size_t>(n)]))
                    return fail(ErrNoMemory);
            } else {
                stack[depth] = integerValue(0);
            }
            ++depth;
            break;
        }
        case OpLocalRef: {
            SCRIVAN_NEED_OPERAND(1);
            const int n = *pc++;
            if (depth >= ValueStackSlots || !state.localsDeclared)
                return fail(ErrStackOverflow);
            // Pushes only the local's number; OpAssign checks it against the count when it is
            // used.
            stack[depth].type = TypeLocalRef;
            stack[depth++].local = n;
            break;
        }

        case OpNegate: {
            SCRIVAN_NEED_VALUES(1);
            TypedValue& top = stack[depth - 1];
            if (top.type == TypeFloat) {
                top.f = -top.f;
            } else {
                forceInteger(top);
                // -2147483648 wraps to itself. That suits the literal 2147483648, which the lexer
                // already holds as its negative.
                top.i = wrapSub(0, top.i);
            }
            break;
        }
        case OpUnaryPlus:
            break;
        case OpNot: {
            SCRIVAN_NEED_VALUES(1);
            TypedValue& top = stack[depth - 1];
            bool truth = truthOf(top);
            release(top);
            top = integerValue(truth ? 0 : 1);
            break;
        }
        case OpSelect: {
            SCRIVAN_NEED_VALUES(3);
            TypedValue& condition = stack[depth - 3];
            bool truth = truthOf(condition);
            release(condition);
            // Both alternatives have been evaluated by now, so the unused one only has to be
            // released. The chosen one moves into the condition's slot, and lowering the depth by
            // 2 drops its old slot without freeing the text.
            if (truth) {
                release(stack[depth - 1]);
                condition = stack[depth - 2];
            } else {
                release(stack[depth - 2]);
                condition = stack[depth - 1];
            }
            depth -= 2;
            break;
        }
        case OpIndex: {
            SCRIVAN_NEED_VALUES(2);
            TypedValue& array = stack[depth - 2];
            TypedValue& index = stack[depth - 1];
            forceInteger(index);
            if (array.type != TypeArrayRef)
                return fail(ErrWrongTypeForIndexing);
            const std::vector<TypedValue>& elements = array.array->elements;
            TypedValue element = integerValue(0);
            if (!elements.empty()) {
                int32_t n = index.i;
                // Indexes count from 1 and are held within the array: with 5 elements, 0 and -3
                // read the first one and 9 reads the last. An empty array gives 0.
                size_t at = n < 1 ? 0 : static_cast<size_t>(n) > elements.size() ? elements.size() - 1 : static_cast<size_t>(n - 1);
                if (!copyValue(element, elements[at]))
                    return fail(ErrNoMemory);
            }
            --depth;
            array = element;
            break;
        }
        case OpAssign: {
            SCRIVAN_NEED_VALUES(2);
            TypedValue& target = stack[depth - 2];
            TypedValue& value = stack[depth - 1];
            if (target.type != TypeLocalRef || target.local < 0 || target.local >= state.localCount)
                return fail(ErrInternal);
            TypedValue& local = state.locals[static_cast<size_t>(target.local)];
            // The old text must go before it is overwritten. This holds for assigning a local to
            // itself too, as OpLocal pushed an independent copy.
            release(local);
            local = value;  // the value moves from the stack into the local
            depth -= 2;
            break;
        }
        case OpDeclareLocals: {
            SCRIVAN_NEED_OPERAND(1);
            const int n = *pc++;
            if (state.localsDeclared)
                return fail(ErrInternal);
            state.locals.reset(new (std::nothrow) TypedValue[static_cast<size_t>(n > 0 ? n : 1)]);
            if (!state.locals)
                return fail(ErrNoMemory);
            // Set only after the allocation has succeeded, since RunState walks localCount entries
            // when it ends.
            state.localCount = n;
            state.localsDeclared = true;
            break;
        }
        case OpJumpIfFalse: {
            SCRIVAN_NEED_OPERAND(4);
            SCRIVAN_NEED_VALUES(1);
            // Both kinds of jump ask for an interrupt, so a loop can be stopped however long it
            // runs.
            if (checkUserInterrupt(name))
                return ErrUserInterrupt;
            TypedValue& condition = stack[--depth];
            bool truth = truthOf(condition);
            release(condition);
            if (truth) {
                pc += 4;
                break;
            }
            // The target is an offset from the start of the code, not from the jump: 12 means
            // begin + 12, forwards or backwards.
            int32_t target = static_cast<int32_t>(readOperand32(pc));
            if (target < 0 || target >= static_cast<int32_t>(code.size()))
                return fail(ErrInternal);
            pc = begin + target;
            break;
        }
        case OpJump: {
            SCRIVAN_NEED_OPERAND(4);
            int32_t target = static_cast<int32_t>(readOperand32(pc));
            if (target < 0 || target >= static_cast<int32_t>(code.size()))
                return fail(ErrInternal);
            pc = begin + target;
            if (checkUserInterrupt(name))
                return ErrUserInterrupt;
            break;
        }
        case OpCall: {
            SCRIVAN_NEED_OPERAND(5);
            const Symbol* procedure = symbolFromHandle(readOperand32(pc));
            const int count = pc[4];
            pc += 5;
            SCRIVAN_NEED_ROOM();
            if (!procedure)
                return fail(ErrSymbolUndefined);
            if (depth < procedure->argumentCount || depth < count)
                return fail(ErrStackUnderflow);
            TypedValue value = integerValue(0);
            if (procedure->hasCode()) {
                // The procedure reads its arguments straight from this stack, so they stay in
                // place until it returns. A procedure without code is not run and yields 0.
                int error = execute(table, procedure->name.c_str(), procedure->code, &value, stack + (depth - count),
                                    count, theRunningItem, true);
                if (error)
                    return error;
            }
            for (int i = 0; i < count; ++i)
                release(stack[--depth]);
            // No new check for room is needed: the one before the call still holds, as the
            // arguments have only been taken off since.
            stack[depth++] = value;
            break;
        }
        case OpBuiltin1:
        case OpBuiltin2:
        case OpBuiltin3:
        case OpBuiltin4:
        case OpBuiltinN: {
            SCRIVAN_NEED_OPERAND(op == OpBuiltinN ? 2 : 1);
            const int id = pc[0];
            const int count = builtinArgumentCount(op, pc);
            pc += op == OpBuiltinN ? 2 : 1;
            SCRIVAN_NEED_VALUES(count);
            TypedValue value = integerValue(0);
            // Each call starts with no present error, so a failure quotes only what this call raised.
            setExprError(ErrNone);
            int error = callBuiltin(id, table, stack + (depth - count), count, value);
            for (int i = 0; i < count; ++i)
                release(stack[--depth]);
            if (error) {
                release(value);
                return error == ExprError ? error : fail(error);  // a built-in that raised its error keeps its name
            }
            // Only a built-in called with no arguments can meet a full stack here; otherwise the
            // released arguments have made room. The value is not on the stack yet, so it has to
            // be released by hand.
            if (depth >= ValueStackSlots) {
                release(value);
                return fail(ErrStackOverflow);
            }
            stack[depth++] = value;
            break;
        }

// Binary operators: two integers or two floats are handled here, any other pair by binaryOperation.
#define SCRIVAN_BINARY(integerResult, floatResult)                                   \
    {                                                                                \
        SCRIVAN_NEED_VALUES(2);                                                      \
        TypedValue& left = stack[depth - 2];                                         \
        TypedValue& right = stack[depth - 1];                                        \
        if (left.type == TypeInteger && right.type == TypeInteger) {                 \
            const int32_t a = left.i, b = right.i;                                   \
            left = integerResult;                                                    \
        } else if (left.type == TypeFloat && right.type == TypeFloat) {              \
            const float a = left.f, b = right.f;                                     \
            left = floatResult;                                                      \
        } else if (int error = binaryOperation(op, left, right)) {                   \
            return fail(error);                                                      \
        }                                                                            \
        --depth;                                                                     \
        break;                                                                       \
    }
        // In these arguments a and b are the macro's own operand variables, integers in the first
        // expression and floats in the second. The result goes into the left slot, and the right
        // one is dropped without a release because it no longer holds a text.
        case OpAdd:
            SCRIVAN_BINARY(integerValue(wrapAdd(a, b)), floatValue(a + b))
        case OpSubtract:
            SCRIVAN_BINARY(integerValue(wrapSub(a, b)), floatValue(a - b))
        case OpMultiply:
            SCRIVAN_BINARY(integerValue(wrapMul(a, b)), floatValue(a * b))
        case OpDivide:
            SCRIVAN_BINARY(floatValue(b == 0 ? 0.0f : static_cast<float>(a) / static_cast<float>(b)),
                           floatValue(b == 0.0f ? 0.0f : a / b))
        case OpLess:
            SCRIVAN_BINARY(integerValue(a < b), integerValue(a < b))
        case OpLessEqual:
            SCRIVAN_BINARY(integerValue(a <= b), integerValue(a <= b))
        case OpGreater:
            SCRIVAN_BINARY(integerValue(a > b), integerValue(a > b))
        case OpGreaterEqual:
            SCRIVAN_BINARY(integerValue(a >= b), integerValue(a >= b))
        case OpEqual:
            SCRIVAN_BINARY(integerValue(a == b), integerValue(a == b))
        case OpNotEqual:
            SCRIVAN_BINARY(integerValue(a != b), integerValue(a != b))
        case OpPower:
        case OpAnd:
        case OpOr:
        case OpMod:
            SCRIVAN_BINARY(integerOperation(op, a, b), floatOperation(op, a, b))
#undef SCRIVAN_BINARY

        default:
            return fail(ErrInternal);
        }
    }
#undef SCRIVAN_NEED_OPERAND
#undef SCRIVAN_NEED_VALUES
#undef SCRIVAN_NEED_ROOM
}

}  // namespace

// The result must already hold a valid value, since it is freed before being replaced on success.
// Arguments are only copied and stay the caller's. Unlike a procedure call from within the code,
// this entry refuses an array reference as the result.
int runCode(SymbolTable* table, const char* name, std::span<const ByteCode> code, TypedValue* result,
            const TypedValue* args, int argCount, ListItem* owningItem) {
    return execute(table, name, code, result, args, argCount, owningItem, false);
}

}  // namespace scrivan
