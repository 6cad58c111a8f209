// Requirement texts: reading and writing one element.
#include "rules/requirements.h"

#include <algorithm>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "formula/expression.h"
#include "formula/values.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Turns requirement text into PrereqElement records, one element per call, and writes records back
// as text. parsePrereq finds an element's end with scanElement, takes off the "!" mark and the
// "::" message, unescapes the rest and hands it to parseCountBody or parseNamedBody, which both
// use parsePrereqOperator to split off and evaluate a comparison value. A caller walks a text by
// passing each returned position back in and reading separator to learn how the elements join. An
// element owns its string value, so copying, resetting and destroying must leave exactly one
// holder for it. formatPrereq goes the other way and adds the backslashes the scan depends on.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

SymbolTable* tableOf(FileInfo* sheet) { return sheet ? sheet->symbolTable : nullptr; }

// Where the element that starts at `start` ends: the separator found and the position after it.
struct ElementSpan {
    // Byte offset just past the element's own text, so the separator itself is left out.
    size_t end;
    // One past the separator, or equal to end when the text ran out.
    size_t rest;
    int32_t separator;
};

// Works on the raw text, because after unescaping an escaped ";" would look like a separator. In
// "a\;b;c" from 0 the backslash at 1 hides the ";" at 2, so the scan stops at 4 and gives end 4,
// rest 5 and SeparatorAnd.
ElementSpan scanElement(std::string_view text, size_t start) {
    size_t i = start;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\\') {
            // A backslash with nothing after it stays in the element; copyUnescaped drops it later
            // if it belongs to the body.
            if (i + 1 >= text.size())
                return {text.size(), text.size(), SeparatorEnd};
            i = nextCharBoundary(text, i + 1);
            continue;
        }
        if (c == ';')
            return {i, i + 1, SeparatorAnd};
        if (c == '|')
            return {i, i + 1, SeparatorOr};
        if (c == '~')
            return {i, i + 1, SeparatorThen};
        ++i;
    }
    return {text.size(), text.size(), SeparatorEnd};
}

// Gives nullopt so that parsePrereq can report and fail in one statement. The text shown runs from
// start to the end of the whole requirement, beyond the faulty element.
std::optional<size_t> syntaxError(std::string_view text, size_t start) {
    std::string shown(text.substr(start));
    showMessage("Syntax error in requirement: %s", shown.c_str());
    return std::nullopt;
}

// A name cut to its limit; before an operator without the blanks the cut left at its end, as the
// blanks before an operator are never part of a name.
std::string cutName(std::string_view text, size_t limit, const PrereqElement& element) {
    std::string name = utf8Cut(text, limit);
    // With a limit of 31, a longer name whose 31st character is a blank comes out with 30
    // characters. Without an operator that blank stays.
    if (element.op != CompareNone)
        while (!name.empty() && isBlank(name.back()))
            name.pop_back();
    return name;
}

// Takes the list by name: when the sheet has it, its reference and its own name.
void resolveList(FileInfo* sheet, PrereqElement& element) {
    // An unknown name is no error: list stays null and the name as typed is kept, so formatPrereq
    // can still write the element.
    if (ListWindow* list = findList(sheet, element.listName)) {
        element.list = list;
        element.listName = std::string(list->name.view());
    }
}

// "#" N "," [M ","] list [":" category] [op value]; the buffer holds the body after "#", unescaped.
bool parseCountBody(FileInfo* sheet, std::string buffer, PrereqElement& element) {
    int32_t n = 0;
    size_t pos = scanInt(buffer, n);
    if (pos == std::string::npos || pos >= buffer.size() || buffer[pos] != ',')
        return false;
    element.n = n;
    // Must run before the names are split, because it shortens buffer to the part before the
    // operator. "1,Weapons:Melee>=2" becomes "1,Weapons:Melee" with CompareGreaterEqual and the
    // value 2.
    element.op = parsePrereqOperator(sheet, buffer, element.value, element.valueText, MaxPrereqTextChars);
    size_t rest = pos + 1;
    // substr throws when it starts past the end. A start equal to the size is fine and gives an
    // empty tail.
    if (rest > buffer.size())
        return false;
    std::string_view tail = std::string_view(buffer).substr(rest);
    // A digit here is taken as the start of M, so a list name that begins with a digit is accepted
    // only after an M: "2,3rd" is refused, while "2,3,4th" gives M 3 and the list "4th".
    if (!tail.empty() && tail.front() >= '0' && tail.front() <= '9') {
        int32_t m = 0;
        size_t after = scanInt(tail, m);
        if (after == std::string::npos || after >= tail.size() || tail[after] != ',')
            return false;
        element.kind = PrereqCategories;
        element.m = m;
        element.listName = cutName(tail.substr(after + 1), MaxPrereqListNameChars, element);
    } else if (size_t colon = tail.find(':'); colon != std::string_view::npos) {
        element.kind = PrereqCategoryCount;
        // A plain cut is enough here, since the operator follows the category and not the list
        // name.
        element.listName = utf8Cut(tail.substr(0, colon), MaxPrereqListNameChars);
        element.category = cutName(tail.substr(colon + 1), MaxPrereqCategoryChars, element);
    } else {
        element.kind = PrereqListCount;
        element.listName = cutName(tail, MaxPrereqListNameChars, element);
    }
    resolveList(sheet, element);
    return true;
}

