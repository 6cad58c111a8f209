// The page view of the print-template editor: painting, scrolling, the mouse tools, the keys and
// the in-place text editor.
#include "gui/print/template_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

#include "base/messages.h"
#include "gui/platform/edit_limits.h"
#include "gui/print/paint/font_matching.h"
#include "gui/print/paint/painter_canvas.h"
#include "gui/print/printer_access.h"
#include "gui/print/template_ruler.h"
#include "print/template_drawing.h"
#include "print/template_editing.h"
#include "print/text_format.h"

namespace scrivan {
namespace {

// Stored as the editor's "controlId" property in openInPlaceEdit().
constexpr int InPlaceEditId = 1000;
constexpr qsizetype MaxInPlaceChars = 5000;  // typing and pasting stop here
constexpr int LineStep = 8;

QRect toQRect(const DeviceRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

}  // namespace

// The view keeps mouse positions in page pixels, that is, viewport pixels plus the scroll origin
// held in the template. A press chooses a Drag mode, moves update only current_ or offset_ for the
// dotted outline, and endDrag() applies the change to the template. The text editor and the ruler
// are children of the viewport placed over the page, and both follow the selected or edited
// object.
TemplateView::TemplateView(PrintTemplate& tmpl, QWidget* parent) : QAbstractScrollArea(parent), tmpl_(tmpl) {
    setObjectName(QStringLiteral("templateView"));
    setFocusPolicy(Qt::StrongFocus);
    // An object that leaves its page ends a sizing drag or an in-place edit of it, without its text.
    watch_ = std::make_unique<RecordWatch>([this](RecordKind kind, const void* record) {
        if (kind != RecordKind::TemplateObject)
            return;
        if (record == dragObject_) {
            // endDrag() dereferences dragObject_ for a sizing drag, so the pointer and the drag
            // mode have to be cleared together.
            dragObject_ = nullptr;
            if (drag_ == Drag::Size) {
                drag_ = Drag::None;
                holdWhileDragging();
            }
        }
        // Closing rather than committing matters here: a commit would write into the object that
        // is going.
        if (record == editObject_)
            closeInPlaceEdit();
    });
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // Without tracking, move events arrive only while a button is held.
    viewport()->setMouseTracking(false);
    measure();
}

// An editor still open is closed without storing its text; pageChanged() is a path that commits
// it. The ruler may already be gone, in which case the pointer is null and the delete does
// nothing.
TemplateView::~TemplateView() {
    closeInPlaceEdit();
    delete ruler_.data();
}

void TemplateView::measure() {
    int dpiX = logicalDpiX(), dpiY = logicalDpiY();
    // Runs before the printer is asked, so the template is measured for the screen even when no
    // printer can be created. page_ then keeps its earlier values.
    measureTemplate(tmpl_, dpiX, dpiY);
    std::string error;
    if (std::unique_ptr<QPrinter> printer = createPrinter(tmpl_.flags & TemplateLandscape, error)) {
        PrinterMetrics m = getPrinterMetrics(*printer);
        // Converts printer pixels to screen pixels: 4960 pixels at 600 dpi become 4960 * 96 / 600
        // = 793 on a 96 dpi screen. A printer resolution of 0 gives 0 instead of a division by
        // zero.
        auto scale = [](int32_t v, int32_t screen, int32_t device) { return device ? v * screen / device : 0; };
        page_.width = scale(m.physicalWidth, dpiX, m.logPixelsX);
        page_.height = scale(m.physicalHeight, dpiY, m.logPixelsY);
        page_.printable.left = scale(m.offsetX, dpiX, m.logPixelsX);
        page_.printable.top = scale(m.offsetY, dpiY, m.logPixelsY);
        // The metrics give the width and height of the printable area, so its left and top are
        // added to get the right and bottom edges.
        page_.printable.right = scale(m.printableWidth, dpiX, m.logPixelsX) + page_.printable.left;
        page_.printable.bottom = scale(m.printableHeight, dpiY, m.logPixelsY) + page_.printable.top;
    } else if (!error.empty()) {
        showMessage("%s", error.c_str());
    }
    updateScrollRanges();
    viewport()->update();
}

void TemplateView::updateScrollRanges() {
    // A page 1122 pixels high in a viewport of 800 can scroll by 322; one that fits gets the range
    // 0 to 0.
    int vertical = std::max(0, page_.height - viewport()->height());
    int horizontal = std::max(0, page_.width - viewport()->width());
    verticalScrollBar()->setRange(0, vertical);
    horizontalScrollBar()->setRange(0, horizontal);
    verticalScrollBar()->setPageStep(std::max(LineStep, viewport()->height() - 16));
    horizontalScrollBar()->setPageStep(std::max(LineStep, viewport()->width() - 16));
    verticalScrollBar()->setSingleStep(LineStep);
    horizontalScrollBar()->setSingleStep(LineStep);
    // Read after the ranges are set, because setRange() moves a value that no longer fits into the
    // new range.
    tmpl_.originX = horizontalScrollBar()->value();
    tmpl_.originY = verticalScrollBar()->value();
}

// The two conversions are each other's inverse. Hit tests, drags and drawing use page pixels,
// while child widgets are placed in viewport pixels.
DevicePoint TemplateView::toPage(QPoint at) const { return {at.x() + tmpl_.originX, at.y() + tmpl_.originY}; }
QPoint TemplateView::toView(DevicePoint at) const { return QPoint(at.x - tmpl_.originX, at.y - tmpl_.originY); }

// For changes made through the view and the ruler: it marks the template and then tells the owner
// through onModified, if that is set.
void TemplateView::modified() {
    markModified(tmpl_);
    if (onModified)
        onModified();
}

void TemplateView::pageChanged() {
    // The commit comes first so that text typed into the open editor is stored before the ruler
    // and the picture are brought up to date.
    commitInPlaceEdit();
    updateRuler();
    viewport()->update();
}

void TemplateView::setBusyText(const QString& text) {
    busyText_ = text;
    viewport()->update();
}

// ---- painting

void TemplateView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // While the template is printing, the page is not drawn and just the busy text appears.
    if (tmpl_.flags & TemplatePrinting) {
        QRect area = viewport()->rect();
        // The margin is left out in small viewports, where taking 100 pixels off each side would
        // leave no area for the text.
        if (area.width() > 200 && area.height() > 200)
            area.adjust(100, 100, -100, -100);
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, busyText_);
        return;
    }
    // The painter is shifted so that drawing uses page pixels; the update rectangle is shifted the
    // opposite way to match.
    painter.translate(-tmpl_.originX, -tmpl_.originY);
    drawPage(painter, event->rect().translated(tmpl_.originX, tmpl_.originY));
}

