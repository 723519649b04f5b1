// What opening the data folder leaves to the store: the temporaries of a
// replacement cut off by a kill, and what a journal found at start was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/journal.h"

namespace px {

// What the failure log says of a journal found at start (nothing for none).
std::string replay_note(Replay replay);

// Whether a folder holds a shop: any of its files is there (the shop's
// settings, the record files, the statement date, the installation
// settings, the lock of a program that ran here). A program started in a
// folder that holds none asks before it makes one there.
bool folder_holds_a_shop(const std::filesystem::path& dir);

// The name a temporary file stands in for (NAME), "" for another name.
std::string replaced_by_temporary(std::string_view name);

// Removes the temporary files ("NAME.PID-N.tmp") that a replacement cut off
// by a kill leaves beside its file. Only regular files of that form go.
void remove_stale_temporaries(const std::filesystem::path& data_dir);

// The temporary files of that form whose program has ended (no process of
// the number in the name runs), in name order. Nothing is removed.
std::vector<std::filesystem::path> stale_temporaries(const std::filesystem::path& data_dir);

}  // namespace px
