// "Edit Requirement", the editor of one requirement element, and the "Requirements" page of the
// item property sheet, which lists an item's requirement elements with OR and THEN lines and
// writes them back into its requirement text when it is left.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "gui/platform/dialog_object.h"
#include "rules/requirement_editing.h"

class QListWidget;

namespace scrivan {

// What the page and the editor know of the sheet: the window names offered and the item's own.
struct RequirementsPageContext {
    FileInfo* sheet = nullptr;
    std::vector<std::string> windows;  // the sheet's lists, then its dialogs
    int current = -1;                  // the item's own list among them
    std::string* text = nullptr;       // the item copy's requirement text
};
// The context of an item's sheet: its lists and dialogs by name.
RequirementsPageContext requirementsContext(FileInfo* sheet, const ListWindow* list, std::string* text);

class RequirementEditorDialog : public DialogObject {
    Q_OBJECT
public:
    RequirementEditorDialog(QWidget* parent, PrereqElement& element, const RequirementsPageContext& context);
    int form() const { return form_; }
    void chooseForm(int form);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    RequirementEditorFields fields() const;
    void update();

    PrereqElement& element_;
    const RequirementsPageContext& context_;
    int form_ = FormItem;
    int lastCountForm_ = FormListCount;
};

class RequirementsPage : public QWidget {
    Q_OBJECT
public:
    RequirementsPage(QWidget* parent, RequirementsPageContext context);
    // Becoming active: the text into lines. Being left: the lines into the text; false keeps the
    // page active (its message shown).
    void activate();
    bool leave();
    void runCommand(int id);
    QListWidget* list() const { return list_; }
    RequirementList& lines() { return lines_; }

private:
    void showLines(int select);
    void updateButtons();

    RequirementsPageContext context_;
    RequirementList lines_;
    QListWidget* list_;
};

}  // namespace scrivan
