// Fuzz target of stored files: the block container, the character source and every token reader.
// Input: a mode byte (bit 0: the rest is a stored file as it stands, else a payload that is packed
// first so that the tokenizer is reached at once), a byte that seeds the order of token kinds, data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/host.h"
#include "format/file_tokenizer.h"

namespace {

class SilentHost final : public scrivan::Host {
public:
    int runMessageDialog(const scrivan::MessageRequest&) override { return 1; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool) override {}
};

// Reads one token of the kind the schedule gives; false when the reading should stop.
bool readOneToken(scrivan::StoredFileReader& reader, unsigned kind, unsigned argument) {
    using namespace scrivan;
    std::string text;
    int rc = ReadOk;
    switch (kind % 13) {
    case 0: { int16_t v; rc = readInt16(reader, v); break; }
    case 1: { int32_t v; rc = readInt32(reader, v); break; }
    case 2: { float v; rc = readFloat(reader, v); break; }
    case 3: rc = readString(reader, text, static_cast<int>(argument % 300)); break;
    case 4: {
        rc = readKeyword(reader, text, 31);
        if (rc > 0 || rc == NotAKeyword)
            rc = ReadOk;
        break;
    }
    case 5: rc = readBytes(reader, text, static_cast<int32_t>(argument % 2000) - 10); break;
    case 6: rc = reader.binary ? ReadOk : skipBlanks(reader) < 0 ? ReadEnd : ReadOk; break;
    case 7: rc = skipLine(reader); break;
    case 8: rc = readStringAlloc(reader, text) ? ReadOk : ReadEnd; break;
    case 9: {
        std::string field = "kept";
        rc = appendStringField(reader, field, ";") ? ReadOk : ReadEnd;
        break;
    }
    case 10: {
        int keyword = KwComment;
        rc = skipComments(reader, keyword, text, 31) ? ReadOk : ReadEnd;
        break;
    }
    case 11: rc = readInt16Array(reader); break;
    default: rc = (argument & 1 ? readRichTextBlock(reader) : readTextBlock(reader)) ? ReadOk : ReadEnd; break;
    }
    return rc == ReadOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scrivan;
    static SilentHost silent;
    setHost(&silent);
    if (size < 2)
        return 0;
    bool asStored = data[0] & 1;
    uint32_t schedule = 0x9E3779B9u * (data[1] + 1u);
    std::vector<uint8_t> bytes(data + 2, data + size);
    if (!asStored)
        bytes = packBlocks(std::span<const uint8_t>(bytes));

    StoredFileReader reader;
    openStoredBytes(reader, std::move(bytes), "fuzz.chr");
    resetReadBuffer(reader);
    if (detectBinaryMode(reader, BinaryMark) != ReadOk)
        return 0;
    int64_t lastOffset = -1;
    int stalled = 0;
    for (;;) {
        schedule = schedule * 1664525u + 1013904223u;
        if (!readOneToken(reader, schedule >> 24, (schedule >> 8) & 0xFFFF))
            break;
        // A token of zero bytes (raw bytes of count 0) takes nothing: stop when nothing moves.
        int64_t offset = payloadOffset(reader);
        stalled = offset == lastOffset ? stalled + 1 : 0;
        lastOffset = offset;
        if (stalled > 64)
            break;
    }
    freeReadBuffer();
    return 0;
}
