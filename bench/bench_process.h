// A job timed as a whole process, as the one who runs it waits for it: the
// command started (no shell), its wall time, its own peak memory and the
// bytes it wrote; a program in a pty, from a key to the text it brings to
// the screen; and the limits a job is held to (`cat` of its files, `cp` +
// `sync` of its copies), timed the same way, paired with the job in one
// loop.
//
// Every job is started by px_job_runner (bench/job_runner.cpp), a small
// process that forks the job and reports its ru_maxrss and /proc/<pid>/io:
// Linux carries a peak across exec, so a job forked or spawned straight from
// a benchmark holding a generated shop would report the benchmark's peak.
//
//   Command job{{petalyx_program(), "--check", "--data", data}};
//   Ran ran = run_process(job);                // ran.status, seconds, peak_mb, written
//   Paired p = run_paired(3, [&] { return run_process(job); },
//                         [&] { return cat_files({data / "MASTER.DAT"}); });
//   report_paired(state, "x_cat", p, 3.0, Pick::median);   // counters + held_to
//
//   PtyProgram card(Command{{petalyx_program()}, data});  // 80x24, TERM=xterm
//   card.wait_for("LAST NAME", 5.0);
//   double s = card.key_to_screen("SMITH\r", "FIRST NAME", 5.0);  // -1: never shown
//   Ran end = card.finish(5.0);
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_limits.h"

extern char** environ;

namespace px::bench {

// A command to run: the program and its arguments (found on PATH when the
// program has no slash), the folder it runs in (empty: this one), variables
// set over this process's environment, and where its standard output goes.
struct Command {
    Command(std::vector<std::string> argv_, std::filesystem::path folder_ = {},
            std::vector<std::pair<std::string, std::string>> env_ = {},
            std::string output_ = "/dev/null")
        : argv(std::move(argv_)),
          folder(std::move(folder_)),
          env(std::move(env_)),
          output(std::move(output_)) {}
    std::vector<std::string> argv;
    std::filesystem::path folder;
    std::vector<std::pair<std::string, std::string>> env;
    std::string output;
};

// How a process ended and what it cost.
struct Ran {
    int status = -1;  // its exit status; -1 when it did not start or ended by a signal
    int signal = 0;   // the signal that ended it, if one did
    double seconds = 0;
    double peak_mb = 0;           // its own peak resident memory (ru_maxrss)
    long long written = -1;       // bytes handed to write calls (wchar); -1 unknown
    long long disk_written = -1;  // bytes sent to the disk (write_bytes); -1 unknown
    bool ok() const { return status == 0; }
    // Its seconds, where a time is summed (bench_copy.h's callers).
    operator double() const { return seconds; }
};

// The path of a program built beside this benchmark (build/bin).
inline std::string built_program(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

namespace detail {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This process's environment with `over` set on it, as "NAME=value" texts.
inline std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& over) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced =
            std::any_of(over.begin(), over.end(), [&](const auto& kv) { return kv.first == name; });
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : over) env.push_back(name + "=" + value);
    return env;
}

inline std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The program that starts each job and reports what it cost.
inline std::string job_runner() {
    return built_program("px_job_runner");
}

// A job started through the runner: the runner's pid, the job's (once the
// runner has said it) and the pipe the runner reports on.
struct Launched {
    pid_t runner = -1;
    pid_t job = -1;
    int report = -1;
    std::string heard;  // what the runner has written so far
};

// The runner's command line for `argv`, reporting on descriptor `fd`.
inline std::vector<std::string> through_runner(int fd, const std::vector<std::string>& argv) {
    std::vector<std::string> args{job_runner(), std::to_string(fd)};
    args.insert(args.end(), argv.begin(), argv.end());
    return args;
}

// Reads from the runner's pipe until its line starting with `word` is in
// (blocking); false when the pipe ended first.
inline bool hear(Launched& l, const std::string& word) {
    for (;;) {
        const std::size_t at = l.heard.find(word + " ");
        if (at != std::string::npos && (at == 0 || l.heard[at - 1] == '\n') &&
            l.heard.find('\n', at) != std::string::npos)
            return true;
        if (l.report < 0) return false;
        char block[512];
        const ssize_t n = ::read(l.report, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(l.report);
            l.report = -1;
            continue;
        }
        l.heard.append(block, static_cast<std::size_t>(n));
    }
}

