// The console report of a benchmark program, then the time of each large size over its small one:
// the fastest repetition of each run counts, so that a run slowed by other work on the machine does
// not decide the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace scrivan::bench {

class SizeRatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs of run names ("BM_Name/arguments"), large first.
    explicit SizeRatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            std::string name = run.run_name.function_name + "/" + run.run_name.args;
            double time = run.GetAdjustedRealTime();
            auto [at, fresh] = times_.try_emplace(name, time);
            if (!fresh)
                at->second = std::min(at->second, time);
            units_[name] = benchmark::GetTimeUnitString(run.time_unit);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nlarge / small (4x the items; linear is 4):\n");
        for (const auto& [large, small] : pairs_) {
            double ratio = times_[small] > 0 ? times_[large] / times_[small] : 0.0;
            std::printf("  %-36s %10.3f %-2s  ratio %.2f\n", large.c_str(), times_[large], units_[large].c_str(),
                        ratio);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, double> times_;
    std::map<std::string, std::string> units_;
};

// Runs the benchmarks of the program with the reporter.
inline int runWithSizeRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    SizeRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace scrivan::bench
