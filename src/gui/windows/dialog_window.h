// SheetDialogWindow ("SCRDlgClass"): a dialog of a sheet other than dialog 0, as an MDI child of
// fixed size titled "sheet: dialog", built on a DialogSurface. Its commands go to the fields,
// then to the sheet's shared commands; it refuses to close while a field script is pending.
#pragma once

#include <QPointer>

#include "gui/windows/dialog_surface.h"
#include "gui/windows/mdi_child.h"

namespace scrivan {


// The part that the sheet window and the dialog windows share: the surface, its commands, menu
// state, activation, field scripts and position.
class DialogChild : public MdiChild {
    Q_OBJECT
public:
    DialogChild(const char* className, FileInfo* sheet, int index);
    ~DialogChild() override;

    bool built() const { return built_; }
    DialogSurface* surface() const { return surface_; }

    bool onCommand(int id) override;
    CommandState commandState(int id) override;
    void activated(bool active) override;

protected:
    // Builds the surface and fixes the window's size; false when a control could not be made.
    bool buildSurface();
    void releaseSurface();
    void sheetMessage(SheetMessageEvent& event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QPointer<DialogSurface> surface_;
    bool built_ = false;
};

class SheetDialogWindow final : public DialogChild {
    Q_OBJECT
public:
    SheetDialogWindow(FileInfo* sheet, int index);
    ~SheetDialogWindow() override;
    bool queryClose() override;

protected:
    void teardown() override;
    void sheetMessage(SheetMessageEvent& event) override;
};

}  // namespace scrivan
