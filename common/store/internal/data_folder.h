// The temporaries of a replacement as the store alone sees them: the form
// of their names, and their removal from a drive folder, which no lock
// holds (the backup's set of copies). The data folder's own are in
// store/data_folder.h.
#pragma once

#include <filesystem>
#include <string_view>

namespace px {

// The form FileReplacement gives its temporary files: NAME.PID-N.tmp.
bool is_temporary_name(std::string_view name);

// Removes the temporary files ("NAME.PID-N.tmp") that a replacement cut off
// by a kill leaves in a drive folder: those of a process still running
// (another shop's backup to the same drive) stay.
void remove_stale_drive_temporaries(const std::filesystem::path& drive);

}  // namespace px
