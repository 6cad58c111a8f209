// TypedValue ownership, conversions and comparisons.
#include "engine/values.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/no_case.h"
#include "foundation/messages.h"

namespace scrivan {
namespace {

// Makes, converts and compares typed values, which hold an integer, a float or a string in a heap
// buffer. Setting and copying a string give it a new buffer from newText; freeing and forcing to a
// number release it through freeText. Forcing works in place, so a string's number is read before
// its buffer goes. The number readers share fractionAt, which knows the characters ¼, ½ and ¾. The
// searches and comparisons without case step through text by character, not by byte.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads a number that may end in a fraction character: sign, whole digits (blanks passed over) and
// one fraction character; characters after it are ignored.
double readFractionNumber(std::string_view text) {
    size_t i = 0;
    double sign = 1.0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        sign = text[i] == '-' ? -1.0 : 1.0;
        ++i;
    }
    const size_t afterSign = i;
    double whole = 0.0;
    // The fraction test comes first and ends the scan: "-2½" gathers whole 2, meets ½ and gives
    // -(2 + 0.5) = -2.5. In "1 ½" the blank is passed over, giving 1.5.
    for (; i < text.size(); ++i) {
        float fraction;
        if (fractionAt(text.substr(i), &fraction) > 0)
            return sign * (whole + fraction);
        if (isDigit(text[i]))
            whole = whole * 10.0 + (text[i] - '0');
        else if (!isBlank(text[i]))
            break;
    }
    showMessage("Poorly formatted floating point value: %s", std::string(text.substr(afterSign)).c_str());
    return 0.0;
}

bool holdsFraction(std::string_view text) {
    // A fraction character takes two bytes, so the last byte alone cannot begin one.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        float f;
        if (fractionAt(text.substr(i), &f) > 0)
            return true;
    }
    return false;
}

}  // namespace

// The caller owns the result and must release it with freeText, which matches the array new here;
// null means that memory ran out.
char* newText(std::string_view text) {
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy) {
        // An empty view may have a null data pointer, which memcpy must not be given.
        if (!text.empty())
            std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

void freeText(char* text) { delete[] text; }

// Text the value held before is not released here, so the caller frees it first. On failure the
// value becomes integer 0, so it never points at a missing buffer.
bool setTextValue(TypedValue& value, std::string_view text) {
    char* copy = newText(text);
    if (!copy) {
        value = integerValue(0);
        return false;
    }
    value.type = TypeString;
    value.s = copy;
    return true;
}

void freeValue(TypedValue& value) {
    if (value.type != TypeString)
        return;
    if (!value.s) {
        showMessage("Tried to free NULL value");
        return;
    }
    freeText(value.s);
    value = integerValue(0);
}

// Numbers are copied whole; a string gets its own buffer, so both values can be freed separately.
// The destination's earlier text is not released, and on failure the destination stays as it was.
int copyValue(TypedValue& destination, const TypedValue& source) {
    if (source.type != TypeString) {
        destination = source;
        return 1;
    }
    char* copy = newText(textOf(source));
    if (!copy) {
        showMessage("Ran out of memory allocating string in expression");
        return 0;
    }
    destination.type = TypeString;
    destination.s = copy;
    return 1;
}

// Casting a double outside the int32 range is undefined in C++, so NaN gives 0 and large values
// stop at the limits before the cast. The cast cuts toward zero: -2.9 gives -2.
int32_t floatToInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t leadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Holding the magnitude at 2^31 keeps a long run of digits from overflowing the 64-bit
        // sum, yet still lets -2147483648 through; the positive side is lowered to 2147483647
        // below.
        if (magnitude > 2147483648LL)
            magnitude = 2147483648LL;  // saturates like the run time's conversion
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max())
        result = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(result);
}

void forceInteger(TypedValue& value) {
    switch (value.type) {
    case TypeInteger:
        return;
    case TypeFloat:
        value = integerValue(floatToInt(value.f));
        return;
    case TypeString: {
        std::string_view text = textOf(value);
        int32_t result;
        // Text that starts like a number gives its leading integer ("12 gold" gives 12), other
        // text counts as 1 and empty text as 0.
        if (!text.empty() && (isDigit(text[0]) || text[0] == '-' || text[0] == '+'))
            result = leadingInteger(text);
        else
            result = text.empty() ? 0 : 1;
        freeText(value.s);
        value = integerValue(result);
        return;
    }
    default:
        value = integerValue(0);
    }
}

void forceFloat(TypedValue& value) {
    switch (value.type) {
    case TypeFloat:
        return;
    case TypeInteger:
        value = floatValue(static_cast<float>(value.i));
        return;
    case TypeString: {
        std::string_view text = textOf(value);
        float fraction;
        double result;
        // The same rule as in forceInteger, but a leading point or fraction character also starts
        // a number: ".5" gives 0.5 and "2½" gives 2.5, while "abc" gives 1.
        if (!text.empty() && (isDigit(text[0]) || text[0] == '+' || text[0] == '-' || text[0] == '.' ||
                              fractionAt(text, &fraction) > 0))
            result = holdsFraction(text) ? readFractionNumber(text) : textToDouble(text);
        else
            result = text.empty() ? 0.0 : 1.0;
        freeText(value.s);
        value = floatValue(static_cast<float>(result));
        return;
    }
    default:
        value = floatValue(0.0f);
    }
}

