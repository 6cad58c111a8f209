// What a script run asks of the program's interface beyond the host's messages: the event pump of
// the cancel poll, the progress window's presence, the document area's enabling, the active
// window and field, and a list's caret row. The shell installs them; without it (tests, the tool)
// each answers as if there were no interface.
#pragma once

#include <optional>
#include <string>

namespace scrivan {

struct DialogField;
struct FileInfo;
struct ListItem;
struct ListWindow;

struct ScriptHostHooks {
    // Handles the interface's waiting events; true when Esc or Ctrl+Break was among them (the pump
    // stops at that key and does not dispatch it). Without it the run asks the host's cancel poll.
    bool (*pumpEvents)() = nullptr;
    // True while the progress window of the run is open.
    bool (*progressWindowOpen)() = nullptr;
    // Disables (false) or enables and focuses (true) the document area while a script file runs.
    void (*enableDocuments)(bool enable) = nullptr;
    // The name of the active document window when it is one of the sheet's dialog or list windows.
    std::optional<std::string> (*currentWindowName)(FileInfo* sheet) = nullptr;
    // The name of the field whose control has the focus, when the active document window is one of
    // the sheet's dialog windows.
    std::optional<std::string> (*currentFieldName)(FileInfo* sheet) = nullptr;
    // The caret row (from 0) of the list's list box; -1 when the list has no open window or no caret.
    int (*listCaretRow)(ListWindow* list) = nullptr;
    // A script changed the field's value, or the sheet's modified mark: the interface shows it.
    void (*dialogFieldChanged)(FileInfo* sheet, DialogField* field) = nullptr;
    void (*sheetModified)(FileInfo* sheet) = nullptr;
    // A script changed the items of the list (added, deleted, sorted, opened or closed a sublist):
    // its list box shows the rows again. The list field, when the list is one, comes with it.
    void (*listChanged)(ListWindow* list, DialogField* field) = nullptr;
    // Selects the item's row alone in the list box of the list.
    void (*selectListRow)(ListWindow* list, DialogField* field, ListItem* item) = nullptr;
    // Closes the Select Item window (data sheets are about to change), and shows the check-requirements
    // preference in its check box.
    void (*closeSelectItem)() = nullptr;
    void (*checkRequirementsChanged)(bool on) = nullptr;
    // The `picturelibrary` statement: opens or raises the sheet's dialog window of that index (-1:
    // none, the active window is the owner) and runs the picture library, for the picture field
    // when one is given.
    void (*openPictureLibrary)(FileInfo* sheet, int dialog, DialogField* field) = nullptr;
};

// The installed hooks (all null until the shell sets them).
ScriptHostHooks& scriptHostHooks();

}  // namespace scrivan
