// Program-wide state of the desktop shell that windows of every layer read or set: the frame, the
// accelerator table in use, the active modeless dialog, whether the program is active, and the
// SelectItem window that modal dialogs keep out of the way.
#pragma once

#include <QPointer>
#include <QWidget>

namespace scrivan {

// The accelerator tables; windows choose theirs when they become active or an edit gets the focus.
enum class AcceleratorTable {
    Main,           // "SCRACCEL": by default, sheet and dialog windows
    Edit,           // "SCREDITACCEL": while an edit field or the notes edit has the focus
    List,           // "LISTACCEL": list windows
    PrintTemplate,  // "PRTACCEL"
    Text,           // "SCRTEXT"
    RichEdit,       // "SCRRICHED"
};

struct ShellState {
    QPointer<QWidget> frame;
    AcceleratorTable currentTable = AcceleratorTable::Main;
    // A dialog or sheet window with focusable fields: Tab, Esc and Enter work in it.
    QPointer<QWidget> activeModelessDialog;
    // Dialog fields commit an edit only while the program is active.
    bool applicationActive = true;
    // The modeless SelectItem window, while it is open.
    QPointer<QWidget> selectItemWindow;
};

ShellState& shellState();

}  // namespace scrivan
