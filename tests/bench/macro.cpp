// Macro expansion speed: a generated macro data sheet of about 5 MB read through the macro
// processor; the rate is MB of expanded output per second.
#include <benchmark/benchmark.h>

#include <string>

#include "macros/macro_processor.h"

namespace {

// Definitions, then item invocations (paren and tab forms, quoted and plain values, conditions,
// named values) until the text reaches the size.
std::string generateMacroDataSheet(size_t size) {
    std::string text =
        "\"Macro Data Sheet file v. 1\"\r\n"
        "gamesystem \"Sample\"\r\n"
        "$$define shop General store of $(town)\r\n"
        "$$define town Brindle\r\n"
        "$$macro item(name, cost, weight, note, cls) {{\r\n"
        "$$macrodesc(\"One item of a master list\")\r\n"
        "$$argdesc(name, \"The item's name\")\r\n"
        "  item \"$(name)\"\r\n"
        "    cost $(cost)\r\n"
        "    weight $(weight)\r\n"
        "$$ifdef(note)    notes \"$(note)\"\r\n"
        "$$endif$$ifnull(cls)    class \"Gear\"\r\n"
        "$$else    class \"$(cls)\"\r\n"
        "$$endif    opt text \"Sold at\" \"$(shop)\"\r\n"
        "  end\r\n"
        "}}\r\n"
        "$$macro sublist(name, first, second) {{\r\n"
        "  sublist \"$(name)\"\r\n"
        "$$item($(first), 10, 1)$$item($(second), 20, 2, \"paired with $(first)\")  end\r\n"
        "}}\r\n"
        "cat \"Equipment\"\r\n";
    for (int n = 0; text.size() < size; ++n) {
        std::string id = std::to_string(n);
        switch (n % 4) {
        case 0: text += "$$item(Sword " + id + ", " + id + ", 3, \"A sharp blade, number " + id + "\")\r\n"; break;
        case 1: text += "$$item\tRope " + id + "\t1\t5\t\tTools\r\n"; break;
        case 2: text += "$$sublist(Pack " + id + ", Torch " + id + ", Lamp " + id + ")\r\n"; break;
        default: text += "  item \"Plain " + id + "\" cost " + id + " end\r\n"; break;
        }
    }
    text += "end\r\nend\r\n";
    return text;
}

void BM_MacroExpansion(benchmark::State& state) {
    const std::string text = generateMacroDataSheet(5u << 20);
    int64_t outputBytes = 0;
    for (auto _ : state) {
        scrivan::MacroStream stream;
        scrivan::MacroTextSource source{text, 0, &stream};
        scrivan::startMacroStream(stream, scrivan::readMacroTextSource, &source, "bench.mds");
        int64_t n = 0;
        unsigned checksum = 0;
        for (int c; (c = scrivan::macroReadChar(stream)) >= 0; ++n)
            checksum += static_cast<unsigned>(c);
        benchmark::DoNotOptimize(checksum);
        if (stream.failed)
            state.SkipWithError("the generated text failed to expand");
        scrivan::freeMacroStream(stream);
        outputBytes += n;
        state.counters["output_MB"] = static_cast<double>(n) / (1 << 20);
    }
    state.SetBytesProcessed(outputBytes);
    state.counters["input_MB"] = static_cast<double>(text.size()) / (1 << 20);
}
BENCHMARK(BM_MacroExpansion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
