// Fuzz target of the filter-output reader and the writers. Input: a mode byte (bit 0: a page setup
// is given, its size, style, indents and a tab stop taken from the next seven bytes), then filter
// output. The model renders as HTML and RTF; the RTF reads back to the same text, and once read it
// writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/host.h"
#include "richtext/filter_text_reader.h"
#include "richtext/html_writer.h"
#include "richtext/rich_text_model.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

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

int16_t int16At(const uint8_t* bytes) {
    uint16_t value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    int16_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scrivan;
    static SilentHost silent;
    setHost(&silent);
    if (size < 1)
        return 0;
    PageSetup setup;
    bool withSetup = (data[0] & 1) && size >= 8;
    size_t skip = withSetup ? 8 : 1;
    if (withSetup) {
        TextProperties& tp = setup.textProperties;
        tp.face = "Arial";
        tp.size = int16At(data + 1);
        tp.style = static_cast<int16_t>(data[3]);
        tp.leftIndent = int16At(data + 4);
        tp.firstIndent = static_cast<int16_t>(static_cast<int8_t>(data[6]) * 20);
        tp.tabs = {{static_cast<int16_t>(static_cast<int8_t>(data[7]) * 100), static_cast<int16_t>(data[7] & 3)}};
    }
    std::string_view text(reinterpret_cast<const char*>(data + skip), size - skip);
    RichTextModel model;
    readFilterText(text, withSetup ? &setup : nullptr, model);
    std::string html = writeHtml(model);
    std::string written = writeRtf(model);
    RichTextModel again;
    if (readRtf(written, again) != RtfOk || again.text != model.text)
        std::abort();
    std::string normalised = writeRtf(again);
    RichTextModel third;
    if (readRtf(normalised, third) != RtfOk || writeRtf(third) != normalised)
        std::abort();
    return 0;
}
