// Checking every requirement of a generated sheet (what "Check All Requirements" shows) at 1,000 and 4,000 items, and adding an item with automatic items then deleting it with
// them on sheets of those sizes; the ratio of the large size to the small one is printed at the end
// (linear: 4).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/size_ratio.h"
#include "items/item_values.h"
#include "rules/list_item_edit.h"
#include "rules/requirement_check.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

const char* const Categories[] = {"Combat", "Magic", "Lore", "Social", "Craft"};
const char* const ListNames[] = {"Skills", "Gear", "Traits", "Spells"};

// Each requirement form and separator, naming items spread over the sheet.
std::string requirementFor(int i, int n) {
    int other = (i * 7919) % n;
    std::string name = "Item " + std::to_string(other);
    const char* list = ListNames[other % 4];
    switch (i % 6) {
    case 0: return std::string(list) + ":" + name + ">=2";
    case 1: return name + ";" + list + ":" + name + "|$Fortune>1";
    case 2: return "#2,Skills:Combat~!Traits:Item " + std::to_string((other + 1) % n);
    case 3: return "#3,2,Gear::Needs a varied kit";
    case 4: return "#5,Spells>=3|" + std::string(list) + ":" + name;
    default: return "$Fortune+" + std::to_string(i % 5) + ">2;" + std::string(list) + ":" + name + "<9";
    }
}

struct BenchSheet {
    std::unique_ptr<FileInfo> sheet = std::make_unique<FileInfo>();

    // n items over four lists, one in three carrying a requirement.
    explicit BenchSheet(int n, bool withRequirements) {
        sheet->symbolTable = newSheetSymbolTable(sheet.get());
        defineSheetVariable(sheet->symbolTable, "Fortune", "2");
        defineSheetVariable(sheet->symbolTable, "Load", "0");
        sheet->listCount = 4;
        ListItem* tails[4] = {};
        for (int l = 0; l < 4; ++l) {
            sheet->lists[l].name = ListNames[l];
            sheet->lists[l].sheet = sheet.get();
        }
        for (int i = 0; i < n; ++i) {
            ListWindow& list = sheet->lists[i % 4];
            auto* item = new ListItem;
            item->name = "Item " + std::to_string(i);
            item->category = Categories[i % 5];
            item->totalCost = static_cast<float>(i % 10);
            item->sheet = sheet.get();
            item->list = &list;
            item->position = i / 4;
            if (withRequirements && i % 3 == 0)
                item->requirements = requirementFor(i, n);
            if (tails[i % 4])
                tails[i % 4]->next = item;
            else
                list.items = item;
            tails[i % 4] = item;
        }
    }
    ~BenchSheet() {
        SymbolTable* table = sheet->symbolTable;
        sheet->symbolTable = nullptr;
        releaseSheetResources(*sheet);
        freeSheetSymbolTable(table);
    }
};

void BM_CheckAllRequirements(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    BenchSheet world(n, true);
    int unsatisfied = 0;
    for (auto _ : state)
        unsatisfied = static_cast<int>(checkAllRequirements(world.sheet.get()).size());
    state.counters["unsatisfied"] = unsatisfied;
    state.SetItemsProcessed(state.iterations() * n);
}

// An owner that brings five items into two lists, added at the end of Traits and deleted again.
void BM_AddAndDeleteWithAutoItems(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    BenchSheet world(n, false);
    FileInfo* sheet = world.sheet.get();
    int added = 0;
    for (auto _ : state) {
        auto* owner = new ListItem;
        owner->name = "Owner";
        owner->autoItems = "Extra A;Extra B;?list:Gear;Extra C;?adj:Load+1;Extra D;Extra E";
        owner->adjustments = "Load+2";
        if (!addItemToList(sheet, &sheet->lists[2], nullptr, owner, nullptr, nullptr, true)) {
            discardItem(owner);
            state.SkipWithError("the owner was not added");
            break;
        }
        added = 0;
        for (const ListItem* item = sheet->lists[1].items; item; item = item->next)
            added += item->autoParentId == owner->autoId;
        deleteItemWithAutoItems(sheet, &sheet->lists[2], owner);
    }
    state.counters["inGear"] = added;
    state.SetItemsProcessed(state.iterations() * 6);
}

BENCHMARK(BM_CheckAllRequirements)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAndDeleteWithAutoItems)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    return scrivan::bench::runWithSizeRatios(argc, argv,
                                             {{"BM_CheckAllRequirements/4000", "BM_CheckAllRequirements/1000"},
                                              {"BM_AddAndDeleteWithAutoItems/4000", "BM_AddAndDeleteWithAutoItems/1000"}});
}
