// The benchmarks' process runner measures what it says: the exit of the
// command it started in the folder and environment it was given, the bytes
// that process wrote and its peak memory; a program in a pty sees an 80x24
// terminal of the given TERM, gets its keys and is waited for until its text
// shows, and a program that does not end is ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_process.h"
// The older limits header includes this one: both in one file compile.
#include "bench/bench_copy.h"
#include "support/fake_platform.h"

namespace px::bench {
namespace {

TEST(RunProcess, RunsInItsFolderWithItsEnvironmentAndSaysHowItEnded) {
    TempDir dir;
    Command print{{"printenv", "PX_BENCH_PROBE"}, {}, {{"PX_BENCH_PROBE", "tulips"}}};
    print.output = (dir / "said.txt").string();
    const Ran said = run_process(print);
    EXPECT_EQ(said.status, 0);
    EXPECT_EQ(dir.read("said.txt"), "tulips\n");

    // A relative path is taken in the command's folder.
    const Ran made = run_process(Command{{"touch", "made-here"}, dir.path()});
    EXPECT_EQ(made.status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "made-here"));

    struct Case {
        std::vector<std::string> argv;
        int status, signal;
    } cases[] = {
        {{"true"}, 0, 0},
        {{"false"}, 1, 0},
        {{"sh", "-c", "exit 7"}, 7, 0},
        {{"sh", "-c", "kill -9 $$"}, -1, 9},
        {{"no-such-program-of-the-bench"}, 127, 0},  // posix_spawnp's child could not exec
    };
    for (const Case& c : cases) {
        const Ran ran = run_process(Command{c.argv});
        // posix_spawnp either fails to start (-1) or its child ends with 127.
        if (c.status == 127)
            EXPECT_TRUE(ran.status == 127 || ran.status == -1) << c.argv[0];
        else
            EXPECT_EQ(ran.status, c.status) << c.argv[0];
        EXPECT_EQ(ran.signal, c.signal) << c.argv[0];
        EXPECT_EQ(ran.ok(), c.status == 0) << c.argv[0];
    }
}

TEST(RunProcess, CountsTheBytesItsProcessWroteAndItsPeakMemory) {
    TempDir dir;
    // 3 MB written in 1 MB blocks; dd's buffer makes its peak over 1 MB.
    const Ran wrote = run_process(Command{{"dd", "if=/dev/zero", "of=" + (dir / "three").string(),
                                           "bs=1M", "count=3", "status=none"}});
    ASSERT_EQ(wrote.status, 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "three"), 3u << 20);
    EXPECT_GE(wrote.written, 3LL << 20);
    EXPECT_LT(wrote.written, 4LL << 20);
    const Ran idle = run_process(Command{{"true"}});
    EXPECT_GE(idle.written, 0);
    EXPECT_LT(idle.written, 64 * 1024);

    // A 64 MB buffer filled from /dev/zero is held whole at once.
    const Ran big = run_process(Command{{"dd", "if=/dev/zero", "of=/dev/null", "bs=64M", "count=1",
                                         "iflag=fullblock", "status=none"}});
    ASSERT_EQ(big.status, 0);
    EXPECT_GE(big.peak_mb, 64.0);
    EXPECT_LT(idle.peak_mb, 16.0);
    EXPECT_GT(big.seconds, 0.0);
}

// Memory this process holds, each page touched, as a benchmark holds its
// generated shop while it runs its jobs.
struct Held {
    explicit Held(std::size_t mb) : bytes(mb << 20, 'x') {}
    std::vector<char> bytes;
};

