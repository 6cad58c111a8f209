// Every road by which a file becomes a window: File > Open, the recent files, dropped files and
// the command line all end in openDocument, which decides by the file's kind; openSheetWindow
// reads a sheet or template into its sheet window and reopens the windows it was stored with.
#pragma once

#include <QStringList>
#include <string>

class QWidget;

namespace scrivan {

struct CommandLine;
struct FileInfo;
class MdiChild;
class SheetWindow;

// Opens the file as its kind asks (asText: as a text file whatever its kind). True when a window
// or another program took it; the window made, if any, in `made`.
bool openDocument(QWidget* asking, const std::string& path, const std::string& displayName, MdiChild** made,
                  bool asText);
// Reads the sheet (kind 1) or template (kind 2) at the path into a new sheet window; a new sheet
// (from a template) takes the display name and no path. Null after a message.
SheetWindow* openSheetWindow(const std::string& path, const std::string& displayName, bool newSheet, int kind);
// Opens the dialog windows and the notes window the sheet was stored with open.
void reopenSheetWindows(FileInfo* sheet);
// True when the file is of a kind the program opens itself (a missing file counts: opening says so);
// false for a file it would hand to the desktop's opener.
bool isOwnDocumentKind(const std::string& path);
// File > Open.
bool fileOpenCommand(QWidget* frame);
// Recent file n (0 to 7); an index beyond the list is passed over.
void openRecentFile(int index);
// Files dropped on the frame, in the order of the drop.
void openDroppedFiles(const QStringList& paths);
// The files of the command line ("/d": none), a relative name taken in the folder (empty: the
// current one). With "/p" the program ends after them.
void openCommandLineFiles(const CommandLine& line, QWidget* frame, const QString& folder = QString());
// The text editor of the settings ("Editor"), started with the path as its one argument.
bool startEditor(const std::string& editor, const std::string& path);

}  // namespace scrivan
