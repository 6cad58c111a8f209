// The list widgets that show a sheet's lists (list windows and dialog list fields): each keeps its
// core list box, its type-ahead buffer and its list; the core brings every view of a sheet in line
// after it changed lists, repaints item rows and total lines through them, and their keys (Delete,
// Enter, typed characters, the right button's ListTools menu) act as the list commands say.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <unordered_map>

#include "base/record_notice.h"

#include "gui/platform/qt_list_box.h"

class QListWidget;
class QWidget;

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;
class ListRowDelegate;

class ListView final : public QObject {
    Q_OBJECT
public:
    // Makes the widget show the list: the row painter, the rows, the key handling. The view lives as
    // long as the widget. A list window's view owns its type-ahead buffer; the dialog fields share one.
    ListView(QListWidget* widget, FileInfo* sheet, ListWindow* list, bool inListWindow);
    ~ListView() override;

    static ListView* of(const QWidget* widget);

    QListWidget* widget() const { return widget_; }
    QtListBox& box() { return box_; }
    FileInfo* sheet() const { return sheet_; }
    ListWindow* list() const { return list_; }
    bool inListWindow() const { return inListWindow_; }
    ListRowDelegate* delegate() const { return delegate_; }
    // The item of the caret row, and how many rows are selected.
    ListItem* currentItem() const;
    int selectedCount() const;
    std::string& typeAheadBuffer();

    // Empties and fills the rows from the list, row 0 current.
    void fill();
    // Brings the rows in line with the list.
    void sync();
    // Lets go of the sheet (its window is going).
    void release();
    // A record goes: rows that show a freed item or list let go of it at once, and the rows are
    // brought in line with the list as soon as the event loop runs; the sheet going empties the
    // view and releases it.
    void recordGoing(RecordKind kind, const void* record);

    // The window whose commands the view's keys send (the list window or the dialog window).
    QWidget* commandWindow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool sendCommand(int id);
    // The row whose datum is the datum, or -1: from an index of the rows' data, made again after the
    // rows changed, so that records going one after the other cost a look-up each, not a pass.
    int rowOfDatum(intptr_t datum);
    void clearRowDatum(int row);

    QPointer<QListWidget> widget_;
    QtListBox box_;
    FileInfo* sheet_;
    ListWindow* list_;
    bool inListWindow_;
    ListRowDelegate* delegate_;
    std::string typeAhead_;
    bool typingAhead_ = false;  // the selection moves by type-ahead, which keeps its buffer
    bool syncPending_ = false;
    std::unordered_map<intptr_t, int> rowOfDatum_;
    bool rowIndexStale_ = true;
    bool clearingDatum_ = false;
    std::unique_ptr<RecordWatch> watch_;
};

// How many rows of the list widget are selected, from its selection's ranges.
int selectedRowCount(const QListWidget* widget);

// Every view that shows the sheet's lists brought in line with them.
void refreshSheetListViews(FileInfo* sheet);
// Repaints the row of the item in every view that shows it.
void redrawItemRows(ListItem* item);
// The view of the list in an open list window or list field, or null.
ListView* viewOfList(const ListWindow* list);
// The view of the list's own window when it is open (not a dialog's list field), or null.
ListView* listWindowViewOf(const ListWindow* list);

// Called with every view once it is made (the shell's drag and drop installs itself so).
using ListViewMadeHook = void (*)(ListView& view);
ListViewMadeHook setListViewMadeHook(ListViewMadeHook hook);

}  // namespace scrivan