// A job's peak is its own, however much the benchmark that starts it holds:
// 256 MB held here, a job of 32 MB (dd's buffer) and one of next to nothing.
TEST(RunProcess, APeakIsTheJobsOwnNotTheBenchmarksThatStartsIt) {
    const Held shop(256);
    const Ran big = run_process(Command{{"dd", "if=/dev/zero", "of=/dev/null", "bs=32M", "count=1",
                                         "iflag=fullblock", "status=none"}});
    ASSERT_EQ(big.status, 0);
    EXPECT_GE(big.peak_mb, 32.0);
    EXPECT_LT(big.peak_mb, 40.0);
    const Ran idle = run_process(Command{{"true"}});
    ASSERT_EQ(idle.status, 0);
    EXPECT_LT(idle.peak_mb, 8.0);
    // The limits are measured the same way.
    TempDir dir;
    dir.write("MASTER.DAT", std::string(4096, 'x'));
    EXPECT_LT(cat_files({dir / "MASTER.DAT"}).peak_mb, 8.0);
    EXPECT_LT(cp_and_sync(dir / "MASTER.DAT", {dir / "COPY1"}).peak_mb, 8.0);
    EXPECT_EQ(shop.bytes[12345], 'x');
}

// In a pty too: the program's peak (a shell and the dd it ran) is its own,
// and pid() is the program's, to read its /proc figures and to end it.
TEST(PtyProgram, APeakIsTheProgramsOwnAndItsPidIsTheProgramsToo) {
    const Held shop(256);
    PtyProgram program(Command{{"sh", "-c",
                                "dd if=/dev/zero of=/dev/null bs=32M count=1 iflag=fullblock "
                                "status=none; echo \"pid $$ done\"; read a"}});
    ASSERT_TRUE(program.running());
    ASSERT_GT(program.pid(), 0);
    EXPECT_TRUE(program.wait_for("pid " + std::to_string(program.pid()) + " done", 10.0))
        << printable(program.written());
    std::ifstream status("/proc/" + std::to_string(program.pid()) + "/status");
    std::string line, command_name;
    while (std::getline(status, line))
        if (line.rfind("Name:", 0) == 0) command_name = line;
    EXPECT_NE(command_name.find("sh"), std::string::npos) << command_name;
    const Ran ended = program.finish(0.1);  // it waits for a key: ended
    EXPECT_EQ(ended.signal, SIGKILL);
    EXPECT_GE(ended.peak_mb, 32.0);
    EXPECT_LT(ended.peak_mb, 40.0);

    // Ended from outside by its pid, as a benchmark ends a program at its
    // last screen: the report still comes.
    PtyProgram waiting(Command{{"sh", "-c", "echo ready; read a"}});
    ASSERT_TRUE(waiting.wait_for("ready", 10.0));
    ASSERT_EQ(::kill(waiting.pid(), SIGKILL), 0);
    const Ran killed = waiting.finish(5.0);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_GT(killed.peak_mb, 0.0);
    EXPECT_LT(killed.peak_mb, 8.0);
    EXPECT_EQ(shop.bytes[12345], 'x');
}

