// The die roller's options (read at every creation of its window) and the "Die Roller Options"
// dialog that changes them.
#pragma once

#include "gui/media/die_faces.h"
#include "gui/platform/dialog_object.h"

class QLineEdit;

namespace scrivan {

struct DieRollerOptions {
    bool showRolls = true;     // the results pane with the drawn dice
    bool showBody = false;     // the pane's line with the BODY total of six-sided dice
    bool alwaysOnTop = false;
    bool playSounds = true;
    DieDrawOptions draw;
};

constexpr int MinDieFontSize = 8;
constexpr int MaxDieFontSize = 128;

// The options as the settings hold them (the defaults where they hold none).
DieRollerOptions readDieRollerOptions();
void writeDieRollerOptions(const DieRollerOptions& options);

class DieRollerOptionsDlg : public DialogObject {
    Q_OBJECT
public:
    // The ids of the dialog's controls.
    enum : int {
        ShowRollsId = 100,
        ShowBodyId = 101,
        DrawPipsId = 102,
        UseBitmapsId = 103,
        FontSizeId = 104,
        DrawDiceId = 105,
        AlwaysOnTopId = 106,
        PlaySoundsId = 107,
        HelpContext = 231,
    };

    DieRollerOptionsDlg(const DieRollerOptions& options, QWidget* parent);
    // The options accepted with OK.
    const DieRollerOptions& options() const { return options_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    DieRollerOptions options_;
    QLineEdit* fontSize_;
};

}  // namespace scrivan
