// File > Load Data Sheet and Utilities > Update Character Sheets: the window that loads, unloads
// and reloads single data sheets and keeps the start-up list, and the dialog that brings chosen
// sheets up to date with the loaded data sheets, with its report.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "gamesystem/data_sheet_list.h"
#include "gamesystem/data_sheet_loading.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace scrivan {

// The modeless "Load Data Sheet" window: the data sheets of the source directory with where each
// is loaded, and the start-up list. Loads and unloads run once no nested loop is running; Select
// Item closes and the open windows are drawn again after each.
class LoadDataSheetDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LoadDataSheetDialog(QWidget* owner);

    QTreeWidget* dataSheets() const { return table_; }
    QListWidget* startupList() const { return startup_; }
    // Fills the table and the start-up list again from the game systems and the settings.
    void refresh();
    // The buttons' commands, by their ids.
    void onCommand(int id);

    enum : int {
        LoadId = 1,
        UnloadId = 101,
        AddStartupId = 102,
        MoveUpId = 103,
        MoveDownId = 104,
        RemoveStartupId = 105,
        CloseId = 2,
    };

protected:
    void changeEvent(QEvent* event) override;

private:
    const DataSheetListing* selected() const;
    void updateButtons();
    void loadSelected();
    void unloadSelected();
    void moveStartup(int step);

    QTreeWidget* table_;
    QListWidget* startup_;
    QPushButton* load_;
    QPushButton* unload_;
    QPushButton* addStartup_;
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* removeStartup_;
    std::vector<DataSheetListing> rows_;
    std::vector<std::string> startupNames_;
};

// Opens the window, or raises it when it is open.
void showLoadDataSheetWindow(QWidget* owner);
LoadDataSheetDialog* loadDataSheetWindow();

// The "Update Character Sheets" dialog: the open sheets to tick, sheet files to add, and the
// character templates of the loaded game systems to tick (they keep their own copies of master
// items, which new characters get). OK gives the sheets chosen; the update runs after it closes.
class UpdateSheetsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit UpdateSheetsDialog(QWidget* owner);

    QListWidget* openSheetList() const { return open_; }
    QListWidget* fileList() const { return files_; }
    QListWidget* templateList() const { return templates_; }
    // Adds a sheet file (an open sheet's file ticks that sheet instead).
    void addFile(const std::string& path);
    // The files in turn as addFile adds them, the last one listed made current once.
    void addFiles(const std::vector<std::string>& paths);
    // The ids of the open sheets ticked, the files listed and the templates ticked.
    std::vector<int32_t> chosenSheets() const;
    std::vector<std::string> chosenFiles() const;

    enum : int { UpdateId = 1, SelectFilesId = 101, RemoveId = 102, CloseId = 2 };

private:
    void selectFiles();
    void updateButtons();

    QListWidget* open_;
    QListWidget* files_;
    QListWidget* templates_;
    QPushButton* update_;
};

// The open templates (by id) and the template files of the source directory of the game system
// whose items differ from its master items now, or whose level is below the loaded data sheets',
// by the names the user knows them by: names those with items that differ, behind those with only
// the level.
struct StaleTemplates {
    std::vector<int32_t> open;
    std::vector<std::string> files;
    std::vector<std::string> names;
    std::vector<std::string> behind;
    // "glass.cst names glass_arcana.mds, which is not loaded": the check loads none of them.
    std::vector<std::string> notLoaded;
};
StaleTemplates staleTemplates(std::string_view gameSystem);
// After a reload of a data sheet of the game system: names the stale templates and offers to
// update them (the update runs once no nested loop does).
void offerTemplateUpdate(QWidget* owner, const std::string& gameSystem);

// Updates the open sheets (by id) and the files, saving each that changed with its backup, and
// shows the report. An open sheet that changed is saved and opened again.
void updateCharacterSheets(QWidget* owner, const std::vector<int32_t>& sheets, const std::vector<std::string>& files);

// After a data sheet came or went: Select Item, which shows the master lists as they were, closes,
// and every open window draws its rows again.
void dataSheetsChanged();

// Registers File > Load Data Sheet and Utilities > Update Character Sheets.
void installDataSheetCommands();

}  // namespace scrivan
