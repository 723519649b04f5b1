#include "store/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "store/folder_lock.h"
#include "store/internal/files.h"
#include "text/failure.h"

namespace px {

// The new descriptor is taken even when close fails, so the old number is not closed twice. EINTR
// is no failure: Linux has released the descriptor by then, and a second close could hit one that
// another thread has just opened. With nothing held no system call is made, so errno from an
// open() passed as the argument survives.
int UniqueFd::reset(int fd) {
    int err = 0;
    if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) err = errno;
    fd_ = fd;
    return err;
}

namespace {

std::atomic<FileHook> file_hook{nullptr};

// The pointer is loaded once, so the null test and the call use the same hook even when
// set_file_hook swaps it in between.
int ask_hook(FileOp op, const std::filesystem::path& path) {
    FileHook hook = file_hook.load();
    return hook ? hook(op, path) : 0;
}

// Messages show only the last part of a path: /data/MASTER.DAT is reported as MASTER.DAT.
std::string name_of(const std::filesystem::path& path) {
    return path.filename().string();
}

// err is taken by value at the call, so the allocations made for the message cannot change the
// errno reported.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int err) {
    throw FileFailure(what, name_of(path), err);
}

}  // namespace

void set_file_hook(FileHook hook) {
    file_hook.store(hook);
}

namespace {
// 1 << 20 is 1,048,576 bytes. It also caps the buffer of copy_through_buffer and sets the step of
// start_writeback; set_stream_block_bytes changes neither.
constexpr std::size_t delivered_block = 1 << 20;
std::atomic<std::size_t> block_bytes{delivered_block};
}  // namespace

std::size_t stream_block_bytes() {
    return block_bytes.load();
}

// A block size of 0 must not be stored: copy_from would ask for empty blocks and loop without end
// on a file that has content.
void set_stream_block_bytes(std::size_t bytes) {
    block_bytes.store(bytes == 0 ? delivered_block : bytes);
}

namespace {
// Holds one descriptor, -1 for none; a later inherit_across_chaining replaces the earlier one.
std::atomic<int> inherited_fd{-1};
}  // namespace

void inherit_across_chaining(int fd) {
    inherited_fd.store(fd);
}

// The test for fd >= 0 keeps an invalid -1 from matching the -1 that stands for none.
bool inherited_across_chaining(int fd) {
    return fd >= 0 && fd == inherited_fd.load();
}

// Only the close-on-exec bit changes; the other descriptor flags are read first and written back.
// With no descriptor registered, or one that is no longer open, nothing happens.
void keep_inherited_open_across_exec(bool keep) {
    const int fd = inherited_fd.load();
    if (fd < 0) return;
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return;
    ::fcntl(fd, F_SETFD, keep ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC));
}

std::string reason_of(int err) {
    return std::strerror(err);
}

