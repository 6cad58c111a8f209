// Drag and drop of list rows: the pre-filter of each list widget, the running drag and the drop.
#include "gui/shell/drag_drop.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/idle_requests.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/list_views.h"
#include "gui/windows/list_window.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_windows.h"
#include "items/adjustments.h"
#include "items/item_values.h"
#include "rules/item_drop.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// The line drawn across the target list where the dropped rows would go.
class InsertionLine final : public QWidget {
public:
    static constexpr int Height = 6;
    explicit InsertionLine(QWidget* viewport) : QWidget(viewport) {
        setObjectName("dropInsertionLine");
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    int lineY() const { return y() + Height / 2; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor colour = palette().color(QPalette::Highlight);
        painter.fillRect(0, Height / 2 - 1, width(), 2, colour);
        painter.fillRect(0, 0, 2, Height, colour);
        painter.fillRect(width() - 2, 0, 2, Height, colour);
    }
};

// The y of the insertion line for a drop after the row (-1: at the top), in the viewport.
int lineYFor(const QListWidget* widget, int row) {
    int bottom = widget->viewport()->height() - InsertionLine::Height / 2;
    int y = 0;
    if (row >= 0 && row < widget->count())
        y = widget->visualItemRect(widget->item(row)).bottom() + 1;
    else if (widget->count() > 0)
        y = widget->visualItemRect(widget->item(0)).top();
    return std::clamp(y, InsertionLine::Height / 2, std::max(bottom, InsertionLine::Height / 2));
}

ListPlace placeOf(ListView& view) { return {view.sheet(), view.list(), view.widget() ? &view.box() : nullptr}; }

void performDrop(QPointer<ListView> source, QPointer<MdiChild> window, QPoint global, bool copy);

// The drag that runs now: its window holds the mouse and sees every mouse event until the button
// goes up; the source list's Ctrl key presses come through the pre-filter. It ends cleanly when its
// window or its list goes.
class DragSession final : public QObject {
public:
    DragSession(ListView* source, MdiChild* window, bool copy, QPoint global)
        : source_(source), sourceWidget_(source->widget()), window_(window), lastGlobal_(global) {
        setObjectName("dragSession");
        connect(window, &QObject::destroyed, this, [this] {
            windowGone_ = true;
            finish();
        });
        connect(sourceWidget_, &QObject::destroyed, this, [this] { finish(); });
        window->grabMouse();
        window->installEventFilter(this);
        QGuiApplication::setOverrideCursor(copy ? Qt::DragCopyCursor : Qt::DragMoveCursor);
        cursorSet_ = true;
        closesHeld_.emplace();
    }

    static QPointer<DragSession>& current() {
        static QPointer<DragSession> session;
        return session;
    }

    ListView* source() const { return source_; }
    InsertionLine* line() const { return line_; }
    QListWidget* lineList() const { return line_ ? lineList_.data() : nullptr; }

    // Ctrl went down or up: the cursor and line follow as for a move at the last point.
    void ctrlKey(bool down) {
        if (stillValid())
            track(lastGlobal_, down);
    }

    // Ends the drag without a drop: the mouse, the cursor and the line are let go.
    void finish() {
        if (finished_)
            return;
        finished_ = true;
        if (!windowGone_ && window_) {
            window_->removeEventFilter(this);
            if (QWidget::mouseGrabber() == window_)
                window_->releaseMouse();
        }
        if (cursorSet_)
            QGuiApplication::restoreOverrideCursor();
        cursorSet_ = false;
        closesHeld_.reset();
        delete line_.data();
        if (current() == this)
            current() = nullptr;
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (finished_ || watched != window_.data())
            return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!stillValid())
                return true;
            if (!(mouse->buttons() & Qt::LeftButton)) {
                finish();  // the button went up where the window did not see it
                return true;
            }
            track(mouse->globalPosition().toPoint(), mouse->modifiers() & Qt::ControlModifier);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return true;
            QPointer<ListView> source = source_;
            QPointer<MdiChild> window = window_;
            bool valid = stillValid();
            finish();
            if (valid)
                performDrop(source, window, mouse->globalPosition().toPoint(),
                            mouse->modifiers() & Qt::ControlModifier);
            return true;
        }
        case QEvent::Hide:
            finish();
            return false;
        default:
            return false;
        }
    }

