// The button bar ("ScrivanButtonBar"): flat 3-D buttons drawn from our own images, push, tool
// (one pressed per group) and toggle buttons, greyed and pressed as the owner's menu state says;
// the tooltip ("ScrivanToolTip") after the pointer rests on a button, with the status help of the
// button's command. Every bar keeps its own copy of its table, so bars never share state.
#pragma once

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "gui/platform/command_ids.h"

namespace scrivan {

enum class ButtonKind { Push = 0, Tool = 1, Toggle = 2 };

// One entry of a bar's table; command -1 is a gap of 10 pixels.
struct ButtonEntry {
    int command = -1;
    int image = 0;
    ButtonKind kind = ButtonKind::Push;
    const char* tooltip = nullptr;
    int group = 0;
    bool alwaysEnabled = false;
};

// The main bar's table ("btnbar", 22 entries).
const std::vector<ButtonEntry>& mainButtonTable();
// The print-template editor's bar ("epbtnbar", 21 entries): the tools of group 0, alignment, sizing.
const std::vector<ButtonEntry>& printTemplateButtonTable();

// The tooltip: a pale yellow box with the button's name, a child of the frame.
class ToolTipWindow final : public QWidget {
public:
    ToolTipWindow(QWidget* frame, const QString& text, QPoint at);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class ButtonBar final : public QWidget {
    Q_OBJECT
public:
    struct Owner {
        std::function<void(int)> command;                   // a button was released inside itself
        std::function<CommandState(int)> state;             // the owner's menu state of a command
        std::function<void(int)> showHelp;                  // status help of an id (59 after a click)
        std::function<void(QPoint)> contextMenu;            // right button, at a screen point
    };
    // imagePrefix names the images: ":/buttons/<prefix>-NN.png" (and @2x).
    ButtonBar(QWidget* parent, QWidget* frame, const char* imagePrefix, std::vector<ButtonEntry> table, Owner owner);
    ~ButtonBar() override;

    static constexpr int Height = 30;
    static constexpr int HoverDelayMs = 1000;
    static constexpr int PollMs = 250;
    static constexpr int ToolTipLifeMs = 6000;

    const std::vector<ButtonEntry>& entries() const { return entries_; }
    // The rectangle of the entry with the command (empty for gaps or unknown ids).
    QRect buttonRect(int command) const;
    bool isPressed(int command) const;
    bool isToggled(int command) const;
    bool isGreyed(int command) const;
    // WM_USER+1: draws the button of the command pressed or raised (tool buttons of its group raised).
    void setPressed(int command, bool pressed);
    // Brings the grey state of every button up to the owner's state.
    void refreshStates();
    // Greys the buttons whose commands the test names (work that holds them started), asking the
    // owner nothing.
    void greyCommands(const std::function<bool(int command)>& greys);

    // The hover machine, driven by mouse moves and the timer; the clock is replaceable for tests.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    void hoverMove(QPoint at);
    void timerFired();
    bool timerRunning() const { return timer_.isActive(); }
    int hoverState() const { return hover_; }
    ToolTipWindow* toolTip() const { return tip_; }
    void closeToolTip();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Button {
        QRect rect;
        bool drawnPressed = false;
        bool toggled = false;
        bool greyed = false;
    };
    int entryAt(QPoint at) const;
    int indexOf(int command) const;
    void drawButton(QPainter& painter, int index) const;
    void setDrawn(int index, bool pressed);
    void showToolTipOf(int index, QPoint at);
    void startTimer(int ms);

    QPointer<QWidget> frame_;
    QString imagePrefix_;
    std::vector<ButtonEntry> entries_;
    std::vector<Button> buttons_;
    Owner owner_;
    int pressed_ = -1;
    bool mouseDown_ = false;
    int hover_ = 0;
    int hoverEntry_ = -1;
    QPoint lastPoll_{-1, -1};
    QPoint cursor_{-1, -1};  // where the pointer was seen last in the bar
    qint64 deadline_ = 0;
    QTimer timer_;
    QTimer refresh_;
    QPointer<ToolTipWindow> tip_;
    std::function<qint64()> clock_;
};

}  // namespace scrivan
