// TypedValue conversions to integer, double and text.
#include "formula/value_conversion.h"

#include <string_view>

#include "base/numbers.h"
#include "base/text.h"
#include "formula/values.h"

namespace scrivan {
namespace {

// Reads a typed value as an integer, a double or a text and leaves the value itself unchanged. The
// three conversions each switch on the type tag, and a type they don't handle gives zero or an
// empty text.
bool beginsLikeInteger(std::string_view text) {
    return !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '+' || text[0] == '-');
}

}  // namespace

int32_t valueToInt(const TypedValue& value) {
    switch (value.type) {
    case TypeInteger: return value.i;
    case TypeFloat: return floatToInt(value.f);
    case TypeString: {
        std::string_view text = textOf(value);
        // The first character alone decides: "12 apples" is parsed, while "abc" skips the parser
        // and counts as 1, so a non-empty word reads as true.
        if (beginsLikeInteger(text))
            return parseLeadingInt(text);
        return text.empty() ? 0 : 1;
    }
    default: return 0;
    }
}

double valueToDouble(const TypedValue& value) {
    switch (value.type) {
    case TypeInteger: return value.i;
    case TypeFloat: return value.f;
    case TypeString: return parseLeadingDouble(textOf(value));
    default: return 0.0;
    }
}

std::string valueToText(const TypedValue& value, size_t size) {
    // One unit of size is kept back, as for a terminator; testing for 0 first stops the unsigned
    // subtraction from wrapping to a huge limit.
    size_t room = size == 0 ? 0 : size - 1;
    switch (value.type) {
    case TypeInteger: return utf8Cut(formatInteger(value.i), room);
    case TypeFloat: return utf8Cut(formatNumber(value.f), room);
    case TypeString: return utf8Cut(textOf(value), room);
    default: return std::string();
    }
}

}  // namespace scrivan
