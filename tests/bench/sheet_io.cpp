// Throughput of reading and writing character sheets: a generated sheet of 12 lists of 5,000 items
// each, in each token form, as MB/s of the stored file and as a ratio to the block reader's own
// throughput over the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "base/host.h"
#include "format/block_container.h"
#include "format/stored_file_reader.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

namespace scrivan {
namespace {

constexpr int ListCount = 12;
constexpr int ItemsPerList = 5000;

// Hands back a heap-allocated option whose next link is untouched; the caller links it into an
// item's chain.
ItemOption* makeOption(int kind, std::string name, std::string value) {
    auto* option = new ItemOption;
    option->kind = kind;
    option->name = std::move(name);
    option->value = std::move(value);
    return option;
}

// Builds the sheet in memory, without parsing any text, so the first stored bytes come from the
// writer itself. The caller owns the result and gives it to freeSheet.
FileInfo* makeSheet() {
    auto* sheet = new FileInfo;
    sheet->gameSystemName = "Bench System";
    sheet->level = 4;
    sheet->created = "01/02/2025 03:04:05";
    sheet->notes = "Generated for the benchmark.";
    sheet->listCount = ListCount;
    for (int l = 0; l < ListCount; ++l) {
        ListWindow& list = sheet->lists[static_cast<size_t>(l)];
        list.name = "List " + std::to_string(l);
        list.category = "Category " + std::to_string(l);
        list.displayFormat = "$name $level $cost";
        // Points at the link to fill next: first the list's head, then the last item's next. Items
        // are appended in order without walking the chain, and the first one needs no special
        // case.
        ListItem** tail = &list.items;
        for (int i = 0; i < ItemsPerList; ++i) {
            auto* item = new ListItem;
            item->name = (i % 3 ? "Dagger " : "Long Sword of the North ") + std::to_string(i);
            item->category = "Weapons;Melee";
            // Costs climb in quarters and start again every 1000 items: item 1003 costs 3 * 0.25 =
            // 0.75. Quarters are exact in a float, so no rounding enters the generated values.
            item->cost = static_cast<float>(i % 1000) * 0.25f;
            item->totalCost = item->cost * 2;
            item->levelText = std::to_string(i % 20);
            item->notes = "A plain weapon, \"well kept\"; weight 3 lb.";
            item->autoId = i + 1;
            item->flags = ItemKeepCost;
            item->options = makeOption(OptionAdj, "Sharp", "+1");
            item->options->text = "a keen edge";
            item->options->next = makeOption(OptionMult, "Heavy", "1.5");
            item->position = i;
            *tail = item;
            tail = &item->next;
        }
    }
    return sheet;
}

struct Fixture {
    std::vector<uint8_t> stored;
    double blockReaderSeconds = 0;  // one pass of the block reader over the stored bytes
};

// Averages 20 passes of block reading alone, the baseline for the ratio in report. The byte source
// only views the stored bytes, so they must outlive each pass.
double timeBlockReader(const std::vector<uint8_t>& stored) {
    uint8_t buffer[ReadBufferSize];
    constexpr int Passes = 20;
    auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < Passes; ++pass) {
        // Reading uses up the input, so each pass attaches a new one at the start of the bytes.
        BlockInput input;
        attachBlockSource(input, std::make_unique<MemoryViewByteSource>(std::span<const uint8_t>(stored)));
        while (readBlocks(input, buffer, ReadBufferSize) > 0)
            benchmark::DoNotOptimize(buffer[0]);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Passes;
}

// Builds the data for a token form at its first request and keeps it for later runs. The reference
// stays valid when the other form is added, since a std::map does not move its elements.
const Fixture& fixture(TokenForm form) {
    static std::map<TokenForm, Fixture> fixtures;
    auto found = fixtures.find(form);
    if (found == fixtures.end()) {
        FileInfo* sheet = makeSheet();
        Fixture made;
        made.stored = *writeSheetBytes(*sheet, form);
        made.blockReaderSeconds = timeBlockReader(made.stored);
        freeSheet(sheet);
        found = fixtures.emplace(form, std::move(made)).first;
    }
    return found->second;
}

TokenForm formOf(const benchmark::State& state) { return state.range(0) ? TokenForm::Binary : TokenForm::Text; }

// Expects the seconds of the whole loop and must be called after it, when the iteration count is
// final. A 12 MB file read in 0.1 s a pass gives 120 MB/s; if the block reader needs 0.02 s, its
// rate is 600 MB/s and the ratio 0.2.
void report(benchmark::State& state, const Fixture& data, double seconds) {
    double perPass = seconds / static_cast<double>(state.iterations());
    double megabytes = static_cast<double>(data.stored.size()) / 1e6;
    state.counters["MB/s"] = megabytes / perPass;
    state.counters["block_reader_MB/s"] = megabytes / data.blockReaderSeconds;
    state.counters["ratio_to_block_reader"] = data.blockReaderSeconds / perPass;
    state.counters["file_MB"] = megabytes;
    state.SetBytesProcessed(static_cast<int64_t>(data.stored.size()) * state.iterations());
}

void BM_ReadSheet(benchmark::State& state) {
    const Fixture& data = fixture(formOf(state));
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The sheet goes out of scope at the end of each iteration, so releasing it is part of the
        // measured time.
        auto sheet = loadSheetBytes(data.stored, "bench.chr");
        if (!sheet)
            state.SkipWithError("the generated sheet did not read");
        benchmark::DoNotOptimize(sheet.get());
    }
    report(state, data, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BM_WriteSheet(benchmark::State& state) {
    const Fixture& data = fixture(formOf(state));
    // The sheet to write is read once from the stored bytes before the clock starts; each
    // iteration then writes that same sheet in the form it was read from.
    auto sheet = loadSheetBytes(data.stored, "bench.chr");
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto bytes = writeSheetBytes(*sheet, formOf(state));
        benchmark::DoNotOptimize(bytes->data());
    }
    report(state, data, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Argument 0 selects the text form and 1 the binary form, as formOf maps them.
BENCHMARK(BM_ReadSheet)->Arg(0)->Arg(1)->ArgName("binary")->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSheet)->Arg(0)->Arg(1)->ArgName("binary")->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scrivan

BENCHMARK_MAIN();
