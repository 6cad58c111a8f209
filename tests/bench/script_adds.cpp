// A script of add statements, one after another, into the sample template's equipment: 1,250 and
// 5,000 adds in one run (the large over the small printed at the end; linear is 4), each a copy of
// a data-sheet item (some adjusting a variable) under a new name, so that the list the adds go into
// grows with the script. BM_ScriptAutoAdds adds an advantage that brings two automatic items (a
// lantern, and oil flasks of one variable name): each add takes an automatic-item id, looks for its
// items in the sheet and the data sheet, and finds a free variable name, in a sheet that grows
// with the script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/host.h"
#include "base/message_style.h"
#include "bench/size_ratio.h"
#include "core_services.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "script/script_runs.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"

namespace {

using namespace scrivan;

class QuietHost final : public Host {
public:
    int runMessageDialog(const MessageRequest& request) override {
        if (messages++ == 0)
            std::fprintf(stderr, "%s\n", request.text.c_str());
        return defaultButtonOf(request.style);
    }
    void systemMessageBox(const std::string&, const std::string&, int) override { ++messages; }
    int messages = 0;
};

std::string addsScript(int adds) {
    const char* skills[] = {"Boat-Hook", "Sling", "Reed Knife", "Lantern"};
    std::string text;
    for (int i = 0; i < adds; ++i)
        text += std::string("add Equipment.") + skills[i % 4] + " [" + skills[i % 4] + " " + std::to_string(i) + "];\n";
    return text;
}

std::string autoAddsScript(int adds) {
    std::string text;
    for (int i = 0; i < adds; ++i)
        text += "add Advantages.Lantern-Sworn [Lantern-Sworn " + std::to_string(i) + "];\n";
    return text;
}

int itemsIn(const FileInfo& sheet, const char* list) {
    int count = 0;
    for (int i = 0; i < sheet.listCount; ++i)
        if (sheet.lists[i].name == list)
            for (const ListItem* item = sheet.lists[i].items; item; item = item->next)
                ++count;
    return count;
}

void runAdds(benchmark::State& state, const std::string& text, const char* list, int adds) {
    static QuietHost host;
    setHost(&host);
    setSourceDirectory(SCRIVAN_SAMPLE_DIR);
    installGameSystemHooks();
    installCoreServices();
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = loadSheetFile(std::string(SCRIVAN_SAMPLE_DIR) + "/dravik.cst");
        if (!sheet) {
            state.SkipWithError("the sample template could not be read");
            return;
        }
        host.messages = 0;
        state.ResumeTiming();
        int ok = runSheetScript(sheet.get(), nullptr, "adds.scp", text);
        state.PauseTiming();
        int added = itemsIn(*sheet, list);
        if (!ok || host.messages != 0 || added < adds) {
            std::fprintf(stderr, "run %d, %d messages, %d items\n", ok, host.messages, added);
            state.SkipWithError("the adds did not all go in");
            return;
        }
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["adds"] = adds;
}

void BM_ScriptAdds(benchmark::State& state) {
    int adds = static_cast<int>(state.range(0));
    runAdds(state, addsScript(adds), "Equipment", adds);
}

void BM_ScriptAutoAdds(benchmark::State& state) {
    int adds = static_cast<int>(state.range(0));
    runAdds(state, autoAddsScript(adds), "Advantages", adds);
}

BENCHMARK(BM_ScriptAutoAdds)->Arg(1250)->Arg(5000)->ArgName("adds")->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptAdds)->Arg(1250)->Arg(5000)->ArgName("adds")->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    int result = scrivan::bench::runWithSizeRatios(argc, argv, {{"BM_ScriptAdds/adds:5000", "BM_ScriptAdds/adds:1250"},
                                                            {"BM_ScriptAutoAdds/adds:5000", "BM_ScriptAutoAdds/adds:1250"}});
    scrivan::freeAllGameSystems();
    return result;
}
