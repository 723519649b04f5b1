// A whole-file job of a satellite program as the clerk waits for it: the
// program started in its data folder in a pty (bench_process.h), led by its
// questions to the key that starts the job, and timed from that key to the
// screen that says the job is done. The program is then ended at that
// screen (nothing of it is still to be written: every job has put its files
// in place before it says so), so its peak memory and the bytes it wrote are
// its own.
//
//   Ran ran = run_keyed_job("annuvo", data,
//                           {{"(ex: MM-DD-YYYY)", "01-05-1995\r"}},
//                           {"is this correct Y/N", "Y"}, "Not responsible", 600);
//   ran.seconds;  // from the "Y" to PETALYX's first screen; ran.ok() when it came
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_process.h"

namespace px::bench {

// A text the program shows, and the keys answered to it.
struct Answer {
    std::string shown;
    std::string keys;
};

inline Ran run_keyed_job(const std::string& program, const std::filesystem::path& folder,
                         const std::vector<Answer>& before, const Answer& start,
                         const std::string& done, double timeout) {
    PtyProgram job(Command{{built_program(program)}, folder});
    Ran failed;
    for (const Answer& a : before) {
        if (!job.wait_for(a.shown, 30)) return failed;
        job.mark();
        if (!job.send(a.keys)) return failed;
    }
    if (!job.wait_for(start.shown, 30)) return failed;
    const double seconds = job.key_to_screen(start.keys, done, timeout);
    if (job.running()) ::kill(job.pid(), SIGKILL);
    Ran ran = job.finish(10);
    ran.signal = 0;
    ran.status = seconds < 0 ? -1 : 0;
    ran.seconds = seconds;
    return ran;
}

// A program started in `folder` to the first time it shows `shown`: the
// seconds from its start, status 0 when it came; the program is then ended.
inline Ran start_to_screen(const std::string& program, const std::filesystem::path& folder,
                           const std::string& shown, double timeout) {
    const auto start = std::chrono::steady_clock::now();
    PtyProgram started(Command{{built_program(program)}, folder});
    const bool came = started.wait_for(shown, timeout);
    const double seconds = detail::seconds_since(start);
    if (started.running()) ::kill(started.pid(), SIGKILL);
    Ran ran = started.finish(10);
    ran.signal = 0;
    ran.status = came ? 0 : -1;
    ran.seconds = seconds;
    return ran;
}

}  // namespace px::bench
