// Printer destinations: a file that each job is appended to, or a spooler
// program that takes the job on its standard input.
#include "common/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/cp437.h"

// Declared outside px, since inside it this would name another variable. spawn passes it on, so
// the spooler inherits this program's environment.
extern char** environ;

namespace px {
namespace {

// Reads errno when called, so it must come before another call can change it.
std::string reason() {
    return std::strerror(errno);
}

// Writes everything or throws; what went out before a failure stays sent.
void write_all(int fd, std::string_view bytes, const std::string& what) {
    while (!bytes.empty()) {
        // A pipe may take only part: if 4096 of 10000 bytes go out, the loop goes on with the
        // other 5904.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal came before any byte was taken, so the same bytes are tried again.
            if (errno == EINTR) continue;
            throw Failure("Device fault: printer " + what + ": " + reason());
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Owns the descriptor from constructor to finish; -1 marks a finished job, on which write throws
// and finish does nothing.
class FileJob : public PrintJob {
public:
    explicit FileJob(const std::filesystem::path& path) : name_(path.string()) {
        // O_APPEND puts each write at the current end of the file, so earlier jobs stay. O_CLOEXEC
        // keeps the descriptor out of programs started later.
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) throw Failure("Device unavailable: printer file " + name_ + ": " + reason());
    }
    // Closes a job that was never finished, without reporting an error; only finish can report
    // one.
    ~FileJob() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void write(std::string_view cp437) override {
        if (fd_ < 0) throw Failure("Device fault: printer job already finished");
        write_all(fd_, cp437_to_utf8(cp437), "file " + name_);
    }
    void finish() override {
        if (fd_ < 0) return;
        int fd = fd_;
        // Cleared before the close, so that after a throw the destructor does not close the same
        // number again, which might by then belong to another file.
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw Failure("Device fault: printer file " + name_ + ": " + reason());
    }

private:
    std::string name_;
    int fd_ = -1;
};

// Runs of blanks give no empty words, and quotes have no meaning: "lp -t 'a b'" becomes four
// words, the last two being 'a and b'.
std::vector<std::string> split_at_blanks(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no defined content, so it is emptied before reuse.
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
    // Only the tail is read: of 5000 bytes, the 2048 from offset 2952.
    const off_t from = st.st_size > tail ? st.st_size - tail : 0;
    std::string text(static_cast<std::size_t>(st.st_size - from), '\0');
    // The spooler's error output shares this descriptor's file offset; pread takes its own and
    // leaves that one alone.
    ssize_t n = ::pread(fd, text.data(), text.size(), from);
    if (n <= 0) return "";
    text.resize(static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // Without a line break find_last_of returns npos, and npos + 1 wraps to 0, which takes the
    // whole text.
    std::string line = text.substr(text.find_last_of("\r\n") + 1);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return line.substr(0, 200);
}

// The constructor starts the spooler, write feeds its pipe, and finish closes the pipe, waits and
// judges the exit. A pid_ of 0 or more means the process has still to be waited for. SIGPIPE is
// ignored for the whole program from constructor to finish.
class CommandJob : public PrintJob {
public:
    // argv must hold at least the program name; open_printer_destination checks that.
    explicit CommandJob(std::vector<std::string> argv) : program_(argv.front()) {
        // What the spooler says about a failure is kept, off the screen.
        reasons_ = ::memfd_create("spooler-messages", MFD_CLOEXEC);
        // A spooler that dies must show up as EPIPE, not end this program.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &old_sigpipe_);

        int fds[2];
        // Close-on-exec matters for the write end: a spooler holding its own copy would never see
        // the end of its input.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            int e = errno;
            restore_sigpipe();
            throw Failure("Device unavailable: printer command " + program_ + ": " +
                          std::strerror(e));
        }
        // The parent's read end is closed straight after this, or the pipe would keep a reader
        // after the spooler's death and writes would not fail with EPIPE.
        int rc = spawn(argv, fds[0]);
        ::close(fds[0]);
        // posix_spawnp returns its error instead of setting errno. The destructor does not run
        // when a constructor throws, so the cleanup is done here.
        if (rc != 0) {
            ::close(fds[1]);
            close_reasons();
            restore_sigpipe();
            throw Failure("Device unavailable: printer command " + program_ + ": " +
                          std::strerror(rc));
        }
        fd_ = fds[1];
    }
    ~CommandJob() override {
        // An unfinished job is still completed and waited for; its failure is dropped because an
        // exception leaving a destructor ends the program.
        try {
            finish();
        } catch (const Failure&) {
        }
        close_reasons();
    }
    void write(std::string_view cp437) override {
        if (fd_ < 0) throw Failure("Device fault: printer job already finished");
        try {
            write_all(fd_, cp437_to_utf8(cp437), "command " + program_);
        } catch (const Failure& failure) {
            // A spooler that stopped taking the job: its own reason says more.
            std::string why = failure.what();
            // finish collects the exit status and last message, which are added in brackets. If
            // the spooler ended with status 0, the write error stands alone.
            try {
                finish();
            } catch (const Failure& ended) {
                why += std::string(" (") + ended.what() + ")";
            }
            throw Failure(why);
        }
    }
    void finish() override {
        if (pid_ < 0) return;
        // The close comes before the wait: end of input tells the spooler the job is complete, and
        // waiting first could block both sides for good.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        int status = 0;
        pid_t done;
        do {
            done = ::waitpid(pid_, &status, 0);
        } while (done < 0 && errno == EINTR);
        // Cleared before any throw, so a second finish, such as the destructor's, returns at once.
        pid_ = -1;
        restore_sigpipe();
        if (done < 0) throw Failure("Device fault: printer command " + program_ + ": " + reason());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        std::string what = "Device fault: printer command " + program_;
        if (WIFEXITED(status))
            what += " ended with status " + std::to_string(WEXITSTATUS(status));
        else
            what += " stopped by signal " + std::to_string(WTERMSIG(status));
        if (std::string said = last_line_of(reasons_); !said.empty()) what += ": " + said;
        throw Failure(what);
    }

private:
    // Starts the spooler with the pipe as its input and its own output kept
    // off the screen; returns 0 or an errno value.
    int spawn(const std::vector<std::string>& argv, int input) {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        // The copy made by dup2 stays open across exec, though the original is close-on-exec.
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (reasons_ >= 0)
            posix_spawn_file_actions_adddup2(&actions, reasons_, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The spooler gets the ordinary signal dispositions, not ours.
        sigset_t defaults, empty;
        // Ignored signals stay ignored across exec, so without this the spooler would inherit the
        // ignored SIGPIPE.
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH})
            sigaddset(&defaults, s);
        sigemptyset(&empty);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &empty);
        // The two signal sets have no effect unless these flags are set.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<char*> args;
        // The pointers borrow from argv, which outlives the call; the cast only suits the C
        // signature.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc == 0) pid_ = pid;
        return rc;
    }
    void restore_sigpipe() {
        // The flag lets the old disposition be put back only once, so a later call cannot undo a
        // newer setting.
        if (sigpipe_saved_) ::sigaction(SIGPIPE, &old_sigpipe_, nullptr);
        sigpipe_saved_ = false;
    }
    void close_reasons() {
        if (reasons_ >= 0) ::close(reasons_);
        reasons_ = -1;
    }

