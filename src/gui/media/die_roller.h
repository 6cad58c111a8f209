// The die roller: the one modeless window of the program where the user rolls typed and preset
// dice expressions, keeps a history of them and of their results, copies a result and sees the
// dice drawn; scripts roll through it too.
#pragma once

#include <QPointer>
#include <array>
#include <memory>
#include <string>

#include "gui/media/die_roller_options.h"
#include "gui/platform/dialog_object.h"
#include "media/dice_set.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace scrivan {

class DiceResultsPane;

class DieRollerDlg : public DialogObject {
    Q_OBJECT
public:
    // The ids of the window's controls.
    enum : int {
        DeleteId = 102,
        ExpressionId = 104,
        CopyId = 105,
        ResultId = 106,
        ResultsPaneId = 107,
        OptionsId = 108,
        FirstPresetId = 111,
        PresetCount = 10,
        HelpContext = 101,
    };
    // The most entries of the expression history and of the result list.
    static constexpr int HistoryEntries = 11;

    DieRollerDlg();
    ~DieRollerDlg() override;

    // The results pane, while Show Rolls is on.
    DiceResultsPane* resultsPane() const { return pane_; }
    const DiceSet* diceSet() const { return set_.get(); }
    // Keeps the window's rectangle in "Screen Position".
    void storePosition();
    // Keeps the window above the others or lets it go behind them, without activating it.
    void setAlwaysOnTop(bool on);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void readPresets();
    void readHistory();
    void placeFromSettings();
    void layOutForShowRolls();
    void updateButtons();
    bool roll(const QString& expression);
    void keepPreviousResult();
    void showResult(const std::string& result);
    void addToHistory(const QString& expression);
    void deleteHistoryEntry();
    void presetCommand(int index);
    void runOptions();
    void closeCommand();
    void scriptRoll(const std::string& expression, std::string* result);

    DieRollerOptions options_;
    bool showRolls_ = true;  // as the window shows it; a script's roll turns it on for the window's life
    bool dirty_ = false;
    QSize fullSize_;
    Qt::KeyboardModifiers presetModifiers_;
    QLineEdit* expression_ = nullptr;
    QListWidget* history_ = nullptr;
    QComboBox* result_ = nullptr;
    QPushButton* rollButton_ = nullptr;
    QWidget* paneArea_ = nullptr;
    std::array<QPushButton*, PresetCount> presets_{};
    std::unique_ptr<DiceSet> set_;
    DiceResultsPane* pane_ = nullptr;
};

// Creates the die roller when there is none; otherwise shows it normally and activates it.
void showDieRoller();
// Destroys the die roller and forgets it.
void closeDieRoller();
// The die roller, or null while there is none.
DieRollerDlg* dieRollerWindow();
// A script's roll: the die roller is made when missing and kept on top without being activated,
// moved or sized; it rolls the expression, shows the roll and hands its text back in result
// (left as it was when the roll fails or gives nothing).
void rollInDieRollerWindow(const std::string& expression, std::string* result);
// Lets scripts roll in the window while the program runs.
void installDieRoller();

}  // namespace scrivan
