// Throughput of filter runs: the sample's HTML page filter over a sample character whose lists are
// filled with generated items (1,000 and 4,000, each list a quarter, with options and sublists),
// as MB/s of output, and the time of the large sheet over the small one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/host.h"
#include "base/settings.h"
#include "core_services.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_run.h"
#include "formula/values.h"
#include "gamesystem/data_sheet_loading.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "size_ratio.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Times runFilter turning a sample character sheet into HTML at two sheet sizes. The fixture
// function installs the host, settings store and core services once, then loads the sheet and its
// filter, pads four lists with generated items and keeps the result in a static map, one entry per
// size. The benchmark asks for its fixture before the timed loop, so loading and padding stay out
// of the figures. Sheets are kept for the whole process and are not rebuilt between repetitions.
const fs::path kSample = SCRIVAN_SAMPLE_DIR;

// Answers every dialog with 1 at once and only counts it, so a run can't stop to wait for a user.
class QuietHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override {
        ++messages;
        return 1;
    }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    int messages = 0;
};

ItemOption* textOption(std::string name, std::string value) {
    auto* option = new ItemOption;
    option->kind = OptionText;
    option->name = std::move(name);
    option->value = std::move(value);
    return option;
}

// Everything derives from i, so each run builds the same items. Item 4 becomes "Reed Charm 4" with
// level 4 and cost 2.0; item 6 takes the name holding & and <, characters that HTML output must
// treat specially. Only odd numbers carry an option.
ListItem* generatedItem(ListWindow& list, int i, ListItem* parent) {
    auto* item = new ListItem;
    item->name = (i % 3 ? "Reed Charm " : "Lantern of the Narrows & <Marsh> ") + std::to_string(i);
    item->sheet = list.sheet;
    // A nested item has a parent and no list; a top-level one has a list and no parent.
    item->list = parent ? nullptr : &list;
    item->parent = parent;
    item->level = integerValue(i % 7);
    item->cost = static_cast<float>(i % 40) * 0.5f;
    item->totalCost = item->cost;
    item->category = "Generated";
    if (i % 2)
        item->options = textOption("Make", i % 4 ? "Fine" : "Rough \"old\"");
    return item;
}

// Appends count items to the list: every tenth a sublist holding three of the items.
void fillList(ListWindow& list, int count) {
    // tail points at the link to fill next, so an empty list and one that already holds the
    // sample's items are handled alike.
    ListItem** tail = &list.items;
    while (*tail)
        tail = &(*tail)->next;
    for (int i = 0; i < count;) {
        // i is advanced before the test below, so item 9 is the first sublist and takes 10, 11 and
        // 12 as children. Children use up count too.
        ListItem* item = generatedItem(list, i++, nullptr);
        if (i % 10 == 0) {
            item->kind = ItemSublist;
            ListItem** child = &item->children;
            // The i < count test stops at the end of the quota: with count 250, item 249 becomes a
            // sublist without children.
            for (int c = 0; c < 3 && i < count; ++c, ++i) {
                *child = generatedItem(list, i, item);
                child = &(*child)->next;
            }
        }
        *tail = item;
        tail = &item->next;
    }
}

struct Fixture {
    std::unique_ptr<FileInfo, void (*)(FileInfo*)> sheet{nullptr, freeSheet};
    Filter filter;
};

Fixture& fixture(int items) {
    // Static because their addresses are handed out below; declared before fixtures, they also
    // outlive the sheets held there.
    static QuietHost host;
    static MemorySettingsStore store;
    static std::map<int, Fixture> fixtures;
    static bool prepared = [] {
        setHost(&host);
        setSettingsStore(&store);
        setSourceDirectory(kSample.string());
        installGameSystemHooks();
        installCoreServices();
        // The page writes the portrait beside itself: into a memory file system where there is one,
        // so that the disk's flush does not hide the filter's own time.
        std::error_code error;
        fs::path memory = "/dev/shm";
        fs::path out = (fs::is_directory(memory, error) ? memory : fs::temp_directory_path()) / "scrivan_bench_filter";
        fs::create_directories(out, error);
        setFilterOutputFolder(out.string());
        return true;
    }();
    (void)prepared;
    auto found = fixtures.find(items);
    if (found != fixtures.end())
        return found->second;
    // The entry exists before loading starts, so a failed load is remembered and not tried again.
    // References to map entries stay valid when the other size is added.
    Fixture& made = fixtures[items];
    made.sheet = loadSheetFile(kSample / "Examples" / "Dravik" / "osric_fenmoor.chr");
    if (!made.sheet || !loadFilter(made.sheet.get(), (kSample / "dravik_page.flt").string(), made.filter, true))
        return made;
    for (const char* name : {"Advantages", "Skills", "Spells", "Equipment"})
        if (ListWindow* list = findList(made.sheet.get(), name))
            fillList(*list, items / 4);
    return made;
}

void BM_HtmlPageFilter(benchmark::State& state) {
    Fixture& data = fixture(static_cast<int>(state.range(0)));
    if (!data.sheet || data.filter.body.empty()) {
        state.SkipWithError("the sample sheet or its HTML filter did not load");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::optional<std::string> output = runFilter(data.sheet.get(), data.filter, false);
        if (!output) {
            state.SkipWithError("the filter run failed");
            return;
        }
        // Only the last run's size is kept; the totals below multiply it by the iterations, which
        // relies on each run writing the same amount.
        bytes = output->size();
        benchmark::DoNotOptimize(output->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// ArgName puts "items:" into the benchmark names, as the pair in main spells them.
BENCHMARK(BM_HtmlPageFilter)->Arg(1000)->Arg(4000)->ArgName("items")->MinTime(1.0)->Repetitions(3)->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    return scrivan::bench::runWithSizeRatios(argc, argv, {{"BM_HtmlPageFilter/items:4000", "BM_HtmlPageFilter/items:1000"}});
}
