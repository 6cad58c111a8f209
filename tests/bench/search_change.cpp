// Search and Change over one list of a sheet, at 2,500 and 10,000 rows (the large over the small
// printed at the end; linear is 4): Find Next from the first row to the last, and Change All of every
// item's level ("1" to "2", each change setting the item again with its effects) and of every item's
// cost formula ("x*2" to "x*3"). Bases carry the costs' inputs; every 50th item adjusts the base its
// cost reads, and the dialog shows the total.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/size_ratio.h"
#include "format/block_container.h"
#include "items/item_values.h"
#include "rules/search_change.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"

namespace {

using namespace scrivan;

constexpr int Bases = 20;

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string flatSheet(int rows) {
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Bench\nlevel 1\n"
                       "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"LC00\" 8 8 60 10 right Total\nend\n"
                       "list \"L00\"\n\tcatname \"L00\"\n\tformat \"%0ln%-8rc\"\n\tvar LC00 0\n";
    for (int b = 0; b < Bases; ++b)
        text += "\titem \"Base " + twoDigits(b) + "\"\n\t\tvarname \"B" + twoDigits(b) +
                "\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n\t\tcheckexp \"x>=1 and x<=40\"\n";
    for (int i = Bases + 10; i < rows + 10; ++i) {
        std::string base = "B" + twoDigits(i % Bases);
        text += "\titem \"Item " + std::to_string(i) + "\"\n\t\tvarname \"V" + std::to_string(i) +
                "\"\n\t\tlevel \"1\"\n\t\tformula \"x*2+integer((" + base + "+&" + base +
                ")/4)\"\n\t\tcheckexp \"x>=1 and x<=9\"\n";
        if (i % 50 == 7)
            text += "\t\tadj \"" + base + "+1\"\n";
    }
    return text + "end\nend\n";
}

void changeAll(benchmark::State& state, int field, const char* find, const char* replace) {
    installItemValueEngine();
    int rows = static_cast<int>(state.range(0));
    std::vector<uint8_t> bytes = packBlocks(flatSheet(rows));
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = loadSheetBytes(bytes, "bench.chr");
        if (!sheet) {
            state.SkipWithError("the generated sheet could not be read");
            return;
        }
        float before = sheet->lists[0].total;
        SearchState search;
        search.findText = find;
        search.newValue = replace;
        search.searchField = 1 + field;
        search.ignoreCase = false;
        state.ResumeTiming();
        int changes = 0;
        if (startSearch(search, sheet.get(), &sheet->lists[0], sheet->lists[0].items) && findNextMatch(search))
            changes = changeAllMatches(search);
        state.PauseTiming();
        if (changes < rows - Bases || sheet->lists[0].total == before) {
            state.SkipWithError("Change All did not change every item");
            return;
        }
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// Find Next from the first row to the only match, in the last row.
void BM_FindNextToTheLastRow(benchmark::State& state) {
    installItemValueEngine();
    int rows = static_cast<int>(state.range(0));
    auto sheet = loadSheetBytes(packBlocks(flatSheet(rows)), "bench.chr");
    if (!sheet) {
        state.SkipWithError("the generated sheet could not be read");
        return;
    }
    std::string last = "Item " + std::to_string(rows + 9);
    for (auto _ : state) {
        SearchState search;
        search.findText = last;
        search.searchField = 1 + FieldName;
        if (!startSearch(search, sheet.get(), &sheet->lists[0], sheet->lists[0].items) || !findNextMatch(search) ||
            search.item->name != last) {
            state.SkipWithError("the last row was not found");
            return;
        }
    }
    state.counters["rows"] = rows;
}

void BM_ChangeAllLevels(benchmark::State& state) { changeAll(state, FieldValue, "1", "2"); }
void BM_ChangeAllCostFormulas(benchmark::State& state) { changeAll(state, FieldCostExpression, "x*2", "x*3"); }

BENCHMARK(BM_FindNextToTheLastRow)->Arg(2500)->Arg(10000)->ArgName("rows")->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeAllLevels)->Arg(2500)->Arg(10000)->ArgName("rows")->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeAllCostFormulas)->Arg(2500)->Arg(10000)->ArgName("rows")->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return scrivan::bench::runWithSizeRatios(
        argc, argv,
        {{"BM_FindNextToTheLastRow/rows:10000", "BM_FindNextToTheLastRow/rows:2500"},
         {"BM_ChangeAllLevels/rows:10000", "BM_ChangeAllLevels/rows:2500"},
         {"BM_ChangeAllCostFormulas/rows:10000", "BM_ChangeAllCostFormulas/rows:2500"}});
}
