// The Associated Files dialog ("AssociatedFiles"): the sheet's associated files with Add, Change,
// Remove and Open, and Print with Character Sheet.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/platform/dialog_object.h"

class QListWidget;

namespace scrivan {

struct FileInfo;
class AssociatedFileList;

// Opens (or raises) the sheet at a full path; true when a sheet window shows it.
using SheetOpener = std::function<bool(const std::string& path)>;

class AssociatedFilesDialog final : public DialogObject {
    Q_OBJECT
public:
    AssociatedFilesDialog(QWidget* parent, FileInfo* sheet, SheetOpener opener);
    ~AssociatedFilesDialog() override;
    QListWidget* list() const { return list_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void insertRow(int row);
    void add();
    void change();
    void remove();
    void open();
    void accept() override;

    FileInfo* sheet_;
    SheetOpener opener_;
    std::unique_ptr<AssociatedFileList> files_;
    QListWidget* list_ = nullptr;
};

// Runs the dialog for the sheet; Open hands the chosen file to the opener.
void editAssociatedFiles(QWidget* owner, FileInfo* sheet, const SheetOpener& opener);

}  // namespace scrivan
