// The requirement editor's forms and commit, the page's lines and join, the clipboard block.
#include "rules/requirement_editing.h"

#include <cstring>
#include <limits>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Moves a requirement between its representations: a PrereqElement becomes editor fields, a commit
// turns the fields back into an element, and a RequirementList holds elements and OR/THEN marks as
// lines that load splits from the requirement text and join writes back. The clipboard block
// carries a single element as checksummed text. Forms are bits of a mask, and each value form has
// a plain counterpart without the comparison. Refusals are reported before anything is stored, so
// a failed commit or join leaves the caller's element or text as it was.
int baseForm(int form) {
    switch (form) {
    case FormItemValue: return FormItem;
    case FormListCountValue: return FormListCount;
    case FormCategoryCountValue: return FormCategoryCount;
    case FormCategoriesValue: return FormCategories;
    default: return form;
    }
}

// Gives the set of forms, one bit each, in which a control is enabled. Controls not listed are
// enabled in all nine forms, so a new form needs its bit in the mask of all and in the cases that
// apply.
unsigned controlMask(int control) {
    constexpr unsigned all = 0x1FF;
    switch (control) {
    case 102: return FormExpression;
    case 104: return FormItem | FormItemValue;
    case 105: case 113: case 150: return all & ~FormExpression;
    case 148: case 149: return FormItemValue | FormCategoryCountValue | FormListCountValue | FormCategoriesValue;
    case 107: case 130: case 131: case 132:
        return FormListCount | FormCategoryCount | FormCategories | FormCategoryCountValue | FormListCountValue |
               FormCategoriesValue;
    case 111: return FormCategoryCount | FormCategoryCountValue;
    case 112: return FormCategories | FormCategoriesValue;
    default: return all;
    }
}

