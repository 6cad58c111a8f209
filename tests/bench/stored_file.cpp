// Throughput of stored files: the character source and the token readers over a generated 20 MB
// stored file in each form, beside a plain memcpy of the same bytes; ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "format/file_token_writer.h"
#include "format/file_tokenizer.h"

namespace scrivan {
namespace {

// Measures three readers of the same bytes: a memcpy, a loop over raw characters and a loop over
// tokens. Each benchmark takes the form as its argument, 0 for text and 1 for binary, and gets its
// input from storedFile, so the rates of one form are comparable. makeStoredFile writes the fields
// in the types that BM_Tokens reads back, so the two must change together. RatioReporter gathers
// the rates under the run names while runs are reported and prints the ratios when the library
// calls Finalize after the last one.
constexpr size_t TargetBytes = 20u * 1024 * 1024;

// Records of a small grammar that stand for list items: item name, cost, value, level, notes, end.
std::vector<uint8_t> makeStoredFile(TokenForm form) {
    StoredFileWriter writer(form);
    writer.writeString("Character Sheet file v. 1");
    writer.endLine();
    // The size is tested before each record, so a record is never cut short and the payload may
    // pass the target by part of one.
    for (int i = 0; writer.payload().size() < TargetBytes; ++i) {
        writer.writeKeyword(KwItem);
        writer.writeString(i % 3 == 0 ? "Long Sword of the North" : "Dagger");
        writer.endLine();
        writer.writeKeyword(KwCost);
        // Costs cycle from 0 to 249.75 in steps of a quarter, which a float holds exactly: record
        // 1001 costs 0.25.
        writer.writeFloat(static_cast<float>(i % 1000) * 0.25f);
        writer.writeKeyword(KwValue);
        writer.writeInt32(i * 7919);
        writer.writeKeyword(KwLevel);
        writer.writeInt16(static_cast<int16_t>(i % 20));
        writer.endLine();
        writer.writeKeyword(KwNotes);
        writer.writeString("A plain weapon, \"well kept\"; weight 3 lb.");
        writer.endLine();
        writer.writeKeyword(KwEnd);
        writer.endLine();
    }
    return writer.finish();
}

const std::vector<uint8_t>& storedFile(TokenForm form) {
    // Each form is generated at its first use and kept for the later runs. Map nodes do not move,
    // so a reference handed out for one form stays valid when the other is added.
    static std::map<TokenForm, std::vector<uint8_t>> files;
    auto found = files.find(form);
    if (found == files.end())
        found = files.emplace(form, makeStoredFile(form)).first;
    return found->second;
}

TokenForm formOf(const benchmark::State& state) { return state.range(0) ? TokenForm::Binary : TokenForm::Text; }

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t>& stored = storedFile(formOf(state));
    // Allocated before the loop so that only the copying is timed.
    std::vector<uint8_t> copy(stored.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), stored.data(), stored.size());
        // Nothing reads the copy, so without these two calls the compiler could drop the memcpy.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
}

void BM_CharacterSource(benchmark::State& state) {
    const std::vector<uint8_t>& stored = storedFile(formOf(state));
    for (auto _ : state) {
        // A new reader for each iteration starts again at the first byte; opening it is part of
        // the measured time.
        StoredFileReader reader;
        openStoredSource(reader, std::make_unique<MemoryViewByteSource>(stored), "bench.chr");
        // The sum gives every character a use, so the reads cannot be optimized away. It is
        // unsigned because wrapping is then well defined.
        unsigned sum = 0;
        for (int c = readRawChar(reader); c >= 0; c = readRawChar(reader))
            sum += static_cast<unsigned>(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
}

void BM_Tokens(benchmark::State& state) {
    const std::vector<uint8_t>& stored = storedFile(formOf(state));
    int64_t tokens = 0;
    for (auto _ : state) {
        StoredFileReader reader;
        openStoredSource(reader, std::make_unique<MemoryViewByteSource>(stored), "bench.chr");
        // The buffer is reset and the form detected before the first token. The title string is
        // then consumed, so that the loop below starts on a keyword.
        resetReadBuffer(reader);
        detectBinaryMode(reader, BinaryMark);
        std::string text;
        readString(reader, text, 127);
        for (;;) {
            int keyword = readKeyword(reader, text, 31);
            if (keyword < 0)
                break;
            ++tokens;
            int rc = ReadOk;
            float cost;
            int32_t value;
            int16_t level;
            // A break in a case leaves only the switch, and the check of rc after it decides
            // whether the outer loop ends. KwEnd carries no value and takes the default branch, so
            // a record counts as 11 tokens: six keywords and five values.
            switch (keyword) {
            case KwItem: rc = readString(reader, text, 255); break;
            case KwCost: rc = readFloat(reader, cost); break;
            case KwValue: rc = readInt32(reader, value); break;
            case KwLevel: rc = readInt16(reader, level); break;
            case KwNotes: rc = readStringAlloc(reader, text) ? ReadOk : ReadEnd; break;
            default: continue;
            }
            if (rc != ReadOk)
                break;
            ++tokens;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
    // The count runs over all iterations; kIsRate makes the library divide it by the elapsed time.
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

// The argument becomes the suffix of the run name, as in "BM_Memcpy/0". Finalize builds its lookup
// keys from these names, so renaming a benchmark or changing its arguments means changing the
// strings there.
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharacterSource)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The console report, then each benchmark's throughput as a share of memcpy's over the same form.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Aggregates such as mean and median are skipped. When a run is repeated under one name, the
    // last repetition's rate stays.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end() && run.run_type == Run::RT_Iteration)
                rates_[run.benchmark_name()] = rate->second.value;
        }
    }
    // A run that was filtered out has no entry, and operator[] then yields 0, which the check on
    // rate keeps out of the division. With memcpy at 10000 MB/s and tokens at 200 MB/s the line
    // ends in 1/50.0.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* form : {"0", "1"}) {
            double memcpyRate = rates_[std::string("BM_Memcpy/") + form];
            std::printf("\n%s form (memcpy %.0f MB/s):\n", form[0] == '0' ? "text" : "binary", memcpyRate / 1e6);
            for (const char* name : {"BM_CharacterSource/", "BM_Tokens/"}) {
                double rate = rates_[std::string(name) + form];
                std::printf("  %-20s %8.1f MB/s   1/%.1f of memcpy\n", name, rate / 1e6,
                            rate > 0 ? memcpyRate / rate : 0.0);
            }
        }
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace
}  // namespace scrivan

// Initialize takes the library's own flags out of the arguments before anything runs. The reporter
// is only lent to the run, so it has to live until RunSpecifiedBenchmarks returns.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    scrivan::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
