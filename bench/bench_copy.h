// What a whole-file job is measured against: `cp` of the same bytes to
// each file the job writes, then `sync`, as a shop assistant would copy the
// files by hand. Also the process's peak memory, for the job's counters.
//
//   const double cp_seconds = cp_and_sync(master, {dir / "COPY1", dir / "COPY2"}).seconds;
//   state.counters["x_cp_sync"] = job_seconds / cp_seconds;
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_process.h"

namespace px::bench {

// Runs a program with its arguments (no shell) and waits for it; a program
// that cannot start or fails throws.
inline void run_program_file(std::vector<std::string> args) {
    const std::string program = args.empty() ? std::string() : args[0];
    if (!run_process(Command{std::move(args)}).ok())
        throw std::runtime_error(program + " did not start or failed");
}

// cp_and_sync(from, targets), the seconds of `cp` to each target and a
// `sync` of the copies, is bench_process.h's, with the other limits.

// A whole-file job measured beside its limit: each iteration `restore()`s
// the shop (not timed), times `job()` (false when it did not end as it
// should), then times cp + sync of `from` to `targets`. Sets x_cp_sync (the
// ratio) and cp_sync_s. The benchmark needs UseManualTime().
template <class Restore, class Job>
void time_beside_cp_and_sync(benchmark::State& state, Restore&& restore, Job&& job,
                             const std::filesystem::path& from,
                             const std::vector<std::filesystem::path>& targets) {
    double job_total = 0, cp_total = 0;
    for (auto _ : state) {
        restore();
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        const bool ended = job();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ended) state.SkipWithError("the job did not end as the program ends it");
        state.SetIterationTime(took.count());
        job_total += took.count();
        const Ran copied = cp_and_sync(from, targets);
        if (!copied.ok()) state.SkipWithError("cp or sync of the copies failed");
        cp_total += copied.seconds;
    }
    state.counters["x_cp_sync"] = job_total / cp_total;
    state.counters["cp_sync_s"] = cp_total / static_cast<double>(state.iterations());
}

// The most memory the process has held so far, in MB.
inline double peak_rss_mb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace px::bench
