// Operations on TypedValue: ownership of texts, the conversions between the three value types,
// and the comparisons that formulas and built-ins share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

// Heap texts owned by string values. newText returns null when memory runs out.
char* newText(std::string_view text);
void freeText(char* text);

// Value constructors (a text value owns a fresh copy; null text when memory runs out).
inline TypedValue integerValue(int32_t i) {
    TypedValue v;
    v.type = TypeInteger;
    v.i = i;
    return v;
}
inline TypedValue floatValue(float f) {
    TypedValue v;
    v.type = TypeFloat;
    v.f = f;
    return v;
}
// Returns false (value left integer 0) when the text cannot be allocated.
bool setTextValue(TypedValue& value, std::string_view text);
// The value's text, or "" for a string value without text; only for TypeString.
inline std::string_view textOf(const TypedValue& value) {
    return value.s ? std::string_view(value.s) : std::string_view();
}

// True for the three types that may be stored or leave an evaluation: integer, float and text. Array
// and local references live only on the interpreter's value stack.
inline bool isPlainValue(const TypedValue& value) {
    return value.type == TypeInteger || value.type == TypeFloat || value.type == TypeString;
}

// Frees a string value's text and makes it integer 0. A string value without text shows
// "Tried to free NULL value" and stays as it is. Other types are left unchanged.
void freeValue(TypedValue& value);
// Copies type and payload, duplicating a text; the destination is overwritten without being freed.
// Returns 0 (after "Ran out of memory allocating string in expression") when the text cannot be copied.
int copyValue(TypedValue& destination, const TypedValue& source);

// The float to int32 conversion of every formula: truncation toward zero, saturating at the
// int32 limits (2^31 and beyond give 2147483647), NaN giving 0.
int32_t floatToInt(double value);

// In-place conversions.
void forceInteger(TypedValue& value);
void forceFloat(TypedValue& value);
// Returns 0 when the text cannot be allocated or the type is not a value type ("Error in forceString").
int forceString(TypedValue& value);

// -1, 0 or 1: same types directly (texts without case), different types as doubles.
int compareValues(const TypedValue& a, const TypedValue& b);

// Compares the first n characters of two texts without case (see the header's notes in values.cpp).
int compareNoCase(std::string_view a, std::string_view b, size_t n);
// Byte offset of the first place where part matches without case, or npos.
size_t findNoCase(std::string_view text, std::string_view part);

// The standard decimal-to-double reading of a text (parseLeadingDouble): leading blanks, sign, digits,
// point, exponent; 0 when it holds no number.
double textToDouble(std::string_view text);
// A text's leading decimal integer (parseLeadingInt): leading blanks, optional sign, digits, saturated.
int32_t leadingInteger(std::string_view text);

// True when the text reads as a number in formulas: a digit, "+", "-" or "." first, then only digits,
// "." or the fraction characters ¼ ½ ¾ (a lone sign or point counts). False for the empty text.
bool isNumber(std::string_view text);

// The length in bytes of the fraction character ¼ ½ ¾ at the start of text (0 when there is none) and its value.
size_t fractionAt(std::string_view text, float* value);

}  // namespace scrivan
