// File > New ("newFileDlg"): the game systems in a combo box (109), their character templates in
// a list (107) with the chosen one's description (108); OK opens the template as a new sheet, Print
// Template a new print template, Text File an empty, untitled text window.
#pragma once

#include <vector>

#include "gamesystem/catalogue.h"
#include "gui/platform/dialog_object.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;

namespace scrivan {

class NewFileDialog final : public DialogObject {
    Q_OBJECT
public:
    enum Control : int {
        TemplateListId = 107,
        DescriptionId = 108,
        GameSystemComboId = 109,
        PrintTemplateButtonId = 110,
        TextFileButtonId = 111
    };
    // The dialog's ends when a new print template or a new text file was asked for.
    static constexpr int NewPrintTemplateResult = 3;
    static constexpr int NewTextFileResult = 4;
    static constexpr int HelpContext = 134;

    explicit NewFileDialog(QWidget* parent);

    // What OK chose: the template's file name and the game system (empty for "(All)").
    const std::string& templateName() const { return templateName_; }
    const std::string& gameSystem() const { return gameSystem_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void fillTemplateList(const std::string& wanted);
    void showDescription();

    QComboBox* systems_;
    QListWidget* templates_;
    QPlainTextEdit* description_;
    std::vector<FileListRow> rows_;
    std::string templateName_;
    std::string gameSystem_;
};

// Runs the dialog and opens the chosen template as a new sheet, or what else it asked for.
void newFile(QWidget* frame);

}  // namespace scrivan
