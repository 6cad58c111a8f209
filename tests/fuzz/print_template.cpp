// Fuzz target of ".prt" print templates: whatever reads writes, reads back and writes the same
// bytes again (read, write, read: the same template); the header reader agrees with the reader;
// and a template that reads is produced and drawn for a sheet without hanging.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "print/page_production.h"
#include "print/recording_canvas.h"
#include "print/template_drawing.h"
#include "print/template_reader.h"
#include "print/template_writer.h"
#include "sheet/file_header.h"

namespace {

class SilentHost final : public scrivan::Host {
public:
    int runMessageDialog(const scrivan::MessageRequest&) override { return 1; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool) override {}
};

// The text boxes' text as it stands.
class EchoFilter final : public scrivan::TemplateFilter {
public:
    std::optional<std::string> filterText(scrivan::FileInfo*, std::string_view text) override {
        return std::string(text);
    }
};

void produceAndDraw(scrivan::PrintTemplate& tmpl) {
    using namespace scrivan;
    RecordingCanvas canvas(96, 96);
    measureTemplate(tmpl, canvas.resolutionX(), canvas.resolutionY());
    EchoFilter filter;
    std::unique_ptr<PrintTemplate> prepared = preparePrintTemplate(canvas, tmpl, nullptr, filter);
    if (prepared)
        renderPreparedPages(*prepared, canvas, nullptr, &filter);
    for (const auto& page : tmpl.pages)
        for (const ObjectPointer& object : page->objects)
            drawObject(tmpl, canvas, nullptr, *object, true, &filter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scrivan;
    static SilentHost host;
    setHost(&host);
    std::span<const uint8_t> bytes(data, size);
    std::unique_ptr<PrintTemplate> first = readPrintTemplate(bytes, "fuzz.prt");
    std::string system;
    FileHeader header;
    readTemplateHeader(bytes, &system, 24, &header);
    if (!first)
        return 0;
    std::optional<std::vector<uint8_t>> written = writePrintTemplate(*first);
    if (!written)
        std::abort();  // everything read fits the file again
    std::unique_ptr<PrintTemplate> second = readPrintTemplate(*written, "fuzz.prt");
    if (!second)
        std::abort();
    std::optional<std::vector<uint8_t>> again = writePrintTemplate(*second);
    if (!again || *again != *written)
        std::abort();
    if (readTemplateHeader(*written, &system, 24, &header) != 1 || header.gameSystem != first->gameSystem ||
        header.level != first->level)
        std::abort();
    produceAndDraw(*first);
    return 0;
}
