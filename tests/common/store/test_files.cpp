// The file layer: whole-file reads that tell missing from unreadable, and
// replacements that leave the old file or the new one, whole, at every
// point a program can be killed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/command_processor.h"
#include "store/files.h"
#include "support/crash.h"
#include "support/fake_platform.h"
#include "text/failure.h"

namespace px {
namespace {

std::size_t files_in(const TempDir& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
}

TEST(ReadFile, TellsMissingUnreadableAndRead) {
    TempDir dir;
    dir.write("DATE.DAT", "03-01-1994\r\n");
    std::filesystem::create_directory(dir / "FOLDER.DAT");
    ::mkfifo((dir / "PIPE.DAT").c_str(), 0644);  // must not hang
    std::filesystem::create_symlink(dir / "GONE.DAT", dir / "DANGLING.DAT");

    struct Case {
        const char* name;
        FileRead::State state;
        std::string bytes, reason;
    };
    for (const Case& c :
         {Case{"DATE.DAT", FileRead::State::read, "03-01-1994\r\n", ""},
          Case{"NONE.DAT", FileRead::State::missing, "", ""},
          Case{"DANGLING.DAT", FileRead::State::missing, "", ""},
          Case{"FOLDER.DAT", FileRead::State::unreadable, "", "Is a directory"},
          Case{"PIPE.DAT", FileRead::State::unreadable, "", "not a regular file"}}) {
        FileRead r = read_file(dir / c.name);
        EXPECT_EQ(r.state, c.state) << c.name;
        EXPECT_EQ(r.bytes, c.bytes) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
    }
}

TEST(ReplaceFile, KilledAtEveryStepLeavesTheOldFileOrTheNewOne) {
    const std::string old_bytes(129 * 3, 'O'), new_bytes(129 * 5, 'N');
    auto job = [&](const TempDir& dir) {
        return [&] { replace_file(dir / "NAMES.DAT", new_bytes); };
    };
    TempDir probe;
    probe.write("NAMES.DAT", old_bytes);
    const int steps = count_file_operations(job(probe));
    EXPECT_EQ(steps, 4);  // write, flush, rename, flush of the folder
    bool saw_old = false, saw_new = false;
    for (int n = 1; n <= steps + 1; ++n) {
        TempDir dir;
        dir.write("NAMES.DAT", old_bytes);
        CrashRun run = run_killed_at(n, job(dir));
        EXPECT_EQ(run.killed, n <= steps) << n;
        std::string now = dir.read("NAMES.DAT");
        EXPECT_TRUE(now == old_bytes || now == new_bytes) << "after a kill at " << n;
        saw_old |= now == old_bytes;
        saw_new |= now == new_bytes;
    }
    EXPECT_TRUE(saw_old && saw_new);
}

TEST(ReplaceFile, FailureKeepsTheOldFileAndLeavesNoTemporaryFile) {
    for (int n = 1; n <= 3; ++n) {
        TempDir dir;
        dir.write("INVDATE.DAT", "02-10-1994\r\n");
        try {
            run_failing_at(n, n == 1 ? ENOSPC : EIO,
                           [&] { replace_file(dir / "INVDATE.DAT", "03-15-1994\r\n"); });
            ADD_FAILURE() << "no failure at " << n;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("INVDATE.DAT: "), std::string::npos);
        }
        EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n") << n;
        EXPECT_EQ(files_in(dir), 1u) << n;
    }
}

TEST(ReplaceFile, PlantedLinksAreNotFollowedAndADataFileLinkStays) {
    TempDir dir, elsewhere;
    elsewhere.write("REAL.DAT", "old");
    std::filesystem::create_symlink(elsewhere / "REAL.DAT", dir / "NAMES.DAT");
    replace_file(dir / "NAMES.DAT", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "NAMES.DAT"));
    EXPECT_EQ(elsewhere.read("REAL.DAT"), "new");
    EXPECT_EQ(files_in(elsewhere), 1u);
}

TEST(CommandProcessor, CopiesWholeFilesWithTheirCountAndStopsAtAFailure) {
    TempDir data, drive;
    data.write("NAMES.DAT", "names");
    data.write("MASTER.DAT", "master");
    drive.write("NAMES.DAT", "old names");
    CommandReport done = copy_command(
        {{data / "NAMES.DAT", drive / "NAMES.DAT"}, {data / "MASTER.DAT", drive / "MASTER.DAT"}},
        true);
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.lines,
              (std::vector<std::string>{"NAMES.DAT", "MASTER.DAT", "        2 file(s) copied"}));
    EXPECT_EQ(drive.read("NAMES.DAT"), "names");
    EXPECT_EQ(drive.read("MASTER.DAT"), "master");

    CommandReport missing = copy_command({{data / "CORRECT.DAT", data / "MASTER.DAT"}}, false);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.lines,
              (std::vector<std::string>{"Cannot copy CORRECT.DAT - No such file or directory",
                                        "        0 file(s) copied"}));
    EXPECT_EQ(data.read("MASTER.DAT"), "master");
}

TEST(CommandProcessor, EraseSaysFileNotFoundForAMissingFile) {
    TempDir data;
    data.write("MASTER.DAT", "master");
    EXPECT_TRUE(erase_command(data / "MASTER.DAT").lines.empty());
    EXPECT_FALSE(std::filesystem::exists(data / "MASTER.DAT"));
    CommandReport again = erase_command(data / "MASTER.DAT");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.lines, std::vector<std::string>{"File not found"});
}

}  // namespace
}  // namespace px
