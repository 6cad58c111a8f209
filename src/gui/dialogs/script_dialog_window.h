// The dialog "scriptDialog" on screen: a script dialog's (or the game-system preferences') controls
// laid out in statement order, a label beside each labelled control, the script's buttons or the
// template's OK, Cancel and Help at the bottom. Each press copies the controls' values into the core
// dialog and lets it decide (scriptDialogProc).
#pragma once

#include <QPointer>
#include <vector>

#include "gui/platform/dialog_object.h"

namespace scrivan {

struct ScriptControl;
struct ScriptDialog;
class MatchBox;

class ScriptDialogWindow : public DialogObject {
    Q_OBJECT
public:
    ScriptDialogWindow(ScriptDialog& dialog, QWidget* parent);

    // The widget of the control with that index, and the dialog's result once it ended.
    QWidget* controlWidget(size_t index) const;
    int result() const { return result_; }

    // Runs the dialog modally over the owner; the core dialog's result (0: failed).
    static int run(ScriptDialog& dialog, QWidget* owner);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void buildControls();
    QWidget* makeControl(ScriptControl& control, QWidget* parent);
    void copyValuesIn();
    void press(int id);

    ScriptDialog& dialog_;
    std::vector<QPointer<QWidget>> widgets_;
    int result_ = 0;
};

}  // namespace scrivan
