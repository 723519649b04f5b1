// What a whole-file job is measured against: `cp` of the same bytes to
// each file the job writes, then `sync`, as a shop assistant would copy the
// files by hand. Also the process's peak memory, for the job's counters.
//
//   const double cp_seconds = cp_and_sync(master, {dir / "COPY1", dir / "COPY2"});
//   state.counters["x_cp_sync"] = job_seconds / cp_seconds;
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace px::bench {

// Runs a program with its arguments (no shell) and waits for it.
inline void run_program_file(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

// Seconds that `cp from to` for each target and a `sync` of the copies
// take (of the copies only, as the job flushes only its own files: what
// other programs on the machine have to write is not the job's limit); the
// copies are removed afterwards (not timed).
inline double cp_and_sync(const std::filesystem::path& from,
                          const std::vector<std::filesystem::path>& targets) {
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> sync_copies = {"sync"};
    for (const auto& to : targets) {
        run_program_file({"cp", from.string(), to.string()});
        sync_copies.push_back(to.string());
    }
    run_program_file(sync_copies);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    for (const auto& to : targets) std::filesystem::remove(to);
    return took.count();
}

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
        cp_total += cp_and_sync(from, targets);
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
