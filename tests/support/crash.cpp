/*
 * Runs a job with a hook on the file seam that numbers its file operations, and then kills the
 * process, fails one operation or notes what was done. The hooks capture nothing, so their
 * settings and results pass through the globals below, which are set before the hook goes in.
 * Kills and plain counts happen in a forked child that sends its count back through a pipe.
 * Failing and recording run in the calling process, so there the hook is taken off even when the
 * job throws.
 */
#include "support/crash.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace px {
namespace {

int operations = 0;
int kill_at = 0;
int fail_at = 0;
int fail_with = 0;
Counted counting = Counted::changes;
std::vector<SeenOp>* seen = nullptr;
const std::function<void()>* before_kill = nullptr;

bool counted(FileOp op) {
    return (op == FileOp::read) == (counting == Counted::reads);
}

int kill_hook(FileOp op, const std::filesystem::path&) {
    // An operation that is not counted leaves the number alone. The first counted one is number 1,
    // so a `kill_at` of 0 kills nothing.
    if (counted(op) && ++operations == kill_at) {
        if (before_kill && *before_kill) (*before_kill)();
        ::raise(SIGKILL);
    }
    return 0;
}

int count_hook(FileOp op, const std::filesystem::path&) {
    if (counted(op)) ++operations;
    return 0;
}

int fail_hook(FileOp op, const std::filesystem::path&) {
    // The count moves on past `fail_at`, so one operation fails and the later ones go through.
    return counted(op) && ++operations == fail_at ? fail_with : 0;
}

int record_hook(FileOp op, const std::filesystem::path& path) {
    seen->push_back({op, path.filename().string()});
    return 0;
}

// The child's status: killed by SIGKILL, or its exit code.
CrashRun run_child(FileHook hook, int n, Counted which, const std::function<void()>& job,
                   int* count) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::abort();
    // Output still buffered here would be copied into the child and could come out twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        operations = 0;
        kill_at = n;
        counting = which;
        set_file_hook(hook);
        int status = 0;
        try {
            job();
        } catch (...) {
            // An exception must not leave the child, or it would go on running the caller's code
            // as a second test process.
            status = 3;
        }
        set_file_hook(nullptr);
        (void)!::write(pipe_fds[1], &operations, sizeof operations);
        ::_exit(status);
    }
    ::close(pipe_fds[1]);
    int got = 0;
    // A killed child writes nothing, so the read meets the end of the pipe and `*count` keeps the
    // caller's value.
    if (::read(pipe_fds[0], &got, sizeof got) == sizeof got && count) *count = got;
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    CrashRun run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

CrashRun run_killed_at(int n, const std::function<void()>& job,
                       const std::function<void()>& at_kill) {
    before_kill = &at_kill;
    const CrashRun run = run_child(kill_hook, n, Counted::changes, job, nullptr);
    before_kill = nullptr;
    return run;
}

int count_file_operations(const std::function<void()>& job, Counted which) {
    int count = 0;
    run_child(count_hook, 0, which, job, &count);
    return count;
}

void run_failing_at(int n, int err, const std::function<void()>& job, Counted which) {
    operations = 0;
    fail_at = n;
    fail_with = err;
    counting = which;
    set_file_hook(fail_hook);
    try {
        job();
    } catch (...) {
        set_file_hook(nullptr);
        throw;
    }
    set_file_hook(nullptr);
}

void record_file_operations(std::vector<SeenOp>& ops, const std::function<void()>& job) {
    seen = &ops;
    set_file_hook(record_hook);
    try {
        job();
    } catch (...) {
        set_file_hook(nullptr);
        seen = nullptr;
        throw;
    }
    set_file_hook(nullptr);
    seen = nullptr;
}

std::vector<SeenOp> file_operations_of(const std::function<void()>& job) {
    std::vector<SeenOp> ops;
    record_file_operations(ops, job);
    return ops;
}

}  // namespace px