    std::string program_;
    // Stays open after finish, which reads the last message from it; the destructor closes it.
    int reasons_ = -1;
    int fd_ = -1;
    pid_t pid_ = -1;
    struct sigaction old_sigpipe_ {};
    bool sigpipe_saved_ = true;
};

}  // namespace

// Prefixes are matched exactly, so "FILE:x" is refused. With data folder /srv/shop, "file:out.txt"
// opens /srv/shop/out.txt, and "command:lp -s" runs lp with one argument.
std::unique_ptr<PrintJob> open_printer_destination(const std::string& setting,
                                                   const std::filesystem::path& data_dir) {
    constexpr std::string_view file_form = "file:";
    constexpr std::string_view command_form = "command:";
    std::string_view s = setting;
    if (s.starts_with(file_form)) {
        std::filesystem::path path(std::string(s.substr(file_form.size())));
        if (path.empty()) throw Failure("Device unavailable: printer setting names no file");
        return std::make_unique<FileJob>(path.is_absolute() ? path : data_dir / path);
    }
    if (s.starts_with(command_form)) {
        auto argv = split_at_blanks(s.substr(command_form.size()));
        if (argv.empty()) throw Failure("Device unavailable: printer setting names no command");
        return std::make_unique<CommandJob>(std::move(argv));
    }
    throw Failure("Device unavailable: printer setting \"" + setting +
                  "\" is neither file:PATH nor command:PROGRAM");
}

}  // namespace px