// [window ":"] name [op value]: a dialog field, an item of a named list, or an item of the current list.
void parseNamedBody(FileInfo* sheet, std::string buffer, PrereqElement& element) {
    element.op = parsePrereqOperator(sheet, buffer, element.value, element.valueText, MaxPrereqTextChars);
    // A value that did not evaluate also gives CompareNone, so after its error is reported the
    // element goes on as PrereqItemPresent with the name alone.
    element.kind = element.op != CompareNone ? PrereqComparison : PrereqItemPresent;
    // Searched after the operator and value are gone, so a ":" inside the value is not taken for
    // the end of a window name.
    size_t colon = buffer.find(':');
    if (colon == std::string::npos) {
        element.text = utf8Cut(buffer, MaxPrereqTextChars);
        return;
    }
    std::string_view window = std::string_view(buffer).substr(0, colon);
    std::string_view name = std::string_view(buffer).substr(colon + 1);
    DialogWindow* dialog = nullptr;
    DialogField* field = nullptr;
    // A dialog field is tried first; only when none matches is the prefix read as a list name. The
    // dialog's own name then replaces the typed one, as resolveList does for lists.
    if (findNamedDialogField(sheet, window, name, &dialog, nullptr, &field)) {
        element.dialogField = field;
        element.listName = std::string(dialog->name.view());
    } else {
        element.listName = utf8Cut(window, MaxPrereqListNameChars);
        resolveList(sheet, element);
    }
    element.text = utf8Cut(name, MaxPrereqTextChars);
}

}  // namespace

// next starts as null, so a copy never joins the chain of its source. list and dialogField are
// copied as plain pointers: both elements refer to the same records and free neither.
PrereqElement::PrereqElement(const PrereqElement& other)
    : next(nullptr),
      kind(other.kind),
      flags(other.flags),
      separator(other.separator),
      n(other.n),
      m(other.m),
      category(other.category),
      listName(other.listName),
      list(other.list),
      text(other.text),
      message(other.message),
      op(other.op),
      valueText(other.valueText),
      dialogField(other.dialogField),
      listBoxIndex(other.listBoxIndex) {
    // Both elements free their string on destruction, so the copy needs its own. A null string or
    // a failed copy becomes integer 0, which leaves nothing to free.
    if (other.value.type == TypeString) {
        if (!other.value.s || !copyValue(value, other.value))
            value = integerValue(0);
    } else {
        value = other.value;
    }
}

PrereqElement& PrereqElement::operator=(const PrereqElement& other) {
    if (this != &other) {
        // Made before the old value is freed, so an exception during the copying leaves this
        // element as it was.
        PrereqElement copy(other);
        clearPrereqValue(*this);
        // The element keeps its own place in a chain; only its contents are replaced.
        PrereqElement* keepNext = next;
        kind = copy.kind;
        flags = copy.flags;
        separator = copy.separator;
        n = copy.n;
        m = copy.m;
        category = std::move(copy.category);
        listName = std::move(copy.listName);
        list = copy.list;
        text = std::move(copy.text);
        message = std::move(copy.message);
        op = copy.op;
        value = copy.value;
        // The string now belongs to this element. Without this line the destructor of copy would
        // free it a second time.
        copy.value = integerValue(0);
        valueText = std::move(copy.valueText);
        dialogField = copy.dialogField;
        listBoxIndex = copy.listBoxIndex;
        next = keepNext;
    }
    return *this;
}