// Draws from back to front: printable area, background pages, objects, handles, outline. The
// handles have a pass of their own so that an object higher up does not cover those of a selected
// one below. Without a current page only the printable frame appears.
void TemplateView::drawPage(QPainter& painter, const QRect& update) {
    painter.setPen(QPen(Qt::lightGray, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(toQRect(page_.printable));
    TemplatePage* page = tmpl_.currentPage();
    if (!page)
        return;
    // QRect::right() and bottom() name the last pixel inside, whereas the edges here lie one past
    // it, hence the + 1.
    DeviceRect clip{update.left(), update.top(), update.right() + 1, update.bottom() + 1};
    PainterCanvas canvas(&painter, tmpl_.resolutionX, tmpl_.resolutionY);
    drawBackgroundPages(tmpl_, *page, canvas, nullptr, clip, nullptr);
    for (const ObjectPointer& object : page->objects)
        if (rectsMeet(object->bounds, clip))
            drawObject(tmpl_, canvas, nullptr, *object, true, nullptr);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const ObjectPointer& object : page->objects)
        if (object->flags & ObjectSelected)
            for (const DeviceRect& handle : handleRects(*object))
                painter.drawRect(toQRect(handle));
    drawOutlines(painter);
}

// The outline of the drag in progress: the rubber rectangle, the object being sized or drawn, or
// the selection moved by the offset.
void TemplateView::drawOutlines(QPainter& painter) {
    if (drag_ == Drag::None)
        return;
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A selection drag shows a rectangle, a sizing drag the shape of its object, and a creating
    // drag the shape of the current tool.
    int kind = drag_ == Drag::Select ? ObjectRectangle : drag_ == Drag::Size && dragObject_ ? dragObject_->kind
                                                                                          : editorTools().kind;
    // The lambda refers to kind by reference, so the move branch below can set it for each object
    // and have that object's own shape drawn.
    auto outline = [&](DevicePoint a, DevicePoint b) {
        if (kind == ObjectLine)
            painter.drawLine(a.x, a.y, b.x, b.y);
        else if (kind == ObjectHorizontalLine)
            painter.drawLine(a.x, a.y, b.x, a.y);
        else if (kind == ObjectVerticalLine)
            painter.drawLine(a.x, a.y, a.x, b.y);
        else if (kind == ObjectEllipse)
            painter.drawEllipse(toQRect(makeRect(a, b, shift_)));
        else
            painter.drawRect(toQRect(makeRect(a, b, shift_ && drag_ != Drag::Select)));
    };
    if (drag_ == Drag::Move) {
        if (offset_.x == 0 && offset_.y == 0)
            return;
        for (TemplateObject* object : selectedObjects(tmpl_)) {
            kind = object->kind;
            const DeviceRect& d = object->device;
            outline({d.left + offset_.x, d.top + offset_.y}, {d.right + offset_.x, d.bottom + offset_.y});
        }
        return;
    }
    // No outline until a move event has changed current_.
    if (!(current_ == start_))
        outline(start_, current_);
}

// ---- scrolling

void TemplateView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The ranges are updated before the ruler is placed, since they may change the scroll origin
    // that place() subtracts.
    updateScrollRanges();
    if (ruler_)
        ruler_->place();
}

