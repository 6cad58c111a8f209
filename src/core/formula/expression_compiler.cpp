// The formula compiler: operator-precedence translation into byte code, name binding, and the
// statements of procedure bodies (locals, assignments, return, if, while).
#include "formula/expression_compiler.h"

#include <cstring>

#include "base/text.h"
#include "formula/builtin_table.h"
#include "formula/expression_error.h"
#include "formula/expression_lexer.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan {

// Turns formula text, or a procedure body in braces, into postfix byte code in one pass over the
// tokens. compileText builds a Compiler for the call; compile looks at the first token and goes to
// compileExpression or to compileProcedureBody, whose statements use compileExpression for their
// conditions and values. Operands are written at once, while operators wait on a stack until a
// token that binds no tighter pops them. The methods share position_, the offset of the next code
// byte, and identifier_, which a later read may overwrite. Failures come back as negative numbers,
// already stored by setExprError.
bool CodeBuffer::grow(int length, int needed) {
    if (capacity() >= length + needed)
        return true;
    // With capacity 200, 190 bytes used and 20 needed, 210 does not fit, so the new capacity is
    // 200 + 20 + 128 = 348. The resize may move the bytes: keep offsets into the buffer, and take
    // a pointer only after growing.
    int newCapacity = capacity() + needed + CodeBufferGrowthSlack;
    if (newCapacity > MaxCodeBytes)
        return false;
    bytes.resize(static_cast<size_t>(newCapacity), 0);
    return true;
}

namespace {

// A higher number binds tighter. An incoming token pops the stacked operators whose number is
// equal or higher, so equal operators group from the left: 8 - 3 - 2 becomes 8 3 - 2 -, that is (8
// - 3) - 2.
int precedenceOf(int token) {
    switch (token) {
    case TokOpenParen: return 100;
    case OpIndex: return 90;
    case OpCall: case OpBuiltinN: case OpBuiltin4: return 80;
    // compileExpression tests for the number 70 to recognise prefix operators, so a binary
    // operator must not share it. As 70 is above the 65 of OpPower, a leading minus is applied
    // before the power: -2 ^ 2 negates 2 first.
    case OpBuiltin1: case OpBuiltin2: case OpBuiltin3: case OpNegate: case OpUnaryPlus: case OpNot: return 70;
    case OpPower: return 65;
    case OpMultiply: case OpDivide: case OpMod: return 60;
    case OpSubtract: case OpAdd: return 50;
    case OpLess: case OpLessEqual: case OpGreater: case OpGreaterEqual: case OpEqual: case OpNotEqual: return 40;
    case OpAnd: return 39;
    case OpOr: return 38;
    // One above OpSelect: a colon pops the operators of the middle operand but leaves the OpSelect
    // waiting for its last one.
    case TokColon: return 37;
    case OpSelect: return 36;
    case OpAssign: return 33;
    case TokComma: return 30;
    case TokCloseBracket: return 25;
    case TokCloseParen: return 20;
    // Above TokBottom and below the operators, so the end of an expression pops everything except
    // the bottom entry.
    case OpEnd: return 10;
    case TokBottom: return 0;
    // Operands give -1. compileExpression relies on the negative number to tell a binary minus,
    // which follows an operand, from a unary one.
    case OpVariable: case OpInteger: case TokBadCharacter: case OpFloat: case OpString: case OpArgument:
    case TokIdentifier: case OpArray: case OpValueWithoutBonus: case OpBonus: case OpLocal:
        return -1;
    default:
        return -2;
    }
}

// An operator waiting on the stack of compileExpression until the code of its operands has been
// written.
struct OperatorEntry {
    int token;
    uint32_t value;     // built-in id or procedure handle
    int count = -1;     // a call's argument count once its parentheses closed; -1 without parentheses
    int callOf = -1;    // for "(": the stack index of the call it opens, or -1
};

// Tokens after which an opening parenthesis starts an argument list instead of a plain group.
bool isCall(int token) {
    return token == OpCall || token == OpBuiltinN || token == OpBuiltin4 || token == OpBuiltin1 ||
           token == OpBuiltin2 || token == OpBuiltin3;
}

// One compile: the text, the code being written and what the names resolve against.
class Compiler {
public:
    Compiler(SymbolTable* table, std::string_view text, CodeBuffer& code, std::span<const std::string> arguments,
             int* namesReferenced)
        : table_(table), text_(text), code_(code), arguments_(arguments), namesReferenced_(namesReferenced) {}

