// What a whole-file job is measured against: `cp` of the same bytes to
// each file the job writes, then `sync`, as a shop assistant would copy the
// files by hand. Also the process's peak memory, for the job's counters.
//
//   const double cp_seconds = cp_and_sync(master, {dir / "COPY1", dir / "COPY2"});
//   state.counters["x_cp_sync"] = job_seconds / cp_seconds;
#pragma once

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

// Seconds that `cp from to` for each target and one `sync` take; the
// copies are removed afterwards (not timed).
inline double cp_and_sync(const std::filesystem::path& from,
                          const std::vector<std::filesystem::path>& targets) {
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& to : targets) run_program_file({"cp", from.string(), to.string()});
    run_program_file({"sync"});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    for (const auto& to : targets) std::filesystem::remove(to);
    return took.count();
}

// The most memory the process has held so far, in MB.
inline double peak_rss_mb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace px::bench
