// Printer destinations: a file that each job is appended to, or a spooler
// program that takes the job on its standard input (CUPS and PDF have files
// of their own). A job is collected and handed over in large writes, so
// printing goes at the speed of the disk.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/printer_jobs.h"
#include "store/files.h"
#include "text/cp437.h"

extern char** environ;

namespace px {
namespace {

using Clock = std::chrono::steady_clock;

// A job is handed over whenever this much has been collected, and at its end.
constexpr std::size_t handover_size = 64 * 1024;
// How often a wait for the spooler looks again (and for Ctrl+C).
constexpr int wait_slice_ms = 20;
// A spooler that is stopped gets this long to end before it is killed.
constexpr auto stop_grace = std::chrono::seconds(1);

// The process group of the spooler that a job has running, so that a
// program ended by a signal stops it too.
volatile sig_atomic_t running_spooler_group = 0;

std::string reason(int e = errno) {
    return std::strerror(e);
}

// Writes everything or throws; what went out before a failure stays sent.
void write_all(int fd, std::string_view bytes, const std::string& what) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure("Device fault: printer " + what + ": " + reason());
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

std::string seconds_text(std::chrono::milliseconds limit) {
    auto ms = limit.count();
    std::string whole = std::to_string(ms / 1000);
    if (ms % 1000 == 0) return whole + (ms == 1000 ? " second" : " seconds");
    std::string tenths = std::to_string((ms % 1000) / 100);
    return whole + "." + tenths + " seconds";
}

CollectingJob::CollectingJob() {
    pending_.reserve(handover_size + handover_size / 4);
}

void CollectingJob::write(std::string_view cp437) {
    if (finished_ || broken_) throw Failure("Device fault: printer job already ended");
    append_cp437_as_utf8(pending_, cp437);
    if (pending_.size() >= handover_size) hand_over();
}

void CollectingJob::finish() {
    if (finished_ || broken_) return;
    finished_ = true;
    hand_over();
    end();
}

void CollectingJob::hand_over_rest() noexcept {
    if (finished_ || broken_) return;
    finished_ = true;
    try {
        hand_over();
    } catch (...) {
    }
}

void CollectingJob::hand_over() {
    broken_ = true;
    deliver(pending_);
    pending_.clear();
    broken_ = false;
}

namespace {

class FileJob : public CollectingJob {
public:
    // `shown`: the file as the setting names it. Never blocks on a FIFO and
    // never writes through another user's link (a PRINTER.TXT planted by
    // another clerk): refused before a byte.
    FileJob(const std::filesystem::path& path, std::string_view shown)
        : name_(path.string()), shown_(shown) {
        try {
            fd_ = open_to_append(path).release();
        } catch (const FileFailure& failure) {
            throw Failure("Device unavailable: printer file " + name_ + ": " + failure.reason());
        }
    }
    ~FileJob() override {
        hand_over_rest();
        if (fd_ >= 0) ::close(fd_);
    }
    std::string destination() const override { return "WRITTEN TO " + shown_; }

protected:
    void deliver(std::string_view bytes) override { write_all(fd_, bytes, "file " + name_); }
    void end() override {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw Failure("Device fault: printer file " + name_ + ": " + reason());
    }

private:
    std::string name_;
    std::string shown_;
    int fd_ = -1;
};

std::vector<std::string> split_at_blanks(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The last line a spooler wrote to its error output ("lp: The printer or
// class does not exist."), so the failure says why and not only that.
std::string last_line_of(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) return "";
    constexpr off_t tail = 2048;
    const off_t from = st.st_size > tail ? st.st_size - tail : 0;
    std::string text(static_cast<std::size_t>(st.st_size - from), '\0');
    ssize_t n = ::pread(fd, text.data(), text.size(), from);
    if (n <= 0) return "";
    text.resize(static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    std::string line = text.substr(text.find_last_of("\r\n") + 1);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return line.substr(0, 200);
}

// The spooler runs in a process group of its own, so that stopping it
// stops whatever it started too.
class CommandJob : public CollectingJob {
public:
    CommandJob(std::vector<std::string> argv, SpoolerWait wait)
        : program_(argv.front()), wait_(std::move(wait)) {
        // What the spooler says about a failure is kept, off the screen.
        reasons_ = ::memfd_create("spooler-messages", MFD_CLOEXEC);
        // A spooler that dies must show up as EPIPE, not end this program.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &old_sigpipe_);

        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            int e = errno;
            restore_sigpipe();
            throw Failure("Device unavailable: printer command " + program_ + ": " + reason(e));
        }
        int rc = spawn(argv, fds[0]);
        ::close(fds[0]);
        if (rc != 0) {
            ::close(fds[1]);
            restore_sigpipe();
            throw Failure("Device unavailable: printer command " + program_ + ": " + reason(rc));
        }
        fd_ = fds[1];
        // Writes never block: a spooler that reads nothing is waited for
        // with a bound.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    std::string destination() const override { return "SENT TO THE COMMAND " + program_; }
    ~CommandJob() override {
        quiet_ = true;
        hand_over_rest();
        try {
            if (pid_ >= 0) end();
        } catch (...) {
        }
        close_input();
        restore_sigpipe();
        if (reasons_ >= 0) ::close(reasons_);
    }

protected:
    void deliver(std::string_view bytes) override {
        auto since = Clock::now();
        while (!bytes.empty()) {
            ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<size_t>(n));
                since = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) {
                // A spooler that stopped taking the job: its own words say more.
                std::string why = "Device fault: printer command " + program_ + ": " + reason();
                try {
                    end();
                } catch (const Failure& ended) {
                    why += std::string(" (") + ended.what() + ")";
                }
                throw Failure(why);
            }
            // The pipe is full and the spooler has not read yet.
            pollfd room{fd_, POLLOUT, 0};
            ::poll(&room, 1, wait_slice_ms);
            check_wait(since);
        }
    }

    void end() override {
        close_input();
        const auto since = Clock::now();
        int status = 0;
        for (int slice = 1;; slice = std::min(slice * 2, wait_slice_ms)) {
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) break;
            if (done < 0 && errno != EINTR) {
                forget_spooler();
                throw Failure("Device fault: printer command " + program_ + ": " + reason());
            }
            ::poll(nullptr, 0, slice);
            check_wait(since);
        }
        forget_spooler();
        restore_sigpipe();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        if (WIFEXITED(status))
            throw Failure("Device fault: printer command " + program_ + " ended with status " +
                          std::to_string(WEXITSTATUS(status)) + spooler_said());
        throw Failure("Device fault: printer command " + program_ + " stopped by signal " +
                      std::to_string(WTERMSIG(status)) + spooler_said());
    }

private:
    // The spooler's own last words, for a failure: ": lp: ...".
    std::string spooler_said() const {
        std::string line = last_line_of(reasons_);
        return line.empty() ? "" : ": " + line;
    }