TEST(Limits, CatReadsAndCpSyncCopiesThenRemovesTheCopies) {
    TempDir dir;
    dir.write("MASTER.DAT", std::string(100'000, 'x'));
    EXPECT_EQ(cat_files({dir / "MASTER.DAT"}).status, 0);
    EXPECT_NE(cat_files({dir / "MISSING.DAT"}).status, 0);

    const Ran copied = cp_and_sync(dir / "MASTER.DAT", {dir / "COPY1", dir / "COPY2"});
    EXPECT_EQ(copied.status, 0);
    EXPECT_GT(copied.seconds, 0.0);
    EXPECT_FALSE(std::filesystem::exists(dir / "COPY1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "COPY2"));
    // Summed as seconds, as the callers of bench_copy.h sum it.
    double summed = 0;
    summed += copied;
    EXPECT_DOUBLE_EQ(summed, copied.seconds);
    EXPECT_NO_THROW(run_program_file({"cp", (dir / "MASTER.DAT").string(), "/dev/null"}));
    EXPECT_THROW(run_program_file({"false"}), std::runtime_error);
    EXPECT_NE(cp_and_sync(dir / "MISSING.DAT", {dir / "COPY1"}).status, 0);
}

TEST(Paired, AlternatesTheJobAndItsLimitAfterEachRestore) {
    std::string order;
    int round = 0;
    const Paired p = run_paired(
        3,
        [&] {
            order += 'j';
            Ran r;
            r.status = 0;
            r.seconds = std::vector<double>{3, 1, 2}[static_cast<std::size_t>(round)];
            r.peak_mb = 10.0 * (round + 1);
            r.written = 100 * (3 - round);
            return r;
        },
        [&] {
            order += 'l';
            Ran r;
            r.status = 0;
            r.seconds = std::vector<double>{1, 4, 2}[static_cast<std::size_t>(round++)];
            return r;
        },
        [&] { order += 'r'; });
    EXPECT_EQ(order, "rjlrjlrjl");
    EXPECT_DOUBLE_EQ(p.job_median(), 2);
    EXPECT_DOUBLE_EQ(p.job_best(), 1);
    EXPECT_DOUBLE_EQ(p.limit_median(), 2);
    EXPECT_DOUBLE_EQ(p.limit_best(), 1);
    EXPECT_DOUBLE_EQ(p.peak_mb(), 30);
    EXPECT_EQ(p.written(), 300);
    EXPECT_EQ(p.failed(), 0);
    EXPECT_DOUBLE_EQ(Paired::median_of({4, 1, 3, 2}), 2.5);

    const Paired with_failure = run_paired(
        2, [] { return Ran{}; }, [] { return run_process(Command{{"true"}}); });
    EXPECT_EQ(with_failure.failed(), 2);
}

TEST(PtyProgram, SeesAnEightyByTwentyFourTerminalAndWaitsForTheTextAKeyBrings) {
    TempDir dir;
    PtyProgram program(Command{{"sh", "-c",
                                "stty size; echo \"term $TERM in $(pwd)\"; read a; echo \"got "
                                "$a\"; read b; sleep 0.2; echo \"late $b\"; exit 3"},
                               dir.path()},
                       "xterm-256color");
    ASSERT_TRUE(program.running());
    EXPECT_TRUE(program.wait_for("24 80", 5.0));
    EXPECT_TRUE(program.wait_for("term xterm-256color in " + dir.path().string(), 5.0));

    const double to_screen = program.key_to_screen("roses\r", "got roses", 5.0);
    EXPECT_GE(to_screen, 0.0);
    EXPECT_LT(to_screen, 5.0);
    // After the mark, what was shown before is not found again.
    EXPECT_FALSE(program.wait_for("24 80", 0.05));
    EXPECT_NE(program.written().find("24 80"), std::string::npos);

    // The text comes only after the program's pause: the time covers it.
    const double late = program.key_to_screen("lilies\r", "late lilies", 5.0);
    EXPECT_GE(late, 0.2);
    EXPECT_NE(program.since_mark().find("late lilies"), std::string::npos);
    const Ran ended = program.finish(5.0);
    EXPECT_EQ(ended.status, 3);
    EXPECT_FALSE(program.running());
    EXPECT_GT(ended.written, 0);
}

TEST(PtyProgram, AWaitEndsAtItsTimeoutAndAProgramThatDoesNotEndIsEnded) {
    PtyProgram program(Command{{"sleep", "30"}});
    // Its terminal is not held open by the programs started after it.
    TempDir dir;
    const Ran listed =
        run_process(Command{{"ls", "-l", "/proc/self/fd/"}, {}, {}, (dir / "fds.txt").string()});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(dir.read("fds.txt").find("/dev/null"), std::string::npos);
    EXPECT_EQ(dir.read("fds.txt").find("ptmx"), std::string::npos) << dir.read("fds.txt");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(program.key_to_screen("x", "never shown", 0.2), 0.0);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.2);
    EXPECT_LT(waited, 3.0);
    const Ran ended = program.finish(0.2);
    EXPECT_EQ(ended.status, -1);
    EXPECT_EQ(ended.signal, SIGKILL);
    EXPECT_LT(ended.seconds, 5.0);
}

}  // namespace
}  // namespace px::bench
