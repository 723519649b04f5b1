// One program chain at a time per data folder. Every program takes an
// exclusive lock on PETALYX.LCK in the data folder before it reads or
// writes anything. The lock belongs to the open lock file (an open file
// description lock, fcntl F_OFD_SETLK), so:
// - the descriptor is handed through the exec of a chaining, and the
//   chained program runs under the lock its caller took;
// - the kernel ends the lock when the last program of the chain ends or is
//   killed, so a lock left by a killed program never blocks;
// - a second terminal on the folder finds it held and waits.
// The lock file holds a line about the holder, for the in-use screen.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "store/data_names.h"

namespace px {

// One try at the lock of a data folder.
struct LockAttempt {
    enum class State {
        held,         // this program holds the folder (taken now, already, or handed on)
        in_use,       // a live program holds it; `holder` is what it wrote about itself
        cannot_lock,  // the lock file cannot be made or locked; `reason` says why
    };
    State state = State::cannot_lock;
    std::string holder;
    std::string reason;
};

// Tries once, without waiting. A program that holds the folder writes
// `holder_line` into the lock file (what the in-use screen of another
// terminal shows about it).
LockAttempt try_lock_data_folder(const std::filesystem::path& data_dir,
                                 std::string_view holder_line);

// For a program that only reads the shop (the export): a shared hold on
// the folder that writes nothing, not even the lock file. While it lasts
// (until this process ends) no program of the shop can take the folder;
// `in_use` when one holds it now. A folder without a lock file has never
// been used by a program: held.
LockAttempt share_data_folder(const std::filesystem::path& data_dir);

// The line a program writes about itself: program, process, user, terminal,
// machine and since when.
std::string holder_line(std::string_view program, std::string_view date, std::string_view time);

// What a caller does while another program holds the folder (the busy
// handler): it is given what is known of the holder, and `try_again`, which
// tries the lock once more (true when taken; `attempt` then says so). It
// returns false to give up.
using FolderBusy =
    std::function<bool(const LockAttempt& attempt, const std::function<bool()>& try_again)>;

// Takes the lock of a data folder, asking `busy` what to do for as long as
// another program holds it. False when `busy` gave up.
bool hold_data_folder(const std::filesystem::path& data_dir, std::string_view holder_line,
                      const FolderBusy& busy);

// A text with its control characters shown as "?" (for a screen or a log).
std::string printable_text(std::string_view text);

// The descriptor of the lock held, -1 when none (for chaining and tests).
int held_lock_descriptor();
// Ends this process's hold. A program never needs it: its hold ends with
// the chain; tests use it to stand for a program that ended.
void release_data_folder();

}  // namespace px