void TemplateView::scrollContentsBy(int dx, int dy) {
    // The origins are stored first because the ruler's place() and the painting that follows read
    // them.
    tmpl_.originX = horizontalScrollBar()->value();
    tmpl_.originY = verticalScrollBar()->value();
    viewport()->scroll(dx, dy);
    if (edit_)
        edit_->move(edit_->pos() + QPoint(dx, dy));
    if (ruler_)
        ruler_->place();
}

// ---- the mouse

void TemplateView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    setFocus();
    EditorTools& tools = editorTools();
    if (event->button() == Qt::RightButton) {
        // The right button brings back the tool used last and then goes on like the left one, so
        // an object of the same kind can be drawn straight away.
        tools.command = tools.previousCommand;
        tools.kind = tools.previousKind;
        if (onToolChanged)
            onToolChanged(tools.command);
    }
    // Done before the selection changes and before the hit test, so the edited text is stored
    // while editObject_ still refers to its object.
    commitInPlaceEdit();
    shift_ = event->modifiers() & Qt::ShiftModifier;
    start_ = toPage(event->position().toPoint());
    drag_ = Drag::None;
    // Kind 0 is a tool that selects. With any other kind the press starts a new object at a grid
    // point and clears the selection.
    if (tools.kind != 0) {
        start_ = snapToGrid(start_);
        selectAll(tmpl_, false);
        drag_ = Drag::Create;
    } else {
        std::optional<HitResult> hit = hitTestObject(tmpl_, start_);
        int count = selectedCount(tmpl_);
        if (!hit) {
            if (!shift_)
                selectAll(tmpl_, false);
            drag_ = Drag::Select;
        } else if (shift_ && !hit->onHandle) {
            // Shift on an object toggles its selection and starts no drag.
            setSelected(*hit->object, !(hit->object->flags & ObjectSelected));
        } else if (hit->onHandle && count == 1) {
            drag_ = Drag::Size;
            dragObject_ = hit->object;
            // offset_ has two meanings. Here it is the distance from the handle to the point
            // grabbed, so the corner does not jump: a handle at 200 grabbed at 202 gives 2. In a
            // move it is the distance travelled. start_ becomes the anchor, the fixed end passed
            // on to setObjectGeometry().
            offset_ = {start_.x - hit->handle.x, start_.y - hit->handle.y};
            start_ = hit->anchor;
            current_ = hit->handle;
        } else if (!shift_) {
            // An object not yet selected becomes the sole selection. One already selected leaves
            // the selection alone, so the whole group moves together.
            if (!(hit->object->flags & ObjectSelected)) {
                selectAll(tmpl_, false);
                setSelected(*hit->object, true);
            }
            drag_ = Drag::Move;
            start_ = snapToGrid(start_);
            offset_ = {0, 0};
        }
    }
    // A sizing drag has set current_ to its handle above; resetting it to start_ would collapse
    // the outline onto the anchor.
    if (drag_ != Drag::Size)
        current_ = start_;
    if (drag_ == Drag::Create || drag_ == Drag::Select)
        viewport()->setCursor(Qt::CrossCursor);
    holdWhileDragging();
    updateRuler();
    viewport()->update();
}

