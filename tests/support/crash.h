// Crash tests: a job run in a forked child that is killed (SIGKILL) at its
// Nth write, flush, rename or removal of a file, or made to fail there.
#pragma once

#include <functional>

namespace px {

struct CrashRun {
    bool killed = false;  // the child was killed at the operation
    int exit_status = 0;  // when it was not: the job ran to its end
};

// Runs `job` in a child killed at its Nth file operation (from 1). A run
// that is not killed is past the job's last operation.
CrashRun run_killed_at(int n, const std::function<void()>& job);

// The number of file operations `job` makes (run in a child, so nothing of
// its state is left in this process).
int count_file_operations(const std::function<void()>& job);

// Runs `job` here with its Nth file operation failing with `err` (ENOSPC,
// EIO); the hook is removed afterwards.
void run_failing_at(int n, int err, const std::function<void()>& job);

}  // namespace px