// The job's pid from the runner's first line; -1 when it never started.
inline void hear_pid(Launched& l) {
    if (!hear(l, "pid")) return;
    l.job = static_cast<pid_t>(std::atol(l.heard.c_str() + l.heard.find("pid ") + 4));
}

// True when the runner has ended (not yet reaped).
inline bool runner_ended(const Launched& l) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(l.runner), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
           info.si_pid == l.runner;
}

// Ends the job, unless its runner has already reaped it (its pid may be
// another process's by then).
inline void kill_job(const Launched& l) {
    if (l.job > 0 && !runner_ended(l)) ::kill(l.job, SIGKILL);
}

// Waits for the runner to end (the job killed after `timeout` seconds when
// positive), takes in its report on the job and reaps it. Without a report
// (the runner failed) the status stays -1.
inline void wait_and_reap(Launched& l, Ran& ran, double timeout = 0) {
    if (l.runner <= 0) return;
    if (timeout > 0) {
        const auto start = std::chrono::steady_clock::now();
        while (!runner_ended(l)) {
            if (seconds_since(start) > timeout) {
                kill_job(l);
                break;
            }
            ::usleep(1000);
        }
    }
    const bool reported = hear(l, "end");
    int status = 0;
    while (::waitpid(l.runner, &status, 0) < 0 && errno == EINTR) {
    }
    l.runner = -1;
    if (l.report >= 0) ::close(l.report);
    l.report = -1;
    if (!reported) return;
    int exit_status = -1, by_signal = 0;
    long maxrss_kb = 0;
    long long wchar = -1, write_bytes = -1;
    double seconds = 0;
    if (std::sscanf(l.heard.c_str() + l.heard.find("end "), "end %d %d %ld %lld %lld %lf",
                    &exit_status, &by_signal, &maxrss_kb, &wchar, &write_bytes, &seconds) != 6)
        return;
    ran.status = exit_status;
    ran.signal = by_signal;
    ran.peak_mb = static_cast<double>(maxrss_kb) / 1024.0;
    ran.written = wchar;
    ran.disk_written = write_bytes;
    ran.seconds = seconds;
}

}  // namespace detail

// Runs `command` to its end: its time from the start to its end, its own
// peak memory and the bytes it wrote. Its standard input is /dev/null.
inline Ran run_process(const Command& command) {
    Ran ran;
    if (command.argv.empty()) return ran;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return ran;
    std::vector<std::string> args = detail::through_runner(pipe_fds[1], command.argv);
    std::vector<std::string> env = detail::environment_with(command.env);
    std::vector<char*> argv = detail::pointers_to(args);
    std::vector<char*> envp = detail::pointers_to(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, command.output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The report's end is handed to the runner alone (a dup2 onto itself
    // clears its close-on-exec).
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], pipe_fds[1]);
    const std::string folder = command.folder.string();
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    detail::Launched launched;
    launched.report = pipe_fds[0];
    const int started =
        posix_spawn(&launched.runner, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (started != 0) {
        ::close(pipe_fds[0]);
        return ran;
    }
    detail::wait_and_reap(launched, ran);
    return ran;
}

// The limits: the commands that only read or only copy the bytes a job must.

// `cat` of the files to /dev/null: what reading them costs.
inline Ran cat_files(const std::vector<std::filesystem::path>& files) {
    Command cat{{"cat"}};
    for (const auto& f : files) cat.argv.push_back(f.string());
    return run_process(cat);
}

// `cp from to` for each target, then `sync` of the copies (of the copies
// only: what others on the machine have to write is not the job's limit),
// timed as one (the sum of the commands' own times); the copies are
// removed afterwards, untimed. The status is the first failing command's, 0
// when all ran.
inline Ran cp_and_sync(const std::filesystem::path& from,
                       const std::vector<std::filesystem::path>& targets) {
    ::sync();
    Ran all;
    all.status = 0;
    Command sync_copies{{"sync"}};
    for (const auto& to : targets) {
        const Ran cp = run_process(Command{{"cp", from.string(), to.string()}});
        if (!cp.ok() && all.ok()) all.status = cp.status;
        all.peak_mb = std::max(all.peak_mb, cp.peak_mb);
        all.seconds += cp.seconds;
        sync_copies.argv.push_back(to.string());
    }
    const Ran synced = run_process(sync_copies);
    all.seconds += synced.seconds;
    if (!synced.ok() && all.ok()) all.status = synced.status;
    for (const auto& to : targets) std::filesystem::remove(to);
    return all;
}

