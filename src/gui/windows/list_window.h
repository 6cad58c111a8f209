// ListWindowChild ("SCRlistClass"): one list of a sheet in its own MDI child: the header line in
// the list's display format, the rows (a ListView) and the total line. Its commands go to the list
// commands, then to the sheet's shared commands.
#pragma once

#include <QPointer>
#include <QWidget>

#include "gui/windows/list_views.h"
#include "gui/windows/mdi_child.h"

class QListWidget;

namespace scrivan {

struct ListWindow;

class ListWindowChild final : public MdiChild {
    Q_OBJECT
public:
    ListWindowChild(FileInfo* sheet, int index);
    ~ListWindowChild() override;

    ListWindow* list() const;
    ListView* view() const { return view_; }
    QListWidget* listWidget() const;

    bool onCommand(int id) override;
    CommandState commandState(int id) override;
    bool queryClose() override;
    void activated(bool active) override;

protected:
    void teardown() override;
    void sheetMessage(SheetMessageEvent& event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ListView> view_;
};

// Opens list n of the sheet in its window at its remembered place, or raises it. True when a window
// exists after.
bool openListWindow(FileInfo* sheet, int index);
// The window of list n, or null.
ListWindowChild* listWindowOf(const FileInfo* sheet, int index);

}  // namespace scrivan
