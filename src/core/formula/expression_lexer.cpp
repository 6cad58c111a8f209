// The formula lexer: white space, operators, quoted texts, numbers with "%" and fraction characters,
// identifiers (with "&"/"~" prefixes and backquoted stretches) and reserved words.
#include "formula/expression_lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/text.h"
#include "formula/builtin_table.h"
#include "formula/engine_limits.h"
#include "formula/expression_error.h"
#include "formula/opcodes.h"
#include "formula/values.h"

namespace scrivan {
namespace {

struct ReservedWord {
    std::string_view word;
    int token;
};

constexpr ReservedWord ReservedWords[] = {
    {"and", OpAnd},        {"or", OpOr},         {"mod", OpMod},       {"if", TokIf},
    {"else", TokElse},     {"elseif", TokElseIf}, {"endif", TokEndIf},  {"return", TokReturn},
    {"local", OpDeclareLocals}, {"while", TokWhile}, {"endwhile", TokEndWhile}, {"not", OpNot},
};

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Letters: ASCII letters and the letters beyond ASCII (Latin-1 letters, and every character from U+0100
// on), never the fraction characters or the multiplication sign.
bool isLetterAt(std::string_view text, size_t i, size_t* length) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    *length = 1;
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    Utf8Char ch = decodeUtf8(text, i);
    *length = ch.length;
    // Scripts beyond those the case folding covers (from the Japanese kana on) count as letters too.
    return ch.valid && (isLetterCode(ch.code) || ch.code >= 0x3040);
}

bool isIdentifierStart(std::string_view text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n;
    return c == '_' || c == '@' || c == '~' || c == '&' || c == '`' || isLetterAt(text, i, &n);
}

// Appends bytes to the token buffer while room and the character limit allow.
struct TokenText {
    char* buffer;
    size_t size;
    size_t used = 0;
    size_t chars = 0;
    bool full = false;

    void append(std::string_view bytes) {
        if (full || size == 0)
            return;
        if (used + bytes.size() > size - 1 || chars >= static_cast<size_t>(IdentifierChars)) {
            full = true;
            return;
        }
        std::memcpy(buffer + used, bytes.data(), bytes.size());
        used += bytes.size();
        ++chars;
    }
    void finish() {
        if (size > 0)
            buffer[used] = '\0';
    }
};

bool atEnd(std::string_view text, size_t i) { return i >= text.size() || text[i] == '\0'; }

// Numbers: digits and points, an optional "%", and for whole numbers an optional fraction character.
// A whole number is never wrapped: beyond the 32-bit range it is refused ("Number too large"), except
// 2147483648, which only a unary minus in front of it may take; a percentage or a whole number with a
// fraction character is a float of all its digits. A float beyond the float range is refused too.
size_t lexNumber(std::string_view text, size_t i, ExprToken& token, char* buffer, size_t size) {
    constexpr uint64_t Beyond = uint64_t{1} << 32;  // wholes are counted no further
    size_t used = 0;
    bool hasPoint = false;
    uint64_t whole = 0;
    double wholeValue = 0.0;  // the same digits, for the float forms
    const size_t start = i;
    for (; !atEnd(text, i) && (isDigit(text[i]) || text[i] == '.'); ++i) {
        if (size > 0 && used < size - 1)
            buffer[used++] = text[i];  // characters beyond the buffer are not kept, but they count
        if (text[i] == '.') {
            hasPoint = true;
        } else if (!hasPoint) {
            whole = std::min(whole * 10u + static_cast<uint64_t>(text[i] - '0'), Beyond);
            wholeValue = wholeValue * 10.0 + (text[i] - '0');
        }
    }
    const std::string_view digits = text.substr(start, i - start);
    bool percent = !atEnd(text, i) && text[i] == '%';
    if (percent)
        ++i;
    if (size > 0)
        buffer[used] = '\0';
    auto floatToken = [&](double value) {
        if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
            setExprError(ErrNumberTooLarge);
            token.code = TokNone;
            token.tooLarge = true;
            return LexEnd;
        }
        token.code = OpFloat;
        token.number = static_cast<float>(value);
        return i;
    };
    if (hasPoint) {
        double value = parseDecimal(digits);
        return floatToken(percent ? value / 100.0 : value);
    }
    float fraction;
    size_t fractionLength = atEnd(text, i) ? 0 : fractionAt(text.substr(i), &fraction);
    if (fractionLength > 0) {
        if (size > 0 && used + fractionLength <= size - 1) {
            std::memcpy(buffer + used, text.data() + i, fractionLength);
            buffer[used + fractionLength] = '\0';
        }
        i += fractionLength;
        double value = wholeValue + fraction;
        return floatToken(percent ? value / 100.0 : value);
    }
    if (percent)
        return floatToken(wholeValue / 100.0);
    constexpr uint64_t Negated = uint64_t{1} << 31;
    if (whole > Negated) {
        setExprError(ErrNumberTooLarge);
        token.code = TokNone;
        token.tooLarge = true;
        return LexEnd;
    }
    token.code = OpInteger;
    token.integer = static_cast<int32_t>(static_cast<uint32_t>(whole));
    token.onlyNegated = whole == Negated;
    return i;
}

// Identifiers: the first character unchanged, then letters, digits, "_" and "@", and backquoted
// stretches whose characters (blanks included) join the name.
size_t lexIdentifier(std::string_view text, size_t i, ExprToken& token, char* buffer, size_t size) {
    TokenText out{buffer, size};
    size_t first = decodeUtf8(text, i).length;
    out.append(text.substr(i, first));
    i += first;
    while (!atEnd(text, i)) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = 1;
        if (c == '`') {
            ++i;
            while (true) {
                if (atEnd(text, i) || static_cast<unsigned char>(text[i]) < 32) {
                    out.finish();
                    token.code = TokNone;
                    return LexEnd;
                }
                if (text[i] == '`')
                    break;
                n = decodeUtf8(text, i).length;
                out.append(text.substr(i, n));
                i += n;
            }
            ++i;
            continue;
        }
        if (!(isDigit(c) || c == '_' || c == '@' || isLetterAt(text, i, &n)))
            break;
        out.append(text.substr(i, n));
        i += n;
    }
    out.finish();
    int word = reservedWordToken(std::string_view(buffer, out.used));
    token.code = word ? word : TokIdentifier;
    return i;
}

}  // namespace

