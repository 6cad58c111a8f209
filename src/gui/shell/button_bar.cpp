// The button bar and its tooltip.
#include "gui/shell/button_bar.h"

#include <QDateTime>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include "base/string_table.h"
#include "gui/platform/idle_requests.h"

namespace scrivan {
namespace {

// Draws a row of image buttons from a table and turns mouse input into calls on the owner's
// callbacks. The constructor lays out one Button per table entry, so entries_ and buttons_ share
// their indexes and must keep equal lengths. Press, move and release form one gesture through
// pressed_ and mouseDown_, and the command goes out on release. While no button is held, moves
// feed a hover machine (hover_ 0 idle, 1 waiting, 2 tip shown) that advances through timer_. A
// second timer asks the owner again which buttons are greyed or toggled.
constexpr int ImageWidth = 16;
constexpr int ImageHeight = 15;
const QColor ToolTipColour(255, 255, 216);

// The index is padded to two digits: prefix "btnbar" and index 3 give ":/buttons/btnbar-03.png".
QIcon imageOf(const QString& prefix, int index) {
    return QIcon(QStringLiteral(":/buttons/%1-%2.png").arg(prefix).arg(index, 2, 10, QLatin1Char('0')));
}

}  // namespace

const std::vector<ButtonEntry>& mainButtonTable() {
    // An empty entry {} keeps the default command -1 and so becomes a gap. The second value picks
    // the image, which need not follow the order on the bar. Recent Files sets alwaysEnabled, so
    // it is not greyed and a press on it skips the state check.
    static const std::vector<ButtonEntry> table = {
        {CmdNew, 0, ButtonKind::Push, "New File"},
        {CmdOpen, 1, ButtonKind::Push, "Open File"},
        {CmdRecentFiles, 16, ButtonKind::Push, "Recent Files", 0, true},
        {CmdSave, 2, ButtonKind::Push, "Save File"},
        {},
        {CmdPrintThroughTemplate, 6, ButtonKind::Push, "Print with Print Template"},
        {CmdPreviewThroughTemplate, 11, ButtonKind::Push, "Print Preview with Print Template"},
        {},
        {CmdCut, 3, ButtonKind::Push, "Cut"},
        {CmdCopy, 4, ButtonKind::Push, "Copy"},
        {CmdPaste, 5, ButtonKind::Push, "Paste"},
        {CmdClear, 13, ButtonKind::Push, "Clear"},
        {},
        {CmdSelectItem, 12, ButtonKind::Push, "Select Item"},
        {CmdMoveUp, 18, ButtonKind::Push, "Move Up"},
        {CmdMoveDown, 19, ButtonKind::Push, "Move Down"},
        {CmdAddOne, 14, ButtonKind::Push, "Add 1"},
        {CmdSubtractOne, 15, ButtonKind::Push, "Subtract 1"},
        {CmdCheckRequirements, 10, ButtonKind::Push, "Check Requirements"},
        {CmdDieRoller, 9, ButtonKind::Push, "Die Roller"},
        {},
        {CmdHelp, 7, ButtonKind::Push, "Help"},
    };
    return table;
}

const std::vector<ButtonEntry>& printTemplateButtonTable() {
    static const std::vector<ButtonEntry> table = [] {
        const char* tools[] = {"Cursor Tool", "Rectangle", "Rounded Rectangle", "Ellipse", "Line",
                               "Horizontal Line", "Vertical Line", "Text (Label)", "Text (Expanded)", "Picture",
                               "Bitmap File"};
        std::vector<ButtonEntry> entries;
        // Command and image both follow the position in tools: "Text (Label)" at i = 7 gets
        // command 1127 and image 7. Reordering the array changes which command a tool sends.
        for (int i = 0; i < 11; ++i)
            entries.push_back({1120 + i, i, ButtonKind::Tool, tools[i], 0});
        entries.push_back({});
        const char* aligns[] = {"Align Left", "Align Right", "Align Top", "Align Bottom"};
        for (int i = 0; i < 4; ++i)
            entries.push_back({1370 + i, 11 + i, ButtonKind::Push, aligns[i]});
        entries.push_back({});
        const char* sizes[] = {"Smallest Height", "Largest Height", "Smallest Width", "Largest Width"};
        // The commands leave a space after the alignment ones (1370 to 1373) while the images run
        // on: "Largest Width" at i = 3 is command 1380 with image 18.
        for (int i = 0; i < 4; ++i)
            entries.push_back({1377 + i, 15 + i, ButtonKind::Push, sizes[i]});
        return entries;
    }();
    return table;
}

ToolTipWindow::ToolTipWindow(QWidget* frame, const QString& text, QPoint at)
    : QWidget(frame), text_(text.left(128)) {
    setObjectName(QStringLiteral("ScrivanToolTip"));
    // The tip can lie over the bar; letting mouse events through keeps the moves coming that the
    // hover machine needs.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSize extent = fontMetrics().size(Qt::TextSingleLine, text_) + QSize(5, 5);
    resize(extent);
    int x = at.x();
    // A tip that would stick out on the right is moved left: 120 wide at x = 700 in a frame of 800
    // goes to 679. One wider than the frame starts at 0.
    if (frame && x + width() > frame->width())
        x = std::max(0, frame->width() - width() - 1);
    move(x, at.y());
    show();
    raise();
}

void ToolTipWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToolTipColour);
    painter.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
    // shrunk by one to keep them in the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(QRect(2, 2, width() - 2, height() - 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
}