    int compile();

private:
    // Reads the token at position; false after a lexer failure (the error code is in *error).
    bool read(size_t& position, ExprToken& token, int* error);
    // On success the stop token is still unread and the result is the code position, not 0, so
    // callers must test for a negative result. endedByText tells whether the text ran out first.
    int compileExpression(size_t& position, int stopToken, bool* endedByText = nullptr);
    int compileProcedureBody(size_t position);
    int compileStatement(size_t& position, int* firstToken);
    int compileStatementsUntil(size_t& position, std::initializer_list<int> enders, int* ender);
    int compileIf(size_t& position);
    int compileWhile(size_t& position);

    int resolveIdentifier(ExprToken& token);
    Symbol* lookupOrPlaceholder(std::string_view name, int* error);
    int localIndex(std::string_view name) const;
    int argumentIndex(std::string_view name) const;

    bool ensureRoom(int bytes);
    int emitByte(int byte);
    int emit32(uint32_t value);
    int emitOperator(const OperatorEntry& entry);
    int emitString(std::string_view text);
    void patch32(int at, uint32_t value) { writeOperand32(code_.bytes.data() + at, value); }
    std::string tokenSourceText(size_t start, size_t end) const;

    SymbolTable* table_;
    std::string_view text_;
    CodeBuffer& code_;
    std::span<const std::string> arguments_;
    int* namesReferenced_;
    // Counts the bytes written so far; bytes.size() is the capacity and is usually larger.
    int position_ = 0;  // code position
    std::vector<std::string> locals_;
    std::string resolvedText_;  // a text the resolver supplied, until it is emitted
    int statementDepth_ = 0;
    // One buffer for all tokens: copy a name out of it before reading on if it is still needed.
    char identifier_[IdentifierBufferBytes] = {};
};

bool Compiler::read(size_t& position, ExprToken& token, int* error) {
    // LexEnd stands for both the end of the text and a token that cannot be read; token.code tells
    // them apart, being OpEnd at a true end.
    size_t next = nextExprToken(text_, position, token, identifier_, sizeof identifier_);
    if (next == LexEnd) {
        position = text_.size();
        if (token.code != OpEnd) {
            // An unterminated string sets -10 itself; an unterminated backquoted name reads the same way.
            *error = token.tooLarge ? ErrNumberTooLarge : ErrIllFormedString;
            return false;
        }
        return true;
    }
    position = next;
    return true;
}

bool Compiler::ensureRoom(int bytes) {
    // Operators popped in one step may need more than the per-token headroom.
    return code_.grow(position_, bytes);
}

int Compiler::emitByte(int byte) {
    if (!ensureRoom(1))
        return setExprError(ErrNoMemory);
    code_.bytes[static_cast<size_t>(position_++)] = static_cast<ByteCode>(byte);
    return 0;
}

int Compiler::emit32(uint32_t value) {
    if (!ensureRoom(4))
        return setExprError(ErrNoMemory);
    writeOperand32(code_.bytes.data() + position_, value);
    position_ += 4;
    return 0;
}

int Compiler::emitOperator(const OperatorEntry& entry) {
    // The argument count is written as one byte, so it is held to MaxCallArguments; a call without
    // parentheses has count -1 and is written as 0.
    int count = entry.count < 0 ? 0 : entry.count > MaxCallArguments ? MaxCallArguments : entry.count;
    if (int e = emitByte(entry.token))
        return e;
    switch (entry.token) {
    // These four carry their id alone. OpBuiltinN adds the argument count, and OpCall has a
    // four-byte handle followed by the count, so the operand length depends on the opcode.
    case OpBuiltin1: case OpBuiltin2: case OpBuiltin3: case OpBuiltin4:
        return emitByte(static_cast<int>(entry.value));
    case OpBuiltinN:
        if (int e = emitByte(static_cast<int>(entry.value)))
            return e;
        return emitByte(count);
    case OpCall:
        if (int e = emit32(entry.value))
            return e;
        return emitByte(count);
    default:
        return 0;
    }
}

int Compiler::emitString(std::string_view text) {
    // Two bytes beyond the text: the opcode in front and the zero at the end.
    if (!code_.grow(position_, static_cast<int>(text.size()) + 2))
        return setExprError(ErrNoMemory);
    ByteCode* out = code_.bytes.data() + position_;
    *out++ = OpString;
    for (size_t i = 0; i < text.size(); ++i) {
        // The two characters \n become carriage return and line feed, again two bytes, so the
        // length stays as reserved. The four characters a\nb give four bytes, six with opcode and
        // zero. A backslash at the very end is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            *out++ = '\r';
            *out++ = '\n';
            ++i;
        } else {
            *out++ = static_cast<ByteCode>(text[i]);
        }
    }
    *out = '\0';
    position_ += static_cast<int>(text.size()) + 2;
    return 0;
}

