// The text built-ins: strlen, chrval, toupper, tolower, concat, dupstr, substr and eval. Texts are UTF-8:
// lengths and positions count characters, and no result splits a character.
#include "base/text.h"
#include "formula/builtins.h"
#include "formula/engine_limits.h"
#include "formula/expression.h"
#include "formula/interpreter.h"
#include "formula/values.h"

namespace scrivan::builtins {

namespace {

// concat fails with "No memory" beyond this joined length; dupstr with "Number too large" beyond these.
constexpr size_t MaxConcatChars = 32000;
constexpr size_t MaxDupstrChars = 65536;
constexpr int32_t MaxDupstrCount = 65536;

// Both ends belong to the range.
bool inRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }
bool isEven(char32_t c) { return (c & 1) == 0; }

// Lower case of the letters of Latin-1, Latin Extended-A, Greek and Cyrillic (simple mappings).
char32_t lowerCode(char32_t c) {
    if (inRange(c, U'A', U'Z')) return c + 32;
    if (c < 0xC0) return c;
    if (inRange(c, 0xC0, 0xDE) && c != 0xD7) return c + 32;
    // Must come before the paired range below, where the even 0x0130 would become 0x0131, the
    // dotless i.
    if (c == 0x0130) return U'i';
    // Here capitals are even and the small letter follows: 0x0100 becomes 0x0101, while 0x0101 is
    // odd and stays.
    if (inRange(c, 0x0100, 0x0137) || inRange(c, 0x014A, 0x0177)) return isEven(c) ? c + 1 : c;
    // In these stretches the parity is reversed, so capitals are odd: 0x0139 becomes 0x013A.
    if (inRange(c, 0x0139, 0x0148) || inRange(c, 0x0179, 0x017E)) return isEven(c) ? c : c + 1;
    if (c == 0x0178) return 0xFF;
    if (c == 0x0386) return 0x03AC;
    if (inRange(c, 0x0388, 0x038A)) return c + 37;
    if (c == 0x038C) return 0x03CC;
    if (inRange(c, 0x038E, 0x038F)) return c + 63;
    // 0x03A2 is unassigned, the gap that matches final sigma (0x03C2) among the small letters.
    if (inRange(c, 0x0391, 0x03AB) && c != 0x03A2) return c + 32;
    if (inRange(c, 0x0400, 0x040F)) return c + 80;
    if (inRange(c, 0x0410, 0x042F)) return c + 32;
    if (inRange(c, 0x0460, 0x0481) || inRange(c, 0x048A, 0x04BF) || inRange(c, 0x04D0, 0x052F))
        return isEven(c) ? c + 1 : c;
    if (c == 0x04C0) return 0x04CF;
    if (inRange(c, 0x04C1, 0x04CE)) return isEven(c) ? c : c + 1;
    return c;
}

// Not an exact inverse of lowerCode: the micro sign, dotless i, long s and final sigma share a
// capital with another letter, so upper then lower case can change a text. Sharp s (0xDF) stays,
// because one code can only map to one code.
char32_t upperCode(char32_t c) {
    if (inRange(c, U'a', U'z')) return c - 32;
    if (c < 0xB5) return c;
    if (c == 0xB5) return 0x039C;
    if (inRange(c, 0xE0, 0xFE) && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x0178;
    // Taken before the paired range, which would turn the odd 0x0131 into 0x0130.
    if (c == 0x0131) return U'I';
    if (c == 0x017F) return U'S';
    if (inRange(c, 0x0100, 0x0137) || inRange(c, 0x014A, 0x0177)) return isEven(c) ? c : c - 1;
    if (inRange(c, 0x0139, 0x0148) || inRange(c, 0x0179, 0x017E)) return isEven(c) ? c - 1 : c;
    if (c == 0x03AC) return 0x0386;
    if (inRange(c, 0x03AD, 0x03AF)) return c - 37;
    // Final sigma has to be caught before the next range, where subtracting 32 would give the
    // unassigned 0x03A2.
    if (c == 0x03C2) return 0x03A3;
    if (inRange(c, 0x03B1, 0x03CB)) return c - 32;
    if (c == 0x03CC) return 0x038C;
    if (inRange(c, 0x03CD, 0x03CE)) return c - 63;
    if (inRange(c, 0x0430, 0x044F)) return c - 32;
    if (inRange(c, 0x0450, 0x045F)) return c - 80;
    if (inRange(c, 0x0460, 0x0481) || inRange(c, 0x048A, 0x04BF) || inRange(c, 0x04D0, 0x052F))
        return isEven(c) ? c : c - 1;
    if (c == 0x04CF) return 0x04C0;
    if (inRange(c, 0x04C1, 0x04CE)) return isEven(c) ? c - 1 : c;
    return c;
}

// Decodes one character at a time, maps its code and encodes it again, so map never sees part of a
// character.
template <typename Map>
int convertCase(BuiltinCall& call, Map map) {
    std::string_view text;
    if (int error = textArgument(call, 0, &text)) return error;
    std::string out;
    // Enough for the whole result: no mapping needs more bytes than its source, though some need
    // fewer, such as dotless i (two bytes) to I (one).
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        Utf8Char c = decodeUtf8(text, pos);
        // A reported length of 0 counts as one byte, otherwise the loop would never advance.
        size_t length = c.length ? c.length : 1;
        if (c.valid)
            appendUtf8(out, map(c.code));
        else
            out.append(text.substr(pos, length));  // a stray byte stays as it is
        pos += length;
    }
    return setTextResult(call, out);
}

int builtinToupper(BuiltinCall& call) { return convertCase(call, upperCode); }
int builtinTolower(BuiltinCall& call) { return convertCase(call, lowerCode); }

int builtinStrlen(BuiltinCall& call) {
    std::string_view text;
    if (int error = textArgument(call, 0, &text)) return error;
    call.result = integerValue(static_cast<int32_t>(utf8Length(text)));
    return ErrNone;
}

// The character of the integer's low byte, read as the program's 8-bit character set.
int builtinChrval(BuiltinCall& call) {
    forceInteger(call.args[0]);
    // Only the low byte counts: 321 gives 65, "A", and -1 gives 255.
    unsigned char byte = static_cast<unsigned char>(call.args[0].i & 0xFF);
    // A zero byte would end the text at once, as string results are measured with strlen, so 0 and
    // 256 give the empty text.
    if (byte == 0) return setTextResult(call, "");
    return setTextResult(call, encodeUtf8(windows1252Code(byte)));
}

int builtinConcat(BuiltinCall& call) {
    std::string_view a, b;
    if (int error = textArgument(call, 0, &a)) return error;
    if (int error = textArgument(call, 1, &b)) return error;
    // The limit counts characters, not bytes: 20000 plus 12000 passes, one more fails before
    // anything is allocated.
    if (utf8Length(a) + utf8Length(b) > MaxConcatChars) return setExprError(ErrNoMemory);
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    return setTextResult(call, joined);
}

int builtinDupstr(BuiltinCall& call) {
    std::string_view text;
    if (int error = textArgument(call, 0, &text)) return error;
    forceInteger(call.args[1]);
    // A negative count yields the empty text, not an error.
    int32_t count = call.args[1].i < 0 ? 0 : call.args[1].i;
    size_t chars = utf8Length(text);
    // Both factors are capped before they are multiplied, which keeps the product within 2^32. 256
    // characters taken 256 times just fit, 257 times fail. The cap on count holds for an empty
    // text too, and so bounds the loop below.
    if (chars > MaxDupstrChars || count > MaxDupstrCount || chars * static_cast<size_t>(count) > MaxDupstrChars)
        return setExprError(ErrNumberTooLarge);
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out.append(text);
    return setTextResult(call, out);
}

// Positions start at 1. For "häuser", 2, 3 the part begins at byte 1, and three characters from
// there take four bytes, giving "äus".
int builtinSubstr(BuiltinCall& call) {
    std::string_view text;
    if (int error = textArgument(call, 0, &text)) return error;
    forceInteger(call.args[1]);
    forceInteger(call.args[2]);
    int64_t start = call.args[1].i;
    int64_t length = call.args[2].i < 0 ? 0 : call.args[2].i;
    int64_t chars = static_cast<int64_t>(utf8Length(text));
    // A start outside the text gives the empty text and is not moved to the nearest end. This also
    // keeps start - 1 from going negative before the cast to size_t.
    if (start < 1 || start > chars) return setTextResult(call, "");
    size_t from = utf8Offset(text, static_cast<size_t>(start - 1));
    std::string_view rest = text.substr(from);
    // The length is measured from the start of rest, and substr stops at its end when fewer
    // characters remain.
    return setTextResult(call, rest.substr(0, utf8Offset(rest, static_cast<size_t>(length))));
}

// Evaluates a text in the running table; the nested evaluation counts towards the nesting limit.
int builtinEval(BuiltinCall& call) {
    if (call.args[0].type != TypeString) {
        takeArgument(call, 0);
        return ErrNone;
    }
    // Checked before the text is compiled, so an eval that keeps evaluating itself ends in an
    // error instead of exhausting the native stack.
    if (evaluationDepth() >= MaxEvaluationNesting) return setExprError(ErrTooComplicated);
    TypedValue value;
    // parseExp reports compile and run failures alike as -1; the precise code is in ExprError,
    // with ErrInternal standing in when none was set.
    if (parseExp(call.table, textOf(call.args[0]), &value) != 0) return ExprError < 0 ? ExprError : setExprError(ErrInternal);
    // The string lies in the buffer that parseExp reuses or replaces at its next string result, so
    // value must not be stored as the result directly or freed here.
    if (value.type == TypeString) return setTextResult(call, textOf(value));  // out of the shared buffer
    call.result = value;
    return ErrNone;
}

}  // namespace

// The handlers are local to this source, so the built-in ids reach them only through this
// registration.
void installTextBuiltins() {
    setBuiltinFunction(IdStrlen, builtinStrlen);
    setBuiltinFunction(IdChrval, builtinChrval);
    setBuiltinFunction(IdToupper, builtinToupper);
    setBuiltinFunction(IdTolower, builtinTolower);
    setBuiltinFunction(IdConcat, builtinConcat);
    setBuiltinFunction(IdDupstr, builtinDupstr);
    setBuiltinFunction(IdSubstr, builtinSubstr);
    setBuiltinFunction(IdEval, builtinEval);
}

}  // namespace scrivan::builtins