private:
    bool stillValid() {
        if (!source_ || !source_->sheet() || !sourceWidget_ || !window_ || window_->isDestroyed()) {
            finish();
            return false;
        }
        return true;
    }

    void track(QPoint global, bool copy) {
        lastGlobal_ = global;
        DropTarget target;
        bool found = findDropTarget(window_, window_->mapFromGlobal(global), target);
        QGuiApplication::changeOverrideCursor(!found ? Qt::ForbiddenCursor
                                              : copy ? Qt::DragCopyCursor
                                                     : Qt::DragMoveCursor);
        showLine(found ? target.view.data() : nullptr, global);
    }

    // The line in the target list after the row the drop would go after; none over the source
    // list's own selection, where a drop does nothing.
    void showLine(ListView* target, QPoint global) {
        QListWidget* widget = target ? target->widget() : nullptr;
        int row = widget ? dropRowAt(widget, widget->viewport()->mapFromGlobal(global)) : -1;
        if (!widget || (target == source_.data() && row >= 0 && widget->item(row)->isSelected())) {
            delete line_.data();
            return;
        }
        if (!line_ || lineList_ != widget) {
            delete line_.data();
            line_ = new InsertionLine(widget->viewport());
            lineList_ = widget;
        }
        int y = lineYFor(widget, row);
        line_->setGeometry(0, y - InsertionLine::Height / 2, widget->viewport()->width(), InsertionLine::Height);
        line_->show();
        line_->raise();
    }

    QPointer<ListView> source_;
    QPointer<QListWidget> sourceWidget_;
    QPointer<MdiChild> window_;
    QPointer<InsertionLine> line_;
    QPointer<QListWidget> lineList_;
    QPoint lastGlobal_;
    bool windowGone_ = false;
    bool cursorSet_ = false;
    bool finished_ = false;
    // Until the drop, the window system's closes wait as in a nested loop.
    std::optional<WindowCloseHold> closesHeld_;
};

// The drag a list widget asked for with command 1131, until its window runs the command.
struct PendingStart {
    QPointer<ListView> view;
    QPointer<MdiChild> window;
    bool copy = false;
    QPoint global;
};
PendingStart& pendingStart() {
    static PendingStart pending;
    return pending;
}

