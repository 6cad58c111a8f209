// The one modal runner of the program's dialogs and the default branch of every dialog: the
// SelectItem window and the frame kept out of the way, placement over the asking window or beside
// another, the active window made active again, the dialog background colour, "Command not
// implemented".
#pragma once

class QDialog;
class QEvent;
class QWidget;

namespace scrivan {

// Runs the dialog modally over its owner and returns its end result (-1 when it cannot run).
int runDialog(QWidget* owner, QDialog& dialog);
// The default handling of a dialog's events: the background colour of "setDlgBGColor" and
// "DlgBGColor" when the dialog is first shown. True when the event was handled.
bool commonDlgMessage(QDialog* dialog, QEvent* event);
// Moves the dialog over the asking window, keeping its offset from that window when it has one
// (property "templateOffset"), centred over it otherwise, and back inside the work area.
void placeDialogOverOwner(QDialog* dialog, const QWidget* asking);
// Moves the window (a top-level dialog) beside the other when it covers that one's upper-left
// quarter: to the right, below, to the left or above, the first side with room, else to its centre;
// then cut to the work area's right and bottom edges (never below its minimum size) and kept inside
// it. Does nothing while a placement runs.
void placeDialogBeside(const QWidget* window, QWidget* dialog);
// Keeps a top-level window inside the work area of its screen: cut to it, then moved into it.
void fitIntoWorkArea(QWidget* window);
// The program's message for a command whose part is not built yet.
void showCommandNotImplemented();

}  // namespace scrivan
