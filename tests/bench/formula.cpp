// Formula engine measurements: parseExp round trips, runs of compiled formulas (beside Lua 5.4 on the same
// arithmetic when it is available), recomputation of chains, stars and lattices, and defining many symbols.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "formula/dependencies.h"
#include "formula/expression.h"
#include "formula/expression_compiler.h"
#include "formula/interpreter.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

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

// The variables the formulas read, as a sheet defines them.
const char* const Variables[][2] = {
    {"a", "12"}, {"b", "7"}, {"c", "3.5"}, {"d", "2"}, {"e", "40"},
    {"Strength", "14"}, {"Dexterity", "12"}, {"level", "5"}, {"cost", "2.5"}, {"name", "'Sword'"},
};

// Must run before any formula of Corpus or Shared is compiled or parsed against the table. With
// these values bonus(Strength) + bonus(Dexterity) is (14 - 10) / 2 + (12 - 10) / 2 = 3.
void defineVariables(SymbolTable& table) {
    for (const auto& v : Variables)
        defineVariable(&table, v[0], v[1]);
    defineArray(&table, "costs[]", "1, 2, 4, 8, 16");
    defineProcedure(&table, "bonus(x)", "(x - 10) / 2");
}

// Formulas of the kind sheets hold: costs, levels, checks and requirement tests.
const char* const Corpus[] = {
    "Strength * 2 + level",
    "(Dexterity - 10) / 2",
    "level > 3 and Strength >= 13",
    "cost * 1.5 + 50%",
    "name = 'sword' ? 10 : 0",
    "costs[level] * 2 + costs[1]",
    "bonus(Strength) + bonus(Dexterity)",
    "level ^ 2 / 4 + 2½",
    "not (a < b) or c != d",
    "a mod 5 + e / 8 - d * 3",
};

// Arithmetic formulas that mean the same in both languages (5 to 15 instructions here).
const char* const Shared[] = {
    "a * 2 + b",
    "(a + b) * d - e",
    "a / 4 + b * 3 - c",
    "(a - b) * (c + d) / (e + 1)",
    "a * a + b * b - c * 3 + d",
};

struct Compiled {
    std::vector<ByteCode> code;
};

// A formula whose compiled length is zero or less is left out, so the result can be shorter than
// count. Callers therefore take their item counts from the returned vector.
std::vector<Compiled> compileAll(SymbolTable& table, const char* const* texts, size_t count) {
    std::vector<Compiled> out;
    for (size_t i = 0; i < count; ++i) {
        CodeBuffer buffer;
        int length = compileText(&table, texts[i], buffer);
        // Only the first length bytes are the formula's code; they are copied because the buffer
        // ends with this pass of the loop.
        if (length > 0)
            out.push_back({std::vector<ByteCode>(buffer.bytes.begin(), buffer.bytes.begin() + length)});
    }
    return out;
}

// Hands over the formula text on every pass, so the time includes reading the text as well as
// evaluating it. BM_RunCompiledCorpus runs the same formulas compiled beforehand; the difference
// between the two is roughly the cost of compiling.
void BM_ParseExpRoundTrip(benchmark::State& state) {
    SymbolTable table;
    defineVariables(table);
    TypedValue result = integerValue(0);
    for (auto _ : state) {
        for (const char* formula : Corpus) {
            parseExp(&table, formula, &result);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(Corpus)));
}
BENCHMARK(BM_ParseExpRoundTrip);

void BM_RunCompiledCorpus(benchmark::State& state) {
    SymbolTable table;
    defineVariables(table);
    // Compiled once, outside the timed loop.
    std::vector<Compiled> codes = compileAll(table, Corpus, std::size(Corpus));
    TypedValue result = integerValue(0);
    for (auto _ : state) {
        for (const Compiled& c : codes) {
            runCode(&table, "bench", c.code, &result);
            benchmark::DoNotOptimize(result);
        }
    }
    freeValue(result);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
}
BENCHMARK(BM_RunCompiledCorpus);

