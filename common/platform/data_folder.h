// What every program does first, before it reads or writes anything of the
// shop: one call at start-up.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace px {

// Names the program in the failure log, holds the data folder (the in-use
// screen while another terminal has it, see store/folder_lock.h), completes
// or drops the journal of a transaction that a kill cut off
// (store/journal.h) and removes the temporary files of a replacement that
// was cut off. A journal that cannot be completed is shown with its reason
// until it can be, or the user quits. False when the user chose to quit.
bool open_data_folder(Platform& platform, std::string_view program);

// Takes the lock of the platform's data folder for `program`, with the
// in-use screen while another program holds it. False when the user chose
// to quit.
bool hold_data_folder(Platform& platform, std::string_view program);

}  // namespace px
