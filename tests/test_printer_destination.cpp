/*
 * Checks how a setting string decides where a print job's bytes end up. The "file:" form appends
 * to a file and the "command:" form feeds a program's standard input. A test opens a job for a
 * setting and a base directory, writes code page 437 bytes, and then looks for UTF-8 text in a
 * temporary directory. Trouble with a setting, a file or a program is expected as a Failure,
 * thrown at the step that meets it: open, write or finish.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/printer.h"
#include "support/fake_platform.h"

namespace px {
namespace {

// Runs a whole job in one call and lets a Failure from any of the three steps pass through, so a
// test need not know which step throws.
void print(const std::string& setting, const std::filesystem::path& dir, std::string_view text) {
    auto job = open_printer_destination(setting, dir);
    job->write(text);
    job->finish();
}

TEST(FilePrinter, EachJobAppendsInUtf8WithLineEndsAndFormFeedsKept) {
    TempDir dir;
    // The relative name lands in the directory passed in. The second job below must add to this
    // text, so an open that truncated the file would lose the PAID line.
    print("file:PRINTER.TXT", dir.path(), "\xfb PAID\r\n");
    {
        auto job = open_printer_destination("file:PRINTER.TXT", dir.path());
        job->write("\xc9\xcd\xbb\r\n");
        job->write("\x0c\r\n");
        job->finish();
    }
    EXPECT_EQ(dir.read("PRINTER.TXT"), "√ PAID\r\n╔═╗\r\n\f\r\n");
}

TEST(FilePrinter, AbsolutePathAndUnfinishedJob) {
    TempDir dir, elsewhere;
    // The job gets dir as its base, yet the file must appear in the other directory: an absolute
    // path overrides the base.
    auto target = (elsewhere / "out.txt").string();
    {
        auto job = open_printer_destination("file:" + target, dir.path());
        job->write("LINE\r\n");
    }  // not finished: still delivered
    EXPECT_EQ(elsewhere.read("out.txt"), "LINE\r\n");
}

TEST(FilePrinter, UnwritablePlaceIsAFailure) {
    TempDir dir;
    // Opening already has to throw. A missing folder is not created, and the problem does not wait
    // for the first write.
    EXPECT_THROW(open_printer_destination("file:no/such/folder/P.TXT", dir.path()), Failure);
    EXPECT_THROW(open_printer_destination("file:", dir.path()), Failure);
}

TEST(FilePrinter, FullDiskIsAFailure) {
    TempDir dir;
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // On Linux this device opens normally and refuses writes as if the disk were full, so the
    // error has to surface in write() itself and not stay in a buffer.
    auto job = open_printer_destination("file:/dev/full", dir.path());
    EXPECT_THROW(job->write("X\r\n"), Failure);
}

// A spooler stand-in: copies its input into the file named by its argument.
std::string make_spooler(const TempDir& dir) {
    // The script talks on both of its outputs before copying, so a test can see whether that
    // chatter leaks. Quoting $1 keeps an unusual file name in one piece.
    dir.write("spool.sh", "#!/bin/sh\necho noise; echo more noise >&2\ncat > \"$1\"\n");
    ::chmod((dir / "spool.sh").c_str(), 0755);
    return (dir / "spool.sh").string();
}

TEST(CommandPrinter, StreamsTheJobToTheProgramsInputOnly) {
    TempDir dir;
    auto spooler = make_spooler(dir);
    auto out = (dir / "job.txt").string();
    // What the spooler says itself must not reach the screen.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Two blanks separate program and argument. Were they to yield an empty argument, $1 would be
    // empty and job.txt would not be written.
    print("command:" + spooler + "  " + out, dir.path(), "TOTAL \xfb\r\n\x0c\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dir.read("job.txt"), "TOTAL √\r\n\f\r\n");
}

TEST(CommandPrinter, ProgramThatFailsOrCannotStartIsAFailure) {
    TempDir dir;
    EXPECT_THROW(open_printer_destination("command:/no/such/spooler -d x", dir.path()), Failure);
    EXPECT_THROW(open_printer_destination("command:   ", dir.path()), Failure);
    // This program does start, so unlike the two cases above the failure can come only after
    // opening, from its nonzero exit status.
    EXPECT_THROW(print("command:false", dir.path(), "X\r\n"), Failure);
    // The spooler ends before reading: the lost output is reported, not a crash.
    auto job = open_printer_destination("command:true", dir.path());
    // One mebibyte is more than a pipe holds by default on Linux, so the data cannot simply vanish
    // into the pipe's buffer and the writer must notice that nobody reads.
    std::string page(1 << 20, 'X');
    EXPECT_THROW(
        {
            job->write(page);
            job->finish();
        },
        Failure);
}

// The failure log and the screen get the spooler's own reason, not only
// its exit status; it still never reaches the terminal.
TEST(CommandPrinter, AFailureCarriesTheSpoolersReason) {
    TempDir dir;
    // Reading all input first keeps the pipe intact, so the exit status is what fails. Of the two
    // lines on standard error, the message below carries the last.
    dir.write("lp",
              "#!/bin/sh\ncat >/dev/null\necho 'lp: first line' >&2\n"
              "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    ::chmod((dir / "lp").c_str(), 0755);
    testing::internal::CaptureStderr();
    try {
        print("command:" + (dir / "lp").string() + " -d NOWHERE", dir.path(), "X\r\n");
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Device fault: printer command " + (dir / "lp").string() +
                      " ended with status 1: lp: The printer or class does not exist.");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A spooler that stops reading: the broken pipe, and why it stopped.
    dir.write("gone", "#!/bin/sh\necho 'gone: no such queue' >&2\nexit 2\n");
    ::chmod((dir / "gone").c_str(), 0755);
    auto job = open_printer_destination("command:" + (dir / "gone").string(), dir.path());
    try {
        // finish() is not called, so write() must find the broken pipe and also report the
        // program's exit status and its reason.
        job->write(std::string(1 << 20, 'X'));
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("ended with status 2: gone: no such queue"),
                  std::string::npos)
            << failure.what();
    }
}

TEST(CommandPrinter, ArgumentsAreNotShellText) {
    TempDir dir;
    auto spooler = make_spooler(dir);
    // A shell would end the command at the semicolon. The file a;b exists only if the argument
    // reaches the program unchanged.
    auto out = (dir / "a;b").string();
    print("command:" + spooler + " " + out, dir.path(), "Y\r\n");
    EXPECT_EQ(dir.read("a;b"), "Y\r\n");
}

TEST(PrinterSetting, UnknownFormIsAFailure) {
    TempDir dir;
    // The form needs its keyword and the colon: "FILE PRINTER.TXT" has no colon, and "printer:" is
    // not a known keyword.
    for (std::string setting : {"", "lpt1", "FILE PRINTER.TXT", "printer:x"})
        EXPECT_THROW(open_printer_destination(setting, dir.path()), Failure) << setting;
}

}  // namespace
}  // namespace px