// Runs the purely numeric formulas that the Lua comparison also uses.
void BM_RunCompiledArithmetic(benchmark::State& state) {
    SymbolTable table;
    defineVariables(table);
    std::vector<Compiled> codes = compileAll(table, Shared, std::size(Shared));
    TypedValue result = integerValue(0);
    for (auto _ : state) {
        for (const Compiled& c : codes) {
            runCode(&table, "bench", c.code, &result);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
}
BENCHMARK(BM_RunCompiledArithmetic);

#ifdef SCRIVAN_BENCH_LUA
// The same arithmetic run by Lua 5.4 (globals for the variables, one chunk per formula), timed in the same
// run as the engine; the ratio is the engine's time over Lua's (below 1: the engine is faster).
void BM_ArithmeticEngineVersusLua(benchmark::State& state) {
    SymbolTable table;
    defineVariables(table);
    std::vector<Compiled> codes = compileAll(table, Shared, std::size(Shared));
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    for (const auto& v : Variables) {
        // The one string variable is skipped, since the Shared formulas read numbers only.
        if (v[1][0] == '\'')
            continue;
        std::string assignment = std::string(v[0]) + " = " + v[1];
        luaL_dostring(lua, assignment.c_str());
    }
    std::vector<int> chunks;
    for (const char* formula : Shared) {
        // "return a * 2 + b" makes the chunk hand its value back to the caller. Loading happens
        // here, before the clock starts, just as the engine's formulas are already compiled.
        std::string chunk = std::string("return ") + formula;
        luaL_loadstring(lua, chunk.c_str());
        // luaL_ref pops the compiled chunk and keeps it in the registry under an integer key,
        // which also protects it from garbage collection.
        chunks.push_back(luaL_ref(lua, LUA_REGISTRYINDEX));
    }
    // With five formulas this makes 100,000 evaluations a side between clock readings, so the cost
    // of reading the clock hardly counts.
    const int rounds = 20000;
    double engineSeconds = 0, luaSeconds = 0, checksum = 0;
    TypedValue result = integerValue(0);
    for (auto _ : state) {
        auto start = Clock::now();
        for (int r = 0; r < rounds; ++r)
            for (const Compiled& c : codes) {
                runCode(&table, "bench", c.code, &result);
                // Both sides add their results to checksum, which is used after the loop, so
                // neither side's results can be dropped as unused. The type decides which field
                // holds the number.
                checksum += result.type == TypeFloat ? result.f : result.i;
            }
        auto middle = Clock::now();
        for (int r = 0; r < rounds; ++r)
            for (int chunk : chunks) {
                // The call consumes the pushed chunk and leaves one value, which the pop removes.
                // Without the pop the Lua stack would grow by one slot per evaluation.
                lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
                lua_pcall(lua, 0, 1, 0);
                checksum += lua_tonumber(lua, -1);
                lua_pop(lua, 1);
            }
        auto end = Clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        luaSeconds += std::chrono::duration<double>(end - middle).count();
    }
    benchmark::DoNotOptimize(checksum);
    // One count serves both rates, so they are comparable as long as every Shared formula compiled
    // and codes is as long as chunks.
    double evaluations = static_cast<double>(state.iterations()) * rounds * static_cast<double>(codes.size());
    state.counters["engine_evals_per_s"] = evaluations / engineSeconds;
    state.counters["lua_evals_per_s"] = evaluations / luaSeconds;
    state.counters["engine_time_over_lua"] = engineSeconds / luaSeconds;
    lua_close(lua);
}
BENCHMARK(BM_ArithmeticEngineVersusLua)->Unit(benchmark::kMillisecond);
#endif

// Change passes: the time of one change and the evaluations it made.
void reportPass(benchmark::State& state, long long evaluations, long long dependants) {
    // An average to read beside dependants: 1,000 evaluations for 1,000 dependants is one each per
    // change, and a larger figure means some were evaluated repeatedly.
    state.counters["evaluations_per_change"] =
        benchmark::Counter(static_cast<double>(evaluations) / static_cast<double>(state.iterations()));
    state.counters["dependants"] = static_cast<double>(dependants);
    state.SetItemsProcessed(static_cast<int64_t>(evaluations));
}

// Each variable reads the one before it, so a change of n0 has to travel the whole length: with n0
// = 5, n3 becomes 8. The first variable is the one being set and is not counted as a dependant.
void BM_RecomputeChain(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    SymbolTable table;
    Symbol* first = defineVariable(&table, "n0", "1");
    for (int i = 1; i <= length; ++i)
        defineVariable(&table, "n" + std::to_string(i), "n" + std::to_string(i - 1) + " + 1");
    // Read after the definitions, so that evaluations made while building the chain are not
    // counted as part of the changes.
    long long before = recomputeCounters().evaluations;
    int value = 0;
    // The value grows with each pass, so no two successive writes are equal.
    for (auto _ : state)
        setVariableValue(&table, first, integerValue(++value));
    reportPass(state, recomputeCounters().evaluations - before, length);
}
BENCHMARK(BM_RecomputeChain)->Arg(1000)->Arg(10000);

// The opposite shape to the chain: all leaves read the hub directly and none reads another, so the
// graph is one level deep however many there are.
void BM_RecomputeStar(benchmark::State& state) {
    const int leaves = static_cast<int>(state.range(0));
    SymbolTable table;
    Symbol* hub = defineVariable(&table, "hub", "1");
    for (int i = 0; i < leaves; ++i)
        defineVariable(&table, "leaf" + std::to_string(i), "hub * " + std::to_string(i));
    long long before = recomputeCounters().evaluations;
    int value = 0;
    for (auto _ : state)
        setVariableValue(&table, hub, integerValue(++value));
    reportPass(state, recomputeCounters().evaluations - before, leaves);
}
BENCHMARK(BM_RecomputeStar)->Arg(1000)->Arg(10000);

// Rows of nodes, each reading two nodes of the row above: every path through it is a different walk.
void BM_RecomputeLattice(benchmark::State& state) {
    // The width is fixed, so the argument scales only the depth: 32 rows give 1,024 nodes and 320
    // rows give 10,240.
    const int rows = static_cast<int>(state.range(0)), width = 32;
    SymbolTable table;
    Symbol* top = defineVariable(&table, "top", "1");
    auto name = [](int r, int c) { return "r" + std::to_string(r) + "c" + std::to_string(c); };
    for (int c = 0; c < width; ++c)
        defineVariable(&table, name(0, c), "top + " + std::to_string(c));
    // Columns wrap round, so column 31 reads columns 31 and 0 above it. Each row doubles the walks
    // leading up to the first row: a node in row 31 has 2^31 of them, though the lattice has only
    // 1,024 nodes. Work done per walk instead of per node would never finish.
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < width; ++c)
            defineVariable(&table, name(r, c), name(r - 1, c) + " + " + name(r - 1, (c + 1) % width) + " mod 997");
    long long before = recomputeCounters().evaluations;
    int value = 0;
    for (auto _ : state)
        setVariableValue(&table, top, integerValue(++value));
    reportPass(state, recomputeCounters().evaluations - before, static_cast<long long>(rows) * width);
}
BENCHMARK(BM_RecomputeLattice)->Arg(32)->Arg(320);

struct DefineTimes {
    double define;
    double listing;
};

// The fixed seed gives the same order on each call, so rounds and runs with the same standard
// library can be compared.
std::vector<std::string> shuffledNames(int count) {
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    std::vector<std::string> names;
    for (int n : order)
        names.push_back("symbol" + std::to_string(n));
    return names;
}

// Defines the names in their random order, then asks for the sorted listing once.
DefineTimes timeDefinitions(const std::vector<std::string>& names) {
    SymbolTable table;
    auto start = Clock::now();
    for (const std::string& name : names)
        defineVariable(&table, name, "1");
    auto defined = Clock::now();
    // The first request for a slot is timed apart from the definitions; DoNotOptimize keeps the
    // otherwise unused result.
    benchmark::DoNotOptimize(table.slot(0));
    auto listed = Clock::now();
    // Both times are taken before the table is destroyed, so freeing the symbols is not measured.
    return {std::chrono::duration<double>(defined - start).count(), std::chrono::duration<double>(listed - defined).count()};
}

// The two sizes take turns, and the best of five runs counts, so that both meet the same heap and
// first-touch page faults do not decide the ratio.
void BM_DefineRandomOrder(benchmark::State& state) {
    const std::vector<std::string> smallNames = shuffledNames(10000), largeNames = shuffledNames(100000);
    // Starting values above any real time, so the first round always replaces them.
    DefineTimes small{1e30, 1e30}, large{1e30, 1e30};
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            DefineTimes s = timeDefinitions(smallNames), l = timeDefinitions(largeNames);
            // The minimum is taken field by field, so the best define and the best listing may
            // come from different rounds.
            small = {std::min(small.define, s.define), std::min(small.listing, s.listing)};
            large = {std::min(large.define, l.define), std::min(large.listing, l.listing)};
        }
    }
    state.counters["define_10k_s"] = small.define;
    state.counters["define_100k_s"] = large.define;
    // Ten times as many names: a ratio of 10 is linear growth. For example, 0.01 s and 0.12 s give
    // 12.
    state.counters["define_ratio_100k_over_10k"] = large.define / small.define;
    state.counters["sorted_listing_10k_s"] = small.listing;
    state.counters["sorted_listing_100k_s"] = large.listing;
}
// One iteration suffices because the rounds are inside it. The time shown for the benchmark covers
// all ten tables; the useful figures are the counters.
BENCHMARK(BM_DefineRandomOrder)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
