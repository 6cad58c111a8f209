// The filter and template choosers: "Set Copy/Print Filters" ("GetFiltersDlg") stores a sheet's copy
// filter and print template names; "Filter Name" ("askForFilter") asks for one filter or template.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamesystem/catalogue.h"
#include "gui/platform/dialog_object.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QLineEdit;

namespace scrivan {

struct FileInfo;

class GetFiltersDialog final : public DialogObject {
    Q_OBJECT
public:
    enum Control : int { CopyFilterComboId = 101, PrintTemplateComboId = 110 };
    static constexpr int HelpContext = 136;

    GetFiltersDialog(QWidget* parent, FileInfo* sheet);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    FileInfo* sheet_;
    QComboBox* filters_;
    QComboBox* templates_;
};

class FilterNameDialog final : public DialogObject {
    Q_OBJECT
public:
    enum Control : int { FileListId = 100, GameSystemId = 101, DescriptionId = 102, BlankSheetId = 103 };
    static constexpr int HelpContext = 156;

    // The name holds the caller's default; after OK it holds the choice.
    FilterNameDialog(QWidget* parent, FileInfo* sheet, std::string& name, std::string_view pattern, int titleId,
                     int kind);

    bool blankSheetChosen() const { return blankSheet_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void showDescription();

    FileInfo* sheet_;
    std::string& name_;
    std::string pattern_;
    int titleId_;
    int kind_;
    bool blankSheet_ = false;
    std::vector<FileListRow> rows_;
    QListWidget* files_;
    QLabel* gameSystem_;
    QLineEdit* description_;
    QCheckBox* blank_;
};

// Runs "Set Copy/Print Filters" for the sheet; true when OK stored the names.
bool chooseFilters(QWidget* owner, FileInfo* sheet);
// Runs "Filter Name" for files of the pattern ("*.flt" or "*.prt") and kind (7 filter, 3 print
// template) with the title of the string id (261 or 262) formatted with the sheet's name. True when
// a file was chosen; a template's blank-sheet box sets the filter runs' blank-sheet mode.
bool chooseFilterFile(QWidget* owner, FileInfo* sheet, std::string& name, std::string_view pattern, int titleId,
                      int kind);
// The name last chosen in "Filter Name" in this run of the program (at most 255 characters).
const std::string& lastChosenFilter();

// Installs the choosers for the core's filter runs and registers Set Copy/Print Filters.
void installFilterChooserCommands();

}  // namespace scrivan