std::string Compiler::tokenSourceText(size_t start, size_t end) const {
    // The start was noted before the token was read, so it may lie on the blanks in front; they
    // are skipped to keep them out of the quoted error text.
    while (start < end && start < text_.size() && (text_[start] == ' ' || text_[start] == '\t' ||
                                                    text_[start] == '\r' || text_[start] == '\n'))
        ++start;
    if (start >= end || start >= text_.size())
        return std::string();
    return std::string(text_.substr(start, end - start));
}

// Locals count from 0 and -1 means not found, while argumentIndex counts from 1 and returns 0 for
// not found. The two results must be tested differently.
int Compiler::localIndex(std::string_view name) const {
    for (size_t i = 0; i < locals_.size(); ++i)
        if (compareNoCaseText(locals_[i], name) == 0)
            return static_cast<int>(i);
    return -1;
}

int Compiler::argumentIndex(std::string_view name) const {
    for (size_t i = 0; i < arguments_.size(); ++i)
        if (compareNoCaseText(arguments_[i], name) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

Symbol* Compiler::lookupOrPlaceholder(std::string_view name, int* error) {
    if (Symbol* symbol = findSymbol(table_, name))
        return symbol;
    // A name that is not yet defined gets a variable with the text "0", so the formula can be
    // compiled and bound to a handle before the real definition exists. The symbol stays in the
    // table even if the compile fails later.
    Symbol* symbol = defineVariable(table_, name, "0");
    if (!symbol) {
        *error = ErrSymbolUndefined;
        return nullptr;
    }
    symbol->set(SymbolPlaceholder);
    return symbol;
}

// Turns an identifier token into its operand or operator. Returns 0 or a negative error.
int Compiler::resolveIdentifier(ExprToken& token) {
    std::string_view name(identifier_);
    // Cleared before any lookup, so that a built-in, a local or even a name that fails to resolve
    // counts as a reference.
    if (namesReferenced_)
        *namesReferenced_ = 0;
    if (!table_)
        return setExprError(ErrOnlyConstants);
    // The order of the lookups decides which meaning wins: built-in, resolver, local, argument,
    // then symbol table. Moving one changes what existing formulas mean.
    if (const BuiltinEntry* builtin = findBuiltin(name)) {
        token.code = builtin->operation;
        token.integer = builtin->id;
        return 0;
    }
    // A number or string from the resolver is written into the code as a constant, so a later
    // change of the value shows only after a new compile. A type without a case here, or a null
    // array, falls through to the lookups below.
    if (table_->resolver) {
        TypedValue supplied;
        if (table_->resolver(identifier_, &supplied)) {
            switch (supplied.type) {
            case TypeInteger:
                token.code = OpInteger;
                token.integer = supplied.i;
                return 0;
            case TypeFloat:
                token.code = OpFloat;
                token.number = supplied.f;
                return 0;
            case TypeString:
                token.code = OpString;
                token.integer = 1;  // the text is in resolvedText_, not in the formula
                resolvedText_ = supplied.s ? supplied.s : "";
                return 0;
            case TypeArrayRef:
                if (supplied.array) {
                    token.code = OpArray;
                    token.integer = static_cast<int32_t>(supplied.array->handle);
                    return 0;
                }
                break;
            default:
                break;
            }
        }
    }
    if (int index = localIndex(name); index >= 0) {
        token.code = OpLocal;
        token.integer = index;
        return 0;
    }
    if (int index = argumentIndex(name); index > 0) {
        token.code = OpArgument;
        token.integer = index;
        return 0;
    }
    int error = 0;
    // The prefix is cut off for the lookup and chooses the opcode: ~abc looks up abc and gives
    // OpValueWithoutBonus with the handle of abc, &abc gives OpBonus. The name with its prefix has
    // already been tried in the lookups above.
    if (name[0] == '~' || name[0] == '&') {
        Symbol* symbol = lookupOrPlaceholder(name.substr(1), &error);
        if (!symbol)
            return setExprError(error, name);
        token.code = name[0] == '~' ? OpValueWithoutBonus : OpBonus;
        token.integer = static_cast<int32_t>(symbol->handle);
        return 0;
    }
    Symbol* symbol = lookupOrPlaceholder(name, &error);
    if (!symbol)
        return setExprError(error, name);
    // The symbol's kind is used directly as the token, so its values must be opcodes that
    // compileExpression knows: OpVariable or OpArray is then written as an operand, OpCall goes on
    // the operator stack.
    token.code = symbol->kind;
    token.integer = static_cast<int32_t>(symbol->handle);
    return 0;
}

// Operator-precedence translation. For 1 + 2 * 3, 1 is written and + stacked; 2 is written and *
// stacked, as the 50 of + is below 60; 3 is written, and the end pops * and then +. The code reads
// 1 2 3 * +.
int Compiler::compileExpression(size_t& position, int stopToken, bool* endedByText) {
    OperatorEntry stack[OperatorStackEntries];
    int top = 0;
    // The bottom entry has precedence 0, below every operator, so the popping loop needs no
    // separate test for an empty stack with ordinary tokens.
    stack[0] = {TokBottom, 0};
    int levels = 0;
    // counts[n] holds the arguments seen in the nth open parenthesis. The extra element is needed
    // because levels goes up before push can refuse the parenthesis that no longer fits.
    int counts[OperatorStackEntries + 1] = {};
    int previous = TokBottom;
    const int start = position_;
    if (endedByText)
        *endedByText = false;

    while (true) {
        const size_t tokenStart = position;
        ExprToken token;
        int error = 0;
        if (!read(position, token, &error))
            return setExprError(error);
        if (token.code == TokBadCharacter)
            return setExprError(ErrBadOperator);
        // Makes room ahead for the usual token; the emit functions still check for themselves.
        if (position_ + CodeHeadroom >= code_.capacity() && !code_.grow(position_, CodeGrowthStep))
            return setExprError(ErrNoMemory);

        // A closing parenthesis ends the expression only outside its own pairs. After the opening
        // parenthesis of a while, (a + 1) * 2) passes the first ")" at level 1 and stops at the
        // second at level 0. A semicolon stops at any level.
        bool stop = (token.code == stopToken && (stopToken != TokCloseParen || levels == 0)) ||
                    token.code == TokSemicolon;
        if (stop || token.code == OpEnd) {
            if (token.code == OpEnd && endedByText)
                *endedByText = true;
            // Steps back in front of the stop token, so the caller reads it and checks that it is
            // the right one.
            position = stop ? tokenStart : text_.size();
            token.code = OpEnd;  // pops what is left, like the end of the text
        }
        // A sign is unary at the start or after an operator, comma or opening parenthesis. Closing
        // parentheses and brackets have a positive precedence too but end an operand, so they are
        // excluded by name.
        if ((token.code == OpSubtract || token.code == OpAdd) && previous != TokCloseParen &&
            previous != TokCloseBracket && precedenceOf(previous) >= 0)
            token.code = token.code == OpSubtract ? OpNegate : OpUnaryPlus;
        if (token.code == TokIdentifier) {
            if (int e = resolveIdentifier(token))
                return e;
        }

        // 2147483648 is a whole number only as the operand of a unary minus.
        if (token.code == OpInteger && token.onlyNegated && previous != OpNegate)
            return setExprError(ErrNumberTooLarge);
        // Operands go straight into the code and skip the operator stack; previous is set so that
        // a following sign is taken as binary.
        switch (token.code) {
        case OpVariable: case OpArray: case OpValueWithoutBonus: case OpBonus: case OpInteger:
            if (int e = emitByte(token.code); e || (e = emit32(static_cast<uint32_t>(token.integer))))
                return e;
            previous = token.code;
            continue;
        case OpFloat: {
            uint32_t bits;
            // The bits are copied unchanged; a conversion to an integer would lose the fraction.
            std::memcpy(&bits, &token.number, sizeof bits);
            if (int e = emitByte(OpFloat); e || (e = emit32(bits)))
                return e;
            previous = token.code;
            continue;
        }
        case OpString: {
            // A nonzero integer marks a text from the resolver. Otherwise the string is a slice of
            // the formula itself.
            std::string_view text = token.integer ? std::string_view(resolvedText_)
                                                  : text_.substr(token.textStart, token.textLength);
            if (int e = emitString(text))
                return e;
            previous = token.code;
            continue;
        }
        case OpArgument: case OpLocal:
            if (int e = emitByte(token.code); e || (e = emitByte(token.integer)))
                return e;
            previous = token.code;
            continue;
        default:
            break;
        }

        const int precedence = precedenceOf(token.code);
        auto push = [&](const OperatorEntry& entry) {
            if (top + 1 >= OperatorStackEntries)
                return setExprError(ErrStackOverflow);
            stack[++top] = entry;
            return 0;
        };
        // Prefix operators are stacked without popping, since their operand is still to come. With
        // two signs in a row, equal precedence would otherwise write the first before its operand.
        if (precedence == 70) {
            if (int e = push({token.code, static_cast<uint32_t>(token.integer)}))
                return e;
            previous = token.code;
            continue;
        }
        OperatorEntry entry{token.code, static_cast<uint32_t>(token.integer)};
        if (token.code == TokOpenParen) {
            ++levels;
            counts[levels] = 1;
            // Remembers the call that this parenthesis belongs to, so that the closing one can
            // store the count there.
            entry.callOf = isCall(previous) && isCall(stack[top].token) ? top : -1;
        }
        if (token.code == TokComma && levels > 0)
            ++counts[levels];
        while (precedenceOf(stack[top].token) >= precedence) {
            const OperatorEntry& onTop = stack[top];
            // An open parenthesis stops the popping for every token, which keeps the operators
            // outside it waiting. A closing one removes it, and nothing is written for the pair.
            if (onTop.token == TokOpenParen) {
                if (token.code == TokCloseParen) {
                    // An empty pair "()" passes no argument at all.
                    int closed = previous == TokOpenParen ? 0 : counts[levels];
                    // The call stays on the stack and is written later with this count. In f(1, 2)
                    // + 3, the closing parenthesis stores 2, and the + pops the call.
                    if (onTop.callOf >= 0)
                        stack[onTop.callOf].count = closed;
                    --levels;
                    --top;
                }
                break;
            }
            // Works as a barrier like the parenthesis, but its closing bracket writes the index
            // operation, after the array and the index: a[1] gives a 1 OpIndex.
            if (onTop.token == OpIndex) {
                if (token.code == TokCloseBracket) {
                    if (int e = emitByte(OpIndex))
                        return e;
                    --top;
                }
                break;
            }
            // The bottom entry is reached here only by a token of negative precedence, one that
            // has no place in an expression.
            if (top == 0)
                return setExprError(ErrStackUnderflow);
            if (int e = emitOperator(onTop))
                return e;
            --top;
        }
        if (token.code == OpEnd)
            break;
        // Closers, commas and colons have done their work by popping; stacking them would leave
        // entries that nothing removes.
        if (token.code != TokCloseParen && token.code != TokComma && token.code != TokColon &&
            token.code != TokCloseBracket) {
            if (int e = push(entry))
                return e;
        }
        previous = token.code;
    }
    // Nothing was written, as with an empty text or a bare "()".
    if (position_ == start)
        return setExprError(ErrEmptyExpression);
    // An entry left over is an unclosed parenthesis or bracket, as in (1 + 2.
    if (top != 0)
        return setExprError(ErrIncomplete);
    return position_;
}

int Compiler::compile() {
    if (namesReferenced_)
        *namesReferenced_ = 1;
    ExprToken first;
    // Looks at the first token only to choose the kind of text; both paths start again from
    // position 0.
    if (nextExprToken(text_, 0, first, identifier_, sizeof identifier_) == LexEnd)  // blank text, or a first
        return setExprError(first.tooLarge ? ErrNumberTooLarge : ErrInternal);    // token the lexer cannot read
    int result;
    if (first.code == TokOpenBrace) {
        result = compileProcedureBody(0);
    } else {
        size_t position = 0;
        result = compileExpression(position, OpEnd);
        if (result >= 0) {
            // A plain formula gets its end mark here, whereas a procedure body writes one at each
            // return statement.
            if (!code_.grow(position_, 1))
                return setExprError(ErrNoMemory);
            code_.bytes[static_cast<size_t>(position_++)] = OpEnd;
            result = position_;
        }
    }
    return result < 0 ? result : setExprError(result);  // a failure has set its error already
}

int Compiler::compileProcedureBody(size_t position) {
    ExprToken token;
    int error = 0;
    if (!read(position, token, &error))
        return setExprError(ErrInternal);
    if (token.code != TokOpenBrace)
        return setExprError(ErrBadProcedureDeclaration);

    // The token after the brace is read ahead; when it is no declaration, the position goes back
    // here and it is read again as a statement.
    size_t afterBrace = position;
    if (!read(position, token, &error))
        return setExprError(error);
    if (token.code == OpDeclareLocals) {
        while (true) {
            size_t nameStart = position;
            if (!read(position, token, &error))
                return setExprError(error);
            std::string name(identifier_);
            // A reserved word passes this test on purpose, so that the isReservedName check can
            // report it by its own error.
            if (token.code != TokIdentifier && reservedWordToken(name) == 0)
                return setExprError(ErrIllegalLocalName, tokenSourceText(nameStart, position));
            if (isReservedName(name))
                return setExprError(ErrReservedWord, name);
            // Arguments and locals share one set of names, and a clash is refused instead of one
            // hiding the other.
            if (argumentIndex(name) > 0 || localIndex(name) >= 0)
                return setExprError(ErrLocalRedefined, name);
            if (static_cast<int>(locals_.size()) >= MaxLocals)
                return setExprError(ErrTooComplicated);
            locals_.push_back(std::move(name));
            if (!read(position, token, &error))
                return setExprError(error);
            if (token.code == TokSemicolon)
                break;
            if (token.code != TokComma)
                return setExprError(ErrSemicolonMissing);
        }
        // The count is known only after the last name and must come before the code of any
        // statement. Three locals give the two bytes OpDeclareLocals and 3.
        if (int e = emitByte(OpDeclareLocals); e || (e = emitByte(static_cast<int>(locals_.size()))))
            return e;
    } else {
        position = afterBrace;
    }

    int lastFirst = TokNone;
    while (true) {
        // Peeks with a copy of the position, so a token other than "}" is left for
        // compileStatement.
        size_t peek = position;
        if (!read(peek, token, &error))
            return setExprError(error);
        if (token.code == TokCloseBrace)
            break;
        if (int e = compileStatement(position, &lastFirst); e < 0)
            return e;
    }
    // Only the last statement at the outer level counts: a return inside an if leaves TokIf here,
    // an empty statement after the return leaves TokSemicolon, and an empty body leaves TokNone.
    // All three are refused.
    if (lastFirst != TokReturn)
        return setExprError(ErrNoReturn);
    return position_;
}

int Compiler::compileStatement(size_t& position, int* firstToken) {
    // Lowers the depth again on every way out, errors included. The limit bounds the recursion
    // through compileIf and compileWhile.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(statementDepth_);
    if (statementDepth_ > MaxStatementNesting)
        return setExprError(ErrTooComplicated);

    const size_t start = position;
    ExprToken token;
    int error = 0;
    if (!read(position, token, &error))
        return setExprError(error);
    *firstToken = token.code;
    switch (token.code) {
    case TokIdentifier: {
        std::string name(identifier_);
        // Only locals can be assigned by a statement; arguments and table symbols are refused as
        // undefined locals.
        int index = localIndex(name);
        if (index < 0)
            return setExprError(ErrLocalUndefined, name);
        // The target goes in front of the value and OpAssign after it: x = 1 + 2 gives OpLocalRef
        // 0, 1, 2, +, OpAssign when x is the first local.
        if (int e = emitByte(OpLocalRef); e || (e = emitByte(index)))
            return e;
        if (!read(position, token, &error))
            return setExprError(error);
        // Either sign is accepted, since no comparison can stand at this place.
        if (token.code != OpAssign && token.code != OpEqual)
            return setExprError(ErrAssignmentMissing);
        if (int e = compileExpression(position, TokSemicolon); e < 0)
            return e;
        if (!read(position, token, &error))
            return setExprError(error);
        if (token.code != TokSemicolon)
            return setExprError(ErrSemicolonMissing);
        return emitByte(OpAssign);
    }
    case TokSemicolon:
        return 0;
    case TokReturn: {
        bool endedByText = false;
        if (int e = compileExpression(position, TokSemicolon, &endedByText); e < 0)
            return e;
        // Checked before OpEnd is written: a return cut off by the end of the text is reported as
        // incomplete, not as a missing semicolon.
        if (endedByText)
            return setExprError(ErrIncomplete);
        if (int e = emitByte(OpEnd))
            return e;
        if (!read(position, token, &error))
            return setExprError(error);
        return token.code == TokSemicolon ? 0 : setExprError(ErrSemicolonMissing);
    }
    case TokIf:
        return compileIf(position);
    case TokWhile:
        return compileWhile(position);
    // The text ran out before a closing brace, endif or endwhile. This also ends the loop of
    // compileStatementsUntil.
    case OpEnd:
        return setExprError(ErrIncomplete);
    default:
        return setExprError(ErrUnrecognizedStatement, tokenSourceText(start, position));
    }
}

int Compiler::compileStatementsUntil(size_t& position, std::initializer_list<int> enders, int* ender) {
    while (true) {
        size_t peek = position;
        ExprToken token;
        int error = 0;
        if (!read(peek, token, &error))
            return setExprError(error);
        for (int candidate : enders) {
            if (token.code == candidate) {
                // The ender is consumed, so the caller goes on behind it. An ender that is not in
                // the list goes to compileStatement, which refuses it.
                position = peek;
                *ender = candidate;
                return 0;
            }
        }
        int first;
        if (int e = compileStatement(position, &first); e < 0)
            return e;
    }
}

// "(" condition ")" as the head of if, elseif and while; returns the position of the jump's operand.
int Compiler::compileIf(size_t& position) {
    ExprToken token;
    int error = 0;
    auto condition = [&](int missingParen) -> int {
        if (!read(position, token, &error))
            return setExprError(error);
        if (token.code != TokOpenParen)
            return setExprError(missingParen);
        if (int e = compileExpression(position, TokCloseParen); e < 0)
            return e;
        if (!read(position, token, &error))
            return setExprError(error);
        if (token.code != TokCloseParen)
            return setExprError(missingParen);
        // The target is not known yet, so a zero is written and the offset of the four operand
        // bytes is returned for patch32. An offset stays valid when the buffer moves.
        if (int e = emitByte(OpJumpIfFalse); e || (e = emit32(0)))
            return e;
        return position_ - 4;
    };
    int pendingFalse = condition(ErrParenAroundIf);
    if (pendingFalse < 0)
        return pendingFalse;
    // Every branch followed by another ends with a jump over the rest; their operands are
    // collected here until the end is known.
    std::vector<int> jumpsToEnd;
    while (true) {
        int ender = 0;
        if (int e = compileStatementsUntil(position, {TokElseIf, TokElse, TokEndIf}, &ender); e < 0)
            return e;
        if (ender == TokEndIf)
            break;
        if (int e = emitByte(OpJump); e || (e = emit32(0)))
            return e;
        jumpsToEnd.push_back(position_ - 4);
        // Done after the OpJump has been written, so a false condition lands behind it, at the
        // next condition or the else part.
        patch32(pendingFalse, static_cast<uint32_t>(position_));
        // After an else no false jump is open, and -1 keeps the patch at the end from writing.
        pendingFalse = -1;
        if (ender == TokElse) {
            if (int e = compileStatementsUntil(position, {TokEndIf}, &ender); e < 0)
                return e;
            break;
        }
        pendingFalse = condition(ErrParenAroundIf);
        if (pendingFalse < 0)
            return pendingFalse;
    }
    // Without an else, the last false condition goes to the end. If the condition is a local at 2,
    // the jump sits at 4 with its operand at 5, and a statement x = 1 fills 9 to 16, so 17 is
    // stored at offset 5.
    if (pendingFalse >= 0)
        patch32(pendingFalse, static_cast<uint32_t>(position_));
    for (int at : jumpsToEnd)
        patch32(at, static_cast<uint32_t>(position_));
    return 0;
}

int Compiler::compileWhile(size_t& position) {
    // Taken before the condition is compiled, because the jump at the end of the body must
    // evaluate it again.
    const int conditionStart = position_;
    ExprToken token;
    int error = 0;
    if (!read(position, token, &error))
        return setExprError(error);
    if (token.code != TokOpenParen)
        return setExprError(ErrParenAroundWhile);
    if (int e = compileExpression(position, TokCloseParen); e < 0)
        return e;
    if (!read(position, token, &error))
        return setExprError(error);
    if (token.code != TokCloseParen)
        return setExprError(ErrParenAroundWhile);
    if (int e = emitByte(OpJumpIfFalse); e || (e = emit32(0)))
        return e;
    const int exitJump = position_ - 4;
    int ender = 0;
    if (int e = compileStatementsUntil(position, {TokEndWhile}, &ender); e < 0)
        return e;
    if (int e = emitByte(OpJump); e || (e = emit32(static_cast<uint32_t>(conditionStart))))
        return e;
    // The exit lies behind the backward jump. With the condition at 2 to 3, the false jump at 4
    // and a body at 9 to 16, the backward jump fills 17 to 21, and 22 is stored at offset 5.
    patch32(exitJump, static_cast<uint32_t>(position_));
    return 0;
}

}  // namespace

int compileText(SymbolTable* table, std::string_view text, CodeBuffer& code, std::span<const std::string> argumentNames,
                int* namesReferenced) {
    // The compiler refers to the text, names and buffer without copying them and lives just for
    // this call. The returned length, not the size of the buffer, tells how much of it is code.
    Compiler compiler(table, text, code, argumentNames, namesReferenced);
    return compiler.compile();
}

}  // namespace scrivan