// Accepts a number only if it fills the whole text: "3x", an empty text and a negative number are
// refused, 0 is accepted. The value comes from an int32_t, so callers can cast it back without
// loss.
std::optional<uint32_t> readUnsigned(std::string_view text) {
    int32_t value = 0;
    size_t end = scanInt(text, value);
    if (end == std::string::npos || end == 0 || end != text.size() || value < 0)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The requirement syntax cannot hold a separator in a message (the parser keeps it as written) nor
// "::" in a text (it starts the message).
bool textsFit(const RequirementEditorFields& f, int kind) {
    if (f.message.find_first_of(";|~") != std::string::npos) {
        showMessage("A requirement message may not contain \";\", \"|\" or \"~\"");
        return false;
    }
    // Of the expression and the item name only the one the kind uses is checked; a leftover in the
    // other does not block the commit.
    std::string_view main = kind == PrereqExpression ? f.expression : f.itemName;
    for (std::string_view text : {main, std::string_view(f.window), std::string_view(f.category),
                                  std::string_view(f.valueText)})
        if (text.find("::") != std::string_view::npos) {
            showMessage("A requirement text may not contain \"::\"");
            return false;
        }
    return true;
}

struct Comparison {
    int op = 0;
    std::string valueText;
    TypedValue value;
};

// The comparison of the fields: nothing when it is refused and the editor stays open.
std::optional<Comparison> readComparison(FileInfo* sheet, const RequirementEditorFields& f, ParseFailureQuestion ask) {
    if (f.op < CompareLess || f.op > CompareGreater) {
        showMessageBox("Missing Operator", MsgIconWarning, "An operator must be specified for the value comparison");
        return std::nullopt;
    }
    Comparison c;
    c.op = f.op;
    // Cut before parsing, so that the value is worked out from the same text that is stored.
    c.valueText = utf8Cut(f.valueText, MaxPrereqTextChars);
    c.value = integerValue(0);
    // Without a symbol table nothing is parsed: the text is kept and the value stays integer 0.
    if (sheet && sheet->symbolTable) {
        TypedValue result;
        if (parseExp(sheet->symbolTable, c.valueText, &result) != 0) {
            // A nonzero parse result is a failure. The question decides: false gives up the
            // commit, true keeps the text with the value 0.
            if (!ask(c.valueText))
                return std::nullopt;
        } else if (!copyValue(c.value, result)) {
            // A failed copy may not leave a half-set value behind, so it falls back to 0.
            c.value = integerValue(0);
        }
    }
    return c;
}

// ---- the block

constexpr std::string_view BlockMagic = "SCRPrereq1";

void putNumber(std::string& out, int64_t value) { out += std::to_string(value) + '\n'; }
// Writes the byte length ahead of the text, so "axe" becomes "3", a newline, "axe" and a newline.
// The reader goes by the length, and a text may therefore contain newlines itself.
void putText(std::string& out, std::string_view text) {
    putNumber(out, static_cast<int64_t>(text.size()));
    out.append(text);
    out += '\n';
}

// Mixes the bytes in one after another, so their order matters as well as their values. The
// multiplication wraps modulo 2^32, which is defined for unsigned numbers.
uint32_t checksum(std::string_view data) {
    uint32_t h = 2166136261u;
    for (unsigned char c : data)
        h = (h ^ c) * 16777619u;
    return h;
}

// Reads back what putNumber and putText wrote, front to back. A failed read gives nothing, and the
// caller must then drop the whole block, since later fields can no longer be trusted to line up.
class BlockReader {
public:
    explicit BlockReader(std::string_view data) : data_(data) {}
    std::optional<int64_t> number() {
        size_t end = data_.find('\n', pos_);
        // Twenty characters hold a minus sign and the 19 digits of the largest 64-bit number;
        // anything longer is refused before it is converted.
        if (end == std::string_view::npos || end == pos_ || end - pos_ > 20)
            return std::nullopt;
        std::string_view digits = data_.substr(pos_, end - pos_);
        int64_t value = 0;
        bool negative = digits.front() == '-';
        if (negative)
            digits.remove_prefix(1);
        if (digits.empty())
            return std::nullopt;
        for (char c : digits) {
            // Checked before multiplying, so the sum cannot overflow. The limit is
            // 922337203685477579, and ten times that plus 9 still fits in int64_t.
            if (c < '0' || c > '9' || value > (std::numeric_limits<int64_t>::max() - 9) / 10)
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        pos_ = end + 1;
        return negative ? -value : value;
    }
    std::optional<std::string> text(size_t limit) {
        std::optional<int64_t> size = number();
        // The order matters: the size is held against the limit and the remaining bytes first, and
        // only then is the closing newline looked up at that offset. The extra 1 reserves room for
        // that newline.
        if (!size || *size < 0 || static_cast<uint64_t>(*size) > limit ||
            static_cast<uint64_t>(*size) + 1 > data_.size() - pos_ || data_[pos_ + *size] != '\n')
            return std::nullopt;
        std::string out(data_.substr(pos_, static_cast<size_t>(*size)));
        pos_ += static_cast<size_t>(*size) + 1;
        return out;
    }
    bool atEnd() const { return pos_ == data_.size(); }

private:
    std::string_view data_;
    size_t pos_ = 0;
};

bool inRange(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

}  // namespace

// ---- the editor

int requirementFormOf(const PrereqElement& e) {
    bool value = e.op != CompareNone;
    switch (e.kind) {
    case PrereqExpression: return FormExpression;
    case PrereqItemPresent: return FormItem;
    case PrereqComparison: return FormItemValue;
    case PrereqListCount: return value ? FormListCountValue : FormListCount;
    case PrereqCategoryCount: return value ? FormCategoryCountValue : FormCategoryCount;
    case PrereqCategories: return value ? FormCategoriesValue : FormCategories;
    default: return FormItem;
    }
}

// Applying it twice gives the first form again. The expression form has no value variant and comes
// back unchanged.
int toggledValueForm(int form) {
    switch (form) {
    case FormItem: return FormItemValue;
    case FormItemValue: return FormItem;
    case FormListCount: return FormListCountValue;
    case FormListCountValue: return FormListCount;
    case FormCategoryCount: return FormCategoryCountValue;
    case FormCategoryCountValue: return FormCategoryCount;
    case FormCategories: return FormCategoriesValue;
    case FormCategoriesValue: return FormCategories;
    default: return form;
    }
}

// baseForm changes value forms only, so a difference means the form has a comparison.
bool hasValueComparison(int form) { return baseForm(form) != form; }

bool requirementControlEnabled(int form, int control) { return (controlMask(control) & unsigned(form)) != 0; }

RequirementEditorFields requirementEditorFields(const PrereqElement& e, std::string_view currentWindow) {
    RequirementEditorFields f;
    f.message = e.message;
    if (e.kind == PrereqExpression)
        f.expression = e.text;
    else if (e.kind == PrereqItemPresent || e.kind == PrereqComparison)
        f.itemName = e.text;
    // An empty list name means the current window and is shown by the given name. The commit makes
    // it empty again when the field equals CurrentWindowText.
    f.window = e.listName.empty() ? std::string(currentWindow) : e.listName;
    // Relies on the count kinds being neighbours in the enumeration, from PrereqListCount to
    // PrereqCategories.
    if (e.kind >= PrereqListCount && e.kind <= PrereqCategories)
        f.n = std::to_string(e.n);
    if (e.kind == PrereqCategories)
        f.m = std::to_string(e.m);
    if (e.kind == PrereqCategoryCount)
        f.category = e.category;
    f.op = e.op;
    f.valueText = e.valueText;
    return f;
}

// Tests whether the fields the form needs are filled in, not whether they are valid: "abc" as a
// number enables OK and is refused by the commit.
bool requirementOkEnabled(int form, const RequirementEditorFields& f) {
    bool comparison = !f.valueText.empty() && f.op >= CompareLess && f.op <= CompareGreater;
    bool window = !f.window.empty();
    switch (form) {
    case FormExpression: return !f.expression.empty();
    case FormItem: return !f.itemName.empty();
    case FormItemValue: return !f.itemName.empty() && comparison;
    case FormListCount: return !f.n.empty() && window;
    case FormCategoryCount: return !f.n.empty() && !f.category.empty() && window;
    case FormCategories: return !f.n.empty() && !f.m.empty() && window;
    case FormCategoryCountValue: return !f.n.empty() && !f.category.empty() && comparison && window;
    case FormListCountValue: return !f.n.empty() && comparison && window;
    case FormCategoriesValue: return !f.n.empty() && !f.m.empty() && comparison && window;
    default: return false;
    }
}

bool askParseFailure(std::string_view text) {
    // The view need not end in a null character, which %s requires, hence the copy.
    std::string shown(text);
    return showMessageBox("Can't Parse Expression", MsgOkCancel | MsgIconWarning,
                          "The expression cannot be parsed. Make sure that it is correct.\r\n\r\n%s",
                          shown.c_str()) != ResultCancel;
}

bool commitRequirementEditor(FileInfo* sheet, int form, const RequirementEditorFields& f, PrereqElement& element,
                             ParseFailureQuestion ask) {
    // All changes go to a copy that replaces the element in the last step, so each early return
    // leaves the element untouched.
    PrereqElement out = element;
    int base = baseForm(form);
    // The plain item form and its value form share a base but are two kinds, so the form itself is
    // consulted there. For the counts the comparison shows in the operator and not in the kind.
    out.kind = base == FormExpression      ? PrereqExpression
               : base == FormItem          ? (form == FormItemValue ? PrereqComparison : PrereqItemPresent)
               : base == FormListCount     ? PrereqListCount
               : base == FormCategoryCount ? PrereqCategoryCount
                                           : PrereqCategories;
    if (!textsFit(f, out.kind))
        return false;
    out.message = utf8Cut(f.message, MaxPrereqTextChars);
    if (out.kind == PrereqExpression)
        out.text = utf8Cut(f.expression, MaxPrereqTextChars);
    else if (base == FormItem)
        out.text = utf8Cut(f.itemName, MaxPrereqTextChars);
    // Depends on the count kinds having the highest values in the enumeration.
    if (out.kind >= PrereqListCount) {
        std::optional<uint32_t> n = readUnsigned(f.n);
        if (!n) {
            showMessage("Invalid number of items.");
            return false;
        }
        out.n = static_cast<int32_t>(*n);
        if (out.kind == PrereqCategories) {
            std::optional<uint32_t> m = readUnsigned(f.m);
            if (!m) {
                showMessage("Invalid number of categories.");
                return false;
            }
            out.m = static_cast<int32_t>(*m);
        }
        if (out.kind == PrereqCategoryCount)
            out.category = utf8Cut(f.category, MaxPrereqCategoryChars);
    }
    if (hasValueComparison(form)) {
        std::optional<Comparison> c = readComparison(sheet, f, ask);
        if (!c)
            return false;
        // The old value is cleared once the new comparison has been accepted, and before the new
        // one is stored.
        clearPrereqValue(out);
        out.op = c->op;
        out.valueText = c->valueText;
        out.value = c->value;
    } else {
        // Switching to a plain form has to remove the operator too, because requirementFormOf
        // would otherwise open a count in its value form again.
        clearPrereqValue(out);
        out.op = CompareNone;
        out.valueText.clear();
    }
    // These pointers were resolved for the old names. They are reset because the window or item
    // may have changed and a kept pointer would still lead to the old one.
    out.list = nullptr;
    out.dialogField = nullptr;
    if (out.kind == PrereqExpression) {
        out.listName.clear();
    } else {
        std::string_view window = f.window == CurrentWindowText ? std::string_view() : std::string_view(f.window);
        out.listName = utf8Cut(window, MaxPrereqListNameChars);
    }
    element = out;
    return true;
}

// Gives the text of one element, or nothing after a message when the text would be read back
// differently. The "!" of NOT and the separators are not part of it; join adds them.
std::optional<std::string> requirementElementText(const PrereqElement& element) {
    bool named = element.kind == PrereqItemPresent || element.kind == PrereqComparison;
    if ((named || element.kind == PrereqExpression) && element.text.empty()) {
        // An empty name or expression writes a text the parser does not read back.
        showMessage(named ? "Item name missing" : "Expression missing");
        return std::nullopt;
    }
    // What the parser would read otherwise: a name that splits at ":" or at an operator.
    if (named && ((element.listName.empty() && element.text.find(':') != std::string::npos) ||
                  element.text.find_first_of("<>=") != std::string::npos)) {
        showMessage("The item name \"%s\" cannot be written in a requirement", element.text.c_str());
        return std::nullopt;
    }
    // A value beginning with an operator character or a blank would join the operator or be cut.
    if (element.op != CompareNone && !element.valueText.empty() &&
        std::string_view("<>= \t").find(element.valueText.front()) != std::string_view::npos) {
        showMessage("A comparison value may not begin with \"%c\"", element.valueText.front());
        return std::nullopt;
    }
    std::string text;
    // The largest possible limit is passed, so the length of the text is no reason for refusal
    // here.
    if (!formatPrereq(element, text, std::numeric_limits<size_t>::max()))
        return std::nullopt;
    // Takes off the message and the two colons before it: "Sword::Need" has 11 characters, less 4
    // and 2 leaves the 5 of "Sword".
    size_t bodyLength = element.message.empty() ? text.size() : text.size() - element.message.size() - 2;
    // A body ending ":" before the message's "::" would read as "::" one place early.
    std::string_view body = std::string_view(text).substr(0, bodyLength);
    // A body "a:" with the message "m" gives "a:::m", where the first "::" starts at the body's
    // own colon.
    if (body.find("::") != std::string::npos || (!element.message.empty() && body.ends_with(':'))) {
        showMessage("A requirement text may not contain \"::\"");
        return std::nullopt;
    }
    // A text beginning "#" or "$" (a name, or the window before it) is escaped so that it does not
    // read as a count or an expression.
    if (named && (text.starts_with('#') || text.starts_with('$')))
        text.insert(text.begin(), '\\');
    return text;
}

// Builds the wording shown in the list, which is not requirement syntax and is not parsed back. A
// negated count of 2 in category Armor, list Worn, message "too heavy", reads "NOT 2 items of
// category Armor in Worn (too heavy)".
std::string requirementLineText(const PrereqElement& e) {
    std::string comparison = e.op != CompareNone ? " " + std::string(compareOpText(e.op)) + " " + e.valueText : "";
    std::string where = e.listName.empty() ? std::string() : " in " + e.listName;
    std::string line;
    switch (e.kind) {
    case PrereqExpression: line = "Expression: " + e.text; break;
    case PrereqItemPresent: line = "Item: " + e.text + where; break;
    case PrereqComparison: line = "Item: " + e.text + where + comparison; break;
    case PrereqListCount: line = std::to_string(e.n) + " items" + where + comparison; break;
    case PrereqCategoryCount:
        line = std::to_string(e.n) + " items of category " + e.category + where + comparison;
        break;
    case PrereqCategories:
        line = std::to_string(e.n) + " items in " + std::to_string(e.m) + " categories" + where + comparison;
        break;
    default: line = "?"; break;
    }
    if (e.negated())
        line = "NOT " + line;
    if (!e.message.empty())
        line += " (" + e.message + ")";
    return line;
}

// ---- the page's lines

std::string RequirementLine::text() const {
    if (separator == SeparatorOr)
        return "--- OR ---";
    if (separator == SeparatorThen)
        return "--- THEN ---";
    return requirementLineText(element);
}

// Splits a requirement text into lines. OR and THEN become lines of their own while a plain
// separator leaves no trace, so "A;B|C" gives the four lines A, B, OR, C.
void RequirementList::load(FileInfo* sheet, std::string_view text) {
    lines_.clear();
    original_ = std::string(text);
    parseFailed_ = false;
    modified_ = false;
    size_t pos = 0;
    while (pos < text.size()) {
        RequirementLine line;
        std::optional<size_t> next = parsePrereq(sheet, text, pos, line.element);
        if (!next) {
            // The lines read so far stay, and the flag lets join return the original text as long
            // as nothing is edited.
            parseFailed_ = true;
            return;
        }
        // Read before the line is moved into the vector, since a moved-from element should not be
        // relied on.
        int32_t separator = line.element.separator;
        // Lines keep names and no resolved pointers, in line with what the commit stores.
        line.element.list = nullptr;
        line.element.dialogField = nullptr;
        lines_.push_back(std::move(line));
        if (separator == SeparatorOr || separator == SeparatorThen) {
            RequirementLine mark;
            mark.separator = separator;
            lines_.push_back(std::move(mark));
        }
        if (separator == SeparatorEnd)
            return;
        pos = *next;
    }
}

int RequirementList::insertElement(int after, const PrereqElement& element) {
    // A negative position inserts at the front, and one past the end is capped to an append. The
    // returned index is where the new line ended up.
    int at = after < 0 ? 0 : std::min(after + 1, count());
    RequirementLine line;
    line.element = element;
    lines_.insert(lines_.begin() + at, std::move(line));
    modified_ = true;
    return at;
}

int RequirementList::replaceElement(int line, const PrereqElement& element) {
    // A bad index or a separator line changes nothing, and the list is not marked as modified.
    if (line < 0 || line >= count() || !lines_[line].isElement())
        return line;
    lines_[line].element = element;
    modified_ = true;
    return line;
}

int RequirementList::remove(int line) {
    if (line < 0 || line >= count())
        return -1;
    lines_.erase(lines_.begin() + line);
    modified_ = true;
    return lines_.empty() ? -1 : std::min(line, count() - 1);
}

int RequirementList::toggleNot(int line) {
    if (line < 0 || line >= count() || !lines_[line].isElement())
        return line;
    // Flips the NOT bit and leaves the other flags alone.
    lines_[line].element.flags ^= PrereqNot;
    modified_ = true;
    return line;
}

int RequirementList::insertSeparator(int after, int32_t separator) {
    // A separator needs a line before it, so unlike an element it cannot be inserted at the front.
    // Two in a row, or one at the end, are possible while editing and are refused by join.
    if (after < 0 || after >= count())
        return after;
    RequirementLine line;
    line.separator = separator;
    lines_.insert(lines_.begin() + after + 1, std::move(line));
    modified_ = true;
    return after + 1;
}

// Writes the lines back as requirement text, so A, B, OR and a negated C give "A;B|!C". The text
// is assigned on success only. The bad line is set for a misplaced OR or THEN; when an element
// cannot be written the result is false with -1.
bool RequirementList::join(std::string& text, int& badLine) const {
    badLine = -1;
    // A text that could not be parsed goes back unchanged if nobody edited the list. After an edit
    // the lines are written instead, without the part that was not read.
    if (parseFailed_ && !modified_) {
        text = original_;
        return true;
    }
    std::string out;
    bool previousElement = false;
    bool previousSeparator = false;
    for (int i = 0; i < count(); ++i) {
        const RequirementLine& line = lines_[i];
        if (line.isElement()) {
            std::optional<std::string> body = requirementElementText(line.element);
            if (!body)
                return false;
            // The semicolon joins two neighbouring elements; after OR or THEN their own character
            // already separates them.
            if (previousElement)
                out += ';';
            if (line.element.negated())
                out += '!';
            out += *body;
            previousElement = true;
            previousSeparator = false;
            continue;
        }
        bool isOr = line.separator == SeparatorOr;
        // Removing the lines above a separator can bring it to the front, so this has to be
        // checked here as well as at insertion.
        if (i == 0) {
            badLine = i;
            showMessageBox("Order Error", MsgIconWarning, "OR and THEN cannot be first.");
            return false;
        }
        if (previousSeparator) {
            badLine = i;
            if (isOr)
                showMessageBox("OR Error", MsgIconWarning, "OR cannot directly follow another OR or THEN");
            else
                showMessageBox("Then Error", MsgIconWarning, "THEN cannot directly follow an OR or another THEN");
            return false;
        }
        out += isOr ? '|' : '~';
        previousElement = false;
        previousSeparator = true;
    }
    // Checked after the loop, because only then is it known that no element follows.
    if (previousSeparator) {
        badLine = count() - 1;
        showMessageBox("Order Error", MsgIconWarning, "OR and THEN cannot be last.");
        return false;
    }
    text = out;
    return true;
}

// ---- the block

std::string encodeRequirementBlock(const PrereqElement& e) {
    std::string body;
    for (int64_t n : {int64_t(e.kind), int64_t(e.flags & PrereqNot), int64_t(e.n), int64_t(e.m), int64_t(e.op)})
        putNumber(body, n);
    for (std::string_view text : {std::string_view(e.category), std::string_view(e.listName),
                                  std::string_view(e.text), std::string_view(e.message),
                                  std::string_view(e.valueText)})
        putText(body, text);
    putNumber(body, e.value.type);
    if (e.value.type == TypeString)
        putText(body, textOf(e.value));
    else if (e.value.type == TypeFloat) {
        uint32_t bits = 0;
        // The bits of the float travel as a whole number, so the value comes back exactly, with no
        // decimal rounding.
        std::memcpy(&bits, &e.value.f, sizeof bits);
        putNumber(body, bits);
    } else {
        putNumber(body, e.value.i);
    }
    std::string out(BlockMagic);
    out += '\n';
    putNumber(out, checksum(body));
    return out + body;
}

// Rebuilds an element from a block, or gives nothing if any part is missing, out of range or left
// over. A partly filled element is not returned.
std::optional<PrereqElement> decodeRequirementBlock(std::string_view block) {
    // The size is compared before the character after the mark is read, so a block that ends with
    // the mark is refused without reading past it.
    if (!block.starts_with(BlockMagic) || block.size() <= BlockMagic.size() || block[BlockMagic.size()] != '\n')
        return std::nullopt;
    BlockReader head(block.substr(BlockMagic.size() + 1));
    std::optional<int64_t> sum = head.number();
    if (!sum)
        return std::nullopt;
    // The checksum was read up to a newline, so this search finds that newline and the body starts
    // right after it.
    size_t bodyStart = block.find('\n', BlockMagic.size() + 1) + 1;
    std::string_view body = block.substr(bodyStart);
    // Compared as 64-bit numbers, so a negative or oversized sum in the block does not match by
    // truncation.
    if (static_cast<int64_t>(checksum(body)) != *sum)
        return std::nullopt;
    BlockReader r(body);
    // Declarators are evaluated from left to right, which makes the reads follow the order in
    // which the encoder wrote them.
    std::optional<int64_t> kind = r.number(), negated = r.number(), n = r.number(), m = r.number(), op = r.number();
    // The ranges are checked while the numbers still have 64 bits; the casts below would otherwise
    // fold large values into valid looking ones.
    if (!kind || !negated || !n || !m || !op || !inRange(*kind, PrereqExpression, PrereqCategories) ||
        !inRange(*negated, 0, 1) || !inRange(*n, 0, INT32_MAX) || !inRange(*m, 0, INT32_MAX) ||
        !inRange(*op, CompareNone, CompareGreater))
        return std::nullopt;
    PrereqElement e;
    e.kind = static_cast<int32_t>(*kind);
    e.flags = *negated ? PrereqNot : 0;
    e.n = static_cast<int32_t>(*n);
    e.m = static_cast<int32_t>(*m);
    e.op = static_cast<int32_t>(*op);
    // Each text is held to the limit the commit cuts it to, so a pasted element cannot be longer
    // than an edited one.
    std::optional<std::string> category = r.text(MaxPrereqCategoryChars), listName = r.text(MaxPrereqListNameChars),
                               text = r.text(MaxPrereqTextChars), message = r.text(MaxPrereqTextChars),
                               valueText = r.text(MaxPrereqTextChars);
    std::optional<int64_t> type = r.number();
    if (!category || !listName || !text || !message || !valueText || !type)
        return std::nullopt;
    e.category = *category;
    e.listName = *listName;
    e.text = *text;
    e.message = *message;
    e.valueText = *valueText;
    // The type decides how the rest is read: a string as text, a float as its 32 bits, an integer
    // within the int32_t range. Other types are refused.
    if (*type == TypeString) {
        std::optional<std::string> s = r.text(MaxPrereqTextChars);
        if (!s || !setTextValue(e.value, *s))
            return std::nullopt;
    } else if (*type == TypeFloat) {
        std::optional<int64_t> bits = r.number();
        if (!bits || !inRange(*bits, 0, UINT32_MAX))
            return std::nullopt;
        uint32_t raw = static_cast<uint32_t>(*bits);
        float f = 0;
        std::memcpy(&f, &raw, sizeof f);
        e.value = floatValue(f);
    } else if (*type == TypeInteger) {
        std::optional<int64_t> i = r.number();
        if (!i || !inRange(*i, INT32_MIN, INT32_MAX))
            return std::nullopt;
        e.value = integerValue(static_cast<int32_t>(*i));
    } else {
        return std::nullopt;
    }
    // Bytes after the value mean the body does not have the expected layout, even though its
    // checksum matched.
    if (!r.atEnd())
        return std::nullopt;
    return e;
}

}  // namespace scrivan
