// Files copied into one folder as one set (the backup to a drive): every
// copy is written and flushed beside its old file before any replaces it;
// then a record of the set, PETALYX.SET, is put in the folder, the copies
// are renamed over the old files, and the record is removed. The next
// finish_file_set on the folder completes a set whose record is there and
// drops the copies of one whose record is not, so after a kill at any point
// the folder holds the old files or the new ones, whole.
//
//   SetCopy done = copy_files_together({{data / "NAMES.DAT", drive / "NAMES.DAT"},
//                                       {data / "MASTER.DAT", drive / "master.dat"}});
//   // done.copied == 2, or a failure with done.copied == 0 and the drive as it was
//
// The folder's names are replaced, never followed: a link planted there is
// replaced by the copy and what it pointed at stays. A copy takes its
// source's mode and group (and owner, as root).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "store/data_names.h"

namespace px {

struct FileCopy {
    std::filesystem::path from, to;  // every `to` in the same folder
};

struct SetCopy {
    std::size_t copied = 0;  // files that hold their new copy now
    bool ok = true;
    std::string failed;   // the source whose copy failed ("" for the set as a whole)
    std::string failure;  // the Failure's text
    std::string reason;   // its reason (failure_reason), for the screen
    // The copies were all whole and the record in place when a rename
    // failed: the next finish_file_set puts the rest in place.
    bool completed_later = false;
};

// Copies the files as one set, after finishing a set cut off in the folder.
// A failure before the first rename leaves every old file as it was and no
// temporary file.
SetCopy copy_files_together(const std::vector<FileCopy>& copies);

enum class SetFinish {
    none,       // no set was cut off
    completed,  // a whole set was put in place
};
// Completes a set cut off in `folder` and removes the temporary files that
// replacements cut off there left (those of live processes stay). A set
// that cannot be completed is a FileFailure and stays for the next try.
SetFinish finish_file_set(const std::filesystem::path& folder);

// Whether a set was cut off in `folder` between its renames: its record is
// there, one copy it names is in place (gone from its temporary name) and
// another still waits. The folder then holds new files beside old ones
// until finish_file_set completes the set, and a reader must not take it
// for a whole set. Before the first rename the old files are whole, after
// the last the new ones. Nothing is changed. A record that cannot be read
// counts as a set cut off.
bool file_set_incomplete(const std::filesystem::path& folder);

}  // namespace px