int forceString(TypedValue& value) {
    char buffer[512];
    std::to_chars_result written;
    switch (value.type) {
    case TypeString:
        return 1;
    case TypeInteger:
        written = std::to_chars(buffer, buffer + sizeof buffer, value.i);
        break;
    // Six decimals are always written, so 3 becomes "3.000000". The largest float has 39 whole
    // digits, so the buffer has ample room and the conversion's error code needs no check.
    case TypeFloat:
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value.f),
                                std::chars_format::fixed, 6);
        break;
    default:
        showMessage("Error in forceString");
        return 0;
    }
    char* text = newText(std::string_view(buffer, static_cast<size_t>(written.ptr - buffer)));
    // The value is changed only once the buffer exists, so after a failure it still holds its
    // number.
    if (!text)
        return 0;
    value.type = TypeString;
    value.s = text;
    return 1;
}

double textToDouble(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // from_chars takes no sign and no hexadecimal or infinity forms here: the leading number only.
    if (i >= text.size() || !(isDigit(text[i]) || text[i] == '.'))
        return 0.0;
    double result = 0.0;
    const char* first = text.data() + i;
    auto [end, error] = std::from_chars(first, text.data() + text.size(), result, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Beyond double: a negative exponent or a zero whole part underflows to 0, anything else is infinite.
        std::string_view number(first, static_cast<size_t>(end - first));
        // from_chars leaves the result unset here, so the text decides. "1e400" has no minus after
        // the e and a whole part of 1, giving infinity; "1e-400" gives 0.
        size_t exponent = number.find_first_of("eE");
        bool tiny = exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
        bool wholeNonZero = number.substr(0, number.find_first_of(".eE")).find_first_not_of('0') != std::string_view::npos;
        result = !tiny && wholeNonZero ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        return 0.0;
    }
    return negative ? -result : result;
}

// Two integers are compared directly, not by subtraction, which could overflow. Values of
// different types meet as doubles, which hold every int32 exactly: the string "12" equals integer
// 12. Text without a leading number counts as 0 here, not as 1 as in forceFloat.
int compareValues(const TypedValue& a, const TypedValue& b) {
    if (a.type == b.type) {
        switch (a.type) {
        case TypeInteger:
            return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        case TypeFloat:
            return a.f < b.f ? -1 : a.f > b.f ? 1 : 0;
        case TypeString: {
            int order = compareTextsNoCase(textOf(a), textOf(b));
            return order < 0 ? -1 : order > 0 ? 1 : 0;
        }
        default:
            return 0;
        }
    }
    auto asDouble = [](const TypedValue& v) {
        switch (v.type) {
        case TypeInteger:
            return static_cast<double>(v.i);
        case TypeFloat:
            return static_cast<double>(v.f);
        case TypeString:
            return textToDouble(textOf(v));
        default:
            return 0.0;
        }
    };
    double x = asDouble(a), y = asDouble(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The limit n counts characters, not bytes. A text that ends first sorts lower: "ab" against "ABC"
// gives 0 for n = 2 but -1 for n = 3.
int compareNoCase(std::string_view a, std::string_view b, size_t n) {
    size_t i = 0, j = 0;
    for (size_t k = 0; k < n; ++k) {
        bool aEnded = i >= a.size(), bEnded = j >= b.size();
        if (aEnded || bEnded) {
            if (aEnded && bEnded)
                return 0;  // both ended together: equal, though shorter than n
            return aEnded ? -1 : 1;
        }
        size_t la, lb;
        char32_t ca = foldChar(decodeCharAt(a, i, &la));
        char32_t cb = foldChar(decodeCharAt(b, j, &lb));
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
        // Each side advances by its own length, since two characters that fold alike may take
        // different numbers of bytes.
        i += la;
        j += lb;
    }
    return 0;
}

// The part's characters are counted first because compareNoCase takes its limit in characters; the
// result is a byte offset into the text.
size_t findNoCase(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t i = 0; i < part.size(); ++n) {
        size_t len;
        decodeCharAt(part, i, &len);
        i += len;
    }
    // The end position is tried too, so an empty part is found at 0 even in empty text; the check
    // below stops before decoding past the end.
    for (size_t i = 0; i <= text.size();) {
        if (compareNoCase(text.substr(i), part, n) == 0)
            return i;
        if (i == text.size())
            break;
        size_t len;
        decodeCharAt(text, i, &len);
        i += len;
    }
    return std::string_view::npos;
}

bool isNumber(std::string_view text) {
    if (text.empty())
        return false;
    char first = text[0];
    if (!(isDigit(first) || first == '+' || first == '-' || first == '.'))
        return false;
    // Starting at 1 allows a sign only in front: "-2½" passes, while "1-2" and "1e5" do not.
    for (size_t i = 1; i < text.size();) {
        float f;
        if (isDigit(text[i]) || text[i] == '.') {
            ++i;
            continue;
        }
        size_t n = fractionAt(text.substr(i), &f);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Returns the bytes used, 2 or 0; on 0 the value is left unset. The casts matter where char is
// signed, as a byte such as C2 would otherwise compare as negative.
size_t fractionAt(std::string_view text, float* value) {
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0xC2)
        return 0;
    switch (static_cast<unsigned char>(text[1])) {
    case 0xBC:
        *value = 0.25f;
        return 2;
    case 0xBD:
        *value = 0.5f;
        return 2;
    case 0xBE:
        *value = 0.75f;
        return 2;
    default:
        return 0;
    }
}

}  // namespace scrivan
