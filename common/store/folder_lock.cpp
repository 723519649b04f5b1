#include "store/folder_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "store/data_names.h"
#include "store/files.h"
#include "store/internal/files.h"
#include "text/failure.h"

namespace px {

namespace {

// The bytes of PETALYX.LCK that are locked (see the header).
constexpr off_t presence_byte = 0;
constexpr off_t gate_byte = 1;
constexpr off_t write_byte = 2;
constexpr off_t first_seat_byte = 16;
constexpr int seats = 64;
constexpr off_t seat_text_size = 160;

off_t seat_byte(int seat) {
    return first_seat_byte + seat;
}

// The lock this process holds: the descriptor, the lock file it is on and
// the folder that file is in.
struct Hold {
    UniqueFd fd;
    dev_t dev = 0;
    ino_t ino = 0;
    dev_t dir_dev = 0;
    ino_t dir_ino = 0;
    std::filesystem::path dir;
    bool held = false;  // presence taken (false: only the gate, waiting to be alone)
    // Presence let go while another job waits for the shop alone (see
    // stand_aside); the seat is kept.
    bool aside = false;
    FolderUse use = FolderUse::shared;
    int seat = -1;
    std::string line;
};

Hold& hold() {
    static Hold held;
    return held;
}

int write_depth = 0;        // nested FolderWriteLocks
bool write_locked = false;  // the outermost one took the write byte

// One byte of the lock file, owned by the open file description: F_RDLCK,
// F_WRLCK or F_UNLCK; `wait` blocks until it is given.
int lock_byte(int fd, off_t byte, short type, bool wait = false) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// True when another open file description holds a lock on the byte.
bool locked_by_another(int fd, off_t byte) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return false;
    return range.l_type != F_UNLCK;
}

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) >= 32 && c != 127 ? c : '?';
    return out;
}

std::string seat_text(int fd, int seat) {
    char buffer[seat_text_size];
    ssize_t n = ::pread(fd, buffer, sizeof buffer, seat * seat_text_size);
    if (n <= 0) return "";
    std::string_view text(buffer, static_cast<std::size_t>(n));
    return printable(text.substr(0, text.find_first_of("\r\n")));
}

// The lines of the terminals in but this one: the seats another holds.
std::vector<std::string> others_in(int fd) {
    std::vector<std::string> lines;
    for (int seat = 0; seat < seats; ++seat) {
        if (!locked_by_another(fd, seat_byte(seat))) continue;
        std::string line = seat_text(fd, seat);
        lines.push_back(line.empty() ? std::string("a program that wrote nothing about itself")
                                     : line);
    }
    return lines;
}

// The holder's line is a courtesy to other terminals; a lock file that
// cannot take it still locks.
void write_seat_line(const Hold& h) {
    if (h.seat < 0) return;
    std::string text = printable(h.line.substr(0, h.line.find_first_of("\r\n")));
    text.resize(std::min<std::size_t>(text.size(), seat_text_size - 1));
    text += '\n';
    text.resize(seat_text_size, ' ');
    (void)!::pwrite(h.fd.get(), text.data(), text.size(), h.seat * seat_text_size);
}

// The seat a descriptor handed on through an exec already holds: locked as
// another descriptor of the file sees it, free as this one does.
int own_seat(int fd, const std::filesystem::path& path) {
    UniqueFd probe(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!probe) return -1;
    for (int seat = 0; seat < seats; ++seat) {
        if (!locked_by_another(fd, seat_byte(seat)) &&
            locked_by_another(probe.get(), seat_byte(seat)))
            return seat;
    }
    return -1;
}

void take_seat(Hold& h, const std::filesystem::path& path) {
    if (h.seat < 0) h.seat = own_seat(h.fd.get(), path);
    for (int seat = 0; h.seat < 0 && seat < seats; ++seat) {
        if (lock_byte(h.fd.get(), seat_byte(seat), F_WRLCK) == 0) h.seat = seat;
    }
    write_seat_line(h);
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

// A lock that was not given: the shop held by others (who is in), or
// refused for another reason.
LockAttempt refused(int fd, int err, LockAttempt::State state) {
    if (err != EAGAIN && err != EACCES)
        return cannot_lock(folder_lock_file + std::string(": ") + reason_of(err));
    LockAttempt attempt;
    attempt.state = state;
    attempt.holders = others_in(fd);
    if (!attempt.holders.empty()) attempt.holder = attempt.holders.front();
    return attempt;
}

// Presence at `use` on a descriptor. Shared passes the gate (no job waits
// for the shop alone, nor has it); alone takes the gate first and keeps it
// while the others are still in.
LockAttempt take_use(int fd, FolderUse use) {
    if (use == FolderUse::shared) {
        if (int err = lock_byte(fd, gate_byte, F_RDLCK))
            return refused(fd, err, LockAttempt::State::in_use);
        const int err = lock_byte(fd, presence_byte, F_RDLCK);
        lock_byte(fd, gate_byte, F_UNLCK);
        if (err) return refused(fd, err, LockAttempt::State::in_use);
        return held();
    }
    if (int err = lock_byte(fd, gate_byte, F_WRLCK))
        return refused(fd, err, LockAttempt::State::in_use);
    if (int err = lock_byte(fd, presence_byte, F_WRLCK))
        return refused(fd, err, LockAttempt::State::others_in);
    return held();
}

bool folder_identity(const std::filesystem::path& dir, dev_t& dev, ino_t& ino) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}

