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

// Opens the list's window through its Data menu command on the sheet's first window. Without one
// the test fails, and callers QVERIFY the result before they use it.
inline ListWindowChild* openList(FileInfo* sheet, const char* name) {
    ListWindow* list = sheet ? findList(sheet, name) : nullptr;
    MdiChild* sheetWindow = sheet ? dialogWindowOf(sheet, 0) : nullptr;
    int index = list ? static_cast<int>(list - &sheet->lists[0]) : -1;
    ListWindowChild* opened = nullptr;
    if (list && sheetWindow && sheetWindow->onCommand(CmdListWindow0 + index)) {
        ShellFixture::settle();
        opened = listWindowOf(sheet, index);
    }
    if (!opened)
        QTest::qFail(qPrintable(QStringLiteral("no window of the list %1").arg(QString::fromUtf8(name))), __FILE__,
                     __LINE__);
    return opened;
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
