// Dragging the selected rows of a list window's list or of a dialog list field onto a list of an open
// sheet: the pre-filter on each list widget that arms and starts a drag, the drag itself (its window
// holds the mouse, the cursor shows move, copy or no drop, a line in the target list shows where the
// rows would go) and the drop, which hands the rows to the core's dropSelection.
#pragma once

#include <QPoint>
#include <QPointer>

class QListWidget;
class QWidget;

namespace scrivan {

class ListView;
class MdiChild;

// What a button-down on a selected row waits before the drag starts without a move, in ms.
constexpr int DragStartDelayMs = 500;

// Where rows can be dropped: the list view under the point and the window that shows it.
struct DropTarget {
    QPointer<ListView> view;
    QPointer<MdiChild> window;
};

// Installs the drag filter on every list view made from now on and registers command 1131, which
// starts the drag that a list widget asked for.
void installDragDropCommands();

// The list under the point of the window (in the window's coordinates), among the frame's windows
// from the top: a list window's list, or the list field of a sheet or dialog window under the point.
// False when no list is there.
bool findDropTarget(QWidget* window, QPoint point, DropTarget& target);

// The row after which a drop at the point (in the widget's viewport coordinates) inserts: -1 above
// the top edge (and in an empty list), the last row below the rows, else the nearest row.
int dropRowAt(const QListWidget* widget, QPoint point);

// A drag runs now (the window named holds the mouse).
bool dragInProgress();
// The list widget that shows where the rows would go now, and the line's place in its viewport.
QListWidget* insertionLineList();
int insertionLineY();

}  // namespace scrivan
