#include "store/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "text/failure.h"

namespace px {

int UniqueFd::reset(int fd) {
    int err = 0;
    if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) err = errno;
    fd_ = fd;
    return err;
}

namespace {

std::atomic<FileHook> file_hook{nullptr};

int ask_hook(FileOp op, const std::filesystem::path& path) {
    FileHook hook = file_hook.load();
    return hook ? hook(op, path) : 0;
}

std::string name_of(const std::filesystem::path& path) {
    return path.filename().string();
}

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int err) {
    throw FileFailure(std::string(what) + " " + name_of(path) + ": " + reason_of(err));
}

}  // namespace

void set_file_hook(FileHook hook) {
    file_hook.store(hook);
}

namespace {
std::atomic<int> inherited_fd{-1};
}  // namespace

void inherit_across_chaining(int fd) {
    inherited_fd.store(fd);
}

bool inherited_across_chaining(int fd) {
    return fd >= 0 && fd == inherited_fd.load();
}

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

int write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    if (int err = ask_hook(FileOp::write, path)) return err;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int pwrite_all(int fd, std::string_view bytes, off_t offset, const std::filesystem::path& path,
               std::size_t& written) {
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
    if (::fsync(fd) == 0) return 0;
    // Some file systems (a pipe-backed one, a read-only mount) cannot flush;
    // nothing was left unwritten there.
    return (errno == EINVAL || errno == EROFS) ? 0 : errno;
}

int rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (int err = ask_hook(FileOp::rename, to)) return err;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove(const std::filesystem::path& path) {
    if (int err = ask_hook(FileOp::remove, path)) return err;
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
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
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
    return (err == EINVAL || err == EROFS) ? 0 : err;
}

}  // namespace fileop

namespace {

UniqueFd open_regular(const std::filesystem::path& path, int flags, mode_t mode, bool if_there) {
    const int existing = (flags & ~(O_CREAT | O_EXCL)) | O_NONBLOCK | O_CLOEXEC;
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
        throw FileFailure("Cannot open " + name_of(path) + ": not a regular file");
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
    return open_regular(path, flags & ~O_CREAT, 0, true);
}

namespace {

// The whole file, and its status from the descriptor read.
FileRead read_whole(const std::filesystem::path& path, struct stat& st) {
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
    if (int err = ask_hook(FileOp::read, path)) return unreadable(reason_of(err));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return unreadable(reason_of(errno));
        }
        if (n == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.state = FileRead::State::read;
    return result;
}

FileRights rights_in(const struct stat& st) {
    return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

}  // namespace

FileRead read_file(const std::filesystem::path& path) {
    struct stat st {};
    return read_whole(path, st);
}

std::optional<FileRights> rights_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return rights_in(st);
}

std::string kind_of_file(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a link";
    return "not a regular file";
}

namespace {

// A name no other program or run uses: the file's own name, the process
// and a counter.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string suffix = ".";
    suffix.append(std::to_string(::getpid())).append("-").append(std::to_string(++counter));
    suffix.append(".tmp");
    auto temp = target;
    temp += suffix;
    return temp;
}

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& why) {
    throw FileFailure("Cannot replace " + name_of(path) + ": " + why);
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
    if (::fchown(fd, rights.owner, rights.group) != 0) {
        [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), rights.group);
    }
    ::fchmod(fd, rights.mode);
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& target, ReplaceRules rules)
    : named_(target), follow_link_(rules.follow_link) {
    std::optional<FileRights> old_rights;
    target_ = place_of(target, follow_link_, old_rights);
    const std::optional<FileRights> rights = rules.rights ? rules.rights : old_rights;
    // With rights to give, the file starts readable by its owner alone, so
    // a private file is never open to others, not even when they cannot be
    // given (a drive that keeps no modes).
    const mode_t first_mode = rights ? 0600 : 0644;
    for (int tries = 0; !fd_; ++tries) {
        temp_ = temporary_beside(target_);
        fd_.reset(::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         first_mode));
        if (!fd_ && (errno != EEXIST || tries > 100)) {
            temp_.clear();
            fail("Cannot create", named_, errno);
        }
    }
    if (rights) give_rights(fd_.get(), *rights);
}

FileReplacement::~FileReplacement() {
    fd_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

void FileReplacement::give_up(const char* what, int err) {
    fd_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    fail(what, named_, err);
}

void FileReplacement::write(std::string_view bytes) {
    if (!fd_ || prepared_) fail("Cannot write", named_, EBADF);
    if (int err = fileop::write_all(fd_.get(), bytes, temp_)) give_up("Cannot write", err);
}

void FileReplacement::prepare() {
    if (prepared_) return;
    if (!fd_) fail("Cannot write", named_, EBADF);
    if (int err = fileop::flush(fd_.get(), temp_)) give_up("Cannot write", err);
    if (int err = fd_.reset()) give_up("Cannot write", err);
    prepared_ = true;
}

// What was checked when the replacement began still holds: nothing that
// may not be replaced has been put under the name since.
void FileReplacement::check_target_still_fits() const {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) != 0) return;  // gone: the new file takes the name
    if (S_ISREG(st.st_mode) || (!follow_link_ && S_ISLNK(st.st_mode))) return;
    if (S_ISDIR(st.st_mode)) fail("Cannot replace", named_, EISDIR);
    refuse(named_, kind_of_file(st.st_mode) + ", not a file");
}

void FileReplacement::commit() {
    if (temp_.empty()) fail("Cannot write", named_, EBADF);
    prepare();
    try {
        check_target_still_fits();
    } catch (const Failure&) {
        ::unlink(temp_.c_str());
        temp_.clear();
        throw;
    }
    if (int err = fileop::rename(temp_, target_)) give_up("Cannot replace", err);
    temp_.clear();
    if (int err = fileop::flush_folder(target_.parent_path())) fail("Cannot write", named_, err);
}

void replace_file(const std::filesystem::path& target, std::string_view bytes,
                  const ReplaceRules& rules) {
    FileReplacement replacement(target, rules);
    replacement.write(bytes);
    replacement.commit();
}

void copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool follow_link) {
    struct stat st {};
    FileRead source = read_whole(from, st);
    if (source.state == FileRead::State::missing) fail("Cannot read", from, ENOENT);
    if (!source.ok()) throw FileFailure("Cannot read " + name_of(from) + ": " + source.reason);
    replace_file(to, source.bytes, ReplaceRules{follow_link, rights_in(st)});
}

void erase_file(const std::filesystem::path& path) {
    if (int err = fileop::remove(path)) fail("Cannot erase", path, err);
    if (int err = fileop::flush_folder(path.parent_path())) fail("Cannot erase", path, err);
}

}  // namespace px