// The drag's state on one list widget: a button-down on a selected row is held back (armed) until
// the button goes up (the click is replayed) or the drag starts (a move, or 500 ms).
class DragPreFilter final : public QObject {
public:
    explicit DragPreFilter(ListView& view) : QObject(&view), view_(&view), widget_(view.widget()) {
        setObjectName("dragPreFilter");
        widget_->setDragEnabled(false);
        widget_->setDragDropMode(QAbstractItemView::NoDragDrop);
        widget_->setAcceptDrops(false);
        widget_->installEventFilter(this);
        widget_->viewport()->installEventFilter(this);
        timer_.setSingleShot(true);
        timer_.setInterval(DragStartDelayMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (armed_)
                start(held_.modifiers);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (replaying_ || !view_ || !view_->sheet() || !widget_)
            return false;
        bool onRows = watched == widget_->viewport();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return onRows && buttonDown(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            if (onRows && armed_) {
                start(static_cast<QMouseEvent*>(event)->modifiers());
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (onRows && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                buttonUp(static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseButtonDblClick:
            disarm();
            // The double click was given to the list already, at its second press.
            if (onRows && doubleGiven_) {
                doubleGiven_ = false;
                return true;
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return watched == widget_.data() && ctrlKey(static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    struct HeldClick {
        QPointF position;
        QPointF global;
        Qt::KeyboardModifiers modifiers;
    };

    bool buttonDown(QMouseEvent* mouse) {
        doubleGiven_ = false;
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (!widget_->hasFocus())
            widget_->setFocus(Qt::MouseFocusReason);
        QListWidgetItem* row = widget_->itemAt(mouse->position().toPoint());
        int rowIndex = row ? widget_->row(row) : -1;
        // When the first press of a double click was held back, the window system may give the
        // second one as a plain press: it is the double click, and the list gets it as one.
        bool second = rowIndex >= 0 && rowIndex == lastDownRow_ &&
                      mouse->timestamp() - lastDownTime_ <=
                          static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        lastDownRow_ = second ? -1 : rowIndex;
        lastDownTime_ = mouse->timestamp();
        if (!row || !row->isSelected())
            return false;
        if (second) {
            disarm();
            giveDoubleClick(mouse);
            return true;
        }
        armed_ = true;
        held_ = {mouse->position(), mouse->globalPosition(), mouse->modifiers()};
        timer_.start();
        return true;
    }

    // A click without a drag: the held-back button-down goes to the list with the button-up's place
    // and keys, so that it selects as a click does.
    void buttonUp(QMouseEvent* mouse) {
        if (pendingStart().view == view_)
            pendingStart() = {};
        if (!armed_)
            return;
        disarm();
        replayPress(mouse);
    }

    // The press and the double click it makes; the double click may open a modal dialog, in whose
    // loop this filter may go with its window.
    void giveDoubleClick(QMouseEvent* mouse) {
        QPointer<DragPreFilter> self(this);
        QPointer<QWidget> viewport(widget_->viewport());
        QMouseEvent press(QEvent::MouseButtonPress, mouse->position(), mouse->globalPosition(), Qt::LeftButton,
                          Qt::LeftButton, mouse->modifiers(), mouse->pointingDevice());
        QMouseEvent twice(QEvent::MouseButtonDblClick, mouse->position(), mouse->globalPosition(), Qt::LeftButton,
                          Qt::LeftButton, mouse->modifiers(), mouse->pointingDevice());
        replaying_ = true;
        doubleGiven_ = true;
        QCoreApplication::sendEvent(viewport, &press);
        if (viewport)
            QCoreApplication::sendEvent(viewport, &twice);
        if (self)
            replaying_ = false;
    }

    // The held-back button-down, at the place and with the keys of the event that ends the hold.
    void replayPress(QMouseEvent* mouse) {
        QMouseEvent press(QEvent::MouseButtonPress, mouse->position(), mouse->globalPosition(), Qt::LeftButton,
                          Qt::LeftButton, mouse->modifiers(), mouse->pointingDevice());
        replaying_ = true;
        QCoreApplication::sendEvent(widget_->viewport(), &press);
        replaying_ = false;
    }

    void disarm() {
        timer_.stop();
        armed_ = false;
    }

    bool ctrlKey(QKeyEvent* key) {
        DragSession* session = DragSession::current();
        if (key->key() != Qt::Key_Control || !session || session->source() != view_.data())
            return false;
        if (!key->isAutoRepeat())
            session->ctrlKey(key->type() == QEvent::KeyPress);
        return true;
    }

    // Posts command 1131 to the list's window, which starts the drag.
    void start(Qt::KeyboardModifiers modifiers) {
        disarm();
        auto* window = qobject_cast<MdiChild*>(view_->commandWindow());
        if (!window)
            return;
        pendingStart() = {view_, window, (modifiers & Qt::ControlModifier) != 0, held_.global.toPoint()};
        QPointer<MdiChild> target = window;
        QMetaObject::invokeMethod(
            window,
            [target] {
                if (target)
                    target->onCommand(CmdStartDrag);
            },
            Qt::QueuedConnection);
    }

    QPointer<ListView> view_;
    QPointer<QListWidget> widget_;
    QTimer timer_;
    HeldClick held_;
    bool armed_ = false;
    bool replaying_ = false;
    int lastDownRow_ = -1;       // the row of the last button-down, while it may begin a double click
    quint64 lastDownTime_ = 0;
    bool doubleGiven_ = false;   // a double click was given to the list at its second press
};

// Command 1131 in the window a list widget posted it to: the window takes the mouse and the drag
// runs. Given in any other way (no list asked for it), it does nothing.
bool startDrag(const CommandContext& context) {
    PendingStart pending = pendingStart();
    pendingStart() = {};
    if (!pending.view || !pending.view->sheet() || !pending.view->widget() || !pending.window ||
        pending.window.data() != context.window || pending.window->isDestroyed())
        return true;
    if (DragSession* running = DragSession::current())
        running->finish();
    DragSession::current() = new DragSession(pending.view, pending.window, pending.copy, pending.global);
    return true;
}

void showDropResult(ListView* source, ListView* destination, MdiChild* window) {
    for (ListView* view : {source, destination}) {
        if (!view || !view->sheet() || !view->list())
            continue;
        computeListTotal(view->sheet(), view->list());
        for (MdiChild* shown : windowsOfSheet(view->sheet()))
            sendSheetMessage(shown, SheetMessage::Repaint);
    }
    if (!destination || !window || source == destination || !destination->widget())
        return;
    if (QMdiArea* area = window->mdiArea())
        area->setActiveSubWindow(window);
    destination->widget()->setFocus(Qt::OtherFocusReason);
}

// The button went up at the point: the rows go to the list under it.
void performDrop(QPointer<ListView> source, QPointer<MdiChild> window, QPoint global, bool copy) {
    AdjustmentReportScope oneReport;  // a drop reports an item's faulty adjustments once
    DropTarget target;
    if (!window || !source || !source->sheet() || !findDropTarget(window, window->mapFromGlobal(global), target))
        return;
    QPointer<ListView> destination = target.view;
    QListWidget* widget = destination->widget();
    int row = widget ? dropRowAt(widget, widget->viewport()->mapFromGlobal(global)) : -1;
    DropResult result = dropSelection(copy, placeOf(*source), placeOf(*destination), row);
    if (result.transferred > 0)
        showDropResult(source, destination, target.window);
}

void installPreFilter(ListView& view) {
    if (view.widget())
        new DragPreFilter(view);
}

// The list field of the dialog window under the global point: the last field whose control holds it.
ListView* listFieldAt(DialogChild* window, QPoint global) {
    DialogSurface* surface = window->surface();
    if (!surface)
        return nullptr;
    QPoint point = surface->mapFromGlobal(global);
    DialogField* found = nullptr;
    QWidget* control = nullptr;
    int position = 0;
    for (DialogField* field = surface->dialog().fields; field; field = field->next, ++position) {
        QWidget* at = surface->controlAt(position);
        if (at && at->isVisible() && at->geometry().contains(point)) {
            found = field;
            control = at;
        }
    }
    if (!found || found->kind != FieldList || !found->list)
        return nullptr;
    return ListView::of(control);
}

}  // namespace

void installDragDropCommands() {
    setListViewMadeHook(installPreFilter);
    registerCommand(CmdStartDrag, {startDrag, {}, true});
}

bool findDropTarget(QWidget* window, QPoint point, DropTarget& target) {
    target = {};
    auto* child = qobject_cast<MdiChild*>(window);
    QMdiArea* area = child ? child->mdiArea() : nullptr;
    if (!area)
        return false;
    QPoint global = window->mapToGlobal(point);
    QPoint inArea = area->viewport()->mapFromGlobal(global);
    if (!area->viewport()->rect().contains(inArea))
        return false;
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
    MdiChild* under = nullptr;
    for (auto it = windows.rbegin(); it != windows.rend() && !under; ++it)
        if ((*it)->isVisible() && (*it)->isEnabled() && !(*it)->testAttribute(Qt::WA_TransparentForMouseEvents) &&
            (*it)->geometry().contains(inArea))
            under = qobject_cast<MdiChild*>(*it);
    if (!under || !under->sheet() || under->isDestroyed())
        return false;
    std::string className = under->objectName().toStdString();
    ListView* view = nullptr;
    if (equalsNoCase(className, "SCRlistClass")) {
        auto* listWindow = qobject_cast<ListWindowChild*>(under);
        view = listWindow ? listWindow->view() : nullptr;
    } else if (equalsNoCase(className, "MdiCharsheetChild") || equalsNoCase(className, "SCRDlgClass")) {
        if (auto* dialogWindow = qobject_cast<DialogChild*>(under))
            view = listFieldAt(dialogWindow, global);
    }
    if (!view || !view->widget() || !view->widget()->isVisible())
        return false;
    target.view = view;
    target.window = under;
    return true;
}

int dropRowAt(const QListWidget* widget, QPoint point) {
    if (point.y() < 0 || widget->count() == 0)
        return -1;
    int last = widget->count() - 1;
    QRect client = widget->viewport()->rect();
    if (point.y() >= client.height())
        return last;
    QModelIndex index = widget->indexAt(QPoint(std::clamp(point.x(), 0, std::max(0, client.width() - 1)), point.y()));
    if (index.isValid())
        return index.row();
    if (point.y() > widget->visualItemRect(widget->item(last)).bottom())
        return last;
    for (int row = 0; row < last; ++row)
        if (point.y() <= widget->visualItemRect(widget->item(row)).bottom())
            return row;
    return last;
}

bool dragInProgress() { return DragSession::current() != nullptr; }

QListWidget* insertionLineList() {
    DragSession* session = DragSession::current();
    return session ? session->lineList() : nullptr;
}

int insertionLineY() {
    DragSession* session = DragSession::current();
    return session && session->line() ? session->line()->lineY() : -1;
}

}  // namespace scrivan
