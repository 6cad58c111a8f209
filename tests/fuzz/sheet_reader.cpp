// Fuzz target of the character-sheet reader and writer. Input: a mode byte (bit 0: the rest is a
// stored file as it stands, else keyword text or binary tokens that are packed into the block
// container first), then the data. A sheet that reads is written in both forms and read again; the
// dumps must agree, or the writer and reader have drifted apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/host.h"
#include "format/block_container.h"
#include "format/file_tokenizer.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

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

void checkRoundTrip(const scrivan::FileInfo& sheet, scrivan::TokenForm form) {
    using namespace scrivan;
    auto bytes = writeSheetBytes(sheet, form);
    if (!bytes)
        return;  // something the form cannot hold; the save would have said so
    auto again = loadSheetBytes(*bytes, "fuzz.chr");
    if (!again || dumpSheet(*again) != dumpSheet(sheet))
        std::abort();
    if (writeSheetBytes(*again, form) != bytes)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scrivan;
    static SilentHost silent;
    setHost(&silent);
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (!(data[0] & 1))
        bytes = packBlocks(std::span<const uint8_t>(bytes));
    auto sheet = loadSheetBytes(std::move(bytes), "fuzz.chr");
    if (sheet) {
        checkRoundTrip(*sheet, TokenForm::Text);
        checkRoundTrip(*sheet, TokenForm::Binary);
    }
    freeReadBuffer();
    return 0;
}