bool same_folder(const Hold& h, const std::filesystem::path& dir) {
    dev_t dev = 0;
    ino_t ino = 0;
    return folder_identity(dir, dev, ino) && dev == h.dir_dev && ino == h.dir_ino;
}

// Makes `fd` (on the lock file `st` of `dir`) the descriptor of the hold.
void adopt(UniqueFd fd, const struct stat& st, const std::filesystem::path& dir) {
    Hold& h = hold();
    if (h.fd) inherit_across_chaining(-1);
    h = Hold{};
    h.fd = std::move(fd);
    h.dev = st.st_dev;
    h.ino = st.st_ino;
    h.dir = dir;
    folder_identity(dir, h.dir_dev, h.dir_ino);
    // Closed at every exec but the chaining's, which hands it on.
    ::fcntl(h.fd.get(), F_SETFD, FD_CLOEXEC);
    inherit_across_chaining(h.fd.get());
}

// After a presence taken: the use, the seat and its line.
void now_held(Hold& h, const std::filesystem::path& path, FolderUse use, std::string_view line) {
    h.held = true;
    h.aside = false;
    h.use = use;
    h.line.assign(line);
    take_seat(h, path);
}

UniqueFd open_lock_file(const std::filesystem::path& path, struct stat& st, std::string& reason) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd) {
        reason = folder_lock_file + std::string(": ") + reason_of(errno);
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0) {
        reason = folder_lock_file + std::string(": ") + reason_of(errno);
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        reason = folder_lock_file + std::string(": not a regular file");
        return UniqueFd();
    }
    return fd;
}

// A terminal in the shop that asks for it alone while another job has the
// gate: that job waits for this terminal among the others, so this one
// lets its presence go while it waits, and neither waits for the other.
// Nothing is open between steps, so nothing is unguarded meanwhile.
void stand_aside_if_refused(Hold& h, bool was_in, FolderUse use, const LockAttempt& attempt) {
    if (!was_in || use != FolderUse::alone || attempt.state != LockAttempt::State::in_use) return;
    lock_byte(h.fd.get(), presence_byte, F_UNLCK);
    h.held = false;
    h.aside = true;
}

bool is_the_held_file(const Hold& h, const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == h.dev &&
           st.st_ino == h.ino;
}

}  // namespace

LockAttempt try_lock_data_folder(const std::filesystem::path& data_dir,
                                 std::string_view holder_line, FolderUse use) {
    const auto path = find_data_file(data_dir, folder_lock_file);
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);

    Hold& h = hold();
    if (h.fd && exists && st.st_dev == h.dev && st.st_ino == h.ino) {
        const bool was_in = h.held;
        LockAttempt attempt = take_use(h.fd.get(), use);
        if (attempt.state == LockAttempt::State::held) now_held(h, path, use, holder_line);
        stand_aside_if_refused(h, was_in, use, attempt);
        return attempt;
    }
    if (h.fd && !same_folder(h, data_dir)) release_data_folder();  // another folder's

    if (!h.fd && exists) {
        // Started by a chaining: the caller's locks came with the exec, and
        // stay this program's whatever it asks for now.
        int fd = handed_on_descriptor(st.st_dev, st.st_ino);
        if (fd >= 0) {
            adopt(UniqueFd(fd), st, data_dir);
            h.held = true;
            LockAttempt attempt = take_use(h.fd.get(), use);
            if (attempt.state == LockAttempt::State::held) now_held(h, path, use, holder_line);
            stand_aside_if_refused(h, true, use, attempt);
            return attempt;
        }
    }

    // No hold yet, or the lock file held was removed or replaced: the file
    // that is there now.
    std::string reason;
    UniqueFd fd = open_lock_file(path, st, reason);
    if (!fd) return cannot_lock(reason);
    LockAttempt attempt = take_use(fd.get(), use);
    if (attempt.state == LockAttempt::State::held) {
        adopt(std::move(fd), st, data_dir);
        now_held(h, path, use, holder_line);
    } else if (attempt.state == LockAttempt::State::others_in && !h.fd) {
        // The gate stays taken while this program waits to be alone.
        adopt(std::move(fd), st, data_dir);
    }
    return attempt;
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
    LockAttempt attempt = take_use(fd.get(), FolderUse::shared);
    if (attempt.state != LockAttempt::State::held) return attempt;
    // A write under way ends first; the next waits until this reader ends.
    if (int err = lock_byte(fd.get(), write_byte, F_RDLCK, true))
        return cannot_lock(folder_lock_file + std::string(": ") + reason_of(err));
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
    const Hold& h = hold();
    return h.held ? h.fd.get() : -1;
}

