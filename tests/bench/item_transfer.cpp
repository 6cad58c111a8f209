// Moving items through the clipboard on generated sheets of 1,000 and 4,000 items, a fifth of them
// with an item they added in another list: collecting a whole list with its associated items, and
// cutting it all then pasting it back. The ratio of the large size to the small one is printed at
// the end (linear: 4).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/list_box.h"
#include "base/program_clipboard.h"
#include "bench/size_ratio.h"
#include "core_services.h"
#include "rules/item_clipboard_ops.h"
#include "rules/item_transfer.h"
#include "rules/list_view.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

struct BenchSheet {
    std::unique_ptr<FileInfo> sheet = std::make_unique<FileInfo>();
    MemoryListBox box{ListBox::MultiSelect | ListBox::NoSelectOnAdd};

    // n items in Skills; every fifth added an item to Gear.
    explicit BenchSheet(int n) {
        sheet->id = 1;
        sheet->symbolTable = newSheetSymbolTable(sheet.get());
        sheet->listCount = 2;
        sheet->lists[0].name = "Skills";
        sheet->lists[1].name = "Gear";
        ListItem* tails[2] = {};
        auto append = [&](int l, ListItem* item) {
            ListWindow& list = sheet->lists[static_cast<size_t>(l)];
            list.sheet = sheet.get();
            item->sheet = sheet.get();
            item->list = &list;
            (tails[l] ? tails[l]->next : list.items) = item;
            tails[l] = item;
        };
        for (int i = 0; i < n; ++i) {
            auto* item = new ListItem;
            item->name = "Skill " + std::to_string(i);
            item->totalCost = static_cast<float>(i % 10);
            append(0, item);
            if (i % 5 == 0) {
                item->autoId = i + 1;
                auto* added = new ListItem;
                added->name = "Kit " + std::to_string(i);
                added->autoParentId = i + 1;
                append(1, added);
            }
        }
        sheet->nextAutoId = n + 1;
        fillListBox(box, sheet->lists[0].items, nullptr, {});
    }
    ~BenchSheet() {
        freeClipboardCopy();
        SymbolTable* table = sheet->symbolTable;
        sheet->symbolTable = nullptr;
        releaseSheetResources(*sheet);
        freeSheetSymbolTable(table);
    }
    void selectAll() { box.selectRange(0, box.count() - 1); }
};

void BM_CollectWithAssociated(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    BenchSheet world(n);
    world.selectAll();
    size_t associated = 0;
    for (auto _ : state) {
        ItemTransferSet set(world.sheet.get());
        set.collect(world.sheet.get(), world.box);
        associated = set.associated().empty() ? 0 : set.associated()[0].items.size();
    }
    state.counters["associated"] = static_cast<double>(associated);
    state.SetItemsProcessed(state.iterations() * n);
}

// Cut of the whole list with what it added, then Paste into the emptied list: ids kept.
void BM_CutAndPasteBack(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    BenchSheet world(n);
    FileInfo* sheet = world.sheet.get();
    int pasted = 0;
    for (auto _ : state) {
        world.selectAll();
        auto set = std::make_unique<ItemTransferSet>(sheet);
        set->collect(sheet, world.box);
        if (!cutItems(sheet, &sheet->lists[0], &world.box, std::move(set), true)) {
            state.SkipWithError("the cut failed");
            break;
        }
        int row = -1;
        pasted = pasteItems(sheet, &sheet->lists[0], &world.box, row);
    }
    state.counters["pasted"] = pasted;
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_CollectWithAssociated)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutAndPasteBack)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    // What the program installs at start, among it the value engine forgetting the state it keeps
    // for an item once the item is freed (without it the engine holds one more per freed copy).
    scrivan::installCoreServices();
    return scrivan::bench::runWithSizeRatios(argc, argv,
                                             {{"BM_CollectWithAssociated/4000", "BM_CollectWithAssociated/1000"},
                                              {"BM_CutAndPasteBack/4000", "BM_CutAndPasteBack/1000"}});
}
