// Fuzz target: any text read through the macro processor, twice (the second time through a
// restarted stream that keeps the first read's definitions), then stored in a container and read
// through the character feed as the tokenizer reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/host.h"
#include "format/block_container.h"
#include "macros/macro_char_feed.h"
#include "macros/macro_processor.h"

namespace {

class SilentHost final : public scrivan::Host {
public:
    int runMessageDialog(const scrivan::MessageRequest&) override { return 1; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool) override {}
    scrivan::FileChoice chooseFile(const scrivan::FileDialogRequest&) override { return {}; }
    bool showHelp(const std::string&, const std::string&) override { return false; }
};

// Include names resolve beside the macro fixtures, so the include statements find real files.
std::string fixtureFile() {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of("/\\") + 1) + "../fixtures/macro/fuzz.mds";
}

void readAll(scrivan::MacroStream& stream) {
    while (scrivan::macroReadChar(stream) >= 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentHost host;
    static const std::string file = fixtureFile();
    scrivan::setHost(&host);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    scrivan::MacroStream stream;
    scrivan::MacroTextSource source{text, 0, &stream};
    scrivan::startMacroStream(stream, scrivan::readMacroTextSource, &source, file);
    readAll(stream);
    scrivan::MacroTextSource again{text, 0, &stream};
    scrivan::restartMacroSource(stream, scrivan::readMacroTextSource, &again);
    readAll(stream);
    scrivan::freeMacroStream(stream);

    scrivan::StoredFileReader reader;
    scrivan::openStoredBytes(reader, scrivan::packBlocks(text), "fuzz.mds");
    scrivan::MacroCharFeed feed(stream);
    reader.macroFeed = &feed;
    scrivan::startMacroStream(stream, scrivan::readStoredFileMacroSource, &reader, file);
    while (feed.peekChar() >= 0 && feed.readChar() >= 0) {
    }
    scrivan::freeMacroStream(stream);
    return 0;
}
