// The message loop's order of tries, as one application-wide event filter that sees every key
// before a widget does: nothing inside modal dialogs and popups; the current accelerator table (a
// grey command eats its key); the MDI keys that move between children; then, in the active
// modeless dialog, Esc as command 2 and Enter as command 1. F1 in a dialog or any window but the
// frame is its Help command (99, Shift: 98), or the help of the context the window names. The
// frame owns it.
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
    bool handleKey(QWidget* target, const QKeyEvent& key);
    bool mdiKey(const QKeyEvent& key);
    bool modelessDialogKey(QWidget* target, const QKeyEvent& key);
    bool helpKey(QWidget* target, const QKeyEvent& key);

    FrameWindow* frame_;
};

}  // namespace scrivan
