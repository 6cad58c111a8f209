// The models of the requirement editor and the Requirements page: the editor's forms and its
// commit, the lines of a requirement text and their join back into a text the parser reads the
// same, and the clipboard block of one element.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/requirements.h"

namespace scrivan {

// ---- the element editor ("Edit Requirement")

enum RequirementForm : int {
    FormExpression = 1,
    FormItem = 2,
    FormListCount = 4,
    FormCategoryCount = 8,
    FormCategories = 16,
    FormItemValue = 32,
    FormCategoryCountValue = 64,
    FormListCountValue = 128,
    FormCategoriesValue = 256,
};

// The window combo's entry that stands for the item's own list.
constexpr std::string_view CurrentWindowText = "(Current)";

// The form an element opens in.
int requirementFormOf(const PrereqElement& element);
// The form with "&Value" switched (2/32, 4/128, 8/64, 16/256).
int toggledValueForm(int form);
bool hasValueComparison(int form);
// Whether the control (102, 104, 105, 107, 111, 112, 113, 130-132, 148, 149, 150) is enabled in the form.
bool requirementControlEnabled(int form, int control);

// What the editor's controls hold.
struct RequirementEditorFields {
    std::string expression, itemName, window, n, category, m, valueText, message;
    int op = 0;  // 1..5, 0 none
};
RequirementEditorFields requirementEditorFields(const PrereqElement& element, std::string_view currentWindow);
bool requirementOkEnabled(int form, const RequirementEditorFields& fields);

// The answer of the "Can't Parse Expression" box: true for OK (the value is taken as 0).
using ParseFailureQuestion = bool (*)(std::string_view text);
// The default question: the box itself.
bool askParseFailure(std::string_view text);

// Writes the fields into the element by the form. False (message shown, element unchanged) when
// the editor stays open: a bad number, a missing operator, Cancel in "Can't Parse Expression", or a
// text that the requirement syntax cannot hold.
bool commitRequirementEditor(FileInfo* sheet, int form, const RequirementEditorFields& fields,
                             PrereqElement& element, ParseFailureQuestion ask = askParseFailure);

// The element's text as the requirement parser reads it (NOT mark not included), whole. Nothing
// after a message.
std::optional<std::string> requirementElementText(const PrereqElement& element);
// The line the Requirements page shows for an element.
std::string requirementLineText(const PrereqElement& element);

// ---- the Requirements page

struct RequirementLine {
    int32_t separator = SeparatorNone;  // SeparatorOr or SeparatorThen for a separator line
    PrereqElement element;
    bool isElement() const { return separator == SeparatorNone; }
    std::string text() const;
};

class RequirementList {
public:
    // Parses the text into lines; a text that fails keeps the lines before the failure.
    void load(FileInfo* sheet, std::string_view text);
    const std::vector<RequirementLine>& lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    bool parseFailed() const { return parseFailed_; }
    bool modified() const { return modified_; }

    // Each gives the line to select afterwards.
    int insertElement(int after, const PrereqElement& element);
    int replaceElement(int line, const PrereqElement& element);
    int remove(int line);
    int toggleNot(int line);
    int insertSeparator(int after, int32_t separator);

    // Joins the lines into the requirement text. False after a message, with the offending line in
    // badLine (-1 none). A text that failed to parse and was not changed stays as it was.
    bool join(std::string& text, int& badLine) const;

private:
    std::vector<RequirementLine> lines_;
    std::string original_;
    bool parseFailed_ = false;
    bool modified_ = false;
};

// ---- the clipboard block ("SCRPrereq")

// One element, texts and value included, in a self-contained checked form.
std::string encodeRequirementBlock(const PrereqElement& element);
// The element of a block, or nothing for a block that is not whole and sound.
std::optional<PrereqElement> decodeRequirementBlock(std::string_view block);

}  // namespace scrivan
