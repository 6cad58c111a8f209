// The options list of the item edit dialogs: each line an option, a check box at the left of a
// toggle option and up and down arrows on the focused line of other options; clicks on them and
// Ctrl+Up/Down ask to step the option; the right button opens the "OptListTools" menu.
#pragma once

#include <QListWidget>

namespace scrivan {

struct ItemOption;

class OptionListControl : public QListWidget {
    Q_OBJECT
public:
    explicit OptionListControl(QWidget* parent);
    // The option of a line (its datum).
    ItemOption* optionAt(int row) const;
    // The width of the control box at the left of each line.
    static int controlWidth();

signals:
    // A step of the current option: +1 or -1, `big` with Shift (five times).
    void stepRequested(int step, bool big);
    // A menu command (the dialog's button ids: 202 New, 207 Edit, 211 Open File, 204 Cut, 206 Copy,
    // 205 Paste, 203 Delete).
    void commandRequested(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool clickOnControl(QMouseEvent* event);
};

}  // namespace scrivan
