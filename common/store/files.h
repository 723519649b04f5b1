// The file layer every program writes through: descriptors owned, data
// files opened without blocking, whole files read and replaced. Every
// write, flush, rename and removal of a data file passes one seam, so a
// test can count them, fail one or end the process there.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace px {

// Owns one open descriptor and closes it once.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held (if any) and takes `fd`; returns close's
    // errno, 0 when it went well.
    int reset(int fd = -1);

private:
    int fd_ = -1;
};

// The seam. A hook sees every operation before it is done and answers 0 to
// let it go on, or an errno to make it fail with that error. Tests install
// one; the programs run without. Reads of data files pass it too, so a test
// can fail them; only writes, flushes, renames and removals change a file.
enum class FileOp { write, flush, rename, remove, read };
using FileHook = int (*)(FileOp op, const std::filesystem::path& path);
void set_file_hook(FileHook hook);

// How much a whole-file job (a copy, a repair, a rebuild) reads or writes
// at once: 1 MiB, so its memory stays flat whatever the file's size. Each
// block is one operation at the seam; a test makes the blocks small to see
// a job's writes many.
std::size_t stream_block_bytes();
void set_stream_block_bytes(std::size_t bytes);  // 0: back to 1 MiB

// The operations through the seam. Each returns 0 or the errno of the failure.
namespace fileop {
// Writes all bytes at the file position (one write when the system takes them).
int write_all(int fd, std::string_view bytes, const std::filesystem::path& path);
// The same for bytes in several pieces, written in order as one (writev).
int write_pieces(int fd, std::span<const std::string_view> pieces,
                 const std::filesystem::path& path);
// Flushes the file to disk. Every failure of the flush is one (EROFS too).
int flush(int fd, const std::filesystem::path& path);
int rename(const std::filesystem::path& from, const std::filesystem::path& to);
int remove(const std::filesystem::path& path);
// Makes the names in a folder durable (after a rename or a new file).
int flush_folder(const std::filesystem::path& dir);
// Reads up to `max` bytes at `offset` (fewer only at the end of the file);
// `got` tells how many came.
int pread_all(int fd, char* buffer, std::size_t max, off_t offset,
              const std::filesystem::path& path, std::size_t& got);
}  // namespace fileop

// Descriptors that chaining hands on to the next program (the folder
// lock). Every other descriptor is closed by the exec.
bool inherited_across_chaining(int fd);
// Lets that descriptor stay open through the next exec (true, just before
// it), or closes it at an exec again (false, when the exec failed).
void keep_inherited_open_across_exec(bool keep);

// The system's words for an errno.
std::string reason_of(int err);

// Why a symbolic link may not be written through, empty when it may. In a
// folder others can write (a shop shared by a group, a sticky folder) a
// link may be planted to make the program write elsewhere, so, as the
// kernel's protected_symlinks rule has it, a link is followed only when it
// belongs to the user running or to the owner of the folder it sits in.
// `link` is the status of the link itself (lstat).
// Example: "a link made by another user (bob)".
std::string link_refusal(const std::filesystem::path& path, const struct stat& link);

// Opens a file to append to it (a printer file): created when missing (as
// a file of its own, never through a link), a link followed only as
// link_refusal allows and only to a regular file, never blocking on a
// FIFO. A character device is taken only under its own name (a printer
// port, file:/dev/usb/lp0), never behind a link. FileFailure "Cannot open
// NAME: reason" otherwise, before anything is written.
UniqueFd open_to_append(const std::filesystem::path& path, mode_t mode = 0666);

// Opens a file of the data folder without blocking on a FIFO or a device
// and refuses anything that is not a regular file. `flags` as for open(2);
// close-on-exec always. A file that O_CREAT has to create is created
// exclusively and never through a symlink (a dangling link planted under a
// data file's name does not make a file elsewhere); an existing link to a
// data file is followed, as an installation may keep the file elsewhere
// (to be written, only a link link_refusal allows).
// FileFailure names the file and the reason.
UniqueFd open_regular_file(const std::filesystem::path& path, int flags, mode_t mode = 0666);
// The same for a file that may not be there: no descriptor when it is
// missing (or a link to nothing), and nothing is created.
UniqueFd open_regular_file_if_there(const std::filesystem::path& path, int flags);

// A whole file read: there, missing, or there but unreadable with the reason.
struct FileRead {
    enum class State { read, missing, unreadable } state = State::missing;
    std::string bytes;
    std::string reason;      // when unreadable
    bool too_large = false;  // unreadable as larger than the reader takes
    bool ok() const { return state == State::read; }
};
FileRead read_file(const std::filesystem::path& path);
// The same with the status of the file that was read (its mode and owner
// belong to these bytes, not to a file put in its place since).
FileRead read_file(const std::filesystem::path& path, struct stat& st);

// The largest settings file (CONFIG.DAT, INVDATE.DAT, PETALYX.INI) read:
// a few hundred bytes are written, so one larger than this is damaged.
constexpr std::size_t settings_file_largest = 64 * 1024;
// A settings file read whole, as read_file; one larger than
// settings_file_largest is unreadable (`too_large`) before a byte is read,
// with the reason "damaged: N bytes, not a settings file".
FileRead read_settings_file(const std::filesystem::path& path);
FileRead read_settings_file(const std::filesystem::path& path, struct stat& st);

