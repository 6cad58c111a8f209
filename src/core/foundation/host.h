// The one way the core reaches the user: messages, questions, file prompts, help, the shell and
// the wait cursor. The program installs a Qt implementation; tests install a scripted host; the
// tool prints to stderr.
#pragma once

#include <string>
#include <vector>

namespace scrivan {

// What the message dialog is asked to show: style word, text, caption and help context (0: none).
struct MessageRequest {
    int style = 0;
    std::string text;
    std::string caption;
    int helpContext = 0;
};

enum class FileDialogKind { Open, Save };

// One entry of a file dialog's type list: "Character Sheets" with "*.chr;*.cst".
struct FileFilter {
    std::string description;
    std::string patterns;  // wildcard patterns separated by ";"
};

// What the Open or Save dialog is asked to show.
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    std::string folder;    // the start folder; empty: the current folder
    std::string fileName;  // the proposed file name
    std::vector<FileFilter> filters;
    int filterIndex = 0;   // the type selected at the start, from 0
    bool multipleSelection = false;
    bool mustExist = false;         // Open: only existing files
    bool confirmOverwrite = true;   // Save: ask before replacing a file
    int helpContext = 0;            // what the dialog's Help button opens (0: no Help button)
};

// The answer of a file dialog: no paths when the user cancelled or the dialog failed.
struct FileChoice {
    std::vector<std::string> paths;  // full paths, in the order the dialog gave them
    int filterIndex = 0;             // the type selected when the dialog ended
    int error = 0;                   // the dialog's failure code; 0 for a plain cancel
};

// What the splash of a data-sheet read shows: the title line (the title once the data sheet names
// one, the path until then), the copyright text and the logo picture (a full path; empty: none).
struct SplashRequest {
    std::string path;
    std::string title;
    std::string copyright;
    std::string logoPath;
};

// Only the two message calls must be given; a host without a desktop, file dialogs or help keeps
// the defaults below, which answer as if the service were not there.
class Host {
public:
    virtual ~Host() = default;

    // Shows the message dialog and returns the id of the button that ended it
    // (1 OK, 2 Cancel, 6 Yes, 7 No), or -1 when it cannot be shown.
    virtual int runMessageDialog(const MessageRequest& request) = 0;

    // The system's own message box, used only where a message must not depend on the program's dialogs.
    virtual void systemMessageBox(const std::string& caption, const std::string& text, int style) = 0;

    // Opens a document or web address with the program the desktop associates with it.
    // Returns false when nothing could open it.
    virtual bool openWithDesktop(const std::string& pathOrUrl) { return false; }

    // Raises (on) or lowers (off) the wait cursor; the host counts.
    virtual void setWaitCursor(bool on) {}

    // Runs the Open or Save dialog.
    virtual FileChoice chooseFile(const FileDialogRequest& request) { return {}; }

    // Opens a help file at the first topic whose keyword begins with the keyword given.
    // Returns false when no help viewer could show it.
    virtual bool showHelp(const std::string& helpFile, const std::string& keyword) { return false; }

    // Shows the splash of a data-sheet read, or brings the one shown up to date.
    virtual void showSplash(const SplashRequest& request) {}
    // Holds the splash for waitMs more milliseconds, then closes it. With takeInput the interface
    // handles its events meanwhile and a key or mouse press ends the wait at once: the result says
    // whether one did. Without it, nothing is handled while the splash is held.
    virtual bool closeSplash(int waitMs, bool takeInput) { return false; }
    // Handles the interface's pending events, so that it stays responsive during a long read.
    virtual void processPendingEvents() {}
};

// The installed host. Before any is installed, a host that prints messages on stderr and answers
// with the default button serves (command-line use).
Host& host();
// Installs a host (not owned); null restores the stderr host. Returns the previous one.
Host* setHost(Host* newHost);

}  // namespace scrivan