void TemplateView::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::None)
        return;
    DevicePoint at = toPage(event->position().toPoint());
    // The selection rectangle follows the mouse freely; drawing, sizing and moving keep to the
    // grid.
    if (drag_ != Drag::Select)
        at = snapToGrid(at);
    switch (drag_) {
    // The + 1 puts the far edge one past the pixel under the mouse. With a grab offset of 2 and
    // the mouse at 212, the edge is 212 + 1 - 2 = 211.
    case Drag::Size: current_ = {at.x + 1 - offset_.x, at.y + 1 - offset_.y}; break;
    case Drag::Move: offset_ = {at.x - start_.x, at.y - start_.y}; break;
    default: current_ = {at.x + 1, at.y + 1};
    }
    viewport()->update();
}

void TemplateView::mouseReleaseEvent(QMouseEvent* event) {
    // Reached after a shift click and after the release that ends a double click, neither of which
    // leaves a drag to finish.
    if (drag_ == Drag::None) {
        shift_ = false;
        holdWhileDragging();
        return;
    }
    viewport()->unsetCursor();
    endDrag(toPage(event->position().toPoint()));
}

// Brings dragHold_ into line with drag_. It has to be called after drag_ changes; repeated calls
// do no harm, as an existing hold is kept.
void TemplateView::holdWhileDragging() {
    if (drag_ == Drag::None)
        dragHold_.reset();
    else if (!dragHold_)
        dragHold_.emplace();
}

void TemplateView::endDrag(DevicePoint at) {
    Drag drag = drag_;
    // The drag is cleared before its result is applied, because finishCreate() can show a message
    // or ask for a bitmap, and a repaint meanwhile must not draw the outline. The local copy
    // decides what to finish.
    drag_ = Drag::None;
    holdWhileDragging();
    switch (drag) {
    case Drag::Create: finishCreate(at); break;
    case Drag::Size: {
        DevicePoint p = snapToGrid(at);
        // Worked out again from the release point, which need not match the last move event.
        // start_ is still the anchor.
        current_ = {p.x + 1 - offset_.x, p.y + 1 - offset_.y};
        setObjectGeometry(tmpl_, *dragObject_, start_, current_, shift_);
        modified();
        break;
    }
    case Drag::Move: {
        DevicePoint p = snapToGrid(at);
        offset_ = {p.x - start_.x, p.y - start_.y};
        // A click on an object that ends at the same grid point moves nothing and leaves the
        // template unmodified.
        if (offset_.x != 0 || offset_.y != 0) {
            moveSelected(tmpl_, offset_.x, offset_.y, shift_);
            modified();
        }
        break;
    }
    // Uses the release point without snapping, as the outline did.
    case Drag::Select: selectInRect(tmpl_, start_, at); break;
    case Drag::None: break;
    }
    shift_ = false;
    dragObject_ = nullptr;
    // Comes after the change, because the selection or the object's place may now be different.
    updateRuler();
    viewport()->update();
}

// A click without movement picks the object under it (and the Cursor tool) instead of drawing.
void TemplateView::finishCreate(DevicePoint at) {
    EditorTools& tools = editorTools();
    auto selectTool = [&](int command) {
        tools.command = command;
        tools.kind = toolKind(command);
        if (onToolChanged)
            onToolChanged(command);
    };
    // current_ equals start_ after a press and changes with move events. If no object lies under
    // the click, the drawing tool stays active.
    if (current_ == start_) {
        if (std::optional<HitResult> hit = hitTestObject(tmpl_, start_)) {
            selectAll(tmpl_, false);
            setSelected(*hit->object, true);
            selectTool(ToolCursor);
        }
        return;
    }
    int kind = tools.kind;
    Picture picture;
    // The picture is chosen before the object is created, so cancelling leaves the page as it was.
    // The same happens when no chooser is set.
    if (kind == ObjectBitmap && (!onChooseBitmap || !onChooseBitmap(picture)))
        return;
    TemplateObject* object = createObject(tmpl_, kind, start_, at, shift_);
    if (!object) {
        showMessage("Can't add object");
        return;
    }
    if (kind == ObjectBitmap)
        object->picture = std::move(picture);
    modified();
    // Must come before selectTool(), which overwrites the current command. These are the values a
    // right click restores, and they are stored only once an object has really been created.
    tools.previousCommand = tools.command;
    tools.previousKind = kind;
    selectTool(ToolCursor);
    // A new text object is opened for typing at once.
    if (isTextKind(kind)) {
        updateRuler();
        openInPlaceEdit(*object);
    }
}

