// px_job_runner: starts one job for a benchmark and reports what that job
// alone cost. Linux carries a process's peak memory across exec, and a
// child forked from a benchmark (or spawned on its memory) starts with the
// benchmark's own peak; forked from this small process instead, the job's
// peak is its own from its first page.
//
//   px_job_runner REPORT_FD PROGRAM [ARG...]
//
// PROGRAM is found on PATH when it has no slash and inherits everything of
// this process (folder, environment, terminal, open descriptors) but
// REPORT_FD, on which this process writes two lines:
//
//   pid PID                   as soon as the job is started
//   end STATUS SIGNAL MAXRSS_KB WCHAR WRITE_BYTES SECONDS
//
// STATUS is the job's exit status (-1 when a signal ended it, SIGNAL then
// says which; 127 when PROGRAM could not be started), WCHAR and WRITE_BYTES
// its /proc/PID/io counts (-1 unknown), read before it is reaped, SECONDS
// from just before the job is forked to its end. This process ignores the
// terminal's interrupt and hang-up (the job gets them as ever), so that it
// still reports a job they end.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void say(int fd, const char* line) {
    std::size_t left = std::strlen(line);
    while (left > 0) {
        const ssize_t n = write(fd, line, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        line += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The job's wchar and write_bytes from /proc/PID/io, -1 when unknown.
void read_io(pid_t pid, long long& wchar, long long& write_bytes) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
    std::FILE* io = std::fopen(path, "r");
    if (!io) return;
    char name[64];
    long long value = 0;
    while (std::fscanf(io, "%63s %lld", name, &value) == 2) {
        if (std::strcmp(name, "wchar:") == 0) wchar = value;
        if (std::strcmp(name, "write_bytes:") == 0) write_bytes = value;
    }
    std::fclose(io);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: px_job_runner REPORT_FD PROGRAM [ARG...]\n");
        return 2;
    }
    const int report = std::atoi(argv[1]);
    if (report < 0 || fcntl(report, F_GETFD) < 0) {
        std::fprintf(stderr, "px_job_runner: %s is not an open descriptor\n", argv[1]);
        return 2;
    }
    fcntl(report, F_SETFD, FD_CLOEXEC);
    const double start = now_seconds();
    const pid_t job = fork();
    if (job < 0) {
        say(report, "end -1 0 0 -1 -1 0\n");
        return 1;
    }
    if (job == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    char line[160];
    std::snprintf(line, sizeof line, "pid %d\n", static_cast<int>(job));
    say(report, line);

    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(job), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    long long wchar = -1, write_bytes = -1;
    read_io(job, wchar, write_bytes);
    int status = 0;
    rusage usage{};
    while (wait4(job, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double seconds = now_seconds() - start;
    const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const int by_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::snprintf(line, sizeof line, "end %d %d %ld %lld %lld %.9f\n", exit_status, by_signal,
                  usage.ru_maxrss, wchar, write_bytes, seconds);
    say(report, line);
    return 0;
}
