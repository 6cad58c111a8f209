// "Multiple Character Sheet Filter" ("MultipleFilter"): sheet files picked into a list, a filter of
// their game system, and the output mode; Run filters the files that are not open, one after another.
#pragma once

#include <string>
#include <vector>

#include "filters/multiple_filter.h"
#include "gamesystem/catalogue.h"
#include "gui/platform/dialog_object.h"
#include "sheet/sheet_file_list.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace scrivan {

class MultipleFilterDialog final : public DialogObject, private MultipleFilterHost {
    Q_OBJECT
public:
    enum Control : int {
        FileListId = 100,
        FilterListId = 101,
        SelectFilesId = 102,
        RunId = 103,
        DescriptionId = 104,
        OutputFileId = 105,
        BrowseId = 106,
        AskForTemplateId = 110,
        SamePageId = 111,
        ExtensionId = 112,
        AppendId = 113,
        RemoveId = 114,
        PreviewId = 115,
        StatusId = 116,
        IncludeAssociatedId = 118,
    };
    static constexpr int HelpContext = 185;
    static constexpr int SelectFilesHelpContext = 186;
    static constexpr int SaveAsHelpContext = 187;

    // With a filter name (a caller that prints with a filter): mode 203 on the same page, every game
    // system, that filter preselected.
    MultipleFilterDialog(QWidget* parent, const std::string* filterName);
    ~MultipleFilterDialog() override;

    // Adds sheet files as Select Files does (tests and dropped files); the row or a SheetFileList code.
    int addSheetFile(const std::string& path);
    bool running() const { return running_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    // MultipleFilterHost: the status line, the stop request and the clipboard of the run.
    void showStatus(std::string_view text) override;
    bool stopRequested() override;
    bool putOnClipboard(const Filter& filter, std::string text) override;

    QWidget* buildFilesColumn();
    QWidget* buildOutputBox();
    void fillFilterList(const std::string& gameSystem);
    void selectRememberedFilter();
    void showDescription();
    void updateControls();
    void chooseMode(int mode);
    void browse();
    void run();
    MultipleFilterOptions options() const;
    std::string selectedFilter() const;
    MultipleFilterSettings currentSettings() const;

    const std::string* givenFilter_;
    MultipleFilterSettings settings_;
    SheetFileList files_;
    std::vector<FileListRow> filterRows_;
    std::string filterListSystem_;
    int mode_ = MultiSingleFile;
    bool running_ = false;
    bool stop_ = false;

    QListWidget* fileList_;
    QListWidget* filterList_;
    QLineEdit* description_;
    QLineEdit* outputFile_;
    QLineEdit* extension_;
    QLabel* status_;
    std::vector<QRadioButton*> modeButtons_;
};

// Runs the dialog modally over the owner.
void runMultipleFilter(QWidget* owner, const std::string* filterName);

}  // namespace scrivan