void TemplateView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the double click in place of a second press, so no drag may remain; the release
    // that follows then finds nothing to finish.
    drag_ = Drag::None;
    holdWhileDragging();
    viewport()->unsetCursor();
    std::optional<HitResult> hit = hitTestObject(tmpl_, toPage(event->position().toPoint()));
    if (!hit)
        return;
    if (isTextKind(hit->object->kind))
        openInPlaceEdit(*hit->object);
    else if (hit->object->kind == ObjectPictureRef && onEditPictureReference)
        onEditPictureReference(*hit->object);
}

// ---- keys

bool TemplateView::moveSelectionByKey(int dx, int dy) {
    if (selectedCount(tmpl_) == 0)
        return false;
    moveSelected(tmpl_, dx, dy, false);
    modified();
    updateRuler();
    viewport()->update();
    return true;
}

void TemplateView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab steps through the objects and Shift+Tab goes backwards. The key is used up even when
        // no other object can be selected.
        if (selectNextObject(tmpl_, event->key() == Qt::Key_Backtab)) {
            updateRuler();
            viewport()->update();
        }
        return;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    case Qt::Key_Home: v->triggerAction(QAbstractSlider::SliderToMinimum); return;
    case Qt::Key_End: v->triggerAction(QAbstractSlider::SliderToMaximum); return;
    case Qt::Key_Left:
        // With nothing selected, left and right scroll by a page step, while up and down use the
        // single step of 8 pixels.
        if (!moveSelectionByKey(-1, 0))
            h->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_Right:
        if (!moveSelectionByKey(1, 0))
            h->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Up:
        if (!moveSelectionByKey(0, -1))
            v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Down:
        if (!moveSelectionByKey(0, 1))
            v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

// ---- in-place editing

void TemplateView::openInPlaceEdit(TemplateObject& object) {
    // There is one editor at a time, so the text of an earlier one is stored before the pointers
    // are reused.
    commitInPlaceEdit();
    editObject_ = &object;
    DeviceRect r = object.device;
    if (object.lineFill.framed()) {
        // Keeps the editor inside the frame so that it does not cover the line.
        int32_t inset = halfPen(object) + 1;
        r = {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    }
    if (object.textFormat.rotation == 900 || object.textFormat.rotation == 2700)
        r = {r.left, r.top, r.left + r.height(), r.top + r.width()};
    TextProperties upright = object.textFormat;
    // The rotation is cleared in a copy; the object's format stays as it is.
    upright.rotation = 0;
    QFont font = fontOfRequest(createTextFont(tmpl_.resolutionY, upright), tmpl_.resolutionY);
    edit_ = new QPlainTextEdit(viewport());
    edit_->setObjectName(QStringLiteral("inPlaceEdit"));
    edit_->setProperty("controlId", InPlaceEditId);
    edit_->setFont(font);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The stored text uses CR LF and the editor LF; commitInPlaceEdit() converts back. An object
    // without text opens empty.
    edit_->setPlainText(QString::fromStdString(object.text.value_or(std::string())).replace(QLatin1String("\r\n"),
                                                                                           QLatin1String("\n")));
    QTextOption option = edit_->document()->defaultTextOption();
    int align = object.textFormat.alignment;
    option.setAlignment(align == 1 ? Qt::AlignRight : align == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    // The format's stops, or one at the default tab.
    QList<QTextOption::Tab> stops;
    for (const TabStop& stop : object.textFormat.tabs)
        stops.append(QTextOption::Tab(twipsToDevice(std::abs(stop.position), tmpl_.resolutionX),
                                      stop.kind == 1   ? QTextOption::RightTab
                                      : stop.kind == 2 ? QTextOption::CenterTab
                                      : stop.kind == 3 ? QTextOption::DelimiterTab
                                                       : QTextOption::LeftTab,
                                      stop.kind == 3 ? QLatin1Char('.') : QChar()));
    if (stops.isEmpty())
        option.setTabStopDistance(
            std::max(1, twipsToDevice(object.textFormat.defTab > 0 ? object.textFormat.defTab : 720, tmpl_.resolutionX)));
    else
        option.setTabs(stops);
    edit_->document()->setDefaultTextOption(option);
    auto* limit = new PlainTextLimit(edit_, MaxInPlaceChars);
    QFontMetrics metrics(font);
    QRect place = toQRect(r).translated(-tmpl_.originX, -tmpl_.originY);
    // A tiny object still gets room for about five characters and one line. The editor may then be
    // larger than the object, whose size does not change.
    place.setWidth(std::max(place.width(), 5 * metrics.averageCharWidth()));
    place.setHeight(std::max(place.height(), metrics.height() + 4));
    edit_->setGeometry(place);
    edit_->installEventFilter(this);
    // Connected after the text was loaded, so opening the editor does not count as a change.
    // Comparing with edit_ leaves out an earlier editor that is closed but not yet deleted. Typing
    // just marks the template; the text reaches the object at the commit.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this, edit = edit_.data(), limit] {
        // A change the limit took back whole changes nothing.
        if (edit_ == edit && edit->hasFocus() && !limit->refused())
            modified();
    });
    edit_->show();
    edit_->setFocus();
}

