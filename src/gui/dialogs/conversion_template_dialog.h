// Convert Character Sheet ("GETTEMPLATENAME"): the new template (101, described in 103), the
// conversion script (102, described in 104) that fits it, and a game-system filter (105).
#pragma once

#include <string>
#include <vector>

#include "gamesystem/catalogue.h"
#include "gui/platform/dialog_object.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;

namespace scrivan {

// Preset by the caller, filled on OK.
struct ConversionChoice {
    std::string templateName;
    std::string scriptName;  // empty for none
    int sheetLevel = 0;      // the level of the sheet being converted
};

class ConversionTemplateDialog final : public DialogObject {
    Q_OBJECT
public:
    enum Control : int {
        TemplateListId = 101,
        ScriptListId = 102,
        TemplateDescriptionId = 103,
        ScriptDescriptionId = 104,
        GameSystemListId = 105
    };
    static constexpr int HelpContext = 120;

    ConversionTemplateDialog(QWidget* parent, ConversionChoice& choice);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void fillTemplates(const std::string& wanted);
    void templateChanged();
    void showScriptDescription();
    const FileListRow* currentTemplate() const;

    ConversionChoice& choice_;
    QComboBox* systems_;
    QListWidget* templates_;
    QListWidget* scripts_;
    QPlainTextEdit* templateDescription_;
    QPlainTextEdit* scriptDescription_;
    std::vector<FileListRow> templateRows_;
    std::vector<FileListRow> scriptRows_;
};

// Runs the dialog; true when a template was chosen.
bool chooseConversionTemplate(QWidget* parent, ConversionChoice& choice);

}  // namespace scrivan