    // Between two looks at the spooler: Ctrl+C ends the wait at once, and a
    // spooler that has not answered within the bound is a printer failure.
    void check_wait(Clock::time_point since) {
        if (!quiet_ && wait_.interrupted && wait_.interrupted()) {
            stop_spooler();
            throw PrintingInterrupted{};
        }
        if (Clock::now() - since < wait_.limit) return;
        stop_spooler();
        throw Failure("Device timeout: printer command " + program_ + " did not answer within " +
                      seconds_text(wait_.limit));
    }

    void stop_spooler() {
        close_input();
        if (pid_ < 0) return;
        ::kill(-pid_, SIGTERM);
        const auto since = Clock::now();
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_)
                break;
            if (Clock::now() - since >= stop_grace) break;
            ::poll(nullptr, 0, 5);
        }
        // Not reaped yet, the spooler still holds its group's number, so
        // this reaches only what it started.
        ::kill(-pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        forget_spooler();
        restore_sigpipe();
    }

    void forget_spooler() {
        running_spooler_group = 0;
        pid_ = -1;
    }

    void close_input() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Starts the spooler with the pipe as its input and its own output kept
    // off the screen; returns 0 or an errno value.
    int spawn(const std::vector<std::string>& argv, int input) {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (reasons_ >= 0)
            posix_spawn_file_actions_adddup2(&actions, reasons_, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The spooler gets the ordinary signal dispositions, not ours.
        sigset_t defaults, empty;
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGXFSZ})
            sigaddset(&defaults, s);
        sigemptyset(&empty);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &empty);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(
            &attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc == 0) {
            pid_ = pid;
            running_spooler_group = pid;
        }
        return rc;
    }
    void restore_sigpipe() {
        if (sigpipe_saved_) ::sigaction(SIGPIPE, &old_sigpipe_, nullptr);
        sigpipe_saved_ = false;
    }

    std::string program_;
    SpoolerWait wait_;
    bool quiet_ = false;  // dropped unfinished: no Ctrl+C to look for
    int reasons_ = -1;    // the spooler's error output
    int fd_ = -1;
    pid_t pid_ = -1;
    struct sigaction old_sigpipe_ {};
    bool sigpipe_saved_ = true;
};

}  // namespace