// Bytes a program wrote, with its escapes and control bytes shown as "?",
// for a message.
inline std::string printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) text += (c >= ' ' && c != 0x7f) ? c : '?';
    return text;
}

// A program in a pty of 80x24 with TERM set, driven by keys; what it writes
// is kept, and a mark says where the screen's latest change begins.
class PtyProgram {
public:
    explicit PtyProgram(const Command& command, const std::string& term = "xterm") {
        std::vector<std::string> args = command.argv;
        std::vector<std::pair<std::string, std::string>> over = command.env;
        over.emplace_back("TERM", term);
        over.emplace_back("LINES", "24");
        over.emplace_back("COLUMNS", "80");
        std::vector<std::string> env = detail::environment_with(over);
        std::vector<char*> envp = detail::pointers_to(env);
        const std::string folder = command.folder.string();
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
        args = detail::through_runner(pipe_fds[1], args);
        std::vector<char*> argv = detail::pointers_to(args);
        started_ = std::chrono::steady_clock::now();
        job_.runner = ::forkpty(&master_, nullptr, nullptr, &size);
        if (job_.runner == 0) {
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            ::fcntl(pipe_fds[1], F_SETFD, 0);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipe_fds[1]);
        job_.report = pipe_fds[0];
        if (job_.runner < 0) {
            ::close(pipe_fds[0]);
            job_.report = -1;
            return;
        }
        detail::hear_pid(job_);
        if (master_ < 0) return;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        // Not handed to the programs started later: a terminal closed here
        // hangs up on its program.
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    }
    ~PtyProgram() {
        if (running()) {
            detail::kill_job(job_);
            Ran ignored;
            detail::wait_and_reap(job_, ignored);
        }
        if (master_ >= 0) ::close(master_);
        if (job_.report >= 0) ::close(job_.report);
    }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool running() const { return job_.runner > 0; }
    // The program's own pid (not its runner's): for its /proc figures and
    // to signal it.
    pid_t pid() const { return job_.job; }

    // Everything the program wrote so far, and what it wrote since the mark.
    const std::string& written() const { return screen_; }
    std::string since_mark() const { return screen_.substr(mark_); }
    // From here on, a text is looked for only in what is written after now.
    void mark() {
        read_available(0);
        mark_ = screen_.size();
    }

    // Sends keys as a terminal would (a text of bytes: "\r" is Enter).
    bool send(const std::string& keys) {
        std::size_t sent = 0;
        while (sent < keys.size()) {
            const ssize_t n = ::write(master_, keys.data() + sent, keys.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                read_available(1);  // the program has to read first
            } else {
                return false;
            }
        }
        return true;
    }

    // Waits until what was written since the mark shows `text`, at most
    // `timeout` seconds: true when it did.
    bool wait_for(const std::string& text, double timeout) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (screen_.find(text, mark_) != std::string::npos) return true;
            const double left = timeout - detail::seconds_since(start);
            if (left <= 0 || !read_available(static_cast<int>(left * 1000) + 1)) {
                return screen_.find(text, mark_) != std::string::npos;
            }
        }
    }

    // From the key to the screen: marks, sends `keys` and waits for `text`;
    // the seconds from the send to the text, -1 when it did not come within
    // `timeout`.
    double key_to_screen(const std::string& keys, const std::string& text, double timeout) {
        mark();
        const auto start = std::chrono::steady_clock::now();
        if (!send(keys)) return -1;
        if (!wait_for(text, timeout)) return -1;
        return detail::seconds_since(start);
    }

    // Waits for the program to end (killed after `timeout` seconds), taking
    // in what it still writes: its status, peak memory, bytes written and
    // its time since it was started.
    Ran finish(double timeout) {
        Ran ran;
        if (!running()) return ran;
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (detail::runner_ended(job_)) break;
            if (detail::seconds_since(start) > timeout) {
                detail::kill_job(job_);
                break;
            }
            read_available(10);
        }
        read_available(0);
        detail::wait_and_reap(job_, ran);
        ran.seconds = detail::seconds_since(started_);
        return ran;
    }

