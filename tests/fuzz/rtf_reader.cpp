// Fuzz target of the RTF reader and the writers. Input: RTF. Whatever reads, the writers render
// without failing; RTF that reads is written, and that RTF must read again to the same text and
// write the same bytes, or the reader and the RTF writer have drifted apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/host.h"
#include "richtext/html_writer.h"
#include "richtext/plain_text_writer.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scrivan;
    static SilentHost silent;
    setHost(&silent);
    RichTextModel model;
    int result = readRtf(std::string_view(reinterpret_cast<const char*>(data), size), model);
    std::string html = writeHtml(model);  // a partly read model renders too
    std::string plain = writePlainText(model);
    std::string written = writeRtf(model);
    if (result != RtfOk)
        return 0;
    RichTextModel again;
    if (readRtf(written, again) != RtfOk)
        std::abort();
    if (again.text != model.text)
        std::abort();
    if (writeRtf(again) != written)
        std::abort();
    return 0;
}
