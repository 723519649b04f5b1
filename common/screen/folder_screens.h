// The screens of opening the data folder: the in-use screen while another
// terminal holds the folder, and the screen of a cut-off transaction that
// cannot be completed. The store finds these states (store/folder_lock.h,
// store/journal.h); these screens show them and wait for the clerk.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "screen/screen_io.h"
#include "store/folder_lock.h"

namespace px {

// The busy handler of the folder lock on the screen: shows the in-use
// screen (a job has the shop alone and who is in, or this job waits for
// the others to leave and who they are; which jobs need the shop alone;
// "PRESS ANY KEY TO TRY AGAIN OR X TO QUIT") and goes on by itself once the
// lock is free.
// False when the clerk chose to quit.
bool wait_while_folder_busy(ScreenIo& io, const std::filesystem::path& dir,
                            const LockAttempt& attempt, const std::function<bool()>& try_again);

// The last transaction was cut off at its write and is completed now: what
// it was, until a key, so nobody enters it again.
void show_transaction_completed(ScreenIo& io, std::string_view what);

// The last transaction's records were all written, only its journal was
// left: what it was, until a key, so nobody enters it again.
void show_transaction_stored(ScreenIo& io, std::string_view what);

// A write failed and could not be taken back: the failure, and that the
// transaction is completed when PETALYX starts again, until a key.
void show_transaction_left(ScreenIo& io, std::string_view message);

// The last transaction cannot be completed: its reason, until a key. False
// when the clerk chose to quit (X), true to try again.
bool show_transaction_not_completed(ScreenIo& io, std::string_view reason);

// PETALYX.INI is not used (another clerk may have put it there, or it is
// damaged): that every setting takes its delivered value, and why, until a
// key.
void show_settings_not_used(ScreenIo& io, std::string_view reason);

// A folder that holds no shop: where it is, and "START A NEW SHOP IN THIS
// FOLDER? (Y/N)". True for Y; nothing is made here before it.
bool ask_to_start_a_shop(ScreenIo& io, const std::filesystem::path& dir);

}  // namespace px