private:
    // Takes in what the program wrote, waiting at most `wait_ms` for the
    // first of it; false when nothing came (or the pty is closed).
    bool read_available(int wait_ms) {
        if (master_ < 0) return false;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0 || !(p.revents & POLLIN)) return false;
        bool any = false;
        char block[65536];
        for (;;) {
            const ssize_t n = ::read(master_, block, sizeof block);
            if (n <= 0) break;
            screen_.append(block, static_cast<std::size_t>(n));
            any = true;
        }
        return any;
    }

    detail::Launched job_;
    int master_ = -1;
    std::chrono::steady_clock::time_point started_;
    std::string screen_;
    std::size_t mark_ = 0;
};

// A job and its limit, run one after the other in each of `repeats` rounds,
// so both see the same machine. `restore()` (untimed) readies the shop
// before each job. A run that fails is kept and counted in failed().
struct Paired {
    std::vector<Ran> job, limit;

    static double median_of(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    static std::vector<double> seconds_of(const std::vector<Ran>& runs) {
        std::vector<double> s;
        for (const Ran& r : runs) s.push_back(r.seconds);
        return s;
    }
    double job_median() const { return median_of(seconds_of(job)); }
    double limit_median() const { return median_of(seconds_of(limit)); }
    double job_best() const {
        const auto s = seconds_of(job);
        return s.empty() ? 0 : *std::min_element(s.begin(), s.end());
    }
    double limit_best() const {
        const auto s = seconds_of(limit);
        return s.empty() ? 0 : *std::min_element(s.begin(), s.end());
    }
    // The job's largest peak memory and bytes written over its runs.
    double peak_mb() const {
        double peak = 0;
        for (const Ran& r : job) peak = std::max(peak, r.peak_mb);
        return peak;
    }
    long long written() const {
        long long most = -1;
        for (const Ran& r : job) most = std::max(most, r.written);
        return most;
    }
    long long disk_written() const {
        long long most = -1;
        for (const Ran& r : job) most = std::max(most, r.disk_written);
        return most;
    }
    int failed() const {
        int n = 0;
        for (const Ran& r : job) n += !r.ok();
        for (const Ran& r : limit) n += !r.ok();
        return n;
    }
};

template <class Job, class Limit, class Restore>
Paired run_paired(int repeats, Job&& job, Limit&& limit, Restore&& restore) {
    Paired paired;
    for (int i = 0; i < repeats; ++i) {
        restore();
        paired.job.push_back(job());
        paired.limit.push_back(limit());
    }
    return paired;
}

template <class Job, class Limit>
Paired run_paired(int repeats, Job&& job, Limit&& limit) {
    return run_paired(repeats, job, limit, [] {});
}

// Which of the repeats a ratio is taken from: the medians of the job's and
// the limit's times, or the best (shortest) of each.
enum class Pick { median, best };

// Sets the counters of a paired run on `state`: job_s, limit_s (of the pick),
// the ratio `name` held to `limit` (held_to), peak_MB, written_MB and
// disk_MB (the job's largest, when known). A failed run is an error of the benchmark.
inline void report_paired(benchmark::State& state, const std::string& name, const Paired& paired,
                          double limit, Pick pick) {
    if (paired.failed() > 0) {
        state.SkipWithError("a run of the job or of its limit failed");
        return;
    }
    const double job = pick == Pick::median ? paired.job_median() : paired.job_best();
    const double bound = pick == Pick::median ? paired.limit_median() : paired.limit_best();
    state.counters["job_s"] = job;
    state.counters["limit_s"] = bound;
    held_to(state, name, bound > 0 ? job / bound : 0, limit);
    state.counters["peak_MB"] = paired.peak_mb();
    // A job timed inside this process has no counts of its own.
    if (paired.written() >= 0)
        state.counters["written_MB"] = static_cast<double>(paired.written()) / 1e6;
    if (paired.disk_written() >= 0)
        state.counters["disk_MB"] = static_cast<double>(paired.disk_written()) / 1e6;
}

}  // namespace px::bench
