// Free spots and packing over a sheet's windows.
#include "gui/windows/sheet_window_placement.h"

#include <QMdiArea>

#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_windows.h"

namespace scrivan {
namespace {

// The kind of a window that placement moves, or none for the sheet's other windows.
std::optional<PlacedKind> placedKindOf(const MdiChild* child) {
    // The sheet window counts as a dialog window here, since it shows dialog 0.
    QString name = child->objectName();
    if (name == QLatin1String("MdiCharsheetChild") || name == QLatin1String("SCRDlgClass"))
        return PlacedKind::Dialog;
    if (name == QLatin1String("SCRlistClass"))
        return PlacedKind::List;
    if (name == QLatin1String("MdiNotesChild"))
        return PlacedKind::Notes;
    return std::nullopt;
}

}  // namespace

SheetPlacement collectSheetWindows(const FileInfo* sheet) {
    SheetPlacement placement;
    for (MdiChild* child : windowsOfSheet(sheet)) {
        std::optional<PlacedKind> kind = placedKindOf(child);
        // Minimised and hidden windows take up no room and are not to be moved, so they stay out.
        if (!kind || child->isMinimized() || !child->isVisible())
            continue;
        // The far edges are computed from the size, because QRect::right() and bottom() lie one
        // less: a window at left 10 with width 200 gets right 210, where QRect::right() gives 209.
        // The id is the window's index in windows, taken before the push.
        QRect r = child->geometry();
        PlacedWindow record{{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, {}, *kind,
                            static_cast<int>(placement.windows.size())};
        placement.records.push_back(record);
        placement.windows.push_back(child);
    }
    // Only the records are sorted. The windows keep their order, and the id still leads from a
    // record to its window.
    sortByTopLeft(placement.records);
    return placement;
}

QPoint findFreeSpot(const FileInfo* sheet, QSize size) {
    QMdiArea* mdi = sheetMdiArea();
    if (!mdi)
        return QPoint(-1, -1);
    SheetPlacement placement = collectSheetWindows(sheet);
    QSize client = mdi->viewport()->size();
    // Measured against the viewport, the area the children really lie in, without the scroll bars.
    std::optional<std::pair<int, int>> spot =
        findFreeSpot(placement.records, size.width(), size.height(), client.width(), client.height());
    return spot ? QPoint(spot->first, spot->second) : QPoint(-1, -1);
}

void packSheetWindows(const FileInfo* sheet) {
    QMdiArea* mdi = sheetMdiArea();
    if (!mdi)
        return;
    SheetPlacement placement = collectSheetWindows(sheet);
    QSize client = mdi->viewport()->size();
    packWindows(placement.records, client.width(), client.height());
    // Packing works on the rectangles alone; the id carries each result back to its window,
    // whatever order the records are in now.
    for (const PlacedWindow& record : placement.records) {
        const PlaceRect& r = record.rect;
        placement.windows[static_cast<size_t>(record.id)]->setGeometry(r.left, r.top, r.width(), r.height());
    }
}

}  // namespace scrivan
