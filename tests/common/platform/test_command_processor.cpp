// The command processor's copy and erase: the counts and words of the
// shop's own command lines, over whole-file copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_processor.h"
#include "support/temp_dir.h"

namespace px {
namespace {

// Runs copy_command and erase_command on real files in temporary folders, checking both the
// returned report and what is left on disk, as either could be right without the other.
TEST(CommandProcessor, CopiesWholeFilesWithTheirCountAndStopsAtAFailure) {
    TempDir data, drive;
    data.write("NAMES.DAT", "names");
    data.write("MASTER.DAT", "master");
    // Longer than the new contents: a copy that overwrote without truncating would leave
    // "namesames", not "names".
    drive.write("NAMES.DAT", "old names");
    CommandReport done = copy_command(
        {{data / "NAMES.DAT", drive / "NAMES.DAT"}, {data / "MASTER.DAT", drive / "MASTER.DAT"}},
        true);
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.lines,
              (std::vector<std::string>{"NAMES.DAT", "MASTER.DAT", "        2 file(s) copied"}));
    EXPECT_EQ(drive.read("NAMES.DAT"), "names");
    EXPECT_EQ(drive.read("MASTER.DAT"), "master");

    // The source was never created but the target exists, so the last check can show that a failed
    // copy leaves its target's contents alone.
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
    // A missing file still gives ok as true; only the line tells it from a successful erase, which
    // reports no lines.
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.lines, std::vector<std::string>{"File not found"});
}

}  // namespace
}  // namespace px
