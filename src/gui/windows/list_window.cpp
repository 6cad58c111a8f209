// The list window: header, rows and total.
#include "gui/windows/list_window.h"

#include <QListWidget>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/list_row_painter.h"
#include "gui/platform/run_dialog.h"
#include "gui/platform/shell_state.h"
#include "gui/windows/list_commands.h"
#include "gui/windows/list_views.h"
#include "gui/windows/sheet_commands.h"
#include "gui/windows/sheet_windows.h"
#include "items/list_format.h"
#include "rules/list_operations.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// The low byte of fontSize is the point size, 0x100 means bold and 0x200 italic: 0x30A gives 10
// points, bold and italic. Without a face or a positive size the fallback is returned unchanged.
QFont listFont(const ListWindow& list, const QFont& fallback) {
    if (list.fontFace.empty() || list.fontSize <= 0)
        return fallback;
    QFont font = fallback;
    font.setFamily(QString::fromStdString(list.fontFace.str()));
    // A value such as 0x100 passes the check above with a low byte of 0, which Qt does not accept
    // as a point size.
    font.setPointSize(std::max(1, list.fontSize & 0xFF));
    font.setBold((list.fontSize & 0x100) != 0);
    font.setItalic((list.fontSize & 0x200) != 0);
    return font;
}

// The client area: the header and total lines painted around the list widget.
class ListBody final : public QWidget {
public:
    // The font is set first because the rows take it over and the minimum size is measured with
    // it.
    ListBody(FileInfo* sheet, ListWindow* list, QWidget* parent) : QWidget(parent), sheet_(sheet), list_(list) {
        setFont(listFont(*list, font()));
        setObjectName("listBody");
        rows_ = new QListWidget(this);
        rows_->setObjectName("listBox");
        rows_->setProperty("ctlId", 99);
        rows_->setFont(font());
        rows_->setFrameShape(QFrame::Box);
        if (!list->header.empty())
            rows_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setMinimumSize(30 * fontMetrics().averageCharWidth(), 8 * fontMetrics().height());
        setFocusProxy(rows_);  // the window's focus goes to its rows
    }
    QListWidget* rows() const { return rows_; }
    // The widget can outlive its hold on the sheet: with a null list, paintEvent draws nothing and
    // hasHeader is false.
    void release() {
        sheet_ = nullptr;
        list_ = nullptr;
    }
    bool hasHeader() const { return list_ && !listHeaderFormat(*list_).empty(); }
    int lineHeight() const { return fontMetrics().height(); }

protected:
    // At line height 16 and body height 200, a header puts the rows at 18 with height 158, which
    // leaves 24 below for the total. In a very low body the rows still keep one line.
    void resizeEvent(QResizeEvent*) override {
        int top = hasHeader() ? lineHeight() + 2 : 0;
        int height = this->height() - top - lineHeight() - lineHeight() / 2;
        rows_->setGeometry(0, top, width(), std::max(height, lineHeight()));
    }
    void paintEvent(QPaintEvent*) override {
        if (!list_)
            return;
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        int scroll = hasHeader() ? rows_->verticalScrollBar()->sizeHint().width() : 0;
        GameSystem* system = sheet_ ? sheet_->gameSystem : nullptr;
        std::string header = listHeaderFormat(*list_);
        if (!header.empty())
            drawListLine(painter, QRect(5, 0, width() - 5 - scroll, lineHeight() + 2), sheet_, system, nullptr, header);
        // In the same 200 high body the total takes 180 to 196, clear of the rows that end at 176.
        int bottom = height() - lineHeight() / 4;
        QRect footer(5, bottom - lineHeight(), width() - 5 - scroll, lineHeight());
        drawListTotal(painter, footer, sheet_, system, list_->totalPrompt.view(), list_->total);
    }

private:
    FileInfo* sheet_;
    ListWindow* list_;
    QListWidget* rows_;
};

// The object name tells the body apart: ListBody has no Q_OBJECT, so by type alone other child
// widgets would match too.
ListBody* bodyOf(const ListWindowChild* window) { return window->findChild<ListBody*>("listBody"); }

}  // namespace

// The sheet must be given and the index valid, as the list is used unchecked; openListWindow tests
// both. The alternate format is set before the view is made, because the ListView constructor
// already fills the rows.
ListWindowChild::ListWindowChild(FileInfo* sheet, int index) : MdiChild("SCRlistClass", sheet, index) {
    ListWindow* shown = list();
    auto* body = new ListBody(sheet, shown, this);
    setWidget(body);
    shown->currentAltFormat = storedListFormat(sheet, *shown);
    view_ = new ListView(body->rows(), sheet, shown, true);
    body->rows()->setFocus();
    sendSheetMessage(this, SheetMessage::Retitle);
}

