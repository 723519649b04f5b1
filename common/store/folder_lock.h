// Several terminals on one shop, whole-file jobs alone. Every program holds
// the data folder through PETALYX.LCK in it, with open file description
// locks (fcntl F_OFD_SETLK) on single bytes of that file:
//
//   byte 0  presence  shared by every terminal while it runs; exclusive for
//                     a job that rewrites or renumbers whole files (alone)
//   byte 1  gate      exclusive while a job waits for the shop alone or has
//                     it, so no new terminal slips in meanwhile; a terminal
//                     that comes in tests it shared
//   byte 2  write     exclusive for the few milliseconds of one write
//                     (FolderWriteLock); shared by a batch reader for a
//                     consistent view
//   seat k  16 + k    exclusive by the terminal sitting there; its line
//                     (who, where, since when) is the text at k * 160
//
// The locks belong to the open lock file, so:
// - the descriptor is handed through the exec of a chaining, and the
//   chained program runs under the locks its caller took;
// - the kernel ends them when the last program of the chain ends or is
//   killed, so a lock left by a killed program never blocks and a seat
//   of a dead terminal is free (its old text is never shown);
// - the in-use screen names the terminals whose seats are locked.
//
// Example: PETALYX at two counters holds presence shared, each on its own
// seat; a payment takes the write byte for its re-read and its write. The
// statement run at the first counter takes the gate, then waits for
// presence alone, showing the second counter's seat line until it quits.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_names.h"

namespace px {

// How a program holds the shop.
enum class FolderUse {
    shared,  // ordinary work: several terminals at once
    alone,   // a job that rewrites or renumbers whole files
};

// One try at the lock of a data folder.
struct LockAttempt {
    enum class State {
        held,         // this program holds the folder as asked (taken now, already, or handed on)
        in_use,       // a job has the shop alone, or waits to have it
        others_in,    // this program wants the shop alone; other terminals are still in
        cannot_lock,  // the lock file cannot be made or locked; `reason` says why
    };
    State state = State::cannot_lock;
    // The lines of the other terminals in, one each (in_use, others_in).
    std::vector<std::string> holders;
    std::string holder;  // the first of them, or ""
    std::string reason;
};

// Tries once, without waiting. A program that holds the folder writes
// `holder_line` at its seat (what the in-use screen of another terminal
// shows about it). A program that holds it already changes to `use`:
// alone after shared for a whole-file job, shared again after it.
LockAttempt try_lock_data_folder(const std::filesystem::path& data_dir,
                                 std::string_view holder_line, FolderUse use = FolderUse::shared);

// For a program that only reads the shop (the export, the check): presence
// shared and the write byte shared, until this process ends, writing
// nothing, not even the lock file. So it reads between whole writes, never
// a half one, beside the terminals at work; `in_use` while a job has the
// shop alone. A folder without a lock file has never been used: held.
LockAttempt share_data_folder(const std::filesystem::path& data_dir);

// The line a program writes about itself: program, process, user, terminal,
// machine and since when.
std::string holder_line(std::string_view program, std::string_view date, std::string_view time);

// What a caller does while the folder cannot be held as asked (the busy
// handler): it is given what is known of the others, and `try_again`,
// which tries once more (true when taken; `attempt` then says so). It
// returns false to give up.
using FolderBusy =
    std::function<bool(const LockAttempt& attempt, const std::function<bool()>& try_again)>;

// Takes the lock of a data folder, asking `busy` what to do for as long as
// it cannot be had. False when `busy` gave up: a program that held the
// folder shared before still holds it shared.
//
// A program in the shop that asks for it alone while another job waits for
// it alone (or has it) stands aside: it lets its presence go while it
// waits, so the other job, which waits for it among the others, goes on,
// and this one has the shop alone after it. Given up then, it waits to come
// back in shared, as a newcomer does; given up again, it holds nothing (the
// program ends: held_lock_descriptor() is -1).
bool hold_data_folder(const std::filesystem::path& data_dir, std::string_view holder_line,
                      const FolderBusy& busy, FolderUse use = FolderUse::shared);

// For a program idle at a key: a lock file removed or replaced since it
// was taken is taken again on the file that is there now, at the same use,
// so a whole-file job started meanwhile at another terminal waits for this
// one (at most one look every half second; nothing when no folder is held).
void keep_folder_held();

// How this process holds the folder now (shared when it holds none).
FolderUse held_use();
// Back to the shared hold after a whole-file job, without waiting (the
// gate is let go; the seat stays). Nothing when held shared or not at all.
void share_folder_again();

// Runs `work` with the shop alone for a moment, when no other terminal is
// in now: for the clean-up that only a program alone may do (the
// temporaries of a cut-off replacement). False, and nothing run, when
// another is in. The hold is as it was afterwards.
bool run_if_alone(const std::function<void()>& work);

// One write: the write byte of the folder held exclusively, after checking
// that the lock file in the folder is still the one held (same device and
// inode). A lock file removed or replaced is taken again, at the same use,
// on the file that is there; when that cannot be done (a job has the shop
// alone on the new one) the write stops before anything is written, a
// FileFailure "Cannot write PETALYX.LCK: ...". Nested guards take the lock
// once. A process that holds no folder, or another folder, writes as it is
// (tests of one screen, a backup drive).
class FolderWriteLock {
public:
    explicit FolderWriteLock(const std::filesystem::path& data_dir);
    ~FolderWriteLock();
    FolderWriteLock(const FolderWriteLock&) = delete;
    FolderWriteLock& operator=(const FolderWriteLock&) = delete;

private:
    bool taken_ = false;
};

// A text with its control characters shown as "?" (for a screen or a log).
std::string printable_text(std::string_view text);

// How many other terminals are in the folder this process holds (their
// seats are locked), 0 when it holds none.
int other_terminals_in();

// The descriptor of the lock held, -1 when none (for chaining and tests).
int held_lock_descriptor();
// Ends this process's hold. A program never needs it: its hold ends with
// the chain; tests use it to stand for a program that ended.
void release_data_folder();

}  // namespace px
