// The message loop's order of tries, as one application-wide event filter that sees every key
// before a widget does: nothing inside modal dialogs and popups; the current accelerator table (a
// grey command eats its key); the MDI keys that move between children and the pane key to the
// shortcuts panel and back; then, in the active modeless dialog, Esc as command 2 and Enter as
// command 1. F1 in a dialog or any window but the frame is its Help command (99, Shift: 98), or the
// help of the context the window names. In every window an Alt+letter goes to the window's own
// controls before any menu bar, and one that nothing takes is eaten, never typed; the menu key and
// Shift+F10 open the focused control's context menu. The frame owns the filter.
#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace scrivan {

class FrameWindow;

class AcceleratorFilter final : public QObject {
    Q_OBJECT
public:
    explicit AcceleratorFilter(FrameWindow* frame);
    ~AcceleratorFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the key press starts at this widget (the focus, else a window without one).
    bool startsHere(QWidget* target) const;
    // The command of the key in the current table or the active sheet's game system's, or 0.
    int tableCommand(const QKeyEvent& key) const;
    // Runs the table's command of the key (a grey one eats it); false when no table has the key.
    bool tableKey(const QKeyEvent& key);
    bool handleKey(QWidget* target, const QKeyEvent& key);
    // The menu key and Shift+F10: the context menu of the focused control, as a right click opens it.
    bool contextMenuKey(QWidget* target, const QKeyEvent& key);
    bool mdiKey(const QKeyEvent& key);
    // Alt+F6: the keyboard between the active window and the shortcuts panel.
    bool paneKey(QWidget* target, const QKeyEvent& key);
    bool modelessDialogKey(QWidget* target, const QKeyEvent& key);
    bool helpKey(QWidget* target, const QKeyEvent& key);

    FrameWindow* frame_;
    bool menuKeyShownMenu_ = false;  // the window system sent the menu key's context menu
};

}  // namespace scrivan
