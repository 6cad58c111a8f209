// The Preferences dialog ("PreferencesDlg"): every program preference, the dialog background
// colour, the text editor, the loading delay and the source directory, written on OK.
#pragma once

#include <functional>

#include "files/preferences.h"
#include "gui/platform/dialog_object.h"

class QComboBox;
class QLineEdit;

namespace scrivan {

class PreferencesDialog final : public DialogObject {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* parent);
    const Preferences& chosen() const { return chosen_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void addCheck(int id, const char* text, bool Preferences::*value);
    void readControls();
    void pickColour();

    Preferences before_;
    Preferences chosen_;
    std::vector<std::pair<int, bool Preferences::*>> checks_;
    QComboBox* measure_ = nullptr;
    QLineEdit* delay_ = nullptr;
    QLineEdit* editor_ = nullptr;
    QLineEdit* source_ = nullptr;
};

// The colour dialog starting at the colour (0x00BBGGRR); true with the chosen colour.
bool chooseDialogColour(QWidget* owner, long& colour);
// Runs the dialog; after OK the open windows repaint with the new background and `applied` runs
// (the frame shows or hides its bars).
void editPreferences(QWidget* owner, const std::function<void()>& applied);

}  // namespace scrivan