double parseDecimal(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    size_t start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
    }
    double value = 0.0;
    if (i > start)
        std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
    return negative ? -value : value;
}

int reservedWordToken(std::string_view name) {
    // A name of ASCII characters can only equal a word of its own length; others are compared in full.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && (name.size() < 2 || name.size() > 8))
        return 0;
    for (const ReservedWord& word : ReservedWords) {
        if ((!ascii || word.word.size() == name.size()) && equalsNoCase(name, word.word))
            return word.token;
    }
    return 0;
}

bool holdsNumberTooLarge(std::string_view text) {
    char buffer[IdentifierBufferBytes];
    ExprToken token;
    int previous = TokNone;
    for (size_t position = 0; position != LexEnd; previous = token.code) {
        position = nextExprToken(text, position, token, buffer, sizeof buffer);
        if (token.tooLarge || (token.code == OpInteger && token.onlyNegated && previous != OpSubtract))
            return true;
    }
    return false;
}

bool isReservedName(std::string_view name) {
    return reservedWordToken(name) != 0 || findBuiltin(name) != nullptr;
}

size_t nextExprToken(std::string_view text, size_t i, ExprToken& token, char* buffer, size_t size) {
    token = ExprToken{};
    if (size > 0)
        buffer[0] = '\0';
    while (true) {
        while (!atEnd(text, i) && isSpace(static_cast<unsigned char>(text[i])))
            ++i;
        if (atEnd(text, i)) {
            token.code = OpEnd;
            return LexEnd;
        }
        // A lone "&" or "~" is passed over like a blank.
        if ((text[i] == '&' || text[i] == '~') &&
            (atEnd(text, i + 1) || !(text[i + 1] == '_' || [&] { size_t n; return isLetterAt(text, i + 1, &n); }())))
            ++i;
        else
            break;
    }
    char c = text[i];
    auto next = [&](size_t k) { return atEnd(text, k) ? '\0' : text[k]; };
    auto single = [&](int code) {
        token.code = code;
        return i + 1;
    };
    auto pair = [&](int code) {
        token.code = code;
        return i + 2;
    };
    switch (c) {
    case '!':
        return next(i + 1) == '=' ? pair(OpNotEqual) : single(OpNot);
    case '<':
        return next(i + 1) == '=' ? pair(OpLessEqual) : next(i + 1) == '>' ? pair(OpNotEqual) : single(OpLess);
    case '>':
        return next(i + 1) == '=' ? pair(OpGreaterEqual) : single(OpGreater);
    case ':':
        return next(i + 1) == '=' ? pair(OpAssign) : single(TokColon);
    case '=': return single(OpEqual);
    case ';': return single(TokSemicolon);
    case '(': return single(TokOpenParen);
    case ')': return single(TokCloseParen);
    case '[': return single(OpIndex);
    case ']': return single(TokCloseBracket);
    case '{': return single(TokOpenBrace);
    case '}': return single(TokCloseBrace);
    case ',': return single(TokComma);
    case '?': return single(OpSelect);
    case '^': return single(OpPower);
    case '+': return single(OpAdd);
    case '-': return single(OpSubtract);
    case '/': return single(OpDivide);
    case '*': return single(OpMultiply);
    case '"':
    case '\'': {
        size_t start = i + 1, end = start;
        while (!atEnd(text, end) && text[end] != c)
            ++end;
        if (atEnd(text, end)) {
            setExprError(ErrIllFormedString);
            token.code = TokNone;
            return LexEnd;
        }
        token.code = OpString;
        token.textStart = start;
        token.textLength = end - start;
        return end + 1;
    }
    default:
        break;
    }
    if (static_cast<unsigned char>(c) == 0xC3 && static_cast<unsigned char>(next(i + 1)) == 0x97)
        return pair(OpMultiply);  // the multiplication sign ×
    float fraction;
    if (size_t n = fractionAt(text.substr(i), &fraction); n > 0) {
        token.code = OpFloat;
        token.number = fraction;
        return i + n;
    }
    if (isDigit(static_cast<unsigned char>(c)) || c == '.')
        return lexNumber(text, i, token, buffer, size);
    if (isIdentifierStart(text, i))
        return lexIdentifier(text, i, token, buffer, size);
    token.code = TokBadCharacter;
    return i + decodeUtf8(text, i).length;
}

}  // namespace scrivan