namespace fileop {

// The hook is asked once per call, however many writes follow, and also for empty bytes, where no
// write is made.
int write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    if (int err = ask_hook(FileOp::write, path)) return err;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // An interrupted write has taken no bytes, so the same range is tried again.
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes nothing would repeat for ever here, so it is reported as a full disk.
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int write_pieces(int fd, std::span<const std::string_view> pieces,
                 const std::filesystem::path& path) {
    if (int err = ask_hook(FileOp::write, path)) return err;
    std::vector<iovec> left;
    left.reserve(pieces.size());
    // Empty pieces are left out, so a writev that returns 0 can only mean that nothing was taken.
    // The const_cast is needed because iovec has no const form; writev only reads the bytes.
    for (std::string_view piece : pieces)
        if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
    for (std::size_t at = 0; at < left.size();) {
        // writev refuses more than IOV_MAX pieces in one call, so a longer list goes out in
        // several.
        const int count = static_cast<int>(std::min<std::size_t>(left.size() - at, IOV_MAX));
        ssize_t n = ::writev(fd, left.data() + at, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        // Past the pieces written whole, into the one cut short.
        auto done = static_cast<std::size_t>(n);
        while (at < left.size() && done >= left[at].iov_len) done -= left[at++].iov_len;
        // Example: pieces of 10, 20 and 30 bytes with n = 15. The first is passed and done falls
        // to 5, so the second goes on from its byte 5 with 15 bytes left. done > 0 means that `at`
        // is still inside the list, as n cannot exceed the bytes offered.
        if (done > 0) {
            left[at].iov_base = static_cast<char*>(left[at].iov_base) + done;
            left[at].iov_len -= done;
        }
    }
    return 0;
}

int pwrite_all(int fd, std::string_view bytes, off_t offset, const std::filesystem::path& path,
               std::size_t& written) {
    // Set before the hook is asked, so a refused write reports 0 bytes rather than the caller's
    // old value.
    written = 0;
    if (int err = ask_hook(FileOp::write, path)) return err;
    while (written < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written,
                             offset + static_cast<off_t>(written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int flush(int fd, const std::filesystem::path& path) {
    if (int err = ask_hook(FileOp::flush, path)) return err;
    // Every failure counts, whatever its errno: a file system remounted
    // read-only after an I/O error answers EROFS for bytes it never kept.
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The hook is given the final name, not the temporary one.
int rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (int err = ask_hook(FileOp::rename, to)) return err;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove(const std::filesystem::path& path) {
    if (int err = ask_hook(FileOp::remove, path)) return err;
    // A file already gone counts as removed, so a removal that was cut off can be repeated.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
    return errno;
}

int pread_all(int fd, char* buffer, std::size_t max, off_t offset,
              const std::filesystem::path& path, std::size_t& got) {
    got = 0;
    if (int err = ask_hook(FileOp::read, path)) return err;
    while (got < max) {
        ssize_t n = ::pread(fd, buffer + got, max - got, offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The end of the file is not an error: the caller sees it as got < max with a return of 0.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

namespace {

// Writes all bytes at the file position; the seam has been asked already.
int write_fully(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The copy through a buffer, for file systems the kernel cannot copy between.
int copy_through_buffer(int from, off_t offset, int to, std::size_t max, std::size_t& copied) {
    // A small copy gets a small buffer, a large one at most 1 MiB.
    std::vector<char> buffer(std::min<std::size_t>(max, delivered_block));
    // `copied` may already be above 0 when the kernel copy stopped partway. Reading resumes at
    // offset + copied, and the position of `to` has moved on by the same amount, so no byte is
    // skipped or doubled.
    while (copied < max) {
        const std::size_t want = std::min(buffer.size(), max - copied);
        ssize_t n = ::pread(from, buffer.data(), want, offset + static_cast<off_t>(copied));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        if (int err = write_fully(to, buffer.data(), static_cast<std::size_t>(n))) return err;
        // Counted only once the block is written whole; after a failure, bytes of a block cut
        // short are not included.
        copied += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

int copy_range(int from, off_t offset, int to, std::size_t max,
               const std::filesystem::path& to_path, std::size_t& copied) {
    copied = 0;
    if (int err = ask_hook(FileOp::write, to_path)) return err;
    while (copied < max) {
        // The source is read at an explicit offset, so its own file position stays put. The null
        // passed for `to` makes the kernel write at that file's position and advance it.
        loff_t in = offset + static_cast<off_t>(copied);
        ssize_t n = ::copy_file_range(from, &in, to, nullptr, max - copied, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Another file system, or one that cannot copy in the kernel.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF)
                return copy_through_buffer(from, offset, to, max, copied);
            return errno;
        }
        if (n == 0) break;
        copied += static_cast<std::size_t>(n);
    }
    return 0;
}

int flush_folder(const std::filesystem::path& dir) {
    const auto folder = dir.empty() ? std::filesystem::path(".") : dir;
    if (int err = ask_hook(FileOp::flush, folder)) return err;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // A file system that cannot flush a folder at all says EINVAL; a
    // read-only one (EROFS) may have lost the rename, so that is a failure.
    return err == EINVAL ? 0 : err;
}

}  // namespace fileop

std::string link_refusal(const std::filesystem::path& path, const struct stat& link) {
    if (!S_ISLNK(link.st_mode)) return {};
    const uid_t me = ::geteuid();
    if (link.st_uid == me) return {};
    const auto parent = path.parent_path();
    struct stat folder {};
    if (::stat(parent.empty() ? "." : parent.c_str(), &folder) == 0 && folder.st_uid == link.st_uid)
        return {};
    std::string who = "user " + std::to_string(link.st_uid);
    if (const passwd* pw = ::getpwuid(link.st_uid)) who = pw->pw_name;
    return "a link made by another user (" + who + ")";
}

namespace {

// A link under the name that may not be written through: refused with the
// reason, before anything is opened through it.
void refuse_foreign_link(const char* what, const std::filesystem::path& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) return;
    const std::string why = link_refusal(path, link);
    if (!why.empty()) throw FileFailure(what, name_of(path), why);
}

}  // namespace

UniqueFd open_to_append(const std::filesystem::path& path, mode_t mode) {
    refuse_foreign_link("Cannot open", path);
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd && errno == ENOENT) {
        fd.reset(::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
        if (!fd && errno == EEXIST) fd.reset(::open(path.c_str(), flags));
    }
    if (!fd) {
        const int err = errno;
        // A FIFO nobody reads answers ENXIO to a non-blocking open.
        struct stat there {};
        if (::stat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISCHR(there.st_mode))
            throw FileFailure("Cannot open", name_of(path),
                              kind_of_file(there.st_mode) + ", not a file");
        fail("Cannot open", path, err);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("Cannot open", path, errno);
    // A printer device named as the file itself (file:/dev/usb/lp0) is
    // written to; a FIFO, a folder, or a device behind a link is refused.
    struct stat named {};
    const bool device_named = S_ISCHR(st.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
                              S_ISCHR(named.st_mode) && named.st_rdev == st.st_rdev;
    if (!S_ISREG(st.st_mode) && !device_named)
        throw FileFailure("Cannot open", name_of(path), kind_of_file(st.st_mode) + ", not a file");
    // The name looked at is still what was opened (no link put in between).
    refuse_foreign_link("Cannot open", path);
    int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

namespace {

UniqueFd open_regular(const std::filesystem::path& path, int flags, mode_t mode, bool if_there) {
    const int existing = (flags & ~(O_CREAT | O_EXCL)) | O_NONBLOCK | O_CLOEXEC;
    // A file opened to be written is written through a link only as the
    // link's owner allows (a link planted by another clerk is refused).
    if ((flags & O_ACCMODE) != O_RDONLY) refuse_foreign_link("Cannot open", path);
    UniqueFd fd(::open(path.c_str(), existing));
    if (!fd && if_there && errno == ENOENT) return fd;
    // Only a name that is not there at all is created, and only as a file
    // of its own: a dangling symlink is refused rather than followed.
    if (!fd && errno == ENOENT && (flags & O_CREAT))
        fd.reset(::open(path.c_str(), existing | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
    if (!fd && errno == EEXIST && (flags & O_CREAT) && !(flags & O_EXCL))
        fd.reset(::open(path.c_str(), existing));  // created by someone in between
    if (!fd) fail("Cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("Cannot open", path, errno);
    // Record access needs positioned reads and a size; a pipe, a device or a
    // folder named like a data file is not one.
    if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) fail("Cannot open", path, EISDIR);
        throw FileFailure("Cannot open", name_of(path), "not a regular file");
    }
    int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

}  // namespace

UniqueFd open_regular_file(const std::filesystem::path& path, int flags, mode_t mode) {
    return open_regular(path, flags, mode, false);
}

UniqueFd open_regular_file_if_there(const std::filesystem::path& path, int flags) {
    // With O_CREAT taken out nothing is created, so the mode 0 is not used.
    return open_regular(path, flags & ~O_CREAT, 0, true);
}

namespace {

// The whole file, and its status from the descriptor read; one larger
// than `largest` bytes is not read.
FileRead read_whole(const std::filesystem::path& path, struct stat& st,
                    std::size_t largest = SIZE_MAX) {
    FileRead result;
    auto unreadable = [&](std::string reason) {
        result.state = FileRead::State::unreadable;
        result.reason = std::move(reason);
        result.bytes.clear();
        return result;
    };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return errno == ENOENT ? result : unreadable(reason_of(errno));
    if (::fstat(fd.get(), &st) != 0) return unreadable(reason_of(errno));
    if (S_ISDIR(st.st_mode)) return unreadable(reason_of(EISDIR));
    if (!S_ISREG(st.st_mode)) return unreadable("not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) > largest) {
        result.too_large = true;
        return unreadable("damaged: " + std::to_string(st.st_size) + " bytes, not a settings file");
    }
    if (int err = ask_hook(FileOp::read, path)) return unreadable(reason_of(err));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return unreadable(reason_of(errno));
        }
        if (n == 0) break;
        if (result.bytes.size() + static_cast<std::size_t>(n) > largest) {
            result.too_large = true;
            return unreadable("damaged: over " + std::to_string(largest) +
                              " bytes, not a settings file");
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.state = FileRead::State::read;
    return result;
}

FileRights rights_in(const struct stat& st) {
    // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100640
    // becomes 0640.
    return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

}  // namespace

FileRead read_file(const std::filesystem::path& path) {
    struct stat st {};
    return read_whole(path, st);
}

FileRead read_file(const std::filesystem::path& path, struct stat& st) {
    return read_whole(path, st);
}

FileRead read_settings_file(const std::filesystem::path& path) {
    struct stat st {};
    return read_whole(path, st, settings_file_largest);
}

FileRead read_settings_file(const std::filesystem::path& path, struct stat& st) {
    return read_whole(path, st, settings_file_largest);
}

std::optional<FileRights> rights_of(const std::filesystem::path& path) {
    struct stat st {};
    // Any failure of stat gives no rights, not just a missing file.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return rights_in(st);
}

std::string kind_of_file(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    // Reached only with a mode from lstat; stat reports what the link points to.
    if (S_ISLNK(mode)) return "a link";
    return "not a regular file";
}

namespace {

// A name no other program or run uses: the file's own name, the process
// and a counter.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    // In process 4711 the first temporary for MASTER.DAT is MASTER.DAT.4711-1.tmp, the form
    // is_temporary_suffix recognises. It lies in the target's folder because rename cannot cross
    // file systems.
    static std::atomic<unsigned> counter{0};
    std::string suffix = ".";
    suffix.append(std::to_string(::getpid())).append("-").append(std::to_string(++counter));
    suffix.append(".tmp");
    auto temp = target;
    temp += suffix;
    return temp;
}

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& why) {
    throw FileFailure("Cannot replace", name_of(path), why);
}

// Where a replacement goes under its rules, and the rights of what it
// replaces (none for a new name or a link replaced by name). Refuses, before
// anything is written, whatever may not be replaced.
std::filesystem::path place_of(const std::filesystem::path& named, bool follow_link,
                               std::optional<FileRights>& old_rights) {
    struct stat st {};
    if (::lstat(named.c_str(), &st) != 0) {
        if (errno == ENOENT) return named;
        fail("Cannot replace", named, errno);
    }
    if (S_ISREG(st.st_mode)) {
        old_rights = rights_in(st);
        return named;
    }
    if (S_ISDIR(st.st_mode)) fail("Cannot replace", named, EISDIR);
    if (!S_ISLNK(st.st_mode)) refuse(named, kind_of_file(st.st_mode) + ", not a file");
    if (!follow_link) return named;
    if (const std::string why = link_refusal(named, st); !why.empty()) refuse(named, why);
    struct stat to {};
    if (::stat(named.c_str(), &to) != 0) {
        if (errno == ENOENT) refuse(named, "a link to nothing");
        fail("Cannot replace", named, errno);
    }
    if (!S_ISREG(to.st_mode))
        refuse(named, "a link to " + kind_of_file(to.st_mode) + ", not to a file");
    std::error_code ec;
    auto resolved = std::filesystem::canonical(named, ec);
    if (ec) fail("Cannot replace", named, ec.value());
    old_rights = rights_in(to);
    return resolved;
}

// The rights given to the new file. The owner and group first: changing
// them may clear the set-id bits of the mode.
void give_rights(int fd, const FileRights& rights) {
    // Only root may change the owner, and a refused call changes neither value. The second try
    // passes -1, which leaves the owner alone, so a group the user belongs to is still given.
    if (::fchown(fd, rights.owner, rights.group) != 0) {
        [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), rights.group);
    }
    ::fchmod(fd, rights.mode);
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& target, ReplaceRules rules)
    : named_(target), follow_link_(rules.follow_link) {
    std::optional<FileRights> old_rights;
    // Runs before the temporary file is created, so a refused target leaves nothing behind.
    target_ = place_of(target, follow_link_, old_rights);
    // Rights named in the rules win over those of the old file; with neither, the umask decides.
    const std::optional<FileRights> rights = rules.rights ? rules.rights : old_rights;
    // With rights to give, the file starts readable by its owner alone, so
    // a private file is never open to others, not even when they cannot be
    // given (a drive that keeps no modes).
    // A new file takes the mode the file-creation mask leaves (umask).
    const mode_t first_mode = rights ? 0600 : 0666;
    for (int tries = 0; !fd_; ++tries) {
        temp_ = temporary_beside(target_);
        fd_.reset(::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         first_mode));
        // A taken name is no failure at first: the next round draws a new number from the counter.
        // Other errors end the loop at once, and so does a long run of taken names.
        if (!fd_ && (errno != EEXIST || tries > 100)) {
            temp_.clear();
            fail("Cannot create", named_, errno);
        }
    }
    // Done before any byte is written. A mode without write permission does no harm, as access was
    // checked when the descriptor was opened.
    if (rights) give_rights(fd_.get(), *rights);
}

// temp_ is empty after a rename, give_up() or keep_temporary(), so only an unfinished file is
// unlinked here. The hook is not asked.
FileReplacement::~FileReplacement() {
    fd_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

// Ends the replacement for good: with fd_ and temp_ both empty, later writes and commit() fail
// with EBADF. Callers pass errno by value, so the close and unlink here do not alter the error
// thrown.
void FileReplacement::give_up(const char* what, int err) {
    fd_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    fail(what, named_, err);
}

// A large file starts going to disk while the rest is written, so the
// flush before the rename has little left to wait for. Only a hint: what
// makes the file durable is the flush.
void FileReplacement::start_writeback(std::size_t bytes) {
    written_ += static_cast<off_t>(bytes);
    // Example: with writes of 600,000 bytes the first stays below 1,048,576 and returns; the
    // second brings written_ to 1,200,000, the whole range is sent off and started_ moves there.
    if (written_ - started_ < static_cast<off_t>(delivered_block)) return;
    ::sync_file_range(fd_.get(), started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
    started_ = written_;
}

void FileReplacement::write(std::string_view bytes) {
    // Thrown with fail, not give_up: a write after prepare() is refused, but the prepared file
    // stays and can still be committed.
    if (!fd_ || prepared_) fail("Cannot write", named_, EBADF);
    if (int err = fileop::write_all(fd_.get(), bytes, temp_)) give_up("Cannot write", err);
    start_writeback(bytes.size());
}

void FileReplacement::write_pieces(std::span<const std::string_view> pieces) {
    if (!fd_ || prepared_) fail("Cannot write", named_, EBADF);
    if (int err = fileop::write_pieces(fd_.get(), pieces, temp_)) give_up("Cannot write", err);
    std::size_t bytes = 0;
    for (std::string_view piece : pieces) bytes += piece.size();
    start_writeback(bytes);
}

void FileReplacement::copy_from(int fd) {
    if (!fd_ || prepared_) fail("Cannot write", named_, EBADF);
    struct stat st {};
    if (::fstat(fd, &st) != 0) give_up("Cannot write", errno);
    // The size is fixed here, so bytes appended to the source during the copy are not taken.
    const off_t size = st.st_size;
    off_t offset = 0;
    // The body runs once even for size 0, so an empty file still passes the hook. At the default
    // block size, 2.5 MiB goes out as blocks of 1, 1 and 0.5 MiB.
    do {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(size - offset, stream_block_bytes()));
        std::size_t copied = 0;
        if (int err = fileop::copy_range(fd, offset, fd_.get(), want, temp_, copied))
            give_up("Cannot write", err);
        start_writeback(copied);
        if (copied < want) break;  // the file ended sooner
        offset += static_cast<off_t>(copied);
    } while (offset < size);
}

bool FileReplacement::link_from(const std::filesystem::path& source) {
    if (!fd_ || prepared_ || written_ != 0) fail("Cannot write", named_, EBADF);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (int err = ask_hook(FileOp::write, temp_)) give_up("Cannot write", err);
    const std::filesystem::path linked = temporary_beside(target_);
    if (::link(source.c_str(), linked.c_str()) != 0) {
        const int err = errno;
        if (err == EXDEV || err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS)
            return false;
        give_up("Cannot write", err);
    }
    // The empty file goes; the second name is the new file, opened to be
    // flushed with the rest.
    fd_.reset();
    ::unlink(temp_.c_str());
    temp_ = linked;
    fd_.reset(::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd_) give_up("Cannot write", errno);
    return true;
}

void FileReplacement::prepare() {
    if (prepared_) return;
    if (!fd_) fail("Cannot write", named_, EBADF);
    if (int err = fileop::flush(fd_.get(), temp_)) give_up("Cannot write", err);
    // The result of close counts, since some file systems report a failed write only there.
    // reset() has already let go of the descriptor, so give_up does not close it again.
    if (int err = fd_.reset()) give_up("Cannot write", err);
    prepared_ = true;
}

// What was checked when the replacement began still holds: nothing that
// may not be replaced has been put under the name since.
void FileReplacement::check_target_still_fits() const {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) != 0) return;  // gone: the new file takes the name
    // When links are followed, target_ is already the resolved file, so a link found there now was
    // put there since and is refused.
    if (S_ISREG(st.st_mode) || (!follow_link_ && S_ISLNK(st.st_mode))) return;
    if (S_ISDIR(st.st_mode)) fail("Cannot replace", named_, EISDIR);
    refuse(named_, kind_of_file(st.st_mode) + ", not a file");
}

void FileReplacement::commit() {
    // Catches a second commit() and one after give_up() or keep_temporary().
    if (temp_.empty()) fail("Cannot write", named_, EBADF);
    // The bytes must be on disk before the rename, or a crash could leave the name on a file
    // without its content. Doing it before the lock is taken also keeps the slow flush outside the
    // lock.
    prepare();
    try {
        check_target_still_fits();
    } catch (const Failure&) {
        ::unlink(temp_.c_str());
        temp_.clear();
        throw;
    }
    // Held until the method ends, so it covers both the rename and the folder flush. It is taken
    // on the folder of the name as given, which differs from target_'s folder when a link leads
    // elsewhere.
    FolderWriteLock write_lock(named_.parent_path());
    if (int err = fileop::rename(temp_, target_)) give_up("Cannot replace", err);
    // The temporary name no longer exists, so the destructor must not unlink it.
    temp_.clear();
    in_place_ = true;
    // There is nothing left to undo, hence fail and not give_up; in_place() tells the caller that
    // the new file already stands.
    if (int err = fileop::flush_folder(target_.parent_path())) fail("Cannot write", named_, err);
}

std::filesystem::path replacement_temporary(const std::filesystem::path& target,
                                            std::string_view suffix) {
    // Filled by place_of but not needed here. place_of also throws for a target that may not be
    // replaced.
    std::optional<FileRights> rights;
    auto temp = place_of(target, true, rights);
    temp += std::string(suffix);
    return temp;
}

bool is_temporary_suffix(std::string_view suffix) {
    auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!suffix.starts_with('.') || !suffix.ends_with(".tmp")) return false;
    suffix.remove_prefix(1);
    suffix.remove_suffix(4);
    // Example: ".4711-3.tmp" is cut to "4711-3" and split at the dash into two runs of digits,
    // which is accepted. ".12-3-4.tmp" is not, as "3-4" after the first dash holds more than
    // digits.
    const std::size_t dash = suffix.find('-');
    return dash != std::string_view::npos && digits(suffix.substr(0, dash)) &&
           digits(suffix.substr(dash + 1));
}

void replace_file(const std::filesystem::path& target, std::string_view bytes,
                  const ReplaceRules& rules) {
    FileReplacement replacement(target, rules);
    replacement.write(bytes);
    replacement.commit();
}

UniqueFd open_to_read(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) fail("Cannot read", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("Cannot read", path, errno);
    if (S_ISDIR(st.st_mode)) fail("Cannot read", path, EISDIR);
    if (!S_ISREG(st.st_mode)) throw FileFailure("Cannot read", name_of(path), "not a regular file");
    // One read is asked for the whole job; the blocks that copy_from takes later pass the hook as
    // writes.
    if (int err = ask_hook(FileOp::read, path)) fail("Cannot read", path, err);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

void copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool follow_link) {
    // The source is opened first, so one that cannot be read fails before a temporary file exists.
    const UniqueFd source = open_to_read(from);
    struct stat st {};
    // The rights come from the open descriptor and so belong to the bytes being copied.
    if (::fstat(source.get(), &st) != 0) fail("Cannot read", from, errno);
    FileReplacement replacement(to, ReplaceRules{follow_link, rights_in(st)});
    replacement.copy_from(source.get());
    replacement.commit();
}

DropBehind::~DropBehind() {
    // The task still uses fd_, which this class does not own, so the descriptor must stay open
    // until this wait is over.
    if (pending_.valid()) pending_.wait();
}

void DropBehind::read_up_to(off_t end) {
    // At the default block size the step is 16 MiB: a call with 10 MiB does nothing, one with 20
    // MiB drops 0 to 20, and the next drop comes at 36 MiB or later.
    if (end - dropped_ < 16 * static_cast<off_t>(stream_block_bytes())) return;
    // Waiting for the previous task keeps at most one running.
    if (pending_.valid()) pending_.wait();
    try {
        pending_ =
            std::async(std::launch::async, [fd = fd_, from = dropped_, length = end - dropped_] {
                ::posix_fadvise(fd, from, length, POSIX_FADV_DONTNEED);
            });
    } catch (const std::system_error&) {
        // dropped_ stays where it was, so the next call tries again with a range that includes
        // this one.
        return;  // no thread to be had: the pages go when the file does
    }
    dropped_ = end;
}

void erase_file(const std::filesystem::path& path) {
    FolderWriteLock write_lock(path.parent_path());
    if (int err = fileop::remove(path)) fail("Cannot erase", path, err);
    // Without this flush a crash could bring the erased name back. It also runs when the file was
    // already missing.
    if (int err = fileop::flush_folder(path.parent_path())) fail("Cannot erase", path, err);
}

}  // namespace px
