// The sample filter: lines with their own line ends, item loops, and substitutions through the
// sheet's dialog fields, item fields and formulas.
#include "support/sample_filter.h"

#include <vector>

#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "items/dialog_field_values.h"
#include "items/item_fields.h"
#include "richtext/format_commands.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

// The lines of a text, each with its line end.
std::vector<std::string_view> splitLines(std::string_view text) {
    // The lines are views into the text, so the text must outlive them. A last line without a line
    // end is kept as it is: "a\nb" gives "a\n" and "b", and an empty text gives no lines.
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

bool startsWithCommand(std::string_view line, std::string_view command) {
    std::string_view trimmed = trimSpaces(line);
    return trimmed.size() >= command.size() && equalsNoCase(trimmed.substr(0, command.size()), command);
}

// Puts each item before its sublist and the sublist before the next sibling, the order in which a
// loop prints them. Siblings are walked in the loop, so the recursion goes only as deep as the
// sublists nest.
void collectItems(ListItem* item, std::vector<ListItem*>& items) {
    for (; item; item = item->next) {
        items.push_back(item);
        collectItems(item->children, items);
    }
}

// One pass over a text for one sheet and page. lines() expands loops by calling itself on the body
// with each item, and hands the other lines to line(), which asks value() for each substitution. A
// false or nullopt at any depth ends the whole pass, with the output so far left in out.
class Run {
public:
    Run(FileInfo* sheet, int page) : sheet_(sheet), page_(page) {}

    bool lines(const std::vector<std::string_view>& lines, size_t from, size_t to, ListItem* item, std::string& out);

private:
    bool line(std::string_view line, ListItem* item, std::string& out);
    std::optional<std::string> value(std::string_view name, ListItem* item);
    std::optional<std::string> fieldValue(std::string_view reference);

    FileInfo* sheet_;
    int page_;
};

// Works on the lines from `from` up to but not including `to`. The item is that of the innermost
// loop, null outside any loop.
bool Run::lines(const std::vector<std::string_view>& all, size_t from, size_t to, ListItem* item, std::string& out) {
    for (size_t i = from; i < to; ++i) {
        if (!startsWithCommand(all[i], "@foreach(")) {
            if (!line(all[i], item, out))
                return false;
            continue;
        }
        std::string_view head = trimSpaces(all[i]);
        // 9 is the length of "@foreach(". In "@foreach(Skills)" the bracket closes at 15, so 6
        // characters are taken: "Skills".
        std::string_view name = head.substr(9, head.find(')') - 9);
        size_t end = i + 1;
        for (int depth = 1; end < to; ++end) {
            depth += startsWithCommand(all[end], "@foreach(") ? 1 : startsWithCommand(all[end], "@endfor") ? -1 : 0;
            if (depth == 0)
                break;
        }
        // The search stops at `to`, so a loop inside a body cannot pair with an @endfor beyond
        // that body.
        if (end >= to) {
            showMessage("Never found @endfor");
            return false;
        }
        ListWindow* list = findList(sheet_, name);
        if (!list) {
            showMessage("Can't find list window %s", std::string(name).c_str());
            return false;
        }
        std::vector<ListItem*> items;
        collectItems(list->items, items);
        for (ListItem* each : items)
            if (!lines(all, i + 1, end, each, out))
                return false;
        // The loop's own ++i then steps past the @endfor, so neither command line reaches the
        // output.
        i = end;
    }
    return true;
}

bool Run::line(std::string_view text, ListItem* item, std::string& out) {
    // Must come before the scan for percent signs: one in a formatting line is neither substituted
    // nor reported as unclosed.
    if (isFormattingLine(text)) {
        out += text;
        return true;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // The text is a single line, so a substitution has to close on the line where it opens.
        size_t close = text.find('%', i + 1);
        if (close == std::string_view::npos) {
            showMessage("Missing %% in filter");
            return false;
        }
        // In "Lv %level%!" i is 3 and close is 9, so the name is the 5 characters from 4; i then
        // moves to 9 and the scan resumes at "!".
        std::optional<std::string> substituted = value(text.substr(i + 1, close - i - 1), item);
        if (!substituted)
            return false;
        out += *substituted;
        i = close;
    }
    return true;
}

std::optional<std::string> Run::value(std::string_view name, ListItem* item) {
    if (!name.empty() && name[0] == '@') {
        // After "@", a dot is what tells a dialog field from an item field or the page number.
        if (name.find('.') != std::string_view::npos)
            return fieldValue(name.substr(1));
        std::string text;
        // The item's field is tried first, so one called "pagenumber" would hide the built-in. An
        // unknown name gives empty text and the pass goes on, unlike an unknown dialog field,
        // which ends it.
        if (item && getItemField(item, name.substr(1), text))
            return text;
        return equalsNoCase(name.substr(1), "pagenumber") ? std::to_string(page_) : std::string();
    }
    TypedValue result;
    if (parseExp(sheet_ ? sheet_->symbolTable : nullptr, name, &result) != 0) {
        showMessage("Bad expression or missing %%: %s", std::string(name).c_str());
        return std::nullopt;
    }
    return valueToText(result);
}

std::optional<std::string> Run::fieldValue(std::string_view reference) {
    // Splits at the first dot, so further dots belong to the field name: "A.B.C" is field "B.C" of
    // dialog "A".
    size_t dot = reference.find('.');
    std::string dialog(reference.substr(0, dot));
    std::string name(reference.substr(dot + 1));
    DialogField* field = getDialogField(sheet_, dialog, name);
    if (!field) {
        showMessage("Can't find dialog field %s in %s", name.c_str(), dialog.c_str());
        return std::nullopt;
    }
    // A combo box is printed by the label of its selected entry, empty when there is no such
    // label.
    if (field->kind == FieldComboBox)
        return comboLabelAt(field->comboEntries, field->comboSelection).value_or(std::string());
    // Only the first item of a list field is printed; a missing or empty list gives empty text.
    if (field->kind == FieldList)
        return field->list && field->list->items ? field->list->items->name : std::string();
    if (field->kind == FieldEditVar)
        return formatFieldValue(sheet_, *field);
    return field->text;
}

}  // namespace

std::optional<std::string> SampleFilter::filterText(FileInfo* sheet, std::string_view text) {
    std::vector<std::string_view> all = splitLines(text);
    std::string out;
    // The views in `all` point into the caller's text, which stays alive through this call. On
    // failure the partly filled output is dropped.
    if (!Run(sheet, page_).lines(all, 0, all.size(), nullptr, out))
        return std::nullopt;
    return out;
}

}  // namespace scrivan::test
