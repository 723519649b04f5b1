/*
 * Replays a job on fresh folders to learn which states it may leave, then breaks it at one
 * numbered file operation after another and judges what remains. Both checks start from plan_of:
 * its states are the folders allowed, and its change counts tell which confirmation an operation
 * number belongs to. For each break the folder is set up, the job killed or failed, the restart
 * run and the files compared with the plan. The job must make the same operations in the same
 * order on each run, since counts from one run place the breaks in others.
 */
#include "support/job_checks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "store/files.h"

namespace px {

FolderState state_of(const TempDir& dir, const std::vector<std::string>& files) {
    FolderState state;
    for (const std::string& f : files) {
        if (std::filesystem::exists(dir / f))
            state[f] = dir.read(f);
        else
            state[f] = std::nullopt;
    }
    return state;
}

std::string describe(const FolderState& state) {
    std::string out;
    for (const auto& [file, bytes] : state)
        out += file + (bytes ? ": " + std::to_string(bytes->size()) + " bytes; " : ": missing; ");
    return out;
}

std::size_t confirmations_of(const Job& job) {
    return static_cast<std::size_t>(std::count(job.keys.begin(), job.keys.end(), '|'));
}

// For the keys "AB|C|", 0 confirmations give "A", 1 gives "AB" and 2 give "ABC". A number above
// the marks present gives all the keys.
std::string keys_for(const Job& job, std::size_t confirmations) {
    std::string keys;
    std::size_t marks = 0;
    for (char c : job.keys) {
        if (c != '|') {
            keys += c;
            continue;
        }
        if (++marks == confirmations) break;
    }
    // The loop cannot stop at 0, as the first mark already counts 1, so it has collected
    // everything and the keys are cut anew. A job without marks gets no keys here.
    if (confirmations == 0 && !keys.empty()) {
        // Stop before the first confirmation's own key.
        std::size_t first_mark = job.keys.find('|');
        keys = job.keys.substr(0, first_mark == std::string::npos ? 0 : first_mark - 1);
        std::erase(keys, '|');
    }
    return keys;
}

JobPlan plan_of(const Job& job) {
    JobPlan plan;
    for (std::size_t i = 0; i <= confirmations_of(job); ++i) {
        const std::string keys = keys_for(job, i);
        TempDir dir;
        job.setup(dir);
        // Each count starts from a fresh folder, so `changes[i]` is the total up to confirmation
        // i, not the share of that confirmation alone.
        plan.changes.push_back(count_file_operations([&] { job.run(dir, keys); }));
        // The counting run did its work on the real files of `dir`, although in a child, so the
        // state is taken from a second folder.
        TempDir done;
        job.setup(done);
        job.run(done, keys);
        plan.states.push_back(state_of(done, job.files));
    }
    return plan;
}

std::optional<std::size_t> state_index(const JobPlan& plan, const FolderState& now) {
    // Searched from the end, so that of two equal states the later is found. A confirmation that
    // alters none of the listed files is then not taken for a lost one.
    for (std::size_t i = plan.states.size(); i-- > 0;)
        if (plan.states[i] == now) return i;
    return std::nullopt;
}

namespace {

// Each file its old or its new self (any of the states'), whole.
bool each_file_whole(const JobPlan& plan, const FolderState& now) {
    for (const auto& [file, bytes] : now) {
        bool known = false;
        // `at` relies on both states having been made from the same `job.files`.
        for (const FolderState& s : plan.states) known = known || s.at(file) == bytes;
        if (!known) return false;
    }
    return true;
}

// Leftovers of a cut-off job that the restart must have cleared.
std::vector<std::string> leftovers(const TempDir& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (name.ends_with(".tmp") || name == "PETALYX.JNL") found.push_back(name);
    }
    return found;
}

// The state index for the checks: the joint one, or for a job of separate
// files the last state whose files all match (at least 0 when whole).
std::optional<std::size_t> judged_state(const Job& job, const JobPlan& plan,
                                        const FolderState& now) {
    if (job.joint) return state_index(plan, now);
    if (!each_file_whole(plan, now)) return std::nullopt;
    // A folder that mixes whole files of different states matches none of them and is judged as
    // state 0.
    return state_index(plan, now).value_or(0);
}

}  // namespace

KillFigures check_every_kill_point(const Job& job) {
    SCOPED_TRACE(job.name);
    const JobPlan plan = plan_of(job);
    const std::string keys = keys_for(job, confirmations_of(job));
    const int changes = plan.changes.back();
    EXPECT_GT(changes, 0) << "the job changes no file";
    KillFigures figures;
    // With changes {0, 3, 7}, a kill at 4 finds 3 below 4 and 7 not, so one confirmation must have
    // survived. A kill at 3 falls on the last change of the first confirmation, which is not yet
    // counted as made.
    for (int n = 1; n <= changes; ++n) {
        TempDir dir;
        job.setup(dir);
        const CrashRun run = run_killed_at(n, [&] { job.run(dir, keys); });
        EXPECT_TRUE(run.killed) << "not killed at " << n;
        ++figures.kill_points;
        // Confirmations whose file changes were all made before the kill.
        std::size_t confirmed = 0;
        while (confirmed + 1 < plan.changes.size() && plan.changes[confirmed + 1] < n) ++confirmed;
        // What the restart finds and completes first.
        job.restart(dir);
        const FolderState now = state_of(dir, job.files);
        const auto index = judged_state(job, plan, now);
        if (!index) {
            ++figures.torn;
            ADD_FAILURE() << "killed at change " << n << ": the folder is in none of the job's "
                          << "states: " << describe(now);
            continue;
        }
        if (*index < confirmed) {
            figures.transactions_lost += static_cast<int>(confirmed - *index);
            ADD_FAILURE() << "killed at change " << n << ": " << confirmed
                          << " confirmed, the folder holds " << *index;
        }
        // One state more is allowed, since the restart may complete the transaction that the kill
        // cut off.
        EXPECT_LE(*index, confirmed + 1) << "killed at change " << n;
        job.restart_works(dir, *index);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{}) << "killed at change " << n;
    }
    return figures;
}

