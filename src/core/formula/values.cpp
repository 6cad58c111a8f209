// TypedValue ownership, conversions and comparisons.
#include "formula/values.h"

#include <cstring>
#include <new>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"

namespace scrivan {
namespace {

// Manages the heap text behind string values, converts values in place from one type to another,
// and compares values and texts. Text is allocated in one place with new[] and released with
// delete[], so each string value has its own copy. The in-place conversions work out the result
// first, then free the old text and overwrite the value. Functions that store a new text don't
// free what the target held before.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char* newText(std::string_view text) {
    // The nothrow form makes a failed allocation return null, which callers must test for.
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy) {
        if (!text.empty())
            std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

void freeText(char* text) { delete[] text; }

bool setTextValue(TypedValue& value, std::string_view text) {
    char* copy = newText(text);
    if (!copy) {
        // On failure the value becomes integer 0, so it never carries the string tag with a
        // missing text.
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
    // Resetting to integer 0 drops the dangling pointer, and a second freeValue on the same value
    // then returns at the type check.
    value = integerValue(0);
}

// Gives the destination its own copy of a text; other types are copied as they are, so an array
// reference still points to the same symbol. The destination's old text is not freed, and when
// allocation fails the destination is left untouched and 0 is returned.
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

int32_t floatToInt(double value) { return truncatedInt<int32_t>(value); }

int32_t leadingInteger(std::string_view text) { return parseLeadingInt(text); }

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
        if (!text.empty() && (isDigit(text[0]) || text[0] == '-' || text[0] == '+'))
            result = leadingInteger(text);
        else
            result = text.empty() ? 0 : 1;
        // The text view points into this buffer, so it may be freed only after the result has been
        // computed.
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
        double result;
        // Accepts more openings than forceInteger: ".5" goes to the number parser here, while
        // forceInteger turns it into 1 because it starts with neither a digit nor a sign.
        if (!text.empty() && (isDigit(text[0]) || text[0] == '+' || text[0] == '-' || text[0] == '.' ||
                              fractionCharAt(text, 0) > 0))
            result = parseNumber(text);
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

// Returns 0 in two cases: a type with no text form leaves the value as it was, while a failed
// allocation turns it into integer 0.
int forceString(TypedValue& value) {
    std::string text;
    switch (value.type) {
    case TypeString:
        return 1;
    case TypeInteger:
        text = formatInteger(value.i);
        break;
    case TypeFloat:
        text = formatFixed(static_cast<double>(value.f), 6);
        break;
    default:
        showMessage("Error in forceString");
        return 0;
    }
    return setTextValue(value, text) ? 1 : 0;
}

double textToDouble(std::string_view text) { return parseLeadingDouble(text); }

int compareValues(const TypedValue& a, const TypedValue& b) {
    if (a.type == b.type) {
        switch (a.type) {
        case TypeInteger:
            return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        case TypeFloat:
            // A NaN fails both tests and so compares equal to any float.
            return a.f < b.f ? -1 : a.f > b.f ? 1 : 0;
        case TypeString: {
            int order = compareNoCaseText(textOf(a), textOf(b));
            return order < 0 ? -1 : order > 0 ? 1 : 0;
        }
        default:
            return 0;
        }
    }
    // Mixed types are compared as doubles, which hold every 32-bit integer and float exactly:
    // integer 16777217 stays greater than float 16777216.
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

// The limit n counts decoded characters, not bytes, and the two positions advance separately
// because matching letters may differ in encoded length. "Ab" and "abc" give 0 for n = 2, but -1
// for n = 3, since the first text ends sooner. Only the sign of the result is meaningful.
int compareNoCase(std::string_view a, std::string_view b, size_t n) {
    size_t i = 0, j = 0;
    for (size_t k = 0; k < n; ++k) {
        bool aEnded = i >= a.size(), bEnded = j >= b.size();
        if (aEnded || bEnded) {
            if (aEnded && bEnded)
                return 0;  // both ended together: equal, though shorter than n
            return aEnded ? -1 : 1;
        }
        Utf8Char ca = decodeUtf8(a, i), cb = decodeUtf8(b, j);
        char32_t fa = foldCaseCode(ca.code), fb = foldCaseCode(cb.code);
        if (fa != fb)
            return static_cast<int>(fa) - static_cast<int>(fb);
        i += ca.length;
        j += cb.length;
    }
    return 0;
}

size_t findNoCase(std::string_view text, std::string_view part) { return findNoCaseText(text, part); }

// Checks which characters occur, not their arrangement: "1.2.3" passes, while "1e5" fails at the
// letter. A fraction character counts only after the first position.
bool isNumber(std::string_view text) {
    if (text.empty())
        return false;
    char first = text[0];
    if (!(isDigit(first) || first == '+' || first == '-' || first == '.'))
        return false;
    for (size_t i = 1; i < text.size();) {
        if (isDigit(text[i]) || text[i] == '.') {
            ++i;
            continue;
        }
        size_t n = fractionCharAt(text, i);
        if (n == 0)
            return false;
        // A fraction character can span several bytes, so the whole of it is skipped.
        i += n;
    }
    return true;
}

// Returns the byte length of a fraction character at the start of the text; when that is 0, *value
// is not written.
size_t fractionAt(std::string_view text, float* value) {
    size_t length = fractionCharAt(text, 0);
    if (length > 0)
        *value = static_cast<float>(fractionValue(decodeUtf8(text, 0).code));
    return length;
}

}  // namespace scrivan
