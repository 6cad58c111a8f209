// Selection rules over master lists of 5,000 and 20,000 items (each rule kind, and all together as
// one active rule set), and the sheet-wide collection of unsatisfied items on sheets of 1,000 and
// 4,000 items; the ratio of the large size to the small one (the fastest of five repetitions each)
// is printed at the end (linear: 4).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/size_ratio.h"
#include "formula/symbol_table.h"
#include "rules/requirement_eval.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

const char* const Categories[] = {"Combat", "Magic", "Knowledge", "Social", "Craft", "Firearms", "Outdoor"};
const char* const DataSheets[] = {"CORE", "EXP1", "EXP2", "HOUS"};

// Names of one width at every size, so that comparing names costs the same per item.
std::string skillName(int number) {
    std::string digits = std::to_string(number);
    return "Skill " + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

ListItem* benchItem(int i) {
    auto* item = new ListItem;
    item->name = skillName(i / 2);  // neighbours share names, for DuplicatesOnly
    item->category = std::string(Categories[i % 7]) + ";" + Categories[(i / 7) % 7];
    item->dataSheetId = DataSheets[i % 4];
    item->totalCost = static_cast<float>(i % 10);
    return item;
}

// A master list of n items in sublists of 50, with a game system whose rules are all enabled.
struct RuleWorld {
    GameSystem system;
    FileInfo sheet;
    MasterList* master = nullptr;

    explicit RuleWorld(int n) {
        system.name = "Bench";
        master = new MasterList;
        master->name = "Skills";
        system.masterLists = master;
        ListItem** tail = &master->items;
        for (int i = 0; i < n; i += 50) {
            auto* sublist = new ListItem;
            sublist->kind = ItemSublist;
            sublist->name = "Group " + std::to_string(i / 50);
            ListItem** child = &sublist->children;
            for (int j = i; j < n && j < i + 50; ++j) {
                *child = benchItem(j);
                (*child)->parent = sublist;
                child = &(*child)->next;
            }
            *tail = sublist;
            tail = &sublist->next;
        }
        sheet.symbolTable = newSymbolTable();
        sheet.gameSystem = &system;
    }
    ~RuleWorld() {
        freeRuleMaps(system);
        freeItemChain(master->items);
        delete master;
        system.masterLists = nullptr;
        freeSymbolTable(sheet.symbolTable);
        sheet.symbolTable = nullptr;
    }

    void addRule(std::string_view type, std::string_view category, std::string_view name, std::string_view value) {
        RuleMap& map = ruleMapFor(system, category);
        SelectionRule* rule = map.set(createRule(&system, type, "Rules\\Bench", category, name, value, "d"));
        rule->enabled = true;
    }
};

void addAllKinds(RuleWorld& world) {
    world.addRule(SuppressCategoryRuleType, "", "No firearms", "Firearms;!Combat;Outdoor");
    std::string names;
    for (int i = 0; i < 40; ++i)
        names += skillName(i * 97) + ";";
    world.addRule(SuppressItemRuleType, "Skills", "Banned", names);
    world.addRule(SuppressItemPrefixRuleType, "Skills", "Prefix", "Skill 0009;Skill 001234;Old ");
    world.addRule(SuppressDatasheetIdRuleType, "Skills", "House", "HOUS;EXP2");
    world.addRule(ExpressionRuleType, "Skills", "Expression", "1+2>2");
}

int applyRules(ActiveRuleSet& rules, ListItem* chain) {
    int shown = 0;
    ListItem* previous = nullptr;
    for (ListItem* item = chain; item; previous = item, item = item->next) {
        if (item->isSublist())
            shown += applyRules(rules, item->children);
        else if (rules.allows(item, previous))
            ++shown;
    }
    return shown;
}

void runRuleSet(benchmark::State& state, RuleWorld& world) {
    std::unique_ptr<ActiveRuleSet> rules = buildActiveRules(&world.sheet, "Skills");
    int shown = 0;
    for (auto _ : state) {
        shown = applyRules(*rules, world.master->items);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = shown;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same walk with the caches emptied before each pass, as when a list is opened once: both sizes
// then start from memory, and the ratio shows the work rather than which size fits the cache.
void BM_AllRulesCold(benchmark::State& state) {
    RuleWorld world(static_cast<int>(state.range(0)));
    addAllKinds(world);
    std::unique_ptr<ActiveRuleSet> rules = buildActiveRules(&world.sheet, "Skills");
    std::vector<char> evict(64u << 20);
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < evict.size(); i += 64)
            evict[i] = static_cast<char>(evict[i] + 1);
        benchmark::ClobberMemory();
        state.ResumeTiming();
        shown = applyRules(*rules, world.master->items);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = shown;
}

void BM_AllRules(benchmark::State& state) {
    RuleWorld world(static_cast<int>(state.range(0)));
    addAllKinds(world);
    runRuleSet(state, world);
}

void BM_ListRules(benchmark::State& state) {
    RuleWorld world(static_cast<int>(state.range(0)));
    world.addRule(SuppressCategoryRuleType, "", "No firearms", "Firearms;!Combat;Outdoor");
    world.addRule(SuppressItemPrefixRuleType, "Skills", "Prefix", "Skill 0009;Skill 001234;Old ");
    world.addRule(SuppressDatasheetIdRuleType, "Skills", "House", "HOUS;EXP2");
    runRuleSet(state, world);
}

void BM_DuplicatesOnly(benchmark::State& state) {
    RuleWorld world(static_cast<int>(state.range(0)));
    world.addRule(SuppressItemRuleType, "Skills", "Banned", skillName(1) + ";" + skillName(2));
    ruleMapFor(world.system, "Skills").lookup("Banned")->duplicatesOnly = true;
    runRuleSet(state, world);
}

// A sheet of n items in one list, each requiring another item and a category count.
void BM_CollectUnsatisfied(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    auto sheet = std::make_unique<FileInfo>();
    sheet->symbolTable = newSymbolTable();
    sheet->listCount = 2;
    sheet->lists[0].name = "Skills";
    sheet->lists[1].name = "Gear";
    ListItem** tail = &sheet->lists[0].items;
    for (int i = 0; i < n; ++i) {
        ListItem* item = benchItem(i);
        item->requirements = skillName((i * 7) % n) + ";Skills:" + skillName(i / 3) + ">=0|$1~!Gear:Rope";
        *tail = item;
        tail = &item->next;
    }
    int unsatisfied = 0;
    for (auto _ : state) {
        collectUnsatisfiedItems(sheet.get());
        unsatisfied = static_cast<int>(unsatisfiedRecords().size());
    }
    freeUnsatisfiedRecords();
    state.counters["unsatisfied"] = unsatisfied;
    state.SetItemsProcessed(state.iterations() * n);
    SymbolTable* table = sheet->symbolTable;
    sheet->symbolTable = nullptr;
    releaseSheetResources(*sheet);
    freeSymbolTable(table);
}

BENCHMARK(BM_AllRules)->Arg(5000)->Arg(20000)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllRulesCold)->Arg(5000)->Arg(20000)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRules)->Arg(5000)->Arg(20000)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicatesOnly)->Arg(5000)->Arg(20000)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectUnsatisfied)->Arg(1000)->Arg(4000)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    return scrivan::bench::runWithSizeRatios(argc, argv,
                                             {{"BM_AllRules/20000", "BM_AllRules/5000"},
                                              {"BM_AllRulesCold/20000", "BM_AllRulesCold/5000"},
                                              {"BM_ListRules/20000", "BM_ListRules/5000"},
                                              {"BM_DuplicatesOnly/20000", "BM_DuplicatesOnly/5000"},
                                              {"BM_CollectUnsatisfied/4000", "BM_CollectUnsatisfied/1000"}});
}
