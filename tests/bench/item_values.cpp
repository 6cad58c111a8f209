// Opening generated sheets of 1,000 and 4,000 items (reading and setting every level, with list
// totals, adjustments, category bonuses, sublists and item variables), and changing one item's level
// on the larger sheet: the time and the number of formulas that change re-evaluates.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "format/block_container.h"
#include "formula/dependencies.h"
#include "items/item_values.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"

namespace {

using namespace scrivan;
using Clock = std::chrono::steady_clock;

// A sheet of the given number of items: two lists with totals, every item a variable, a cost
// formula, a check and an adjustment; two in each list give a category a bonus (every item of the
// list is looked at for that); every 40th starts a sublist of 9.
std::string generatedSheet(int items) {
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Bench\ndefine\n  var base \"10\"\n"
                       "  var points \"0\"\n  var spent \"0\"\nend\n";
    int perList = items / 2;
    for (int list = 0; list < 2; ++list) {
        text += "list L" + std::to_string(list) + "\n  var total" + std::to_string(list) + " 0\n";
        for (int i = 0; i < perList;) {
            std::string id = std::to_string(list) + "_" + std::to_string(i);
            if (i % 40 == 39 && i + 9 <= perList) {
                text += "  sublist Pack" + id + "\n    memlist\n";
                for (int c = 0; c < 9; ++c, ++i)
                    text += "      item C" + id + "_" + std::to_string(c) + "\n        varname c" + id + "_" +
                            std::to_string(c) + "\n        level \"" + std::to_string(c) +
                            "\"\n        formula \"x\"\n        adj \"spent+x\"\n";
                text += "    end\n";
                continue;
            }
            text += "  item I" + id + "\n    cat K" + std::to_string(i % 5) + "\n    varname v" + id +
                    "\n    level \"" + (i % 3 ? std::to_string(i % 17) : "base + " + std::to_string(i % 7)) +
                    "\"\n    formula \"x * 2\"\n    checkexp \"x < 100\"\n    adj \"points+x" +
                    (i == 0 || i == 1 ? ";L" + std::to_string(list) + ":K1+1" : "") + "\"\n";
            ++i;
        }
        text += "end\n";
    }
    return text + "define\n  var pool \"1000 - total0 - total1\"\nend\nend\n";
}

double secondsToOpen(const std::vector<uint8_t>& bytes, int runs) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        auto sheet = loadSheetBytes(bytes, "bench.chr");
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!sheet) {
            std::fprintf(stderr, "the generated sheet could not be read\n");
            return -1;
        }
        best = std::min(best, seconds);
    }
    return best;
}

// The level step alone: a sheet read without the engine, then every level set through the reader's
// step with the engine installed. The ratio of the best times of the two sizes.
double levelStepRatio(const std::vector<uint8_t>& small, const std::vector<uint8_t>& large) {
    SheetReadHooks engine = sheetReadHooks();
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 9; ++round)
        for (int size = 0; size < 2; ++size) {
            SheetReadHooks none;
            sheetReadHooks() = none;
            auto sheet = loadSheetBytes(size ? large : small, "bench.chr");
            sheetReadHooks() = engine;
            auto start = Clock::now();
            setSheetItemLevels(*sheet);
            best[size] = std::min(best[size], std::chrono::duration<double>(Clock::now() - start).count());
        }
    return best[1] / best[0];
}

}  // namespace

int main() {
    installItemValueEngine();
    std::vector<uint8_t> small = packBlocks(generatedSheet(1000));
    std::vector<uint8_t> large = packBlocks(generatedSheet(4000));
    // The sizes take turns, so that both meet the allocator in the same state.
    double smallTime = 1e9, largeTime = 1e9;
    for (int round = 0; round < 9; ++round) {
        largeTime = std::min(largeTime, secondsToOpen(large, 1));
        smallTime = std::min(smallTime, secondsToOpen(small, 1));
    }
    if (smallTime < 0 || largeTime < 0)
        return 1;
    std::printf("open 1000 items: %.4f s, %.0f items/s\n", smallTime, 1000 / smallTime);
    std::printf("open 4000 items: %.4f s, %.0f items/s\n", largeTime, 4000 / largeTime);
    std::printf("4000/1000 time ratio: %.2f (must stay below 5)\n", largeTime / smallTime);

    std::printf("setting every level (the engine's share of opening): 4000/1000 time ratio %.2f\n",
                levelStepRatio(small, large));

    auto sheet = loadSheetBytes(large, "bench.chr");
    ListWindow& list = sheet->lists[0];
    ListItem* item = findItem(list.items, "I0_500");
    const char* levels[] = {"13", "12"};
    double best = 1e9;
    long long evaluations = 0;
    for (int run = 0; run < 10; ++run) {
        long long before = recomputeCounters().evaluations;
        auto start = Clock::now();
        if (!setItemLevel(sheet.get(), &list, item, levels[run % 2], true, true)) {
            std::fprintf(stderr, "the level was refused\n");
            return 1;
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        evaluations = recomputeCounters().evaluations - before;
    }
    std::printf("change one level on 4000 items: %.1f us, %lld formulas re-evaluated\n", best * 1e6, evaluations);
    return largeTime / smallTime < 5 ? 0 : 1;
}
