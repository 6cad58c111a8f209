// SheetWindow ("MdiCharsheetChild"): shows dialog 0 of a sheet and owns the sheet. Closing asks the
// save question (string 25) after committing the edits typed in any of the sheet's dialogs, and
// takes the sheet's other windows and the sheet itself with it; minimising carries the other
// windows along; Save All saves it when it is modified or new.
#pragma once

#include <memory>

#include "gui/windows/dialog_window.h"

namespace scrivan {

class SheetIconStack;

using OwnedSheet = std::unique_ptr<FileInfo, void (*)(FileInfo*)>;

class SheetWindow final : public DialogChild {
    Q_OBJECT
public:
    // Takes the sheet; built() tells whether dialog 0 could be built.
    explicit SheetWindow(OwnedSheet sheet);
    ~SheetWindow() override;

    bool queryClose() override;
    // The save question alone: true to close, false to stay open.
    bool queryCloseSheet();

protected:
    void teardown() override;
    void sheetMessage(SheetMessageEvent& event) override;

private:
    void carryWindowsAlong(Qt::WindowStates oldState, Qt::WindowStates newState);

    OwnedSheet sheet_;
    SheetIconStack* iconStack_;
};

// Ends an open sheet's record: out of the open-sheet map, then freed.
void discardOpenSheet(FileInfo* sheet);

}  // namespace scrivan