// Opens a file to read it through in blocks, as read_file opens it (a link
// followed, nothing created, never blocking on a FIFO), once the seam has
// been asked for a read. FileFailure "Cannot read NAME: reason" when it is
// missing, not a regular file or refused.
UniqueFd open_to_read(const std::filesystem::path& path);

// The mode, owner and group a new file takes. The owner and the group are
// set where the user may set them (the owner only by root; a group the user
// belongs to); the mode always.
struct FileRights {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// How a replacement treats what is under its name.
//  - A regular file is replaced; the new one takes its rights (or `rights`).
//  - A symlink, in the data folder (`follow_link`), is followed only to a
//    regular file, which is replaced beside itself so the link stays; a
//    link to a device, a FIFO, a folder, a socket or nothing is refused
//    before anything is written. A symlink in a drive folder (not
//    `follow_link`) is itself replaced: the drive's names are never followed.
//  - Anything else (a device, a FIFO, a folder) is refused.
// Example: with MASTER.DAT -> /elsewhere/dev (a device), replace_file throws
// "Cannot replace MASTER.DAT: a link to a device, not to a file" and the
// device is untouched.
struct ReplaceRules {
    bool follow_link = true;
    std::optional<FileRights> rights;  // none: those of the file replaced
};

// What stands under a name, for a message: "a device", "a FIFO", "a folder".
std::string kind_of_file(mode_t mode);

// A file replaced as a whole, written as a stream: bytes go to a temporary
// file with a unique name beside the target (created exclusively, never
// through a symlink); commit() flushes it, renames it over the target and
// flushes the folder. Until then the target is untouched; a replacement
// dropped without commit() removes its temporary file. What the target may
// be: ReplaceRules. The new file keeps the mode, owner and group of the old
// one (a new name gets 0666 less the umask).
// Failures: "Cannot create/write/replace NAME: reason".
class FileReplacement {
public:
    explicit FileReplacement(const std::filesystem::path& target, ReplaceRules rules = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(std::string_view bytes);
    // Pieces written in order, as one write.
    void write_pieces(std::span<const std::string_view> pieces);
    // Flushes the new file; it is whole beside the target, not yet in place.
    void prepare();
    // Puts it in place (preparing it first when that is not done) and
    // flushes the folder.
    void commit();
    // The temporary file, for a job that renames prepared files itself.
    const std::filesystem::path& temporary() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }
    // Leaves the prepared temporary file where it is when dropped (a job
    // whose own record says what becomes of it).
    void keep_temporary() { temp_.clear(); }
    // Appends the whole of an open file (read from its start to the size it
    // has now) in blocks of stream_block_bytes(), each one write at the
    // seam (one for an empty file), copied in the kernel where it can be.
    void copy_from(int fd);
    // Makes the new file the file `source` is now, by a second name for it
    // (a hard link), in place of a copy: nothing is written, and the new
    // file keeps the source's rights. Only before anything is written, and
    // only for a regular file. False when this folder's file system has no
    // such names or the source is elsewhere: the job copies instead.
    bool link_from(const std::filesystem::path& source);
    // The new file has been renamed over the target: a failure after that
    // (flushing the folder) leaves the new file in place.
    bool in_place() const { return in_place_; }

    // The file as it was named (a link in the data folder, say, where
    // target() is the file it points to).
    const std::filesystem::path& named() const { return named_; }

private:
    [[noreturn]] void give_up(const char* what, int err);
    void check_target_still_fits() const;
    void start_writeback(std::size_t bytes);

    std::filesystem::path named_, target_, temp_;
    bool follow_link_ = true;
    bool prepared_ = false;
    UniqueFd fd_;
    bool in_place_ = false;
    off_t written_ = 0, started_ = 0;  // bytes written; sent on their way to disk
};

// Replaces a file as a whole with these bytes (a FileReplacement written at
// once): a temporary file with a unique name is created beside it
// (exclusively, never through a symlink), written, flushed and renamed over
// it, and the folder is flushed. What the target may be: ReplaceRules.
// Failure with the old file untouched when any of that is refused.
void replace_file(const std::filesystem::path& target, std::string_view bytes,
                  const ReplaceRules& rules = {});

// The rights of a file as it stands (a link followed), for a copy.
std::optional<FileRights> rights_of(const std::filesystem::path& path);

// Copies a file over another as a whole (the target is the old file or the
// new one, never half of one), streamed through a FileReplacement, so a
// file of any size takes the same memory. The copy takes the source's mode
// and group (and owner, as root); a copy that is only readable by its owner
// is never readable by others, even for a moment. Failure as replace_file,
// or "Cannot read".
void copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool follow_link = true);

// The pages of a file that a job reads through once and then replaces
// leave the page cache on another thread while the job goes on (a hint:
// the bytes stay on disk): the old file is freed when the new one takes its
// name, and freeing a large file's pages all at once there held the job up
// for a good part of a copy's time. Sixteen stream blocks at a time.
//
//   DropBehind drop(fd);
//   ... read up to `at`, write ...
//   drop.read_up_to(at);
class DropBehind {
public:
    explicit DropBehind(int fd) : fd_(fd) {}
    ~DropBehind();
    DropBehind(const DropBehind&) = delete;
    DropBehind& operator=(const DropBehind&) = delete;
    // The job has read the file up to `end`.
    void read_up_to(off_t end);

private:
    int fd_;
    off_t dropped_ = 0;
    std::future<void> pending_;
};

// Removes a file; a missing one is not an error. Failure with the reason.
void erase_file(const std::filesystem::path& path);

}  // namespace px