int other_terminals_in() {
    const Hold& h = hold();
    return h.held ? static_cast<int>(others_in(h.fd.get()).size()) : 0;
}

void release_data_folder() {
    Hold& h = hold();
    if (h.fd) inherit_across_chaining(-1);
    h = Hold{};
    write_depth = 0;
    write_locked = false;
}

FolderUse held_use() {
    const Hold& h = hold();
    return h.held ? h.use : FolderUse::shared;
}

void share_folder_again() {
    Hold& h = hold();
    if (!h.fd) return;
    // Going down from alone (or from a gate taken while waiting) is never
    // refused: no other holder can be in the way of this one's own bytes.
    if (take_use(h.fd.get(), FolderUse::shared).state == LockAttempt::State::held) {
        h.use = FolderUse::shared;
        if (h.aside) h.held = true;
        h.aside = false;
    }
    if (!h.held) release_data_folder();
}

bool run_if_alone(const std::function<void()>& work) {
    Hold& h = hold();
    if (!h.held) return false;
    if (h.use == FolderUse::alone) {
        work();
        return true;
    }
    if (lock_byte(h.fd.get(), presence_byte, F_WRLCK) != 0) return false;
    try {
        work();
    } catch (...) {
        lock_byte(h.fd.get(), presence_byte, F_RDLCK);
        throw;
    }
    lock_byte(h.fd.get(), presence_byte, F_RDLCK);
    return true;
}

void keep_folder_held() {
    Hold& h = hold();
    if (!h.held || write_depth > 0) return;
    // A look at the name twice a second is enough: a program just started
    // takes longer than that to reach a whole-file job.
    static auto last_look = std::chrono::steady_clock::time_point{};
    const auto now = std::chrono::steady_clock::now();
    if (now - last_look < std::chrono::milliseconds(500)) return;
    last_look = now;
    const auto path = find_data_file(h.dir, folder_lock_file);
    if (is_the_held_file(h, path)) return;
    // A copy: taking the lock again rewrites the hold's own line. Refused
    // (a job has the shop alone on the new file), the next write stops
    // before it writes anything.
    const std::string line = h.line;
    const std::filesystem::path dir = h.dir;
    try_lock_data_folder(dir, line, h.use);
}

bool hold_data_folder(const std::filesystem::path& data_dir, std::string_view holder_line,
                      const FolderBusy& busy, FolderUse use) {
    FolderUse asked = use;
    LockAttempt attempt = try_lock_data_folder(data_dir, holder_line, asked);
    const std::function<bool()> try_again = [&] {
        attempt = try_lock_data_folder(data_dir, holder_line, asked);
        return attempt.state == LockAttempt::State::held;
    };
    while (attempt.state != LockAttempt::State::held) {
        if (busy(attempt, try_again)) continue;
        if (asked == FolderUse::alone && hold().aside) {
            // Given up after standing aside: back in as it was, once the
            // other job lets terminals in, waiting as a newcomer waits.
            asked = FolderUse::shared;
            attempt = try_lock_data_folder(data_dir, holder_line, asked);
            continue;
        }
        share_folder_again();
        return false;
    }
    return asked == use;
}

FolderWriteLock::FolderWriteLock(const std::filesystem::path& data_dir) {
    if (write_depth > 0) {
        ++write_depth;
        taken_ = true;
        return;
    }
    Hold& h = hold();
    if (h.held && same_folder(h, data_dir)) {
        const auto path = find_data_file(data_dir, folder_lock_file);
        for (int tries = 0;; ++tries) {
            if (!is_the_held_file(h, path)) {
                // Removed or replaced under this program: it goes on only
                // on the file that is there now, held as before.
                // A copy: taking the lock again rewrites the hold's own line.
                const std::string line = h.line;
                const LockAttempt again = try_lock_data_folder(data_dir, line, h.use);
                if (again.state != LockAttempt::State::held || !is_the_held_file(h, path))
                    throw FileFailure("Cannot write", folder_lock_file,
                                      "it was removed or replaced and cannot be held again; "
                                      "nothing was written");
            }
            if (int err = lock_byte(h.fd.get(), write_byte, F_WRLCK, true))
                throw FileFailure("Cannot write", folder_lock_file, err);
            if (is_the_held_file(h, path)) break;
            lock_byte(h.fd.get(), write_byte, F_UNLCK);
            if (tries == 3)
                throw FileFailure("Cannot write", folder_lock_file,
                                  "it keeps being replaced; nothing was written");
        }
        write_locked = true;
    }
    write_depth = 1;
    taken_ = true;
}

FolderWriteLock::~FolderWriteLock() {
    if (!taken_ || write_depth == 0) return;
    if (--write_depth > 0) return;
    Hold& h = hold();
    if (write_locked && h.fd) lock_byte(h.fd.get(), write_byte, F_UNLCK);
    write_locked = false;
}

std::string printable_text(std::string_view text) {
    return printable(text);
}

}  // namespace px
