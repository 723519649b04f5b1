// The terminal going away: the built program on a pseudo-terminal whose
// other end is closed must end as a hang-up ends it (status 129), at once
// and without spinning, also when no hang-up signal reaches it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

struct Ended {
    bool ended = false;
    int status = -1;
    double cpu_seconds = 0;
};

// Waits up to `seconds` for the child; kills it when it does not end.
Ended wait_for(pid_t pid, double seconds) {
    Ended result;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    rusage usage{};
    while (std::chrono::steady_clock::now() < until) {
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            result.ended = true;
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            result.cpu_seconds =
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return result;
}

// Starts PETALYX on a new pseudo-terminal, waits for its start-up notice,
// then closes the terminal. `controlling`: the terminal is the program's
// controlling terminal (the kernel then sends a hang-up signal too).
Ended close_terminal_under_petalyx(bool controlling) {
    TempDir dir;
    dir.write("CONFIG.DAT", config_dat());
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {};
    winsize size{25, 80, 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
    const std::string slave_name = ::ptsname(master);

    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        if (controlling) ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        ::close(master);
        // The hang-up signal ignored, as under nohup: only the reads tell.
        ::signal(SIGHUP, SIG_IGN);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(90);
        ::setenv("TERM", "xterm", 1);
        ::execl(PETALYX_PROGRAM, PETALYX_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(91);
    }
    // The notice is up: the program waits for a key.
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    while (seen.find("PRESS ANY KEY") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        char buffer[4096];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            seen.append(buffer, static_cast<std::size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(seen.find("PRESS ANY KEY"), std::string::npos) << "no start-up notice";
    ::close(master);
    return wait_for(pid, 5);
}

TEST(TerminalGone, EndsAsAHangUpWithoutSpinning) {
    for (bool controlling : {false, true}) {
        SCOPED_TRACE(controlling ? "controlling terminal" : "no hang-up signal at all");
        const Ended ended = close_terminal_under_petalyx(controlling);
        ASSERT_TRUE(ended.ended) << "still running 5 s after its terminal went";
        EXPECT_EQ(ended.status, 129);
        EXPECT_LT(ended.cpu_seconds, 1.0);
    }
}

}  // namespace
}  // namespace px
