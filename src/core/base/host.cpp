// The host installed for the core, and the stderr host used when none is.
#include "base/host.h"

#include <cstdio>

#include "base/message_style.h"

namespace scrivan {
namespace {

class StderrHost final : public Host {
public:
    int runMessageDialog(const MessageRequest& request) override {
        if (request.caption.empty())
            std::fprintf(stderr, "%s\n", request.text.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return defaultButtonOf(request.style);
    }
    void systemMessageBox(const std::string& caption, const std::string& text, int) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool) override {}
    // No prompt on the command line: every file dialog counts as cancelled.
    FileChoice chooseFile(const FileDialogRequest&) override { return {}; }
    bool showHelp(const std::string&, const std::string&) override { return false; }
};

StderrHost stderrHost;
Host* installed = &stderrHost;

}  // namespace

Host& host() { return *installed; }

Host* setHost(Host* newHost) {
    Host* previous = installed;
    installed = newHost ? newHost : &stderrHost;
    return previous;
}

}  // namespace scrivan
