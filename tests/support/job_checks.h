// Crash and fault checks of whole jobs: a program run on a data folder with
// a script of keys, killed at every file change it makes, or with every
// change (or read) failing in turn. A job's keys mark with '|' the point
// after each confirmation; the folder after i confirmations is what the job
// must leave when killed later, whatever else happens.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/crash.h"
#include "support/fake_platform.h"

namespace px {

// The files of a folder that a job may change: bytes, or nothing when missing.
using FolderState = std::map<std::string, std::optional<std::string>>;
FolderState state_of(const TempDir& dir, const std::vector<std::string>& files);
std::string describe(const FolderState& state);

struct Job {
    std::string name;
    std::function<void(const TempDir&)> setup;  // the files the job starts from
    std::string keys;                           // '|' after each confirmation
    // Runs the program on the folder with these keys (the script ends the
    // run when it is used up), in this process or in a child; returns every
    // screen the run showed (screens_of).
    std::function<std::string(const TempDir&, const std::string& keys)> run;
    std::vector<std::string> files;  // the files the job changes
    // True: the files change together (a transaction), so the folder is one
    // of the states as a whole. False: each file is its old or its new self.
    bool joint = true;
    // What the next start of a program does first (the journal completed,
    // cut-off temporary files cleared), before the folder is judged.
    std::function<void(const TempDir&)> restart;
    // Checks that a program started on the folder works, the folder being
    // in the job's state of that index.
    std::function<void(const TempDir&, std::size_t state)> restart_works;
};

// The keys up to the i-th mark, without the marks; for i = 0 the keys up to
// the first mark less its last key (the confirmation itself).
std::string keys_for(const Job& job, std::size_t confirmations);
std::size_t confirmations_of(const Job& job);

// What a job leaves after 0, 1, ... confirmations, and how many file
// changes it has made by then.
struct JobPlan {
    std::vector<FolderState> states;
    std::vector<int> changes;
};
JobPlan plan_of(const Job& job);

// The index of the state a folder is in (joint jobs), or nothing.
std::optional<std::size_t> state_index(const JobPlan& plan, const FolderState& now);

struct KillFigures {
    int kill_points = 0;
    int transactions_lost = 0;  // confirmed before the kill, missing after
    int torn = 0;               // a folder in none of the job's states
};
// Kills the job at each of its file changes; after each kill the folder is
// restarted (restart_works) and must hold every confirmation made before
// the kill, and be whole. Records the findings as test failures too.
KillFigures check_every_kill_point(const Job& job);

struct FaultFigures {
    int faults = 0;
    int wrong_reports = 0;  // a failure not shown, or something reported done that is not
    // Done, a failure shown, and not a word that it is done ("... IS
    // STORED", "DO NOT ENTER IT AGAIN", "... IS WHOLE", "... ARE PRINTED",
    // ZEROBAL's "... ARE CLEARED"):
    // a clerk would do it again. Also a test failure.
    int stored_shown_failed = 0;
};
// Fails the job's Nth file change (or read) with ENOSPC, EIO, EROFS, EDQUOT and EACCES, for
// every N. `shown` tells whether the screens of the run named the failure
// (the screens seen and the errno). Afterwards the folder must be in one of
// the job's states: the one of the confirmation the fault fell in, done, or
// an earlier one with the failure on the screen (never silently undone).
FaultFigures check_every_fault(
    const Job& job, Counted counted,
    const std::function<bool(const std::string& screens, int err)>& shown);

// Every screen a run showed at its key waits and at its end, rows joined.
std::string screens_of(FakePlatform& fake, const std::function<void()>& run);

}  // namespace px