std::string screens_of(FakePlatform& fake, const std::function<void()>& run) {
    std::string seen;
    auto before = fake.on_wait;
    // The screen is taken before the test's own callback runs, and before the wait redraws
    // anything.
    fake.on_wait = [&](int wait) {
        seen += fake.dump();
        if (before) before(wait);
    };
    run();
    // What was drawn after the last key wait is seen by no callback, so it is added here.
    seen += fake.dump();
    fake.on_wait = before;
    return seen;
}

namespace {

// The words a screen uses to say a job's work is done although something
// after it failed.
bool says_done(const std::string& screens) {
    for (const char* words : {"IS STORED", "ARE STORED", "DO NOT ENTER IT AGAIN", "IS WHOLE",
                              "ARE PRINTED", "ARE CLEARED"})
        if (screens.find(words) != std::string::npos) return true;
    return false;
}

}  // namespace

FaultFigures check_every_fault(
    const Job& job, Counted counted,
    const std::function<bool(const std::string& screens, int err)>& shown) {
    SCOPED_TRACE(job.name);
    const JobPlan plan = plan_of(job);
    const std::size_t last = confirmations_of(job);
    // The faults of each confirmation: its own file changes; reads are
    // failed all through the whole run.
    struct Range {
        std::size_t confirmation;
        int from, to;
    };
    std::vector<Range> ranges;
    if (counted == Counted::changes) {
        // With changes {0, 3, 7}, confirmation 1 gets the operations 1 to 3 and confirmation 2
        // gets 4 to 7. A confirmation without changes gives an empty range, which the loop below
        // passes over.
        for (std::size_t i = 1; i <= last; ++i)
            ranges.push_back({i, plan.changes[i - 1] + 1, plan.changes[i]});
    } else {
        // Reads are numbered over the run with all its keys, on a folder of its own because the
        // counting run changes it.
        TempDir probe;
        job.setup(probe);
        const std::string keys = keys_for(job, last);
        ranges.push_back(
            {last, 1, count_file_operations([&] { job.run(probe, keys); }, Counted::reads)});
    }
    FaultFigures figures;
    for (const Range& range : ranges) {
        const std::string keys = keys_for(job, range.confirmation);
        // A failing change of confirmation i comes after those of i - 1, which must therefore
        // still stand. A failing read can fall anywhere in the run, so even state 0 is accepted if
        // the failure is named.
        const std::size_t lowest = counted == Counted::changes ? range.confirmation - 1 : 0;
        for (int n = range.from; n <= range.to; ++n) {
            for (int err : {ENOSPC, EIO, EROFS, EDQUOT, EACCES}) {
                SCOPED_TRACE("operation " + std::to_string(n) + " failing with " + reason_of(err));
                TempDir dir;
                job.setup(dir);
                std::string screens;
                run_failing_at(
                    n, err, [&] { screens = job.run(dir, keys); }, counted);
                ++figures.faults;
                // The hook is off by now, so the restart works without the fault, as a later start
                // would.
                job.restart(dir);
                const FolderState now = state_of(dir, job.files);
                const auto index = judged_state(job, plan, now);
                const bool named = shown(screens, err);
                // Done; or not done with the failure named. Never undone in
                // silence, never half done.
                const bool right = index && *index >= lowest && *index <= range.confirmation &&
                                   (*index == range.confirmation || named);
                // Work that is done may be shown with a failure, but then the screens must also
                // say that it is done. Without a confirmation there is no such work to report.
                if (index && *index == range.confirmation && range.confirmation > 0 && named &&
                    !says_done(screens)) {
                    ++figures.stored_shown_failed;
                    ADD_FAILURE() << "done after confirmation " << range.confirmation
                                  << ", the failure shown without a word that it is done\n"
                                  << screens.substr(screens.size() > 4000 ? screens.size() - 4000
                                                                          : 0);
                }
                if (!right) {
                    ++figures.wrong_reports;
                    ADD_FAILURE() << "state " << (index ? std::to_string(*index) : "none")
                                  << " after confirmation " << range.confirmation
                                  << ", failure named: " << named << "\n"
                                  << describe(now) << "\n"
                                  << screens.substr(screens.size() > 4000 ? screens.size() - 4000
                                                                          : 0);
                }
            }
        }
    }
    return figures;
}

}  // namespace px
