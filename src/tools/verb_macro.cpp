// scrivan-tool macro: prints the expansion of a macro data sheet or include file, its messages on
// stderr with the file and line where they arose.
#include <cstdio>
#include <string>

#include "foundation/host.h"
#include "foundation/macro_processor.h"
#include "foundation/message_style.h"
#include "foundation/paths.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

// Prints every message on stderr, prefixed with the position the stream is reading; everything else
// goes to the host that was installed before.
class MacroToolHost final : public Host {
public:
    MacroToolHost(const MacroStream& stream, Host& inner) : stream_(stream), inner_(inner) {}

    int runMessageDialog(const MessageRequest& request) override {
        MacroPosition where = macroPosition(stream_);
        std::fprintf(stderr, "%.*s:%d: %s%s%s\n", static_cast<int>(where.file.size()), where.file.data(),
                     where.line, request.caption.c_str(), request.caption.empty() ? "" : ": ",
                     request.text.c_str());
        ++messages;
        return defaultButtonOf(request.style);
    }
    void systemMessageBox(const std::string& caption, const std::string& text, int style) override {
        ++messages;
        inner_.systemMessageBox(caption, text, style);
    }
    bool openWithDesktop(const std::string& pathOrUrl) override { return inner_.openWithDesktop(pathOrUrl); }
    void setWaitCursor(bool on) override { inner_.setWaitCursor(on); }
    FileChoice chooseFile(const FileDialogRequest& request) override { return inner_.chooseFile(request); }
    bool showHelp(const std::string& helpFile, const std::string& keyword) override {
        return inner_.showHelp(helpFile, keyword);
    }

    int messages = 0;

private:
    const MacroStream& stream_;
    Host& inner_;
};

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

int usage() {
    std::fprintf(stderr, "usage: scrivan-tool macro [--source DIR] FILE\n");
    return ExitUsage;
}

int runMacro(const std::vector<std::string>& args) {
    std::string sourceDir;
    std::string file;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--source" && i + 1 < args.size())
            sourceDir = args[++i];
        else if (file.empty() && !args[i].empty() && args[i][0] != '-')
            file = args[i];
        else
            return usage();
    }
    if (file.empty())
        return usage();
    std::string text;
    if (!readMacroTextFile(file, text)) {
        std::fprintf(stderr, "scrivan-tool macro: cannot read %s\n", file.c_str());
        return 1;
    }
    setSourceDirectory(sourceDir.empty() ? folderOf(file) : sourceDir);

    MacroStream stream;
    MacroTextSource source{text, 0, &stream};
    startMacroStream(stream, readMacroTextSource, &source, file);
    MacroToolHost toolHost(stream, host());
    Host* previous = setHost(&toolHost);
    std::string out;
    for (int c; (c = macroReadChar(stream)) >= 0;) {
        out.push_back(static_cast<char>(c));
        if (out.size() >= 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    setHost(previous);
    bool failed = stream.failed || toolHost.messages > 0;
    freeMacroStream(stream);
    return failed ? 1 : 0;
}

const ToolVerbRegistrar registrar{"macro", "macro [--source DIR] FILE   print the expansion of a macro text",
                                  runMacro};

}  // namespace
}  // namespace scrivan::tool
