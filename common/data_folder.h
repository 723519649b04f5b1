// What every program does first, before it reads or writes anything of the
// shop: one call at start-up.
#pragma once

#include <string_view>

#include "common/platform.h"

namespace px {

// Names the program in the failure log, holds the data folder (the in-use
// screen while another terminal has it, see folder_lock.h), completes or
// drops the journal of a transaction that a kill cut off (journal.h) and
// removes the temporary files of a replacement that was cut off. A journal
// that cannot be completed is shown with its reason until it can be, or the
// user quits. False when the user chose to quit.
bool open_data_folder(Platform& platform, std::string_view program);

// Removes the temporary files ("NAME.PID-N.tmp") that a replacement cut off
// by a kill leaves beside its file. Only regular files of that form go.
void remove_stale_temporaries(const std::filesystem::path& data_dir);

}  // namespace px
