// What the interactive script statements ask of the interface: script dialogs, the user progress
// window, the generation progress window, the sheet's windows, the picture library, the item windows
// and the requirement dialogs. The program installs its dialogs; the tool and tests install answers
// given in advance. The defaults answer as an interface without those windows: dialogs cancelled,
// the progress window kept only as its text, windows and dialogs reported as not available.
#pragma once

#include <string>

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;
struct ScriptDialog;

// The user progress window's contents, kept here so that every interface shows the same.
struct UserProgress {
    bool open = false;
    std::string title = "Progress";
    std::string text;
};

// What a window request came to.
enum class WindowAnswer { Done, Cancelled, NotAvailable };

class ScriptInteraction {
public:
    virtual ~ScriptInteraction() = default;

    // Shows the dialog modally and ends it through pressScriptDialogButton; its result (0: the dialog
    // failed, the script stops). The default presses Cancel.
    virtual int runDialog(ScriptDialog& dialog);

    // The user progress window: made or brought up to date (false when it cannot be made), its
    // pause (true when the user cancelled rather than continued), destroyed.
    virtual bool showProgress(const UserProgress& progress) { return true; }
    virtual bool pauseProgress(const UserProgress& progress) { return false; }
    virtual void closeProgress() {}
    // The generation progress window of Generate Character and Convert.
    virtual void showGenerationProgress(bool show, const std::string& text) {}

    // Opens or raises the sheet's dialog window of that index, or the list's window.
    // Without windows there is nothing to open: Done.
    virtual WindowAnswer openDialogWindow(FileInfo* sheet, int dialogIndex) { return WindowAnswer::Done; }
    virtual WindowAnswer openListWindow(FileInfo* sheet, ListWindow* list) { return WindowAnswer::Done; }
    // Raises the list's own window when it is open; NotAvailable when it is closed. Without windows
    // there is nothing to raise: Done.
    virtual WindowAnswer raiseListWindow(FileInfo* sheet, ListWindow* list) { return WindowAnswer::Done; }
    // The sheet's notes changed: an open notes window shows them.
    virtual void notesChanged(FileInfo* sheet) {}

    // Item selection for the list (category empty: none), the edit dialog of an item, the
    // requirement dialog of an item and the requirement check of the sheet.
    virtual WindowAnswer insertItem(FileInfo* sheet, ListWindow* list, const std::string& category) {
        return WindowAnswer::NotAvailable;
    }
    virtual WindowAnswer editItem(FileInfo* sheet, ListWindow* list, ListItem* item) { return WindowAnswer::NotAvailable; }
    virtual WindowAnswer showRequirements(FileInfo* sheet, ListWindow* list, ListItem* item) {
        return WindowAnswer::NotAvailable;
    }
    virtual WindowAnswer showAllRequirements(FileInfo* sheet) { return WindowAnswer::NotAvailable; }
};

// The installed interaction (the default one until another is installed).
ScriptInteraction& scriptInteraction();
// Installs one (not owned); null restores the default. Returns the previous one.
ScriptInteraction* setScriptInteraction(ScriptInteraction* interaction);

// The user progress window's state.
UserProgress& userProgress();
bool userProgressOpen();
// Makes the window when there is none: 1, or 0 after "Unable to create progress window %s".
int createUserProgress(const std::string& name);
void closeUserProgress();

// The message of a window the interface cannot show yet.
std::string notAvailableMessage(const char* what);

}  // namespace scrivan