ButtonBar::ButtonBar(QWidget* parent, QWidget* frame, const char* imagePrefix, std::vector<ButtonEntry> table,
                     Owner owner)
    : QWidget(parent), frame_(frame), imagePrefix_(QString::fromLatin1(imagePrefix)), entries_(std::move(table)),
      owner_(std::move(owner)) {
    setObjectName(QStringLiteral("ScrivanButtonBar"));
    setMouseTracking(true);
    setFixedHeight(Height);
    clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Gaps get a Button too, with an empty rectangle, so that an index means the same in both
    // vectors.
    buttons_.resize(entries_.size());
    // A button is 22 pixels wide and takes 23. In the main table New File stands at 10 and Open
    // File at 33; after four buttons x is 102, the gap makes it 112, and printing starts there.
    int x = 10;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].command == -1) {
            x += 10;
            continue;
        }
        int top = (25 - ImageHeight) / 2 - 1;
        buttons_[i].rect = QRect(x, top, ImageWidth + 6, ImageHeight + 6);
        x += ImageWidth + 6 + 1;
    }
    setMinimumWidth(x);
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, &ButtonBar::timerFired);
    // The buttons grey as the menus do: their state is asked again while the program is idle.
    connect(&refresh_, &QTimer::timeout, this, &ButtonBar::refreshStates);
    refresh_.start(300);
    // This already calls owner_.state, so the owner must be able to answer before the constructor
    // returns.
    refreshStates();
}

// The tip is a child of the frame, not of the bar, and would outlive it. If one is up, showHelp is
// called here once more.
ButtonBar::~ButtonBar() { closeToolTip(); }

// Gives the first entry with the command. Asking for -1 finds nothing, although gaps carry that
// value.
int ButtonBar::indexOf(int command) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].command == command && command != -1)
            return static_cast<int>(i);
    return -1;
}

int ButtonBar::entryAt(QPoint at) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].command != -1 && buttons_[i].rect.contains(at))
            return static_cast<int>(i);
    return -1;
}

QRect ButtonBar::buttonRect(int command) const {
    int i = indexOf(command);
    return i < 0 ? QRect() : buttons_[static_cast<size_t>(i)].rect;
}

// Tells how the button is drawn now, so a push button counts as pressed while the mouse holds it
// down inside.
bool ButtonBar::isPressed(int command) const {
    int i = indexOf(command);
    return i >= 0 && buttons_[static_cast<size_t>(i)].drawnPressed;
}

bool ButtonBar::isToggled(int command) const {
    int i = indexOf(command);
    return i >= 0 && buttons_[static_cast<size_t>(i)].toggled;
}

bool ButtonBar::isGreyed(int command) const {
    int i = indexOf(command);
    return i >= 0 && buttons_[static_cast<size_t>(i)].greyed;
}

void ButtonBar::refreshStates() {
    bool changed = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const ButtonEntry& entry = entries_[i];
        if (entry.command == -1)
            continue;
        // Without a state callback no button is greyed. A button greyed by greyCommands is enabled
        // again here as soon as the owner reports its command enabled.
        bool greyed = !entry.alwaysEnabled && owner_.state && !owner_.state(entry.command).enabled;
        if (greyed != buttons_[i].greyed) {
            buttons_[i].greyed = greyed;
            changed = true;
        }
        // The drawing is touched only when the owner's checked state differs from the kept one, so
        // a refresh during a press leaves the held button as it looks.
        if (entry.kind == ButtonKind::Toggle && owner_.state) {
            bool on = owner_.state(entry.command).checked;
            if (on != buttons_[i].toggled) {
                buttons_[i].toggled = on;
                buttons_[i].drawnPressed = on;
                changed = true;
            }
        }
    }
    if (changed)
        update();
}

// Only adds grey and never lifts it; that is left to refreshStates, which the timer runs every 300
// ms.
void ButtonBar::greyCommands(const std::function<bool(int command)>& greys) {
    bool changed = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const ButtonEntry& entry = entries_[i];
        if (entry.command == -1 || entry.alwaysEnabled || buttons_[i].greyed || !greys(entry.command))
            continue;
        buttons_[i].greyed = true;
        changed = true;
    }
    if (changed)
        update();
}