// Child widgets are deleted only later, by the base class destructor, so the view and the body can
// still be released here.
ListWindowChild::~ListWindowChild() { teardown(); }

ListWindow* ListWindowChild::list() const {
    return sheet() ? &sheet()->lists[static_cast<size_t>(index())] : nullptr;
}

QListWidget* ListWindowChild::listWidget() const {
    ListBody* body = bodyOf(this);
    return body ? body->rows() : nullptr;
}

// List commands go first, and one that was refused still counts as handled, so it does not fall
// through to the sheet's commands.
bool ListWindowChild::onCommand(int id) {
    if (!sheet())
        return false;
    if (view_ && listProcCommand(*view_, id))
        return true;
    return sheetProcCommand(sheet(), this, id);
}

// Same precedence as onCommand: the sheet's answer is the starting point and the list's rules may
// write over it. For an id that is no list command the sheet's answer is returned.
CommandState ListWindowChild::commandState(int id) {
    CommandState state = sheetCommandState(sheet(), id);
    if (view_)
        listCommandState(*view_, id, state);
    return state;
}

bool ListWindowChild::queryClose() { return !isBusy(); }

void ListWindowChild::activated(bool active) {
    if (!active)
        return;
    shellState().currentTable = AcceleratorTable::List;
    keepSelectItemVisible(this);
}

// Does nothing once the window has no sheet. The list is reached through the sheet, so its open
// flag is cleared and the view and body let go of their pointers before clearSheet.
void ListWindowChild::teardown() {
    if (!sheet())
        return;
    closeSelectItemFor(this);
    list()->flags &= ~ListOpen;
    if (view_)
        view_->release();
    if (ListBody* body = bodyOf(this))
        body->release();
    clearSheet();
}

void ListWindowChild::sheetMessage(SheetMessageEvent& event) {
    if (event.message() == SheetMessage::Retitle && sheet()) {
        setWindowTitle(QString::fromStdString(sheet()->name.str() + ": " + list()->name.str()));
        return;
    }
    if (event.message() == SheetMessage::Repaint) {
        update();
        // The rows are painted on the viewport of their scroll area, which an update of the
        // surrounding widgets does not reach.
        if (ListBody* body = bodyOf(this)) {
            body->update();
            body->rows()->viewport()->update();
        }
    }
}

// Keeps the list's stored placement in step with the window, in 16 bits. A minimized window is
// left out, so the place of its icon does not replace the real one.
void ListWindowChild::moveEvent(QMoveEvent* event) {
    MdiChild::moveEvent(event);
    if (sheet() && !isMinimized() && !isDestroyed()) {
        list()->placement.x = static_cast<int16_t>(event->pos().x());
        list()->placement.y = static_cast<int16_t>(event->pos().y());
    }
}

void ListWindowChild::resizeEvent(QResizeEvent* event) {
    MdiChild::resizeEvent(event);
    // A maximized size is not stored either, so the list opens next time at its last normal size.
    if (sheet() && !isMinimized() && !isMaximized() && !isDestroyed()) {
        list()->placement.width = static_cast<int16_t>(event->size().width());
        list()->placement.height = static_cast<int16_t>(event->size().height());
    }
}

ListWindowChild* listWindowOf(const FileInfo* sheet, int index) {
    for (MdiChild* child : windowsOfSheet(sheet))
        if (auto* window = qobject_cast<ListWindowChild*>(child); window && window->index() == index)
            return window;
    return nullptr;
}

// A list has at most one window opened here: an existing one is raised instead. False means no
// sheet or an index outside 0 to listCount - 1.
bool openListWindow(FileInfo* sheet, int index) {
    if (!sheet || index < 0 || index >= sheet->listCount)
        return false;
    if (ListWindowChild* existing = listWindowOf(sheet, index)) {
        raiseChildWindow(existing);
        return true;
    }
    auto* window = new ListWindowChild(sheet, index);
    ListWindow& list = sheet->lists[static_cast<size_t>(index)];
    // A copy, because moving and resizing the new window makes moveEvent and resizeEvent write
    // into list.placement while these values are still needed.
    Placement place = list.placement;
    // Only 0, 0 counts as never placed, and then x is passed as -1; 0, 40 is used as stored.
    bool placed = place.x != 0 || place.y != 0;
    placeChildWindow(window, placed ? place.x : -1, place.y);
    // Width and height are judged separately, and 60 or less gives the default: a stored 50 by 300
    // opens as 340 by 300.
    window->resize(place.width > 60 ? place.width : 340, place.height > 60 ? place.height : 220);
    list.flags |= ListOpen;
    raiseChildWindow(window);
    return true;
}

}  // namespace scrivan
