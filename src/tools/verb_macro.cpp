// scrivan-tool macro: prints the expansion of a macro data sheet (stored container or plain text) or
// include file, its messages on stderr with the file and line where they arose.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/message_style.h"
#include "files/paths.h"
#include "macros/macro_char_feed.h"
#include "macros/macro_processor.h"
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

// The headers of the stored files whose text form is read through the macro processor.
constexpr std::string_view kStoredHeaders[] = {"Macro Data Sheet file v. 1", "Data Sheet file v. 1",
                                               "Character Sheet file v. 1"};

// How a file holds its macro text.
enum class MacroFileForm { Plain, Container, BinaryContainer };

// A stored container is recognised by its payload: the binary mark, or a quoted stored-file header
// after white space. Anything else is plain macro text (an include file, a text source).
MacroFileForm detectForm(const std::string& path) {
    StoredFileReader reader;
    if (!openStoredFile(reader, toFsPath(path)))
        return MacroFileForm::Plain;
    reader.reportDamage = false;
    std::string start;
    readRawBytes(reader, start, 64);
    closeStoredFile(reader);
    if (start.size() >= 4 && start.compare(0, 4, "\x37\x57\x03\x05") == 0)
        return MacroFileForm::BinaryContainer;
    size_t first = start.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || start[first] != '"')
        return MacroFileForm::Plain;
    for (std::string_view header : kStoredHeaders)
        if (std::string_view(start).substr(first + 1, header.size() + 1) == std::string(header) + '"')
            return MacroFileForm::Container;
    return MacroFileForm::Plain;
}

// Reads the whole expansion to stdout.
void writeExpansion(MacroStream& stream) {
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
    MacroFileForm form = detectForm(file);
    if (form == MacroFileForm::BinaryContainer) {
        std::fprintf(stderr, "scrivan-tool macro: %s holds the binary token form, which has no macros\n",
                     file.c_str());
        return 1;
    }
    std::string text;
    StoredFileReader reader;
    if (form == MacroFileForm::Plain ? !readMacroTextFile(file, text) : !openStoredFile(reader, toFsPath(file))) {
        std::fprintf(stderr, "scrivan-tool macro: cannot read %s\n", file.c_str());
        return 1;
    }
    std::string previousSource = sourceDirectory();
    setSourceDirectory(sourceDir.empty() ? folderOf(file) : sourceDir);

    MacroStream stream;
    MacroTextSource textSource{text, 0, &stream};
    MacroCharFeed feed(stream);
    if (form == MacroFileForm::Plain) {
        startMacroStream(stream, readMacroTextSource, &textSource, file);
    } else {
        reader.macroFeed = &feed;
        startMacroStream(stream, readStoredFileMacroSource, &reader, file);
    }
    MacroToolHost toolHost(stream, host());
    Host* previous = setHost(&toolHost);
    writeExpansion(stream);
    setHost(previous);
    setSourceDirectory(previousSource);
    bool failed = stream.failed || toolHost.messages > 0;
    freeMacroStream(stream);
    closeStoredFile(reader);
    return failed ? 1 : 0;
}

const ToolVerbRegistrar registrar{"macro", "macro [--source DIR] FILE   print the expansion of a macro text",
                                  runMacro};

}  // namespace
}  // namespace scrivan::tool
