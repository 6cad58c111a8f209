// The option dialogs' models: value drafts, check expressions, the editor's view and commit, the
// kind chooser.
#include "items/option_editing.h"

#include <algorithm>
#include <cstdint>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/expression_error.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "items/option_values.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// The parts of a text split at every ";".
std::vector<std::string> splitParts(std::string_view text) {
    // An empty text still gives one empty part, so callers can take the first part without a test.
    // "a;;b" gives "a", "" and "b".
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(';', start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Gives an empty text both when there is no ";" and when nothing follows it. Callers that must
// tell the two apart look for the ";" themselves.
std::string_view afterFirstSemicolon(std::string_view text) {
    size_t at = text.find(';');
    return at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
}

// Shows the message itself, so a caller only has to give up when this is true. A length of exactly
// MaxOptionValueLength still passes.
bool tooLong(size_t length) {
    if (length <= MaxOptionValueLength)
        return false;
    showMessage("Option value is too long");
    return true;
}

// The stored choice counts from 1 while the draft counts from 0. Entries "Red, 1" and "Blue, 2"
// with selected 1 become "?:2;Red, 1;Blue, 2"; a selection of -1 is written as "?:0".
std::string writeList(const OptionValueDraft& draft) {
    std::string out = "?:" + std::to_string(draft.selected + 1);
    for (const std::string& entry : draft.entries)
        out += ";" + entry;
    return out;
}

// The fill-in form; the label is kept from a previous fill-in, the cost evaluated whole.
std::optional<std::string> writeExpression(const OptionValueDraft& draft, std::string_view previous,
                                           SymbolTable* table) {
    // The parts are found again by counting ";", so one inside either expression would shift all
    // that follow. The message needs no such test because it comes last.
    if (draft.costExpression.find(';') != std::string::npos || draft.checkExpression.find(';') != std::string::npos) {
        showMessage("A cost or check expression may not contain \";\"");
        return std::nullopt;
    }
    std::string label = "1";
    if (previous.starts_with("??"))
        label = splitParts(previous.substr(2)).front();
    std::string result;
    if (table && !draft.costExpression.empty()) {
        // The substitution works on a copy, because the stored cost expression must keep its "x"
        // for later labels. With label "3", "x*4" is evaluated as "3*4" and the result part
        // becomes 12.
        std::string cost = draft.costExpression;
        replaceTokenInString(cost, "x", label);
        TypedValue value;
        if (parseExp(table, cost, &value) != 0) {
            reportExpressionError(draft.costExpression);
            return std::nullopt;
        }
        result = valueToText(value);
    }
    // All four ";" are written even around empty parts, since readValueDraft takes the parts by
    // position.
    std::string out = "??" + label + ";" + result + ";" + draft.costExpression + ";" + draft.checkExpression + ";" +
                      draft.checkMessage;
    if (tooLong(out.size()))
        return std::nullopt;
    return out;
}

}  // namespace

// ---- the value dialog

OptionValueDraft readValueDraft(std::string_view value) {
    OptionValueDraft draft;
    if (value.starts_with("?:")) {
        draft.form = ValueFormList;
        std::string_view rest = afterFirstSemicolon(value);
        // Without this test "?:1" would gain one empty entry, because splitting an empty text
        // still yields a part.
        if (value.find(';') != std::string_view::npos)
            draft.entries = splitParts(rest);
        // The subtraction is done in 64 bits, so the lowest 32-bit number cannot overflow before
        // it is clamped.
        draft.selected = clampedInt(int64_t{parseLeadingInt(value.substr(2))} - 1);
        // A choice outside the list falls back to the first entry, or to -1 when the list is
        // empty. "?:5;a;b" parses to 4 and ends as 0.
        if (draft.selected < 0 || draft.selected >= static_cast<int>(draft.entries.size()))
            draft.selected = draft.entries.empty() ? -1 : 0;
    } else if (value.starts_with("??")) {
        draft.form = ValueFormExpression;
        // Parts 0 and 1, the label and the result, do not enter the draft: writeExpression takes
        // the label from the previous value and computes the result anew.
        std::vector<std::string> parts = splitParts(value.substr(2));
        auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
        draft.costExpression = part(2);
        draft.checkExpression = part(3);
        // The message is the last part: it keeps any ";" of its own.
        std::string_view rest = value.substr(2);
        for (int i = 0; i < 4 && !rest.empty(); ++i)
            rest = afterFirstSemicolon(rest);
        draft.checkMessage = parts.size() > 4 ? std::string(rest) : std::string();
    } else if (value.starts_with("?!")) {
        draft.form = ValueFormItemRef;
        draft.itemRef = value.substr(2);
    } else if (value.starts_with("?+")) {
        draft.form = ValueFormToggle;
        // Only a "1" right after "?+" means on; another character or none means off.
        draft.toggleOn = value.size() > 2 && value[2] == '1';
        draft.toggleText = afterFirstSemicolon(value);
    } else {
        draft.plain = value;
    }
    return draft;
}

// Builds the "label, value" form that splitListEntry takes apart. An entry with a single text has
// no separator, so a lone value reads back as a label.
std::string listEntryText(std::string_view label, std::string_view value) {
    if (value.empty())
        return std::string(label);
    if (label.empty())
        return std::string(value);
    return std::string(label) + ", " + std::string(value);
}

// Cuts at the first comma, so a value may hold commas of its own: "Red, 1,5" gives "Red" and
// "1,5". Blanks and tabs before the value are dropped.
std::pair<std::string, std::string> splitListEntry(std::string_view entry) {
    size_t comma = entry.find(',');
    if (comma == std::string_view::npos)
        return {std::string(entry), std::string()};
    std::string_view value = entry.substr(comma + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    return {std::string(entry.substr(0, comma)), std::string(value)};
}

// A ";" would split the entry in two when the list is read back. A comma in the label matters once
// a value follows, because splitListEntry would cut there and move the rest of the label into the
// value.
bool listEntryAllowed(std::string_view label, std::string_view value) {
    if (label.find(';') != std::string_view::npos || value.find(';') != std::string_view::npos) {
        showMessage("A list entry may not contain \";\"");
        return false;
    }
    if (!value.empty() && label.find(',') != std::string_view::npos) {
        showMessage("A list label may not contain \",\"");
        return false;
    }
    return true;
}

// The entry goes right after the selected one and becomes the selection, so repeated adds keep
// their order. With nothing selected it goes to the front; a selection beyond the end is limited
// to appending.
void addListEntry(OptionValueDraft& draft, std::string entry) {
    int at = draft.selected < 0 ? 0 : draft.selected + 1;
    at = std::min(at, static_cast<int>(draft.entries.size()));
    draft.entries.insert(draft.entries.begin() + at, std::move(entry));
    draft.selected = at;
}

void changeListEntry(OptionValueDraft& draft, std::string entry) {
    if (draft.selected >= 0 && draft.selected < static_cast<int>(draft.entries.size()))
        draft.entries[draft.selected] = std::move(entry);
}

// The count is taken before the erase, so count - 2 is the last index left afterwards. Deleting
// the last of three entries moves the selection from 2 to 1, and deleting the only entry gives -1.
void deleteListEntry(OptionValueDraft& draft) {
    int count = static_cast<int>(draft.entries.size());
    if (draft.selected < 0 || draft.selected >= count)
        return;
    draft.entries.erase(draft.entries.begin() + draft.selected);
    draft.selected = std::min(draft.selected, count - 2);
}

// The selection follows the moved entry, so the same step can be repeated. A step past either end
// changes nothing.
void moveListEntry(OptionValueDraft& draft, int step) {
    int to = draft.selected + step;
    if (draft.selected < 0 || to < 0 || to >= static_cast<int>(draft.entries.size()))
        return;
    std::swap(draft.entries[draft.selected], draft.entries[to]);
    draft.selected = to;
}

// Forms other than the list keep the default button states. A list needs at least one entry to be
// accepted; adding needs some typed text, and changing needs both.
ValueDialogButtons valueDialogButtons(const OptionValueDraft& draft, std::string_view label,
                                      std::string_view value) {
    ValueDialogButtons buttons;
    if (draft.form != ValueFormList)
        return buttons;
    int count = static_cast<int>(draft.entries.size());
    buttons.ok = buttons.remove = count > 0;
    buttons.up = count >= 2 && draft.selected > 0;
    buttons.down = count >= 2 && draft.selected >= 0 && draft.selected < count - 1;
    buttons.add = !label.empty() || !value.empty();
    buttons.change = count > 0 && buttons.add;
    return buttons;
}

// The lists are static because the caller receives a reference. An unknown form gets the plain
// control.
const std::vector<int>& valueFormControls(int form) {
    static const std::vector<int> plain{120}, list{119, 123, 125, 106, 107, 108, 109, 110, 114, 115}, ref{124},
        toggle{126, 127}, expression{111, 112, 113, 118, 116, 117};
    switch (form) {
    case ValueFormList: return list;
    case ValueFormItemRef: return ref;
    case ValueFormToggle: return toggle;
    case ValueFormExpression: return expression;
    default: return plain;
    }
}

// Each number returned here also stands in valueFormControls for the same form; keep the two in
// step, or the focus goes to a control outside the form's set.
int valueFormFocus(int form) {
    switch (form) {
    case ValueFormList: return 110;
    case ValueFormItemRef: return 124;
    case ValueFormToggle: return 126;
    case ValueFormExpression: return 111;
    default: return 120;
    }
}

std::optional<std::string> writeValueDraft(const OptionValueDraft& draft, std::string_view previousValue,
                                           SymbolTable* table) {
    std::string out;
    switch (draft.form) {
    case ValueFormList:
        for (const std::string& entry : draft.entries) {
            // A label cut at the first comma cannot contain one, so here listEntryAllowed can
            // refuse only for a ";".
            auto [label, value] = splitListEntry(entry);
            if (!listEntryAllowed(label, value))
                return std::nullopt;
        }
        out = writeList(draft);
        break;
    case ValueFormItemRef: out = "?!" + draft.itemRef; break;
    // The text needs no test for ";" because reading takes everything after the first one.
    case ValueFormToggle: out = std::string(draft.toggleOn ? "?+1;" : "?+0;") + draft.toggleText; break;
    // Returns directly, as writeExpression does its own length check; the previous value and the
    // symbol table serve this form alone.
    case ValueFormExpression: return writeExpression(draft, previousValue, table);
    default: out = draft.plain; break;
    }
    if (tooLong(out.size()))
        return std::nullopt;
    return out;
}

// ---- check expressions

CheckExpressionParts splitCheckExpression(std::string_view text) {
    // The first ";" ends the expression and later ones stay in the message. "?!x>2;Too small;
    // retry" gives a reference to the item, the expression "x>2" and the message "Too small;
    // retry".
    CheckExpressionParts parts;
    size_t at = text.find(';');
    std::string_view expression = text.substr(0, at);
    if (at != std::string_view::npos)
        parts.message = text.substr(at + 1);
    if (expression.starts_with("?!")) {
        parts.referenceItem = true;
        expression.remove_prefix(2);
    }
    parts.expression = expression;
    return parts;
}

std::optional<std::string> joinCheckExpression(const CheckExpressionParts& parts) {
    std::string text = (parts.referenceItem ? "?!" : "") + parts.expression;
    // The size counts the "?!" prefix and two characters more, so an expression without a message
    // may reach MaxOptionValueLength - 2 at most.
    if (text.size() + parts.message.size() + 2 > MaxOptionValueLength) {
        showMessage("Check expression and message are too long");
        return std::nullopt;
    }
    // splitCheckExpression would take everything after such a ";" as the message.
    if (parts.expression.find(';') != std::string::npos) {
        showMessage("A check expression may not contain \";\"");
        return std::nullopt;
    }
    if (!parts.message.empty())
        text += ";" + parts.message;
    return text;
}

// ---- the option editor

std::string_view optionKindName(int32_t kind) {
    switch (kind) {
    case OptionAdj: return "Adjustment";
    case OptionText: return "Text";
    case OptionExp: return "Expression";
    case OptionFrac: return "Fraction";
    case OptionMult: return "Multiplier";
    case OptionAdd: return "Addition";
    case OptionPercent: return "Percent";
    case OptionAuxCost: return "Auxiliary Cost";
    case OptionAdjDistLevel: return "Distributed Level Adjustment";
    case OptionAdjDistCost: return "Distributed Cost Adjustment";
    default: return "Missing case in editAdjDlg";
    }
}

// Decides whether commitOptionEditor takes the option's formula from the editor or keeps the
// stored one, so a new kind with a formula must be listed here.
bool optionKindHasExpression(int32_t kind) {
    switch (kind) {
    case OptionAdj: case OptionFrac: case OptionMult: case OptionAdd: case OptionPercent: case OptionAuxCost:
    case OptionAdjDistLevel: case OptionAdjDistCost:
        return true;
    default:
        return false;
    }
}

OptionValueView viewOptionValue(std::string_view value) {
    OptionValueView view;
    view.form = optionValueForm(value);
    switch (view.form) {
    case OptionValueForm::Choice:
        if (value.find(';') != std::string_view::npos)
            view.choices = splitParts(afterFirstSemicolon(value));
        view.selected = clampedInt(int64_t{parseLeadingInt(value.substr(2))} - 1);
        // Unlike readValueDraft, a number past the end leaves nothing selected: "?:5;a;b" gives
        // -1, and commitOptionEditor then keeps the value as it is.
        if (view.selected >= static_cast<int>(view.choices.size()))
            view.selected = -1;
        break;
    case OptionValueForm::Switch: view.field = afterFirstSemicolon(value); break;
    case OptionValueForm::FillIn: {
        std::vector<std::string> parts = splitParts(value.substr(2));
        // The label goes to the editable field and the computed result beside it; the expressions
        // and the message are not shown.
        view.field = parts[0];
        view.side = parts.size() > 1 ? parts[1] : std::string();
        break;
    }
    case OptionValueForm::ItemReference: view.field = value.substr(2); break;
    default: view.form = OptionValueForm::Plain; view.field = value; break;
    }
    return view;
}

bool commitOptionEditor(FileInfo* sheet, ListItem* item, const OptionEditorInput& input, OptionEditBuffer& buffer) {
    // The form of the stored value, not of the typed text, decides how the input is read. The new
    // value is built aside and stored at the very end, so a refusal leaves the buffer's value as
    // it was.
    std::string current(buffer.value.view());
    std::string value;
    switch (optionValueForm(current)) {
    case OptionValueForm::Choice: {
        int32_t number = parseLeadingInt(std::string_view(current).substr(2));
        // The choice is changed by stepping from the stored number: "?:2;a;b;c" with index 2
        // selected gives 2 + 1 - 2, one step up. No selection or a step of 0 keeps the text
        // unchanged.
        int64_t step = int64_t{input.choiceSelected} + 1 - number;
        if (input.choiceSelected < 0 || step == 0) {
            value = current;
            break;
        }
        std::optional<std::string> stepped = stepOptionValue(buffer.kind, clampedInt(step), current);
        if (!stepped)
            return false;
        value = *stepped;
        break;
    }
    case OptionValueForm::FillIn: {
        std::string fillIn, result;
        if (!setFillInValue(sheet, item, nullptr, current, input.valueField, fillIn, MaxFillInChars + 1, result,
                            MaxFillInValueChars + 1))
            return false;
        // The fill-in text is the option's whole value; the separately returned result is not
        // needed here.
        value = fillIn;
        break;
    }
    case OptionValueForm::ItemReference:
        // The cut leaves room for the prefix: 2 + 510 makes 512. The switch below has a prefix of
        // 4 and so cuts at 508.
        value = "?!" + utf8Cut(input.valueField, 510);
        if (input.itemRefChoice)
            buffer.itemRef = *input.itemRefChoice;
        break;
    case OptionValueForm::Switch:
        // The editor changes only the text of a switch; its on or off digit is carried over, with
        // "1" when it is missing.
        value = std::string("?+") + (current.size() > 2 ? current[2] : '1') + ";" + utf8Cut(input.valueField, 508);
        break;
    default: value = input.valueField; break;
    }
    if (tooLong(value.size()))
        return false;
    // The short editor has no formula field, so the check then runs against the stored formula.
    std::string formula = input.fullEditor && optionKindHasExpression(buffer.kind) ? input.expression
                                                                                    : std::string(buffer.text.view());
    if (!reformatModifier(buffer.kind, value, formula, item))
        return false;
    if (input.fullEditor) {
        // Only these three bits are rebuilt; usemsg and editdlg survive. Display and edit are
        // stated positively in the input but stored as "no" flags, hence the reversed tests.
        uint32_t flags = buffer.flags & ~(BufferNoPrint | BufferNoEdit | BufferKeepOld);
        flags |= input.display ? 0 : BufferNoPrint;
        flags |= input.editOnInsertion ? 0 : BufferNoEdit;
        flags |= input.keepOnConversion ? BufferKeepOld : 0;
        buffer.flags = flags;
        buffer.name = input.name;
        buffer.alias = input.alias;
        // Kinds without an expression keep their stored text instead of having it replaced by the
        // editor's field.
        if (optionKindHasExpression(buffer.kind))
            buffer.text = input.expression;
        buffer.displayExpression = input.displayExpression;
        buffer.category = input.category;
        buffer.itemRefCategory = input.itemRefCategory;
    }
    buffer.qualifier = input.qualifier;
    buffer.value = value;
    return true;
}

std::optional<std::string> auxiliaryCostText(ListItem* item, std::string_view expression, std::string_view value) {
    // The value replaces "x" in a copy, so an error is reported with the substituted text.
    std::string text(expression);
    replaceTokenInString(text, "x", value);
    TypedValue result;
    if (evaluateItemText(item, nullptr, text, &result) != 0) {
        reportExpressionError(text);
        return std::nullopt;
    }
    return valueToText(result);
}

std::optional<SteppedView> stepEditorValue(FileInfo* sheet, ListItem* item, OptionEditBuffer& buffer,
                                           std::string_view field, int step) {
    std::string current(buffer.value.view());
    bool fillIn = optionValueForm(current) == OptionValueForm::FillIn;
    // For a fill-in the field holds its label rather than a fraction, so a fraction option's label
    // is stepped as an addition.
    int32_t kind = buffer.kind == OptionFrac && fillIn ? OptionAdd : buffer.kind;
    std::optional<std::string> stepped = stepOptionValue(kind, step, field);
    if (!stepped)
        return std::nullopt;
    // Other forms leave the buffer alone and only hand back the new text; commitOptionEditor
    // stores it later.
    SteppedView view{*stepped, std::nullopt};
    if (fillIn) {
        std::string text, result;
        // The stepped text counts as typed input, so the fill-in's check can still refuse it. On
        // acceptance the buffer is updated at once and the new result goes to the side field.
        if (!setFillInValue(sheet, item, nullptr, current, *stepped, text, MaxFillInChars + 1, result,
                            MaxSteppedNumberChars + 1))
            return std::nullopt;
        buffer.value = text;
        view.side = result;
    }
    return view;
}

// ---- the kind chooser

const std::vector<KindChoice>& kindChoices() {
    // The numbers do not follow the list's order: 111 and 112 stand before 108. The folder entry
    // has a null text, which code reading that column must expect.
    static const std::vector<KindChoice> choices{
        {100, OptionExp, "E&xpression", "E&xpression"},
        {101, OptionAuxCost, "&Auxiliary Cost", "&Auxiliary Cost"},
        {102, OptionFrac, "&Fraction", "&Fraction"},
        {103, OptionMult, "&Multiplier", "&Multiplier"},
        {104, OptionAdd, "A&ddition", "A&ddition"},
        {105, OptionPercent, "&Percentage", "&Percentage"},
        {106, OptionAdj, "Ad&justment", "Ad&justment"},
        {107, OptionText, "&Text", "&Text"},
        {111, OptionAdjDistCost, "Adjust/Distribute &Cost", "Distributed &Cost Adj."},
        {112, OptionAdjDistLevel, "Adj&ust/Distribute Level", "Distrib&uted Level Adj."},
        {108, OptionFolderKind, nullptr, "&List"},
    };
    return choices;
}

KindChooserState openKindChooser(const OptionEditBuffer& buffer, bool folderChooser) {
    KindChooserState state;
    // The folder is offered only in the folder chooser, and not when the buffer already holds the
    // negated folder kind. The preselected kind is the expression, whatever the buffer holds.
    state.offerFolder = folderChooser && buffer.kind != -OptionFolderKind;
    state.kind = OptionExp;
    return state;
}

void commitKindChooser(const KindChooserState& state, OptionEditBuffer& buffer) {
    buffer.kind = state.kind;
    // Other kinds leave the name in the buffer untouched.
    if (state.kind == OptionFolderKind)
        buffer.name = state.folderName;
}

}  // namespace scrivan

namespace scrivan {

// Shortens the chosen path to its file name when it lies in the sheet's own folder. With the sheet
// "C:\docs\a" the choice "C:/docs/pic" becomes "pic", while "C:/docs/img/pic" stays whole.
std::string optionFileValue(std::string_view sheetPath, std::string_view chosen, bool ignoreCase) {
    if (sheetPath.empty())
        return std::string(chosen);
    auto folderOf = [](std::string_view path) {
        size_t slash = path.find_last_of("/\\");
        std::string folder(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
        // Both kinds of slash are made equal for the comparison only; a path that is kept retains
        // its own.
        for (char& c : folder)
            c = c == '\\' ? '/' : c;
        return folder;
    };
    std::string sheetFolder = folderOf(sheetPath), fileFolder = folderOf(chosen);
    // A chosen name without a folder never counts as the same folder, even if the sheet's path has
    // none either; it is returned as it is.
    bool same = !fileFolder.empty() && (ignoreCase ? equalsNoCase(sheetFolder, fileFolder) : sheetFolder == fileFolder);
    if (!same)
        return std::string(chosen);
    return std::string(chosen.substr(chosen.find_last_of("/\\") + 1));
}

}  // namespace scrivan