PrereqElement::~PrereqElement() { clearPrereqValue(*this); }

// The assignment keeps next, so an element that sits in a chain stays linked after a reset.
void PrereqElement::reset() {
    clearPrereqValue(*this);
    *this = PrereqElement();
}

// Integer 0 is left behind so that a second call finds nothing to free, which reset and the
// destructor depend on.
void clearPrereqValue(PrereqElement& element) {
    if (element.value.type == TypeString && element.value.s)
        freeValue(element.value);
    element.value = integerValue(0);
}

std::string copyUnescaped(std::string_view source) { return copyUnescapedCount(source, source.size()); }

std::string copyUnescapedCount(std::string_view source, size_t count) {
    std::string_view part = source.substr(0, std::min(count, source.size()));
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '\\') {
            // Steps onto the escaped character, which is then added as it is, so two backslashes
            // give one. A lone backslash at the end, or one separated from its character by the
            // count, is dropped.
            if (++i >= part.size())
                break;
        }
        out += part[i];
    }
    return out;
}

int parsePrereqOperator(FileInfo* sheet, std::string& body, TypedValue& value, std::string& valueText,
                        size_t size) {
    // For "STR >= 12" the operator is at 4, the value starts at 7 once the blank is skipped,
    // written becomes "12" and the body is cut to the 3 characters of "STR".
    size_t at = body.find_first_of("<>=");
    if (at == std::string::npos)
        return CompareNone;
    int op = CompareNone;
    size_t after = at + 1;
    if (body[at] == '=') {
        op = CompareEqual;
    } else if (after < body.size() && body[after] == '=') {
        op = body[at] == '<' ? CompareLessEqual : CompareGreaterEqual;
        ++after;
    } else {
        op = body[at] == '<' ? CompareLess : CompareGreater;
    }
    while (after < body.size() && isBlank(body[after]))
        ++after;
    // Copied out before the resize below, which throws these characters away.
    std::string written = body.substr(after);
    size_t nameEnd = at;
    while (nameEnd > 0 && isBlank(body[nameEnd - 1]))
        --nameEnd;
    body.resize(nameEnd);

    TypedValue result;
    if (parseExp(tableOf(sheet), written, &result) != 0) {
        reportExpressionError(written);
        // value and valueText still hold what they had before the call; only the body has changed.
        return CompareNone;
    }
    if (value.type == TypeString && value.s)
        freeValue(value);
    value = integerValue(0);
    if (!copyValue(value, result))
        value = integerValue(0);
    // Keeps the expression as typed, not its result, because formatPrereq writes this text back.
    valueText = utf8Cut(written, size);
    return op;
}

std::optional<size_t> parsePrereq(FileInfo* sheet, std::string_view text, size_t pos, PrereqElement& element) {
    element.reset();
    size_t start = std::min(pos, text.size());
    // Empty elements between ";" are passed over, so "a;;b" reads as two. If nothing but ";" is
    // left, the body is empty and the call ends in a syntax error, so a caller has to test for the
    // end of the text itself.
    while (start < text.size() && text[start] == ';')
        ++start;
    ElementSpan span = scanElement(text, start);
    element.separator = span.separator;

    std::string_view raw = text.substr(start, span.end - start);
    // Tested before unescaping, so "\!x" is an item named "!x". Only one mark is taken off.
    if (!raw.empty() && raw.front() == '!') {
        element.flags |= PrereqNot;
        raw.remove_prefix(1);
    }
    std::string_view body = raw;
    // The message is split off first, so any operator, ":" or backslash in it has no effect on the
    // parsing of the body. An unescaped separator still ends it, as scanElement has already run.
    if (size_t marker = raw.find("::"); marker != std::string_view::npos) {
        // The message keeps its characters as written, backslashes included.
        element.message = utf8Cut(raw.substr(marker + 2), MaxPrereqTextChars);
        body = raw.substr(0, marker);
    }
    if (body.empty())
        return syntaxError(text, start);

    // The kind is chosen on the escaped text: "\$x" and "\#x" match neither test and are read as
    // plain names.
    if (body.front() == '$') {
        element.kind = PrereqExpression;
        element.text = utf8Cut(copyUnescaped(body.substr(1)), MaxPrereqTextChars);
    } else if (body.front() == '#') {
        std::string buffer = utf8Cut(copyUnescaped(body.substr(1)), MaxPrereqElementChars);
        if (!parseCountBody(sheet, std::move(buffer), element)) {
            // parseCountBody may refuse after the operator's value was stored, so the value is
            // freed here.
            clearPrereqValue(element);
            return syntaxError(text, start);
        }
    } else {
        parseNamedBody(sheet, utf8Cut(copyUnescaped(body), MaxPrereqElementChars), element);
    }
    return span.rest;
}

