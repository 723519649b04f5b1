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
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// What a stretch of the process costs: the peak memory above what was held
// when it began (the kernel's peak is reset then), and the bytes it handed to
// write calls.
//   JobMeter meter;  job();  meter.peak_mb();  meter.written_bytes();
class JobMeter {
public:
    JobMeter() {
        ::malloc_trim(0);  // what the heap keeps from before is not the job's
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        base_kb_ = status_kb("VmRSS:");
        written_ = io_count("wchar:");
    }
    double peak_mb() const {
        return static_cast<double>(std::max<long long>(0, status_kb("VmHWM:") - base_kb_)) / 1024.0;
    }
    double written_bytes() const { return static_cast<double>(io_count("wchar:") - written_); }

private:
    static long long field_of(const char* file, const char* name) {
        long long value = 0;
        if (std::FILE* f = std::fopen(file, "r")) {
            char line[256];
            const std::size_t length = std::strlen(name);
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, name, length) == 0) {
                    value = std::atoll(line + length);
                    break;
                }
            std::fclose(f);
        }
        return value;
    }
    static long long status_kb(const char* name) { return field_of("/proc/self/status", name); }
    static long long io_count(const char* name) { return field_of("/proc/self/io", name); }
    long long base_kb_ = 0;
    long long written_ = 0;
};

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
