// The one way the core reaches the user: messages, questions, the shell and the wait cursor.
// The program installs a Qt implementation; tests install a scripted host; the tool prints to stderr.
#pragma once

#include <string>

namespace scrivan {

// What the message dialog is asked to show: style word, text, caption and help context (0: none).
struct MessageRequest {
    int style = 0;
    std::string text;
    std::string caption;
    int helpContext = 0;
};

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
    virtual bool openWithDesktop(const std::string& pathOrUrl) = 0;

    // Raises (on) or lowers (off) the wait cursor; the host counts.
    virtual void setWaitCursor(bool on) = 0;
};

// The installed host. Before any is installed, a host that prints messages on stderr and answers
// with the default button serves (command-line use).
Host& host();
// Installs a host (not owned); null restores the stderr host. Returns the previous one.
Host* setHost(Host* newHost);

}  // namespace scrivan