// The index must be that of an entry, as it is not checked. Only the button's own rectangle is
// marked for repainting, and nothing when the look stays the same.
void ButtonBar::setDrawn(int index, bool pressed) {
    Button& button = buttons_[static_cast<size_t>(index)];
    if (button.drawnPressed == pressed)
        return;
    button.drawnPressed = pressed;
    update(button.rect);
}

void ButtonBar::setPressed(int command, bool pressed) {
    int index = indexOf(command);
    if (index < 0 || buttons_[static_cast<size_t>(index)].drawnPressed == pressed)
        return;
    const ButtonEntry& entry = entries_[static_cast<size_t>(index)];
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].kind == ButtonKind::Tool && entries_[i].group == entry.group && buttons_[i].drawnPressed)
            setDrawn(static_cast<int>(i), false);
    setDrawn(index, pressed);
}

void ButtonBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().light().color());
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().dark().color());
    painter.drawLine(0, Height - 1, width(), Height - 1);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].command != -1)
            drawButton(painter, static_cast<int>(i));
}

void ButtonBar::drawButton(QPainter& painter, int index) const {
    const Button& button = buttons_[static_cast<size_t>(index)];
    const QRect& r = button.rect;
    int left = r.left(), top = r.top(), right = r.left() + r.width() - 1, bottom = r.top() + r.height() - 1;
    painter.fillRect(r, palette().button());
    QColor light = palette().light().color(), shadow = palette().dark().color();
    // A 16 pixel image in a 22 pixel button leaves 3 on each side; the pressed look shifts it by
    // one, to 4, so that it seems to sink.
    int offset = 3;
    if (button.drawnPressed) {
        painter.setPen(Qt::black);
        painter.drawLine(left, bottom, left, top);
        painter.drawLine(left, top, right, top);
        painter.setPen(shadow);
        painter.drawLine(left + 1, bottom - 1, left + 1, top + 1);
        painter.drawLine(left + 1, top + 1, right - 1, top + 1);
        painter.setPen(light);
        painter.drawLine(left, bottom, right, bottom);
        painter.drawLine(right, bottom, right, top);
        offset = 4;
    } else {
        painter.setPen(light);
        painter.drawLine(left, bottom, left, top);
        painter.drawLine(left, top, right, top);
        painter.setPen(shadow);
        painter.drawLine(right - 1, top + 1, right - 1, bottom - 1);
        painter.drawLine(right - 1, bottom - 1, left + 1, bottom - 1);
        painter.setPen(Qt::black);
        painter.drawLine(left, bottom, right, bottom);
        painter.drawLine(right, bottom, right, top);
    }
    QIcon icon = imageOf(imagePrefix_, entries_[static_cast<size_t>(index)].image);
    icon.paint(&painter, QRect(left + offset, top + offset, ImageWidth, ImageHeight), Qt::AlignCenter,
               button.greyed ? QIcon::Disabled : QIcon::Normal);
}

void ButtonBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (owner_.contextMenu)
            owner_.contextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The hover machine goes back to idle before anything else, so a delay still running cannot
    // bring up a tip during the press.
    closeToolTip();
    timer_.stop();
    hover_ = 0;
    int index = entryAt(event->position().toPoint());
    if (index < 0)
        return;
    const ButtonEntry& entry = entries_[static_cast<size_t>(index)];
    if (!entry.alwaysEnabled) {
        // The timer's last answer may be up to 300 ms old, so the state is asked afresh before the
        // press is taken.
        refreshStates();
        if (buttons_[static_cast<size_t>(index)].greyed)
            return;
    }
    pressed_ = index;
    mouseDown_ = true;
    setDrawn(index, true);
    if (owner_.showHelp)
        owner_.showHelp(entry.command);
}

void ButtonBar::mouseMoveEvent(QMouseEvent* event) {
    QPoint at = event->position().toPoint();
    if (mouseDown_ && pressed_ >= 0) {
        const ButtonEntry& entry = entries_[static_cast<size_t>(pressed_)];
        bool inside = buttons_[static_cast<size_t>(pressed_)].rect.contains(at);
        // Dragged outside, a toggle that is on keeps its pressed look, while other buttons are
        // drawn raised until the pointer returns.
        bool stays = entry.kind == ButtonKind::Toggle ? buttons_[static_cast<size_t>(pressed_)].toggled : false;
        setDrawn(pressed_, inside || stays);
        return;
    }
    hoverMove(at);
}

void ButtonBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !mouseDown_)
        return;
    // The gesture is closed before the command runs, so events handled inside the command find no
    // press under way.
    mouseDown_ = false;
    int index = pressed_;
    pressed_ = -1;
    if (index < 0)
        return;
    const ButtonEntry& entry = entries_[static_cast<size_t>(index)];
    Button& button = buttons_[static_cast<size_t>(index)];
    bool inside = button.rect.contains(event->position().toPoint());
    // A push button is raised before its command, or it would look held down for as long as the
    // command runs.
    if (entry.kind == ButtonKind::Push)
        setDrawn(index, false);
    if (inside) {
        if (entry.kind == ButtonKind::Tool) {
            for (size_t i = 0; i < entries_.size(); ++i)
                if (static_cast<int>(i) != index && entries_[i].kind == ButtonKind::Tool &&
                    entries_[i].group == entry.group)
                    setDrawn(static_cast<int>(i), false);
            setDrawn(index, true);
        } else if (entry.kind == ButtonKind::Toggle) {
            // The toggle flips before the owner hears of it; the next refreshStates brings it in
            // line with the owner's checked state.
            button.toggled = !button.toggled;
            setDrawn(index, button.toggled);
        }
        // The command may close the window that holds this bar, so on a false answer the handler
        // leaves without touching a member again.
        if (owner_.command && !standsAfter(this, [&] { owner_.command(entry.command); }))
            return;
    } else if (entry.kind != ButtonKind::Push) {
        setDrawn(index, entry.kind == ButtonKind::Toggle ? button.toggled : button.drawnPressed);
    }
    if (owner_.showHelp)
        owner_.showHelp(StrPressF1);
}

void ButtonBar::leaveEvent(QEvent*) {
    // The point (-1, -1) lies on no button, so a waiting tip is cancelled and a shown one closed.
    // A held button keeps its gesture until release.
    if (!mouseDown_)
        hoverMove(QPoint(-1, -1));
}

// Hides QObject::startTimer within the class; a call here restarts timer_ with the new interval.
void ButtonBar::startTimer(int ms) {
    timer_.stop();
    timer_.start(ms);
}

void ButtonBar::hoverMove(QPoint at) {
    cursor_ = at;
    int index = entryAt(at);
    switch (hover_) {
    case 0:
        // After a tooltip, the pointer must move before the next one.
        if (index >= 0 && at.x() != lastPoll_.x() && at.y() != lastPoll_.y()) {
            hover_ = 1;
            hoverEntry_ = index;
            startTimer(HoverDelayMs);
        }
        break;
    case 1:
        if (index < 0) {
            timer_.stop();
            hover_ = 0;
        } else {
            hoverEntry_ = index;
            // Each move on a button starts the delay again, so the tip comes only after the
            // pointer has rested for a second.
            startTimer(HoverDelayMs);
        }
        break;
    default:
        if (index < 0) {
            timer_.stop();
            closeToolTip();
            hover_ = 0;
        } else if (index != hoverEntry_) {
            closeToolTip();
            hoverEntry_ = index;
            // With a tip already up, the neighbour's tip shows at once, without the delay and with
            // a full life of its own.
            showToolTipOf(index, at);
            startTimer(PollMs);
            deadline_ = clock_() + ToolTipLifeMs;
        }
        break;
    }
}

void ButtonBar::timerFired() {
    int index = entryAt(cursor_);
    if (hover_ == 1) {
        timer_.stop();
        if (index < 0) {
            hover_ = 0;
            return;
        }
        hover_ = 2;
        startTimer(PollMs);
        showToolTipOf(hoverEntry_, cursor_);
        // At clock 10000 the deadline is 16000, and the first poll after it closes the tip, so it
        // can last about 250 ms longer.
        deadline_ = clock_() + ToolTipLifeMs;
    } else if (hover_ == 2) {
        lastPoll_ = cursor_;
        if (index < 0 || clock_() > deadline_) {
            closeToolTip();
            timer_.stop();
            hover_ = 0;
        }
    }
}

void ButtonBar::showToolTipOf(int index, QPoint at) {
    closeToolTip();
    const ButtonEntry& entry = entries_[static_cast<size_t>(index)];
    if (!entry.tooltip || !frame_)
        return;
    // mapTo needs frame_ to be an ancestor of the bar. The tip goes 18 pixels below the pointer,
    // in the frame's coordinates.
    QPoint place = mapTo(frame_, at) + QPoint(0, 18);
    tip_ = new ToolTipWindow(frame_, QString::fromUtf8(entry.tooltip), place);
    if (owner_.showHelp)
        owner_.showHelp(entry.command);
}

void ButtonBar::closeToolTip() {
    // A frame that is destroyed takes the tip with it and clears tip_, so there is nothing to
    // delete twice.
    if (!tip_)
        return;
    delete tip_.data();
    if (owner_.showHelp)
        owner_.showHelp(-1);
}

}  // namespace scrivan
