// Requirement texts: the element record, the separators and operators, and parsePrereq, which reads
// the next element of a text; formatPrereq writes an element back in the same form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct ListWindow;
struct DialogField;

// Limits of an element's texts, in characters.
constexpr size_t MaxPrereqCategoryChars = 63;
constexpr size_t MaxPrereqListNameChars = 31;
constexpr size_t MaxPrereqTextChars = 511;  // expression or name, message, value text
// The working copy of one element (message included) holds at most this many characters.
constexpr size_t MaxPrereqElementChars = 511;

enum PrereqKind : int32_t {
    PrereqExpression = 0,     // "$" expression
    PrereqItemPresent = 1,    // [list ":"] name
    PrereqComparison = 2,     // [list ":"] name op value, or dialog ":" field op value
    PrereqListCount = 3,      // "#" N "," list [op value]
    PrereqCategoryCount = 4,  // "#" N "," list ":" category [op value]
    PrereqCategories = 5,     // "#" N "," M "," list [op value]
    // Display lines of the requirement dialogs, never parsed.
    PrereqExcludedLine = 10,
    PrereqMessageLine = 11,
};

enum PrereqSeparator : int32_t {
    SeparatorNone = 0,
    SeparatorAnd = 6,   // ";"
    SeparatorOr = 7,    // "|"
    SeparatorEnd = 8,   // end of text
    SeparatorThen = 9,  // "~"
};

enum CompareOp : int32_t {
    CompareNone = 0,
    CompareLess = 1,
    CompareLessEqual = 2,
    CompareEqual = 3,
    CompareGreaterEqual = 4,
    CompareGreater = 5,
};

// PrereqElement::flags
constexpr uint32_t PrereqNot = 1u << 0;
constexpr uint32_t PrereqSatisfied = 1u << 1;  // kept by the requirement dialogs

// One parsed element. The value is owned: copies duplicate its text, destruction frees it.
struct PrereqElement {
    PrereqElement* next = nullptr;  // chains of retained copies only
    int32_t kind = PrereqExpression;
    uint32_t flags = 0;
    int32_t separator = SeparatorNone;
    int32_t n = 0;
    int32_t m = 0;
    std::string category;
    std::string listName;
    ListWindow* list = nullptr;
    std::string text;
    std::string message;
    int32_t op = CompareNone;
    TypedValue value;
    std::string valueText;
    DialogField* dialogField = nullptr;
    int32_t listBoxIndex = 0;

    PrereqElement() = default;
    PrereqElement(const PrereqElement& other);
    PrereqElement& operator=(const PrereqElement& other);
    ~PrereqElement();

    bool negated() const { return (flags & PrereqNot) != 0; }
    // Back to the state of a fresh record (the value freed).
    void reset();
};

// Reads the element that starts at pos in the text into the element (reset first; leading ";" are
// skipped). Gives the position where the next element starts, or nothing after a syntax error,
// which is shown as "Syntax error in requirement: %s". The sheet resolves list, dialog and field
// names and evaluates comparison values in its symbol table; it may be null.
std::optional<size_t> parsePrereq(FileInfo* sheet, std::string_view text, size_t pos, PrereqElement& element);

// Finds the first "<", ">" or "=" of the body, cuts the body there (blanks before it removed),
// evaluates what follows into the value and keeps at most size characters of it as the value text.
// Gives the operator, or CompareNone (body untouched) without one; a value that does not evaluate is
// reported and gives CompareNone, with the body still cut.
int parsePrereqOperator(FileInfo* sheet, std::string& body, TypedValue& value, std::string& valueText,
                        size_t size);

// Frees the element's value and makes it integer 0.
void clearPrereqValue(PrereqElement& element);

// Copies the source with every backslash removed (a backslash makes the next character ordinary).
std::string copyUnescaped(std::string_view source);
// The same over the first count bytes of the source; a backslash and its character count as two.
std::string copyUnescapedCount(std::string_view source, size_t count);

// The element in the text form that parsePrereq reads (without the NOT mark and the separator, which
// the caller writes), escaped, at most size - 1 characters. False (with its message) for an element
// that cannot be written.
bool formatPrereq(const PrereqElement& element, std::string& text, size_t size);

// The operator's text ("<", "<=", "=", ">=", ">"), empty for none.
std::string_view compareOpText(int op);
// True when the order (-1, 0, 1) satisfies the operator 1 to 5.
bool orderSatisfies(int order, int op);

}  // namespace scrivan