// The empty text for an unknown operator is what formatPrereq tests to refuse an element.
std::string_view compareOpText(int op) {
    switch (op) {
    case CompareLess: return "<";
    case CompareLessEqual: return "<=";
    case CompareEqual: return "=";
    case CompareGreaterEqual: return ">=";
    case CompareGreater: return ">";
    default: return "";
    }
}

// The order is that of the left side against the right: 3 against 5 gives -1, which satisfies
// CompareLess and CompareLessEqual. CompareNone is satisfied by no order.
bool orderSatisfies(int order, int op) {
    switch (op) {
    case CompareLess: return order < 0;
    case CompareLessEqual: return order <= 0;
    case CompareEqual: return order == 0;
    case CompareGreaterEqual: return order >= 0;
    case CompareGreater: return order > 0;
    default: return false;
    }
}

namespace {

// Every "!", ";", "\", "|" and "~" preceded by a backslash.
std::string escapeRequirement(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Characters such as ":", "#", "$" and the operators pass unchanged, because the body is
        // already assembled and they carry its structure.
        if (c == '!' || c == ';' || c == '\\' || c == '|' || c == '~')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// text is assigned only on success; each refusal leaves it untouched.
bool formatPrereq(const PrereqElement& element, std::string& text, size_t size) {
    std::string comparison;
    if (element.op != CompareNone) {
        std::string_view opText = compareOpText(element.op);
        if (opText.empty()) {
            showMessage("error in formatPrereq");
            return false;
        }
        comparison = std::string(opText) + element.valueText;
    }
    std::string body;
    switch (element.kind) {
    case PrereqExpression:
        body = "$" + element.text;
        break;
    case PrereqItemPresent:
        body = element.listName.empty() ? element.text : element.listName + ":" + element.text;
        break;
    case PrereqComparison:
        body = (element.listName.empty() ? element.text : element.listName + ":" + element.text) + comparison;
        break;
    case PrereqListCount:
    case PrereqCategories:
        if (element.listName.empty()) {
            showMessage("List name missing");
            return false;
        }
        body = "#" + formatInteger(element.n) + ",";
        if (element.kind == PrereqCategories)
            body += formatInteger(element.m) + ",";
        body += element.listName + comparison;
        break;
    case PrereqCategoryCount:
        if (element.listName.empty() || element.category.empty()) {
            showMessage("Category or list name missing");
            return false;
        }
        body = "#" + formatInteger(element.n) + "," + element.listName + ":" + element.category + comparison;
        break;
    default:
        showMessage("Internal Error in formatPrereq");
        return false;
    }
    std::string written = escapeRequirement(body);
    // From here on a backslash is an ordinary character, since the message is not unescaped when
    // read.
    const size_t escapedEnd = written.size();
    if (!element.message.empty())
        written += "::" + element.message;  // held as written
    // The copy stops before a character, or an escaped pair of the element's text, that would not
    // fit with the terminator in size: a cut never leaves a lone backslash that would join the next
    // element to this one.
    size_t room = size == 0 ? 0 : size - 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the end moves past them and a
    // character is never split.
    auto nextCharacter = [&written](size_t from) {
        size_t end = from + 1;
        while (end < written.size() && (static_cast<unsigned char>(written[end]) & 0xC0) == 0x80)
            ++end;
        return end;
    };
    size_t kept = 0;  // characters
    size_t at = 0;    // bytes
    while (at < written.size()) {
        bool pair = at < escapedEnd && written[at] == '\\' && at + 1 < written.size();
        size_t end = nextCharacter(pair ? at + 1 : at);
        size_t unit = pair ? 2 : 1;
        // With size 4 there is room for 3: "ab\;c" keeps "ab", because the escaped pair would
        // bring the count to 4.
        if (kept + unit > room)
            break;
        kept += unit;
        at = end;
    }
    text = written.substr(0, at);
    return true;
}

}  // namespace scrivan
