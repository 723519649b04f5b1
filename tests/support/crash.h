// Crash tests: a job run in a forked child that is killed (SIGKILL) at its
// Nth write, flush, rename or removal of a file, or made to fail there (or at
// its Nth read).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/files.h"

namespace px {

struct CrashRun {
    bool killed = false;  // the child was killed at the operation
    int exit_status = 0;  // when it was not: the job ran to its end
};

// The operations a run counts: those that change a file (write, flush,
// rename, remove), or the reads.
enum class Counted { changes, reads };

// Runs `job` in a child killed at its Nth file change (from 1). A run that
// is not killed is past the job's last change. `at_kill` runs in the child
// just before the kill (to note what the job had shown by then, in a file
// of the test's own, written without the file seam).
CrashRun run_killed_at(int n, const std::function<void()>& job,
                       const std::function<void()>& at_kill = {});

// The number of file operations `job` makes (run in a child, so nothing of
// its state is left in this process).
int count_file_operations(const std::function<void()>& job, Counted counted = Counted::changes);

// Runs `job` here with its Nth counted file operation failing with `err`
// (ENOSPC, EIO); the hook is removed afterwards.
void run_failing_at(int n, int err, const std::function<void()>& job,
                    Counted counted = Counted::changes);

// One file operation as the seam saw it.
struct SeenOp {
    FileOp op;
    std::string file;  // the file name, without its folder
    bool operator==(const SeenOp&) const = default;
};
// Runs `job` here and returns every file operation it made, in order.
std::vector<SeenOp> file_operations_of(const std::function<void()>& job);
// The same, filling `ops` as the job goes (so the job can look at it).
void record_file_operations(std::vector<SeenOp>& ops, const std::function<void()>& job);

}  // namespace px