void stop_running_spooler() noexcept {
    const pid_t group = running_spooler_group;
    if (group > 0) ::kill(-group, SIGTERM);
}

std::unique_ptr<PrintJob> open_printer_destination(const InstallSettings& settings,
                                                   const std::filesystem::path& data_dir,
                                                   const SpoolerWait& wait,
                                                   std::string_view title) {
    constexpr std::string_view file_form = "file:";
    constexpr std::string_view cups_form = "cups:";
    constexpr std::string_view pdf_form = "pdf:";
    constexpr std::string_view command_form = "command:";
    const std::string& setting = settings.printer;
    std::string_view s = setting;
    auto place = [&](std::string_view form, const char* what) {
        std::filesystem::path path(std::string(s.substr(form.size())));
        if (path.empty())
            throw Failure(std::string("Device unavailable: printer setting names no ") + what);
        return path.is_absolute() ? path : data_dir / path;
    };
    if (s.starts_with(file_form))
        return std::make_unique<FileJob>(place(file_form, "file"), s.substr(file_form.size()));
    if (s.starts_with(pdf_form)) {
        const std::string_view folder = s.substr(pdf_form.size());
        PdfLook look{settings.paper, {}, std::string(folder)};
        if (!look.shown_folder.ends_with('/')) look.shown_folder += '/';
        if (!settings.logo.empty()) {
            const std::filesystem::path logo(settings.logo);
            look.logo = logo.is_absolute() ? logo : data_dir / logo;
        }
        return open_pdf_job(place(pdf_form, "folder"), look, title);
    }
    if (s.starts_with(cups_form)) {
        std::string queue(s.substr(cups_form.size()));
        if (queue.empty()) throw Failure("Device unavailable: printer setting names no queue");
        return open_cups_job(queue, title, wait);
    }
    if (s.starts_with(command_form)) {
        auto argv = split_at_blanks(s.substr(command_form.size()));
        if (argv.empty()) throw Failure("Device unavailable: printer setting names no command");
        return std::make_unique<CommandJob>(std::move(argv), wait);
    }
    throw Failure("Device unavailable: printer setting \"" + setting +
                  "\" is none of file:PATH, cups:QUEUE, pdf:FOLDER, command:PROGRAM");
}

std::unique_ptr<PrintJob> open_printer_destination(const std::string& setting,
                                                   const std::filesystem::path& data_dir,
                                                   const SpoolerWait& wait,
                                                   std::string_view title) {
    InstallSettings settings;
    settings.printer = setting;
    return open_printer_destination(settings, data_dir, wait, title);
}

}  // namespace px
