// Opening a sheet whose items sit in two lists: the first list holds every item twice, the second
// once. Base items carry the costs' inputs; every 50th item adjusts a base, so that setting a level
// in one list changes the costs of items in the other, already set. Two sizes, 4x the items.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/size_ratio.h"
#include "format/block_container.h"
#include "items/item_values.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"

namespace {

using namespace scrivan;

constexpr int Bases = 20;

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string baseItems() {
    std::string text;
    for (int b = 0; b < Bases; ++b)
        text += "  item \"Base " + twoDigits(b) + "\"\n    varname B" + twoDigits(b) +
                "\n    level \"10\"\n    formula \"(x-10)*5\"\n    checkexp \"x>=1 and x<=40\"\n";
    return text;
}

std::string item(int i) {
    std::string base = "B" + twoDigits(i % Bases);
    std::string text = "  item \"Item " + std::to_string(i) + "\"\n    varname V" + std::to_string(i) + "\n    level \"" +
                       std::to_string(1 + i % 9) + "\"\n    formula \"x*2+integer((" + base + "+&" + base +
                       ")/4)\"\n    checkexp \"x>=1 and x<=9\"\n";
    if (i % 50 == 49)
        text += "    adj \"B" + twoDigits((i / 50) % Bases) + "+1\"\n";
    return text;
}

// Items distinct items: the first list holds the bases and every item twice, the second the bases and
// every item once.
std::string sharedItemsSheet(int items) {
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Bench\n";
    for (int list = 0; list < 2; ++list) {
        text += "list L" + std::to_string(list) + "\n  var LC" + std::to_string(list) + " 0\n" + baseItems();
        for (int copy = 0; copy < 2 - list; ++copy)
            for (int i = 0; i < items; ++i)
                text += item(i);
        text += "end\n";
    }
    return text + "define\n  var Total \"LC0+LC1\"\nend\nend\n";
}

void BM_OpenSharedItems(benchmark::State& state) {
    installItemValueEngine();
    int items = static_cast<int>(state.range(0));
    std::vector<uint8_t> bytes = packBlocks(sharedItemsSheet(items));
    for (auto _ : state) {
        auto sheet = loadSheetBytes(bytes, "bench.chr");
        if (!sheet || sheet->lists[1].total <= 0) {
            state.SkipWithError("the generated sheet could not be read");
            return;
        }
        benchmark::DoNotOptimize(sheet->lists[0].total);
    }
    state.counters["rows"] = 3.0 * items + 2 * Bases;
}

BENCHMARK(BM_OpenSharedItems)->Arg(1000)->Arg(4000)->ArgName("items")->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return scrivan::bench::runWithSizeRatios(argc, argv,
                                             {{"BM_OpenSharedItems/items:4000", "BM_OpenSharedItems/items:1000"}});
}
