// Script interpreter measurements: a loop of assignments, arithmetic and an if, run for 10,000 and
// 100,000 passes (statements per second, and how the time grows with the passes), beside the same
// loop in Lua 5.4 in the same run when it is available.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/host.h"
#include "base/message_style.h"
#include "script/script_runs.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"

#ifdef SCRIVAN_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

using namespace scrivan;
using Clock = std::chrono::steady_clock;

class QuietHost final : public Host {
public:
    int runMessageDialog(const MessageRequest& request) override { return defaultButtonOf(request.style); }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
};

// Statements in the body of one pass: two assignments and an if (whose own assignment runs on some
// passes and is not counted).
constexpr int StatementsPerPass = 3;

std::string scriptLoop(int passes) {
    return "a = 0; b = 1;\n"
           "for (i = 0; i < " + std::to_string(passes) + "; i = i + 1)\n"
           "  a = a + i * 2;\n"
           "  b = b + 1;\n"
           "  if (a > 1000) a = a - 1000; endif\n"
           "endfor\n";
}

std::string luaLoop(int passes) {
    return "a = 0; b = 1\n"
           "for i = 0, " + std::to_string(passes - 1) + " do\n"
           "  a = a + i * 2\n"
           "  b = b + 1\n"
           "  if a > 1000 then a = a - 1000 end\n"
           "end\n";
}

struct SheetFree {
    void operator()(FileInfo* sheet) const { freeSheet(sheet); }
};

std::unique_ptr<FileInfo, SheetFree> emptySheet() {
    std::unique_ptr<FileInfo, SheetFree> sheet(new FileInfo);
    initFileInfo(*sheet);
    sheet->gameSystemName = "Bench";
    return sheet;
}

// Seconds for one run of the script loop.
double scriptSeconds(FileInfo& sheet, const std::string& text) {
    auto start = Clock::now();
    int ok = runSheetScript(&sheet, nullptr, "bench.scp", text);
    auto end = Clock::now();
    if (!ok)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

void BM_ScriptLoop(benchmark::State& state) {
    static QuietHost host;
    setHost(&host);
    const int passes = static_cast<int>(state.range(0));
    auto sheet = emptySheet();
    std::string text = scriptLoop(passes);
    double seconds = 0;
    for (auto _ : state) {
        double run = scriptSeconds(*sheet, text);
        if (run < 0) {
            state.SkipWithError("the script failed");
            return;
        }
        seconds += run;
    }
    double statements = static_cast<double>(state.iterations()) * passes * StatementsPerPass;
    state.counters["statements_per_s"] = statements / seconds;
}
BENCHMARK(BM_ScriptLoop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The growth of the time with the passes: 100,000 passes over 10,000 (10 for a linear interpreter).
void BM_ScriptLoopGrowth(benchmark::State& state) {
    static QuietHost host;
    setHost(&host);
    auto sheet = emptySheet();
    std::string small = scriptLoop(10000);
    std::string large = scriptLoop(100000);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += scriptSeconds(*sheet, small);
        largeSeconds += scriptSeconds(*sheet, large);
    }
    state.counters["time_100000_over_10000"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_ScriptLoopGrowth)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef SCRIVAN_BENCH_LUA
// The same loop in Lua 5.4 (global variables, as the script's are named variables of a table), timed
// in the same run; the ratio is the script's time over Lua's.
void BM_ScriptLoopVersusLua(benchmark::State& state) {
    static QuietHost host;
    setHost(&host);
    const int passes = 100000;
    auto sheet = emptySheet();
    std::string text = scriptLoop(passes);
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    luaL_loadstring(lua, luaLoop(passes).c_str());
    int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    double scriptTotal = 0, luaTotal = 0;
    for (auto _ : state) {
        scriptTotal += scriptSeconds(*sheet, text);
        auto start = Clock::now();
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_pcall(lua, 0, 0, 0);
        luaTotal += std::chrono::duration<double>(Clock::now() - start).count();
    }
    double statements = static_cast<double>(state.iterations()) * passes * StatementsPerPass;
    state.counters["script_statements_per_s"] = statements / scriptTotal;
    state.counters["lua_statements_per_s"] = statements / luaTotal;
    state.counters["script_time_over_lua"] = scriptTotal / luaTotal;
    lua_close(lua);
}
BENCHMARK(BM_ScriptLoopVersusLua)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
