// List windows for the GUI tests: opening a sample sheet's list window by the list's name, and the
// rows of a list widget by item name.
#pragma once

#include <QListWidget>
#include <QStringList>

#include "gui/platform/command_ids.h"
#include "gui/platform/list_row_painter.h"
#include "gui/windows/list_window.h"
#include "gui/windows/sheet_windows.h"
#include "sheet/sheet_lookup.h"
#include "shell_test_support.h"

namespace scrivan::test {

// Opens the list's window through its Data menu command on the sheet's first window.
inline ListWindowChild* openList(FileInfo* sheet, const char* name) {
    ListWindow* list = findList(sheet, name);
    if (!list)
        return nullptr;
    int index = static_cast<int>(list - &sheet->lists[0]);
    MdiChild* sheetWindow = dialogWindowOf(sheet, 0);
    if (!sheetWindow || !sheetWindow->onCommand(CmdListWindow0 + index))
        return nullptr;
    ShellFixture::settle();
    return listWindowOf(sheet, index);
}

inline QStringList rowNames(QListWidget* widget) {
    QStringList names;
    for (int row = 0; row < widget->count(); ++row)
        names << QString::fromStdString(widgetRowItem(widget, row)->name);
    return names;
}

// The row of the item of that name, or -1.
inline int rowOf(QListWidget* widget, const char* name) { return rowNames(widget).indexOf(QString::fromUtf8(name)); }

}  // namespace scrivan::test
