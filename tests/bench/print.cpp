// Printing through the sample template: producing and laying out the pages of a generated sheet
// (the sample character template with 1,000 or 4,000 items over its four item lists) and drawing
// them on the recording canvas, as pages per second and the 4,000 / 1,000 time ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/host.h"
#include "base/settings.h"
#include "bench/size_ratio.h"
#include "core_services.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "print/page_production.h"
#include "print/recording_canvas.h"
#include "print/template_drawing.h"
#include "print/template_reader.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "print/engine_template_filter.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

constexpr int32_t Resolution = 300;
constexpr const char* ItemLists[] = {"Advantages", "Disadvantages", "Skills", "Equipment"};

class SilentHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return 1; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
};

struct Fixture {
    std::unique_ptr<FileInfo, void (*)(FileInfo*)> sheet{nullptr, nullptr};
    std::unique_ptr<PrintTemplate> tmpl;
};

// The sample template and the sample character template with `items` generated items.
Fixture& fixture(int items) {
    static SilentHost host;
    static MemorySettingsStore store;
    static std::map<int, Fixture> made;
    auto found = made.find(items);
    if (found != made.end())
        return found->second;
    setHost(&host);
    setSettingsStore(&store);
    setSourceDirectory(SCRIVAN_SAMPLE_DIR);
    installGameSystemHooks();
    installCoreServices();
    Fixture& f = made[items];
    f.tmpl = readPrintTemplateFile((fs::path(SCRIVAN_SAMPLE_DIR) / "dravik.prt").string());
    f.sheet = loadSheetFile(fs::path(SCRIVAN_SAMPLE_DIR) / "dravik.cst");
    if (!f.tmpl || !f.sheet)
        return f;
    for (int i = 0; i < items; ++i) {
        ListWindow* list = findList(f.sheet.get(), ItemLists[i % 4]);
        ListItem** tail = &list->items;
        while (*tail)
            tail = &(*tail)->next;
        auto* item = new ListItem;
        item->name = (i % 3 ? "Reed Knife " : "Lantern of the Narrows, well trimmed ") + std::to_string(i);
        item->totalCost = static_cast<float>(i % 40);
        item->level.type = TypeInteger;
        item->level.i = i % 6 + 1;
        *tail = item;
    }
    measureTemplate(*f.tmpl, Resolution, Resolution);
    return f;
}

void BM_PrintSheet(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    if (!f.tmpl || !f.sheet) {
        state.SkipWithError("the sample template or character template did not read");
        return;
    }
    EngineTemplateFilter filter;
    int64_t pages = 0;
    for (auto _ : state) {
        RecordingCanvas canvas(Resolution, Resolution);
        std::unique_ptr<PrintTemplate> prepared = preparePrintTemplate(canvas, *f.tmpl, f.sheet.get(), filter);
        if (!prepared) {
            state.SkipWithError("no pages were produced");
            return;
        }
        renderPreparedPages(*prepared, canvas, f.sheet.get(), &filter);
        pages = static_cast<int64_t>(canvas.pages.size());
        benchmark::DoNotOptimize(canvas.pages.data());
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintSheet)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
}  // namespace scrivan

int main(int argc, char** argv) {
    return scrivan::bench::runWithSizeRatios(argc, argv, {{"BM_PrintSheet/4000", "BM_PrintSheet/1000"}});
}
