// Files that are not what they seem: FIFOs, folders and planted links under
// the names of data files and temporary files. None of them makes PETALYX
// wait, write elsewhere, or mistake the failure for missing settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/odd_targets.h"
#include "support/petalyx_harness.h"
#include "support/petalyx_jobs.h"
#include "text/text_case.h"

namespace px {
namespace {

// The statement run on the small shop, up to its print-now question.
std::string statement_run_on(const TempDir& dir) {
    return run_petalyx_with_keys(dir, "k2");
}

const std::string print_now = "DO YOU WANT TO PRINT INVOICES NOW";

TEST(OddFiles, AFifoNamedLikeADataFileIsRefusedNotWaitedFor) {
    TempDir dir;
    write_small_shop(dir);
    std::filesystem::remove(dir / "INVDATE.DAT");
    ASSERT_EQ(::mkfifo((dir / "INVDATE.DAT").c_str(), 0644), 0);
    const std::string screens = statement_run_on(dir);
    EXPECT_NE(screens.find("CANNOT READ INVDATE.DAT: NOT A REGULAR FILE"), std::string::npos);
    EXPECT_EQ(screens.find("CONFIGURATION PROGRAM"), std::string::npos);

    // A FIFO under the sorted copy's name is removed, never opened.
    TempDir other;
    write_small_shop(other);
    ASSERT_EQ(::mkfifo((other / "NAMES2.DAT").c_str(), 0644), 0);
    EXPECT_NE(statement_run_on(other).find(print_now), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(other / "NAMES2.DAT")));
}

TEST(OddFiles, PlantedLinksAndFifosUnderTemporaryNamesAreSteppedAround) {
    TempDir dir, elsewhere;
    write_small_shop(dir);
    elsewhere.write("victim", "keep me\n");
    // Every name a replacement of this process could try first.
    for (int n = 1; n <= 64; ++n) {
        std::string tag(1, '.');
        tag.append(std::to_string(::getpid())).append("-").append(std::to_string(n)).append(".tmp");
        std::filesystem::create_symlink(elsewhere / "victim", dir / ("NAMES.DAT" + tag));
        ASSERT_EQ(::mkfifo((dir / ("PRTNDX.DAT" + tag)).c_str(), 0644), 0);
    }
    std::filesystem::create_symlink(elsewhere / "victim", dir / "NAMES2.DAT");
    const std::string screens = statement_run_on(dir);
    EXPECT_NE(screens.find(print_now), std::string::npos) << screens.substr(screens.size() - 2000);
    EXPECT_EQ(elsewhere.read("victim"), "keep me\n");
    // The link under the sorted copy's name goes; what it pointed at stays.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "NAMES2.DAT")));
    // NAMES.DAT is the sorted file: ADAMS first.
    EXPECT_TRUE(dir.read("NAMES.DAT").starts_with("ADAMS"));
}

TEST(OddFiles, ANamesFileThatIsALinkIsReplacedAtItsTarget) {
    TempDir dir, elsewhere;
    write_small_shop(dir);
    std::filesystem::rename(dir / "NAMES.DAT", elsewhere / "NAMES.DAT");
    std::filesystem::create_symlink(elsewhere / "NAMES.DAT", dir / "NAMES.DAT");
    EXPECT_NE(statement_run_on(dir).find(print_now), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "NAMES.DAT"));
    EXPECT_TRUE(elsewhere.read("NAMES.DAT").starts_with("ADAMS"));
}

// The statement run replaces PRTNDX.DAT first: a link there to anything
// but a file is refused before anything is written, and the accounts stay
// as they were.
TEST(OddFiles, AStatementRunRefusesALinkToAnythingButAFile) {
    for (const OddTargetCase& c : odd_targets()) {
        TempDir dir, elsewhere;
        write_small_shop(dir);
        const std::string names = dir.read("NAMES.DAT");
        ASSERT_TRUE(plant_link_to(c.kind, dir / "PRTNDX.DAT", elsewhere.path())) << c.what;
        const std::string screens = statement_run_on(dir);
        EXPECT_NE(screens.find("CANNOT WRITE PRTNDX.DAT: " + upper(c.refusal)), std::string::npos)
            << c.what;
        EXPECT_TRUE(target_untouched(c.kind, elsewhere.path())) << c.what;
        EXPECT_EQ(dir.read("NAMES.DAT"), names) << c.what;
    }
}

TEST(OddFiles, ADataFileThatIsAFolderIsNamedNotTheDialogue) {
    TempDir dir;
    write_small_shop(dir);
    std::filesystem::remove(dir / "NAMES.DAT");
    std::filesystem::create_directory(dir / "NAMES.DAT");
    const std::string screens = run_petalyx_with_keys(dir, "k1SMITH\rJOHN\rk");
    EXPECT_NE(screens.find("CANNOT OPEN NAMES.DAT: IS A DIRECTORY"), std::string::npos);
    EXPECT_EQ(screens.find("CONFIGURATION PROGRAM"), std::string::npos);
    EXPECT_EQ(dir.read("CONFIG.DAT"), config_dat());
    // Back at the main menu after the key.
    EXPECT_NE(screens.rfind("Use <ARROWS> to select <ENTER> to Choose"), std::string::npos);
}

// A dangling link planted under a data file's name would have made the
// first open create a file wherever it points.
TEST(OddFiles, ADanglingLinkUnderADataFileNameCreatesNothingElsewhere) {
    TempDir dir, elsewhere;
    write_small_shop(dir);
    std::filesystem::remove(dir / "MASTER.DAT");
    std::filesystem::create_symlink(elsewhere / "planted", dir / "MASTER.DAT");
    const std::string screens = run_petalyx_with_keys(dir, "k1SMITH\rJOHN\rk");
    EXPECT_NE(screens.find("CANNOT OPEN MASTER.DAT: NO SUCH FILE OR DIRECTORY"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "planted"));
}

}  // namespace
}  // namespace px