bool TemplateView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::FocusOut) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // A menu or a dialog taking the focus keeps the editor; the page getting it ends the edit,
        // once the event has been handled: this edit only, not one a double click handled in the
        // same go opened meanwhile.
        if (focus->reason() == Qt::MouseFocusReason || focus->reason() == Qt::TabFocusReason)
            QMetaObject::invokeMethod(
                this,
                [this, edit = QPointer<QPlainTextEdit>(edit_)] {
                    // The QPointer is null if the editor has been deleted by the time the queued
                    // call runs.
                    if (edit && edit_ == edit)
                        commitInPlaceEdit();
                },
                Qt::QueuedConnection);
    }
    // The focus event is not swallowed, so the editor still handles its own loss of focus.
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Stores the text and closes the editor. It can be called when no editor is open, which the
// callers rely on.
void TemplateView::commitInPlaceEdit() {
    if (!edit_ || !editObject_) {
        closeInPlaceEdit();
        return;
    }
    // A text not edited stays as stored, byte for byte.
    QString text = edit_->toPlainText();
    std::string stored = text.replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
    if (PlainTextLimit::of(edit_)->edited() && editObject_->text.value_or(std::string()) != stored) {
        // An empty text is stored as no text at all. The comparison above treats the two as equal,
        // so an object without text is not marked when its editor is left empty.
        editObject_->text = stored.empty() ? std::nullopt : std::optional(stored);
        markModified(tmpl_);
    }
    // Closing comes last because it clears edit_ and editObject_, which are used above.
    closeInPlaceEdit();
    viewport()->update();
}

void TemplateView::closeInPlaceEdit() {
    if (edit_) {
        // The filter goes first: otherwise the focus change caused by closing would pass through
        // eventFilter().
        edit_->removeEventFilter(this);
        // The page takes the keys back: a hidden editor would pass the focus on to the next field
        // of the frame's chain (a sheet window's), or leave none, and Tab would go there.
        if (edit_->hasFocus())
            setFocus(Qt::OtherFocusReason);
        edit_->hide();
        // Deleted later because the call may come from within the handling of one of the editor's
        // own events.
        edit_->deleteLater();
    }
    edit_ = nullptr;
    editObject_ = nullptr;
}

// ---- the ruler

void TemplateView::updateRuler() {
    TemplateObject* owner = nullptr;
    if (editorTools().showRulers && selectedCount(tmpl_) == 1) {
        TemplateObject* first = firstSelectedObject(tmpl_);
        if (first->kind == ObjectTextBox || first->kind == ObjectText)
            owner = first;
    }
    // With the same owner the ruler is kept and just moved, so it is not rebuilt on each call.
    if (ruler_ && ruler_->object() == owner) {
        ruler_->place();
        return;
    }
    if (ruler_) {
        // The old owner gives up its flag only while it is still an object of the page.
        const TemplatePage* page = tmpl_.currentPage();
        for (const auto& object : page ? page->objects : std::vector<ObjectPointer>{})
            if (object.get() == ruler_->object())
                ruler_->release();
        delete ruler_.data();
    }
    if (owner) {
        ruler_ = new TemplateRuler(*this, *owner);
        // A changed tab or indent alters how the text is laid out, so the page is redrawn along
        // with the ruler.
        ruler_->onChanged = [this] {
            modified();
            viewport()->update();
        };
    }
}

}  // namespace scrivan
