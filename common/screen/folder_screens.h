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
// screen (what is in use, what is known of the holder, "PRESS ANY KEY TO
// TRY AGAIN OR X TO QUIT") and goes on by itself once the lock is free.
// False when the clerk chose to quit.
bool wait_while_folder_busy(ScreenIo& io, const std::filesystem::path& dir,
                            const LockAttempt& attempt, const std::function<bool()>& try_again);

// The last transaction cannot be completed: its reason, until a key. False
// when the clerk chose to quit (X), true to try again.
bool show_transaction_not_completed(ScreenIo& io, std::string_view reason);

// A folder that holds no shop: where it is, and "START A NEW SHOP IN THIS
// FOLDER? (Y/N)". True for Y; nothing is made here before it.
bool ask_to_start_a_shop(ScreenIo& io, const std::filesystem::path& dir);

}  // namespace px
