// The targets a benchmark is held to, and the shop's shape it measures.
//
// A shop of a real shape has one account per 100 transactions: the figures
// of record are taken at 1M / 10K and 10M / 100K (PX_BENCH_RECORDS and
// PX_BENCH_ACCOUNTS). Each job reports its ratio beside its limit; a ratio
// over its limit is noted, and the benchmark program then ends with status 1,
// so a slower job fails the run. A brief run (PX_BENCH_BRIEF=1, what CI runs
// on a small shop on a shared machine) reports the same figures and fails
// only when a job does not run.
//
//   const std::int64_t accounts = bench_accounts(records);   // records / 100
//   held_to(state, "x_cat", job_seconds / cat_seconds, 3.0);  // counters x_cat, x_cat_limit
//   ...
//   PX_BENCHMARK_MAIN();
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace px::bench {

// PX_BENCH_ACCOUNTS when set, else one account per 100 transactions.
inline std::int64_t bench_accounts(std::int64_t records) {
    if (const char* text = std::getenv("PX_BENCH_ACCOUNTS")) {
        char* end = nullptr;
        const long long n = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && n > 0) return n;
    }
    return std::max<std::int64_t>(1, records / 100);
}

inline bool brief_run() {
    const char* text = std::getenv("PX_BENCH_BRIEF");
    return text != nullptr && *text != '\0' && std::string(text) != "0";
}

inline std::atomic<int>& figures_over_limit() {
    static std::atomic<int> over{0};
    return over;
}

// Reports `ratio` as the counter `name` beside its limit (`name`_limit); a
// ratio over the limit is counted against the run and said on stderr.
inline void held_to(benchmark::State& state, const std::string& name, double ratio, double limit) {
    state.counters[name] = ratio;
    state.counters[name + "_limit"] = limit;
    if (ratio > limit) {
        ++figures_over_limit();
        // This Google Benchmark's State has no name of its benchmark.
        std::fprintf(stderr, "OVER ITS LIMIT: %s = %.3f, limit %.3f\n", name.c_str(), ratio, limit);
    }
}

// The end of a benchmark program: status 1 when a figure was over its limit
// (not in a brief run).
inline int finish_benchmarks() {
    const int over = figures_over_limit().load();
    if (over == 0) return 0;
    std::fprintf(stderr, "%d figure%s over %s limit%s\n", over, over == 1 ? "" : "s",
                 over == 1 ? "its" : "their", brief_run() ? " (a brief run: not failed)" : "");
    return brief_run() ? 0 : 1;
}

}  // namespace px::bench

#define PX_BENCHMARK_MAIN()                                                 \
    int main(int argc, char** argv) {                                       \
        ::benchmark::Initialize(&argc, argv);                               \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        ::benchmark::RunSpecifiedBenchmarks();                              \
        ::benchmark::Shutdown();                                            \
        return ::px::bench::finish_benchmarks();                            \
    }                                                                       \
    static_assert(true, "")
