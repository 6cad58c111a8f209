// The one way the core reaches the user: messages, questions, file prompts, help, the shell and
// the wait cursor. The program installs a Qt implementation; tests install a scripted host; the
// tool prints to stderr.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;
struct SatisfyChain;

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
    // Save: the extension a typed name without one takes ("chr"): the chosen type's own where it
    // has one, this one where its pattern is a wildcard; empty: the name is saved as typed.
    std::string defaultExtension;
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

// The "ChooseItems" dialog of automatic items: the user marks some of the choices.
struct ChooseItemsRequest {
    std::string title;                 // the caption
    std::string prompt;                // what to choose, with the limits in words
    std::vector<std::string> choices;  // the texts listed, in the core's order (the dialog sorts them)
    int minimum = -1;                  // -1: no limit
    int maximum = -1;
    int helpContext = 0;
};

// The "GetItemRef" dialog: one item of a list is picked as an option's reference.
struct ItemRefRequest {
    std::string title;
    std::vector<std::string> items;  // the item names listed, in the core's order
    int helpContext = 0;
};

// The "SetValue" dialog: one value of a list is picked for a sheet variable.
struct SetValueRequest {
    std::string prompt;
    std::vector<std::string> values;  // trimmed, non-empty, in the core's order
    int helpContext = 0;
    // The sheet and item the question is about when the user is not adding the item himself (an
    // update), empty otherwise; and the value the variable holds already, -1 for none.
    std::string context;
    int initial = -1;
};

// The "Items in %s for %s" dialog of satisfying a category count: the core keeps the rows and the
// count line and carries out the buttons; the host shows them and passes the user's presses on.
class SatisfyCategoryDialog {
public:
    virtual ~SatisfyCategoryDialog() = default;
    virtual std::string title() const = 0;
    virtual std::string countLine() const = 0;
    // The candidates' names, in the order the rows are shown.
    virtual std::vector<std::string> rows() const = 0;
    virtual int selectedRow() const = 0;
    // Add (or a double click) on the row. False when the dialog has ended (with OK or after a failure).
    virtual bool add(int row) = 0;
    // Close: the dialog ends with OK.
    virtual void close() = 0;
    virtual bool ended() const = 0;
    // What Show works on for a row: the sheet, the list, the master item and the chain being
    // satisfied (no item for a row out of range).
    struct RowContext {
        FileInfo* sheet = nullptr;
        ListWindow* list = nullptr;
        ListItem* item = nullptr;
        const SatisfyChain* chain = nullptr;
    };
    virtual RowContext rowContext(int row) const = 0;
    // The item a row is drawn from: the candidate as the list would show it (null for a row out of
    // range). The item lives as long as the dialog.
    virtual ListItem* shownItem(int row) const { return rowContext(row).item; }
    // Drops the rows the list now holds (after Show satisfied something).
    virtual void refresh() = 0;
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

    // The warning beep of a refused value.
    virtual void beep() {}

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
    // Asked again and again during a long evaluation: true once when the user has asked to stop
    // it since the last true answer. A host without a keyboard never asks.
    virtual bool cancelRequested() { return false; }
    // The formula engine's poll during a long evaluation: true once when its own interrupt key was
    // pressed since the last true answer. A host that does not tell that key from the cancel key
    // answers as its cancel poll does.
    virtual bool interruptRequested() { return cancelRequested(); }

    // The dialogs of automatic items and of satisfying requirements. A host without them answers
    // as if the user cancelled: nothing chosen, no row picked, the category dialog not run.
    // The indexes of the marked choices; none when cancelled.
    virtual std::optional<std::vector<int>> chooseItems(const ChooseItemsRequest& request) { return std::nullopt; }
    // The index of the item picked; -1 when cancelled.
    virtual int getItemRef(const ItemRefRequest& request) { return -1; }
    // The index of the value picked; -1 when cancelled.
    virtual int setValue(const SetValueRequest& request) { return -1; }
    // Runs the dialog until it has ended (the host presses Close when the user closes the window).
    // False when it cannot be shown.
    virtual bool runSatisfyCategory(SatisfyCategoryDialog& dialog) { return false; }

    // A script's roll in the die roller window (its dieroller statement). True when the host has
    // a die roller and rolled there: result then holds the roll's text when the roll succeeded
    // with one, and is left as it was otherwise. False when there is no die roller; the caller
    // rolls without one.
    virtual bool rollInDieRoller(const std::string& expression, std::string* result) { return false; }

    // The folder browser, opening at the start folder: the chosen folder's path, or nothing when
    // the user cancelled or the choice has no path in the file system.
    virtual std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) {
        return std::nullopt;
    }
};

// The installed host. Before any is installed, a host that prints messages on stderr and answers
// with the default button serves (command-line use).
Host& host();
// Installs a host (not owned); null restores the stderr host. Returns the previous one.
Host* setHost(Host* newHost);

}  // namespace scrivan
