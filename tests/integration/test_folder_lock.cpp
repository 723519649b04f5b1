// Several terminals on one shop, whole-file jobs alone: the shared and the
// alone hold, the in-use screen naming who is in, a killed holder, the lock
// handed through the exec of a chaining, and a lock file removed or
// replaced under a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/open_shop.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "support/fake_platform.h"
#include "text/failure.h"

namespace px {
namespace {

constexpr const char* helper_variable = "PX_LOCK_TEST_CHAINED";

// A descriptor of the folder's lock file that came through exec open.
int handed_on_lock(const std::filesystem::path& dir) {
    struct stat lock {};
    if (::stat((dir / folder_lock_file).c_str(), &lock) != 0) return -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::atoi(entry.path().filename().c_str());
        struct stat st {};
        if (fd > 2 && ::fstat(fd, &st) == 0 && st.st_dev == lock.st_dev &&
            st.st_ino == lock.st_ino && !(::fcntl(fd, F_GETFD) & FD_CLOEXEC))
            return fd;
    }
    return -1;
}

// The program a chaining starts, standing in for a satellite: the test
// binary itself, started again with the variable set. It must find the lock
// handed on and take it as its own. Exit 0 when it did, then it waits until
// its standard input closes, so the test can look at the lock meanwhile.
const bool chained_helper = [] {
    const char* dir = std::getenv(helper_variable);
    if (!dir) return false;
    const int handed = handed_on_lock(dir);
    LockAttempt attempt = try_lock_data_folder(dir, "TALLIX, chained\n");
    const bool adopted = handed >= 0 && attempt.state == LockAttempt::State::held &&
                         held_lock_descriptor() == handed;
    char ok = adopted ? 'Y' : 'N';
    (void)!::write(STDOUT_FILENO, &ok, 1);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    ::_exit(adopted ? 0 : 1);
}();

// Another program holding the folder: a child that takes the lock (shared,
// as a terminal at its menu, or alone, as a whole-file job), says so, and
// holds it until told to end (or is killed).
class OtherProgram {
public:
    OtherProgram(const std::filesystem::path& dir, std::string_view line,
                 FolderUse use = FolderUse::alone) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            release_data_folder();  // what the test process held is not this program's
            // Nor the pipes of the other programs the test started.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != up[1] && fd != down[0]) ::close(fd);
            LockAttempt attempt = try_lock_data_folder(dir, line, use);
            char ok = attempt.state == LockAttempt::State::held ? 'Y' : 'N';
            // One that did not get in leaves at once, gate and all.
            if (ok == 'N') release_data_folder();
            (void)!::write(up[1], &ok, 1);
            char c;
            while (::read(down[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        told_ = down[1];
        char ok = 'N';
        (void)!::read(up[0], &ok, 1);
        ::close(up[0]);
        holds_ = ok == 'Y';
    }
    ~OtherProgram() { end(); }
    bool holds() const { return holds_; }
    void end() {
        if (pid_ <= 0) return;
        ::close(told_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(told_);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int told_ = -1;
    bool holds_ = false;
};

std::vector<std::string> names_in(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(FolderLock, ATerminalWaitsAtTheInUseScreenWhileAJobHasTheShopAloneAndGoesOnAfter) {
    TempDir dir;
    dir.write("NAMES.DAT", "names");
    OtherProgram other(dir.path(), "ANNUVO, process 4321, user anna, since 03-15-1994 09:00:00\n");
    ASSERT_TRUE(other.holds());

    FakePlatform fake(dir.path());
    fake.type("k");  // try again: still held
    std::string shown;
    fake.on_wait = [&](int wait) {
        if (wait == 2) {
            shown = fake.dump();  // as the first wait drew it
            other.end();          // the first terminal quits
        }
    };
    EXPECT_TRUE(hold_data_folder(fake, "PETALYX"));
    EXPECT_EQ(fake.waits, 2);

    EXPECT_NE(shown.find("THE SHOP'S DATA FOLDER IS IN USE ON ANOTHER TERMINAL"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find(dir.path().string()), std::string::npos) << shown;
    EXPECT_NE(shown.find("HELD BY:  ANNUVO, process 4321, user anna, since 03-15-1994 09:00:00"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("STATEMENTS, BACKUP, NEW YEAR, REPAIR AND CLEARING NEED THE SHOP"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("PRESS ANY KEY TO TRY AGAIN OR X TO QUIT"), std::string::npos);
    // Waiting touched nothing of the shop; the lock file now names this one.
    EXPECT_EQ(dir.read("NAMES.DAT"), "names");
    EXPECT_EQ(names_in(dir).size(), 2u);
    EXPECT_NE(dir.read("PETALYX.LCK").find("PETALYX, process " + std::to_string(::getpid())),
              std::string::npos);
    // A second terminal gets in beside it; a whole-file job does not.
    OtherProgram second(dir.path(), "PETALYX\n", FolderUse::shared);
    EXPECT_TRUE(second.holds());
    OtherProgram third(dir.path(), "ZEROBAL\n");
    EXPECT_FALSE(third.holds());
    release_data_folder();
}

TEST(FolderLock, AWholeFileJobWaitsNamingWhoIsInAndNoNewTerminalGetsInMeanwhile) {
    TempDir dir;
    auto first = std::make_unique<OtherProgram>(dir.path(), "PETALYX at the first counter\n",
                                                FolderUse::shared);
    auto second = std::make_unique<OtherProgram>(dir.path(), "TALLIX at the second counter\n",
                                                 FolderUse::shared);
    ASSERT_TRUE(first->holds());
    ASSERT_TRUE(second->holds());
    ASSERT_EQ(try_lock_data_folder(dir.path(), "PETALYX\n").state, LockAttempt::State::held);

    LockAttempt attempt =
        try_lock_data_folder(dir.path(), "PETALYX statement run\n", FolderUse::alone);
    EXPECT_EQ(attempt.state, LockAttempt::State::others_in);
    EXPECT_EQ(attempt.holders, (std::vector<std::string>{"PETALYX at the first counter",
                                                         "TALLIX at the second counter"}));
    // Waiting, it keeps the newcomers out, so the others can only leave.
    {
        OtherProgram late(dir.path(), "PETALYX late\n", FolderUse::shared);
        EXPECT_FALSE(late.holds());
    }
    first.reset();
    attempt = try_lock_data_folder(dir.path(), "PETALYX statement run\n", FolderUse::alone);
    EXPECT_EQ(attempt.holders, std::vector<std::string>{"TALLIX at the second counter"});

    // On the screen: the job's own words and who is still in; it goes on by
    // itself once the last one has left.
    FakePlatform fake(dir.path());
    std::string shown;
    fake.on_wait = [&](int wait) {
        if (wait != 2) return;
        shown = fake.dump();  // as the first wait drew it
        second.reset();
    };
    fake.type("k");
    EXPECT_TRUE(hold_data_folder(fake, "PETALYX statement run", FolderUse::alone));
    EXPECT_NE(shown.find("THIS JOB NEEDS THE SHOP TO ITSELF"), std::string::npos) << shown;
    EXPECT_NE(shown.find("STILL IN: TALLIX at the second counter"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ALONE: THE OTHER TERMINALS MUST QUIT"), std::string::npos) << shown;
    EXPECT_EQ(held_use(), FolderUse::alone);
    {
        OtherProgram late(dir.path(), "PETALYX late\n", FolderUse::shared);
        EXPECT_FALSE(late.holds());
    }
    // The job done, the others come in again.
    share_folder_again();
    EXPECT_EQ(held_use(), FolderUse::shared);
    OtherProgram late(dir.path(), "PETALYX late\n", FolderUse::shared);
    EXPECT_TRUE(late.holds());
    release_data_folder();
}

TEST(FolderLock, GivingUpTheWaitForTheShopAloneKeepsTheSharedHoldAndLetsOthersIn) {
    TempDir dir;
    OtherProgram other(dir.path(), "PETALYX at the other counter\n", FolderUse::shared);
    ASSERT_TRUE(other.holds());
    ASSERT_EQ(try_lock_data_folder(dir.path(), "PETALYX\n").state, LockAttempt::State::held);
    FakePlatform fake(dir.path());
    fake.type("X");
    EXPECT_FALSE(hold_data_folder(fake, "PETALYX backup", FolderUse::alone));
    EXPECT_EQ(held_use(), FolderUse::shared);
    EXPECT_GE(held_lock_descriptor(), 0);
    OtherProgram late(dir.path(), "PETALYX late\n", FolderUse::shared);
    EXPECT_TRUE(late.holds());
    release_data_folder();
}

// Another terminal in the shop whose whole-file job waits for the shop
// alone: a child that holds the folder shared, asks for it alone and, from
// its first wait on (the gate taken), says 'W'; 'A' once it has the shop
// alone, 'N' when it gave up after a few seconds. It leaves when told to.
class WaitingJob {
public:
    explicit WaitingJob(const std::filesystem::path& dir) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            release_data_folder();
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != up[1] && fd != down[0]) ::close(fd);
            if (try_lock_data_folder(dir, "PETALYX at the other counter\n").state !=
                LockAttempt::State::held)
                ::_exit(1);
            int waits = 0;
            const bool alone = hold_data_folder(
                dir, "PETALYX statement run at the other counter\n",
                [&](const LockAttempt&, const std::function<bool()>& try_again) {
                    if (++waits == 1) (void)!::write(up[1], "W", 1);
                    ::usleep(10000);
                    try_again();
                    return waits < 500;
                },
                FolderUse::alone);
            (void)!::write(up[1], alone ? "A" : "N", 1);
            char c;
            while (::read(down[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        from_ = up[0];
        told_ = down[1];
        said_ = next();
    }
    ~WaitingJob() { leave(); }
    char said() const { return said_; }
    char next() {
        char c = '?';
        if (::read(from_, &c, 1) != 1) c = '?';
        return said_ = c;
    }
    void leave() {
        if (pid_ <= 0) return;
        ::close(told_);
        ::close(from_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int from_ = -1;
    int told_ = -1;
    char said_ = '?';
};

// Two terminals that ask for a whole-file job at once: the second stands
// aside while it waits, so the first has the shop alone, then the second.
// A clerk who gives up waiting comes back in shared once the first job has
// ended; one who gives up that wait too holds nothing, and the program ends.
TEST(FolderLock, TwoTerminalsAskingForTheShopAloneAtOnceDoNotWaitForEachOther) {
    struct Case {
        std::string what;
        int gives_up;  // how many waits the clerk gives up: 0, 1 or 2
        bool alone;    // what the hold answers
        bool held;     // the folder still held afterwards
    } cases[] = {
        {"waits", 0, true, true},
        {"gives up, then waits to come back in", 1, false, true},
        {"gives up both waits", 2, false, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(try_lock_data_folder(dir.path(), "PETALYX\n").state, LockAttempt::State::held);
        WaitingJob other(dir.path());
        ASSERT_EQ(other.said(), 'W') << c.what << ": the other job is not waiting";

        int waits = 0;
        std::vector<LockAttempt::State> seen;
        const bool alone = hold_data_folder(
            dir.path(), "PETALYX backup\n",
            [&](const LockAttempt& attempt, const std::function<bool()>& try_again) {
                seen.push_back(attempt.state);
                if (++waits == 1 && other.next() != 'A') return false;  // it never got in
                if (waits <= c.gives_up) return false;
                other.leave();  // the first job done, its terminal quits
                return try_again();
            },
            FolderUse::alone);
        EXPECT_EQ(other.said(), 'A') << c.what << ": the other job never had the shop alone";
        EXPECT_EQ(alone, c.alone) << c.what;
        EXPECT_EQ(held_lock_descriptor() >= 0, c.held) << c.what;
        if (c.held) {
            EXPECT_EQ(held_use(), c.alone ? FolderUse::alone : FolderUse::shared) << c.what;
        }
        ASSERT_FALSE(seen.empty()) << c.what;
        EXPECT_EQ(seen.front(), LockAttempt::State::in_use) << c.what;
        // Whatever it answered, a newcomer gets in once both are back at their menus.
        other.leave();
        share_folder_again();
        OtherProgram late(dir.path(), "PETALYX late\n", FolderUse::shared);
        EXPECT_TRUE(late.holds()) << c.what;
        release_data_folder();
    }
}

// The lock file removed at the menu (rm PETALYX.LCK) or replaced by another
// file: a write checks it first and goes on only on the file that is there.
TEST(FolderLock, AWriteAfterTheLockFileWasRemovedOrReplacedHoldsTheNewFileOrStops) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        TempDir dir;
        ASSERT_EQ(try_lock_data_folder(dir.path(), "PETALYX here\n").state,
                  LockAttempt::State::held);
        std::filesystem::remove(dir / "PETALYX.LCK");
        if (replaced) dir.write("PETALYX.LCK", "planted\n");
        {
            // A job took the shop alone on the new file: nothing may be written.
            OtherProgram job(dir.path(), "ZEROBAL\n");
            ASSERT_TRUE(job.holds());
            try {
                FolderWriteLock write_lock(dir.path());
                ADD_FAILURE() << "a write went on beside a job that has the shop alone";
            } catch (const FileFailure& failure) {
                EXPECT_EQ(failure.file(), "PETALYX.LCK");
                EXPECT_TRUE(failure.reason().starts_with("it was removed or replaced"))
                    << failure.what();
                EXPECT_TRUE(
                    std::string_view(failure.what())
                        .starts_with("Cannot write PETALYX.LCK: it was removed or replaced"))
                    << failure.what();
            }
        }
        // With the job gone, the write takes the new file and holds it.
        { FolderWriteLock write_lock(dir.path()); }
        struct stat now {};
        ASSERT_EQ(::stat((dir / "PETALYX.LCK").c_str(), &now), 0);
        struct stat mine {};
        ASSERT_EQ(::fstat(held_lock_descriptor(), &mine), 0);
        EXPECT_EQ(mine.st_ino, now.st_ino);
        // So a job that comes now finds this terminal in.
        OtherProgram job(dir.path(), "ANNUVO\n");
        EXPECT_FALSE(job.holds());
        release_data_folder();
    }
}

// A terminal idle at a key whose lock file was removed (rm PETALYX.LCK)
// takes it again before anything else: a whole-file job started after that
// finds it in and waits, instead of starting at once beside it. While a job
// has the shop alone on the new file, the look takes nothing and stops
// nothing; once the job is gone, the next look takes the file.
TEST(FolderLock, AnIdleTerminalTakesARemovedLockFileAgainSoAWholeFileJobWaitsForIt) {
    TempDir dir;
    ASSERT_EQ(try_lock_data_folder(dir.path(), "PETALYX at the card\n").state,
              LockAttempt::State::held);
    auto held_is_named = [&] {
        struct stat now {};
        struct stat mine {};
        return ::stat((dir / "PETALYX.LCK").c_str(), &now) == 0 &&
               ::fstat(held_lock_descriptor(), &mine) == 0 && mine.st_ino == now.st_ino &&
               mine.st_dev == now.st_dev;
    };
    // One look at most every half second.
    auto look = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        keep_folder_held();
    };
    std::filesystem::remove(dir / "PETALYX.LCK");
    look();
    ASSERT_TRUE(held_is_named());
    {
        OtherProgram job(dir.path(), "PETALYX statement run\n");
        EXPECT_FALSE(job.holds()) << "a whole-file job started beside a terminal at work";
    }
    {
        // Removed again, and a job has the shop alone on the new file first.
        std::filesystem::remove(dir / "PETALYX.LCK");
        OtherProgram job(dir.path(), "ANNUVO\n");
        ASSERT_TRUE(job.holds());
        look();
        EXPECT_FALSE(held_is_named());
    }
    look();
    EXPECT_TRUE(held_is_named());
    OtherProgram job(dir.path(), "VERIFAX\n");
    EXPECT_FALSE(job.holds());
    release_data_folder();
}

TEST(FolderLock, XAtTheInUseScreenQuitsWithoutTouchingAFile) {
    TempDir dir;
    OtherProgram other(dir.path(), "ANNUVO\n");
    ASSERT_TRUE(other.holds());
    const std::string lock_file = dir.read("PETALYX.LCK");
    for (const char* key : {"X", "x"}) {
        FakePlatform fake(dir.path());
        fake.type(key);
        EXPECT_FALSE(hold_data_folder(fake, "PETALYX")) << key;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"PETALYX.LCK"});
        EXPECT_EQ(dir.read("PETALYX.LCK"), lock_file);
        EXPECT_EQ(held_lock_descriptor(), -1);
    }
}

TEST(FolderLock, ALockLeftByAKilledProgramNeverBlocks) {
    TempDir dir;
    OtherProgram other(dir.path(), "PETALYX\n");
    ASSERT_TRUE(other.holds());
    other.kill();
    FakePlatform fake(dir.path());
    EXPECT_TRUE(hold_data_folder(fake, "PETALYX"));
    EXPECT_EQ(fake.waits, 0);  // no screen, no key
    release_data_folder();
}

TEST(FolderLock, ChainingHandsTheLockToTheNextProgram) {
    TempDir dir;
    int to_helper[2], from_helper[2];
    ASSERT_EQ(::pipe(to_helper), 0);
    ASSERT_EQ(::pipe(from_helper), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        release_data_folder();
        if (try_lock_data_folder(dir.path(), "PETALYX\n").state != LockAttempt::State::held)
            ::_exit(2);
        ::dup2(to_helper[0], STDIN_FILENO);
        ::dup2(from_helper[1], STDOUT_FILENO);
        ::close(to_helper[1]);
        ::close(from_helper[0]);
        ::setenv(helper_variable, dir.path().c_str(), 1);
        // What the terminal's chaining does just before its exec.
        keep_inherited_open_across_exec(true);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        ::execv(self, argv);
        ::_exit(3);
    }
    ::close(to_helper[0]);
    ::close(from_helper[1]);
    char adopted = 0;
    ASSERT_EQ(::read(from_helper[0], &adopted, 1), 1);
    EXPECT_EQ(adopted, 'Y');
    // The chained program holds the folder: a whole-file job is kept out.
    {
        OtherProgram other(dir.path(), "ZEROBAL\n");
        EXPECT_FALSE(other.holds());
    }  // (it has a copy of the helper's input, which must close for the helper to end)
    // On the seat the caller had, its line now the chained program's.
    EXPECT_TRUE(dir.read("PETALYX.LCK").starts_with("TALLIX, chained\n"))
        << dir.read("PETALYX.LCK");
    EXPECT_EQ(dir.read("PETALYX.LCK").find("PETALYX"), std::string::npos);
    ::close(to_helper[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(from_helper[0]);
    // With the chain ended the folder is free, even for a job alone.
    OtherProgram after(dir.path(), "ZEROBAL\n");
    EXPECT_TRUE(after.holds());
}

TEST(FolderLock, ALockFileThatIsNotAFileIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&, const TempDir&)> plant;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a planted link",
         [](const TempDir& d, const TempDir& elsewhere) {
             elsewhere.write("passwd", "root:x:0:0\n");
             std::filesystem::create_symlink(elsewhere / "passwd", d / "PETALYX.LCK");
         },
         "PETALYX.LCK: Too many levels of symbolic links"},
        {"a FIFO",
         [](const TempDir& d, const TempDir&) { ::mkfifo((d / "PETALYX.LCK").c_str(), 0644); },
         "PETALYX.LCK: not a regular file"},
        {"a folder",
         [](const TempDir& d, const TempDir&) {
             std::filesystem::create_directory(d / "PETALYX.LCK");
         },
         "PETALYX.LCK: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, elsewhere;
        c.plant(dir, elsewhere);
        LockAttempt attempt = try_lock_data_folder(dir.path(), "PETALYX\n");
        EXPECT_EQ(attempt.state, LockAttempt::State::cannot_lock);
        EXPECT_EQ(attempt.reason, c.reason);

        FakePlatform fake(dir.path());
        fake.type("r").type("X");
        std::string shown;
        fake.on_wait = [&](int wait) {
            if (wait == 2) shown = fake.dump();
        };
        EXPECT_FALSE(hold_data_folder(fake, "PETALYX"));
        EXPECT_NE(shown.find("THE SHOP'S DATA FOLDER CANNOT BE LOCKED"), std::string::npos)
            << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_EQ(elsewhere.read("passwd"),
                  std::string(c.what) == "a planted link" ? "root:x:0:0\n" : "");
    }
}

}  // namespace
}  // namespace px
