// Dropping dragged rows on a generated sheet of 1,000 and of 4,000 items: every row of one list
// moved after the first row of the other list and back (the large over the small printed at the
// end; linear is 4).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "base/list_box.h"
#include "bench/size_ratio.h"
#include "core_services.h"
#include "rules/item_drop.h"
#include "rules/item_transfer.h"
#include "rules/list_view.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// n items in Skills and n in Gear, each list shown in a list box.
struct BenchSheet {
    std::unique_ptr<FileInfo> sheet = std::make_unique<FileInfo>();
    MemoryListBox skills{ListBox::MultiSelect | ListBox::NoSelectOnAdd};
    MemoryListBox gear{ListBox::MultiSelect | ListBox::NoSelectOnAdd};

    // Appends through a tail pointer, so building a list takes time in proportion to n. The boxes
    // are filled last, once the items are linked.
    explicit BenchSheet(int n) {
        sheet->id = 1;
        sheet->symbolTable = newSheetSymbolTable(sheet.get());
        sheet->listCount = 2;
        sheet->lists[0].name = "Skills";
        sheet->lists[1].name = "Gear";
        for (int l = 0; l < 2; ++l) {
            ListWindow& list = sheet->lists[static_cast<size_t>(l)];
            list.sheet = sheet.get();
            // Null at the start of each list, which makes the first item the list's head.
            ListItem* tail = nullptr;
            for (int i = 0; i < n; ++i) {
                auto* item = new ListItem;
                item->name = (l == 0 ? "Skill " : "Kit ") + std::to_string(i);
                item->totalCost = static_cast<float>(i % 10);
                item->sheet = sheet.get();
                item->list = &list;
                (tail ? tail->next : list.items) = item;
                tail = item;
            }
        }
        fillListBox(skills, sheet->lists[0].items, nullptr, {});
        fillListBox(gear, sheet->lists[1].items, nullptr, {});
    }
    // The symbol table is detached first and freed last, so it still exists while the sheet's
    // items are being released.
    ~BenchSheet() {
        SymbolTable* table = sheet->symbolTable;
        sheet->symbolTable = nullptr;
        releaseSheetResources(*sheet);
        freeSheetSymbolTable(table);
    }
};

// Each pass moves the Skills rows into Gear and back, so the next pass again starts with n rows in
// each list.
void BM_DropAllAndBack(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    BenchSheet world(n);
    FileInfo* sheet = world.sheet.get();
    ListPlace skills{sheet, &sheet->lists[0], &world.skills};
    ListPlace gear{sheet, &sheet->lists[1], &world.gear};
    int moved = 0;
    for (auto _ : state) {
        for (auto [from, to] : {std::pair{skills, gear}, std::pair{gear, skills}}) {
            // The number of rows to drag, n both ways. With n = 1000, Skills gives 1000 - 0; Gear
            // then holds 2000 rows, less its own 1000. The moved rows sit after Gear's first row,
            // hence the start at 1 on the way back.
            int rows = from.box->count() - (from.list == skills.list ? 0 : n);
            from.box->setCurSel(from.list == skills.list ? 0 : 1);
            from.box->selectRange(from.list == skills.list ? 0 : 1, rows);
            // A new set for each drop, collected after the selection is made because it is
            // gathered from the box.
            ItemTransferSet set(sheet);
            set.collect(sheet, *from.box);
            moved = dropItems(false, from, to, 0, set).transferred;
        }
    }
    // Holds the count of the last drop only, the one back into Skills.
    state.counters["moved"] = moved;
    // An item here is a row's whole round trip, two moves.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DropAllAndBack)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    // The services are installed before any benchmark builds a sheet or drops rows.
    scrivan::installCoreServices();
    return scrivan::bench::runWithSizeRatios(argc, argv, {{"BM_DropAllAndBack/4000", "BM_DropAllAndBack/1000"}});
}
