// `picturelibrary` from a script: the named dialog's window opened or raised, then the picture
// search run over it, for its picture field when the script named one.
#include "gui/shell/picture_script.h"

#include "gui/media/picture_library.h"
#include "gui/platform/shell_state.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_windows.h"
#include "script/script_host.h"

namespace scrivan {
namespace {

void openForScript(FileInfo* sheet, int dialog, DialogField* field) {
    QWidget* owner = shellState().frame;
    if (sheet && dialog == 0)
        owner = dialogWindowOf(sheet, 0);
    else if (sheet && dialog > 0 && openDialogWindow(sheet, dialog))
        owner = dialogWindowOf(sheet, dialog);
    if (auto* child = dialog >= 0 ? qobject_cast<MdiChild*>(owner) : nullptr)
        raiseChildWindow(child);
    if (field)
        runPictureSearch(sheet, owner, field);
    else
        openPictureLibrary(owner);
}

}  // namespace

void installPictureStatement() { scriptHostHooks().openPictureLibrary = openForScript; }

}  // namespace scrivan
