// Data-sheet loading speed: generated macro data sheets of 5,000 and 20,000 master items with
// options, packed in the block container and read into a game system (macro expansion, tokens,
// items, merging, sorting). Reports items per second, and the 20,000 / 5,000 time ratio, which must
// stay below 4.5 for the load to grow in proportion to the data sheet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "format/block_container.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/data_sheet_reader.h"
#include "gamesystem/game_systems.h"

namespace {

constexpr double MaxTimeRatio = 4.5;

// Items in four master lists, each with options, most through macros; one in forty opens a sublist
// of four pieces, about as often as the sample game system's data sheets have them.
std::vector<uint8_t> generateDataSheet(int items) {
    std::string text =
        "\"Macro Data Sheet file v. 1\"\r\n"
        "gamesystem \"Bench\"\r\n"
        "title \"Generated\"\r\n"
        "$$macro weapon(name, cost, edge) {{\r\n"
        "  item \"$(name)\" cost $(cost) class \"Weapon\"\r\n"
        "    opt adj \"Edge\" \"Keen\" \"$(edge)\" text \"Made by\" \"smith\" end\r\n"
        "}}\r\n";
    const char* lists[] = {"Weapons", "Armour", "Gear", "Magic"};
    int per = items / 4;
    int n = 0;
    for (const char* list : lists) {
        text += std::string("cat \"") + list + "\"\r\n";
        for (int i = 0; i < per; ++i, ++n) {
            std::string id = std::to_string((n * 7919) % items);  // not in name order
            if (i % 40 == 39) {
                text += "  sublist \"Set " + id + "\" memlist\r\n";
                for (int piece = 0; piece < 4; ++piece, ++i, ++n)
                    text += "    item \"Piece " + std::to_string(piece) + " of " + id +
                            "\" cost 4 opt text \"Fits\" \"all\" end\r\n";
                text += "  end\r\n";
            } else {
                text += "$$weapon(Blade " + id + ", " + std::to_string(n % 50) + ", +" + std::to_string(n % 3) + ")\r\n";
            }
        }
        text += "end\r\n";
    }
    text += "end\r\n";
    return scrivan::packBlocks(text);
}

double loadOnce(const std::vector<uint8_t>& bytes) {
    auto start = std::chrono::steady_clock::now();
    scrivan::FileInfo record;
    record.kind = scrivan::FileDataSheet;
    record.name = "bench.mds";
    scrivan::openStoredBytes(record.reader, bytes, "bench.mds");
    int32_t tag = 0;
    int32_t level = 0;
    int ok = scrivan::readDataSheet(record, scrivan::allGameSystems(), &tag, true, true, &level);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scrivan::clearFileInfo(&record);
    scrivan::closeStoredFile(record.reader);
    scrivan::freeAllGameSystems();
    return ok ? seconds : -1;
}

void BM_LoadDataSheet(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const std::vector<uint8_t> bytes = generateDataSheet(items);
    for (auto _ : state) {
        double seconds = loadOnce(bytes);
        if (seconds < 0) {
            state.SkipWithError("the generated data sheet did not load");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["items/s"] = benchmark::Counter(static_cast<double>(items) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadDataSheet)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The best of a few loads of each size, so that one slow run does not decide the ratio.
void BM_LoadTimeRatio(benchmark::State& state) {
    const std::vector<uint8_t> small = generateDataSheet(5000);
    const std::vector<uint8_t> large = generateDataSheet(20000);
    double ratio = 0;
    for (auto _ : state) {
        double bestSmall = 1e9;
        double bestLarge = 1e9;
        for (int run = 0; run < 5; ++run) {
            bestSmall = std::min(bestSmall, loadOnce(small));
            bestLarge = std::min(bestLarge, loadOnce(large));
        }
        if (bestSmall <= 0 || bestLarge <= 0) {
            state.SkipWithError("a generated data sheet did not load");
            return;
        }
        ratio = bestLarge / bestSmall;
    }
    state.counters["ratio_20000_to_5000"] = ratio;
    if (ratio >= MaxTimeRatio) {
        std::fprintf(stderr, "time ratio 20,000 / 5,000 items: %.2f\n", ratio);
        state.SkipWithError("loading 20,000 items takes 4.5 times as long as 5,000 or more");
    }
}
BENCHMARK(BM_LoadTimeRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
