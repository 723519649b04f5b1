// What opening the data folder leaves to the store: the temporaries of a
// replacement cut off by a kill, and what a journal found at start was.
#pragma once

#include <filesystem>
#include <string>

#include "store/journal.h"

namespace px {

// What the failure log says of a journal found at start (nothing for none).
std::string replay_note(Replay replay);

// Removes the temporary files ("NAME.PID-N.tmp") that a replacement cut off
// by a kill leaves beside its file. Only regular files of that form go.
void remove_stale_temporaries(const std::filesystem::path& data_dir);

}  // namespace px
