// Rich-text speed: a generated RTF document of about 1 MB (fonts, sizes, bold and italic runs,
// indented, tabbed and bulleted paragraphs, Windows-1252 escapes) read into the model and written
// as HTML, RTF and plain text; the rate is MB of RTF per second.
#include <benchmark/benchmark.h>

#include <string>

#include "richtext/html_writer.h"
#include "richtext/plain_text_writer.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace {

std::string generateRtf(size_t size) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}"
                      "{\\f2\\fmodern Courier New;}}\r\n";
    for (int n = 0; rtf.size() < size; ++n) {
        std::string id = std::to_string(n);
        switch (n % 4) {
        case 0: rtf += "\\pard\\sa120\\b\\f1\\fs28 Heading " + id + "\\b0\\f0\\fs24\\par\r\n"; break;
        case 1:
            rtf += "\\pard\\fi360 Paragraph " + id + " with {\\b bold}, {\\i italic} and caf\\'e9 \\'96 text that "
                   "runs on for a while so that lines wrap.\\par\r\n";
            break;
        case 2: rtf += "\\pard{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\fi-360\\li720 item " + id + "\\par\r\n"; break;
        default: rtf += "\\pard\\li360\\tqr\\tx4320{\\f2\\fs18 Entry " + id + "\\tab " + id + " groats}\\par\r\n"; break;
        }
    }
    return rtf + "}";
}

const std::string& document() {
    static const std::string rtf = generateRtf(1 << 20);
    return rtf;
}

void readAndWrite(benchmark::State& state, int writer) {
    const std::string& rtf = document();
    for (auto _ : state) {
        scrivan::RichTextModel model;
        if (scrivan::readRtf(rtf, model) != scrivan::RtfOk)
            state.SkipWithError("the generated RTF does not read");
        std::string out = writer == 0   ? scrivan::writeHtml(model)
                          : writer == 1 ? scrivan::writeRtf(model)
                                        : scrivan::writePlainText(model);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}

void RtfToHtml(benchmark::State& state) { readAndWrite(state, 0); }
void RtfToRtf(benchmark::State& state) { readAndWrite(state, 1); }
void RtfToPlainText(benchmark::State& state) { readAndWrite(state, 2); }
BENCHMARK(RtfToHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfToRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(RtfToPlainText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
