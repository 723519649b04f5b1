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

FileRead read_file(const std::filesystem::path& path) {
    FileRead result;
    auto unreadable = [&](std::string reason) {
        result.state = FileRead::State::unreadable;
        result.reason = std::move(reason);
        result.bytes.clear();
        return result;
    };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return errno == ENOENT ? result : unreadable(reason_of(errno));
    struct stat st {};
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

// Where a replacement goes: a symlink's target, so the link stays.
std::filesystem::path real_target(const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec)) return target;
    auto resolved = std::filesystem::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& target)
    : named_(target), target_(real_target(target)) {
    for (int tries = 0; !fd_; ++tries) {
        temp_ = temporary_beside(target_);
        fd_.reset(
            ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd_ && (errno != EEXIST || tries > 100)) {
            temp_.clear();
            fail("Cannot create", named_, errno);
        }
    }
    // The new file keeps the old one's permissions.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd_.get(), old.st_mode & 07777);
}

FileReplacement::~FileReplacement() {
    if (temp_.empty()) return;
    fd_.reset();
    ::unlink(temp_.c_str());
}

void FileReplacement::give_up(const char* what, int err) {
    fd_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    fail(what, named_, err);
}

void FileReplacement::write(std::string_view bytes) {
    if (!fd_) fail("Cannot write", named_, EBADF);
    if (int err = fileop::write_all(fd_.get(), bytes, temp_)) give_up("Cannot write", err);
}

void FileReplacement::commit() {
    if (!fd_) fail("Cannot write", named_, EBADF);
    if (int err = fileop::flush(fd_.get(), temp_)) give_up("Cannot write", err);
    if (int err = fd_.reset()) give_up("Cannot write", err);
    if (int err = fileop::rename(temp_, target_)) give_up("Cannot replace", err);
    temp_.clear();
    if (int err = fileop::flush_folder(target_.parent_path())) fail("Cannot write", named_, err);
}

void replace_file(const std::filesystem::path& target, std::string_view bytes) {
    FileReplacement replacement(target);
    replacement.write(bytes);
    replacement.commit();
}

void copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to) {
    FileRead source = read_file(from);
    if (source.state == FileRead::State::missing) fail("Cannot read", from, ENOENT);
    if (!source.ok()) throw FileFailure("Cannot read " + name_of(from) + ": " + source.reason);
    replace_file(to, source.bytes);
}

void erase_file(const std::filesystem::path& path) {
    if (int err = fileop::remove(path)) fail("Cannot erase", path, err);
    if (int err = fileop::flush_folder(path.parent_path())) fail("Cannot erase", path, err);
}

}  // namespace px
