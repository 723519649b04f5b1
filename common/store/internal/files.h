// The file seam's own parts, for the store alone: the positioned write and
// the kernel copy under RecordFile and FileReplacement, the folder lock's
// descriptor handed on across chaining, and where a replacement's
// temporary file stands. What the rest of the programs use is store/files.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace px {

namespace fileop {
// Writes all bytes at `offset`; `written` tells how many went out before a failure.
int pwrite_all(int fd, std::string_view bytes, off_t offset, const std::filesystem::path& path,
               std::size_t& written);
// Copies up to `max` bytes of `from` at `offset` to the file position of
// `to` (named `to_path`), in the kernel where it can (copy_file_range),
// through a buffer where it cannot; one write at the seam. `copied` tells
// how many went, fewer only at the end of `from`.
int copy_range(int from, off_t offset, int to, std::size_t max,
               const std::filesystem::path& to_path, std::size_t& copied);
}  // namespace fileop

// Hands a descriptor on to the next program at a chaining (the folder
// lock's); every other descriptor is closed by the exec.
void inherit_across_chaining(int fd);

// Where a replacement of `target` puts its new file, given what the new
// file's name adds to the name of the file it replaces (".PID-N.tmp"):
// beside the file a link points to, as the replacement resolves it.
std::filesystem::path replacement_temporary(const std::filesystem::path& target,
                                            std::string_view suffix);
// True for a suffix that replacement temporaries have (".PID-N.tmp").
bool is_temporary_suffix(std::string_view suffix);

}  // namespace px
