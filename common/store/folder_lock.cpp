#include "store/folder_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "store/data_names.h"
#include "store/files.h"

namespace px {

namespace {

// The lock this process holds: the descriptor and the lock file it is on.
struct Hold {
    UniqueFd fd;
    dev_t dev = 0;
    ino_t ino = 0;
};

Hold& hold() {
    static Hold held;
    return held;
}

// A lock on the whole file, owned by the open file description: exclusive
// for a program that writes, shared for one that only reads.
int lock_whole_file(int fd, short type = F_WRLCK) {
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    while (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// The holder's line is a courtesy to other terminals; a lock file that
// cannot take it still locks.
void write_holder(int fd, std::string_view line) {
    if (::ftruncate(fd, 0) != 0) return;
    (void)!::pwrite(fd, line.data(), line.size(), 0);
}

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) >= 32 && c != 127 ? c : '?';
    return out;
}

std::string read_holder(int fd) {
    char buffer[512];
    ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return "";
    std::string_view text(buffer, static_cast<std::size_t>(n));
    return printable(text.substr(0, text.find_first_of("\r\n")));
}

// A descriptor of this lock file handed on by the program that started
// this one: open, and not marked to close at an exec.
int handed_on_descriptor(dev_t dev, ino_t ino) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    const int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
        int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags < 0 || (flags & FD_CLOEXEC)) continue;
        struct stat st {};
        if (::fstat(static_cast<int>(fd), &st) == 0 && st.st_dev == dev && st.st_ino == ino) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

LockAttempt held() {
    LockAttempt attempt;
    attempt.state = LockAttempt::State::held;
    return attempt;
}

LockAttempt cannot_lock(std::string reason) {
    LockAttempt attempt;
    attempt.state = LockAttempt::State::cannot_lock;
    attempt.reason = std::move(reason);
    return attempt;
}

// A lock that was not given: held by a live program (what it wrote about
// itself), or refused for another reason.
LockAttempt refused(int fd, int err) {
    if (err != EAGAIN && err != EACCES)
        return cannot_lock(folder_lock_file + std::string(": ") + reason_of(err));
    LockAttempt attempt;
    attempt.state = LockAttempt::State::in_use;
    attempt.holder = read_holder(fd);
    return attempt;
}

void adopt(UniqueFd fd, const struct stat& st, std::string_view line) {
    Hold& h = hold();
    h.fd = std::move(fd);
    h.dev = st.st_dev;
    h.ino = st.st_ino;
    // Closed at every exec but the chaining's, which hands it on.
    ::fcntl(h.fd.get(), F_SETFD, FD_CLOEXEC);
    inherit_across_chaining(h.fd.get());
    write_holder(h.fd.get(), line);
}

}  // namespace

LockAttempt try_lock_data_folder(const std::filesystem::path& data_dir,
                                 std::string_view holder_line) {
    const auto path = find_data_file(data_dir, folder_lock_file);
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);

    Hold& h = hold();
    if (h.fd) {
        if (exists && st.st_dev == h.dev && st.st_ino == h.ino) {
            write_holder(h.fd.get(), holder_line);
            return held();
        }
        release_data_folder();  // another folder's
    }
    if (exists) {
        // Started by a chaining: the caller's lock came with the exec.
        int fd = handed_on_descriptor(st.st_dev, st.st_ino);
        if (fd >= 0 && lock_whole_file(fd) == 0) {
            adopt(UniqueFd(fd), st, holder_line);
            return held();
        }
    }

    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd) return cannot_lock(folder_lock_file + std::string(": ") + reason_of(errno));
    if (::fstat(fd.get(), &st) != 0)
        return cannot_lock(folder_lock_file + std::string(": ") + reason_of(errno));
    if (!S_ISREG(st.st_mode))
        return cannot_lock(folder_lock_file + std::string(": not a regular file"));
    if (int err = lock_whole_file(fd.get())) {
        return refused(fd.get(), err);
    }
    adopt(std::move(fd), st, holder_line);
    return held();
}

LockAttempt share_data_folder(const std::filesystem::path& data_dir) {
    static UniqueFd shared;
    const auto path = find_data_file(data_dir, folder_lock_file);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return held();
        return cannot_lock(folder_lock_file + std::string(": ") + reason_of(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return cannot_lock(folder_lock_file + std::string(": not a regular file"));
    if (int err = lock_whole_file(fd.get(), F_RDLCK)) {
        return refused(fd.get(), err);
    }
    shared = std::move(fd);
    return held();
}

std::string holder_line(std::string_view program, std::string_view date, std::string_view time) {
    std::string line(program);
    line += ", process " + std::to_string(::getpid());
    if (const passwd* user = ::getpwuid(::geteuid()))
        line += std::string(", user ") + user->pw_name;
    if (const char* tty = ::ttyname(STDIN_FILENO)) line += std::string(", terminal ") + tty;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0])
        line += std::string(", machine ") + host;
    line.append(", since ").append(date).append(" ").append(time);
    return printable(line) + "\n";
}

int held_lock_descriptor() {
    return hold().fd.get();
}

void release_data_folder() {
    Hold& h = hold();
    if (h.fd) inherit_across_chaining(-1);
    h.fd.reset();
}

bool hold_data_folder(const std::filesystem::path& data_dir, std::string_view holder_line,
                      const FolderBusy& busy) {
    LockAttempt attempt = try_lock_data_folder(data_dir, holder_line);
    const std::function<bool()> try_again = [&] {
        attempt = try_lock_data_folder(data_dir, holder_line);
        return attempt.state == LockAttempt::State::held;
    };
    while (attempt.state != LockAttempt::State::held) {
        if (!busy(attempt, try_again)) return false;
    }
    return true;
}

std::string printable_text(std::string_view text) {
    return printable(text);
}

}  // namespace px
