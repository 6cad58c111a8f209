// The format built-in: a format text with %d, %s and %n conversions of the values that follow it, and the
// number writer behind precisions and %n (sign, fixed decimals, thousands separator, decimal point).
#include <algorithm>
#include <new>

#include "base/numbers.h"
#include "base/text.h"
#include "formula/builtins.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"

namespace scrivan::builtins {

namespace {

// Decimals the number writer gives when no precision is asked for (then trailing zeros are cut).
constexpr int FreeDecimals = 7;
// Written precisions above this are taken as this (formatFixed's limit).
constexpr int MaxPrecision = 100;
constexpr size_t FormatBufferStart = 512;

// The output buffer shared by every format call; the engine's buffer release frees it.
std::string& formatBuffer() {
    static std::string buffer;
    static bool registered = false;
    if (!registered) {
        registered = true;
        addExpressionBufferRelease([] { std::string().swap(formatBuffer()); });
    }
    return buffer;
}

// Puts the thousands separator before every group of three digits counted from the point and the given
// decimal point in place of ".".
std::string localise(const std::string& fixed, std::string_view point, std::string_view separator) {
    size_t dot = fixed.find('.');
    std::string whole = fixed.substr(0, dot);
    std::string out;
    bool digitsOnly = !whole.empty() && std::all_of(whole.begin(), whole.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (separator.empty() || !digitsOnly) {
        out = whole;
    } else {
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0) out.append(separator);
            out.push_back(whole[i]);
        }
    }
    if (dot != std::string::npos) out.append(point).append(fixed.substr(dot + 1));
    return out;
}

// The number writer. A negative precision means none: seven decimals with trailing zeros and a
// trailing point cut.
std::string writeNumber(const TypedValue& value, int precision, char flag, std::string_view point,
                        std::string_view separator) {
    double number = value.type == TypeFloat ? static_cast<double>(value.f) : static_cast<double>(value.i);
    std::string out;
    if (number < 0) {
        out.push_back('-');
        number = -number;
    } else if (flag) {
        out.push_back('+');
    }
    std::string fixed = formatFixed(number, precision < 0 ? FreeDecimals : precision);
    if (precision < 0 && fixed.find('.') != std::string::npos) {
        while (fixed.back() == '0') fixed.pop_back();
        if (fixed.back() == '.') fixed.pop_back();
    }
    out.append(localise(fixed, point, separator));
    return out;
}

// %d and %s without a precision: the number as valueToText writes it, a flag marking positive
// numbers with "+" and zero with the flag itself.
std::string writePlain(const TypedValue& value, char flag) {
    std::string text = valueToText(value);
    double number = value.type == TypeFloat ? static_cast<double>(value.f) : static_cast<double>(value.i);
    if (flag && number > 0) return "+" + text;
    if (flag && number == 0) return std::string(1, flag) + text;
    return text;
}

struct Conversion {
    char flag = 0;
    int precision = -1;
    size_t end = 0;  // byte after the conversion character
    std::string_view character;
};

// Reads flag, digits and conversion character after the "%" at position at.
Conversion readConversion(std::string_view format, size_t at) {
    Conversion conv;
    size_t pos = at + 1;
    if (pos < format.size() && (format[pos] == '+' || format[pos] == '-')) conv.flag = format[pos++];
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        int digit = format[pos++] - '0';
        conv.precision = std::min(MaxPrecision, std::max(conv.precision, 0) * 10 + digit);
    }
    size_t length = pos < format.size() ? nextCharBoundary(format, pos) - pos : 0;
    conv.character = format.substr(pos, length);
    conv.end = pos + length;
    return conv;
}

void writeValue(std::string& out, const Conversion& conv, TypedValue value) {
    if (value.type == TypeString) {
        out.append(textOf(value));
        return;
    }
    if (value.type != TypeFloat) forceInteger(value);
    if (conv.character == "n") {
        if (value.type == TypeInteger) forceFloat(value);
        out.append(writeNumber(value, conv.precision, conv.flag, decimalSeparator(), thousandSeparator()));
    } else if (conv.precision >= 0) {
        out.append(writeNumber(value, conv.precision, conv.flag, ".", ""));
    } else {
        out.append(writePlain(value, conv.flag));
    }
}

int builtinFormat(BuiltinCall& call) {
    if (call.argCount < 1 || call.args[0].type != TypeString) return setExprError(ErrBadFormat);
    std::string_view format = textOf(call.args[0]);
    try {
        std::string& out = formatBuffer();
        out.clear();
        out.reserve(std::max(FormatBufferStart, format.size()));
        int next = 1;
        for (size_t pos = 0; pos < format.size();) {
            if (format[pos] != '%' || pos + 1 == format.size()) {
                out.push_back(format[pos++]);
                continue;
            }
            Conversion conv = readConversion(format, pos);
            bool takesValue = conv.character == "d" || conv.character == "s" || conv.character == "n";
            if (takesValue && next < call.argCount)
                writeValue(out, conv, call.args[next++]);
            else
                out.append(conv.character);
            pos = conv.end;
            if (out.size() > MaxBuiltinTextBytes) return setExprError(ErrNumberTooLarge);
        }
        return setTextResult(call, out) == ErrNone ? ErrNone : setExprError(ErrBadFormat);
    } catch (const std::bad_alloc&) {
        return setExprError(ErrBadFormat);
    }
}

}  // namespace

void installFormatBuiltin() { setBuiltinFunction(IdFormat, builtinFormat); }

}  // namespace scrivan::builtins
