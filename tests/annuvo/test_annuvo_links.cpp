// A MASTER.DAT that is a link to something other than a file (a device, a
// FIFO, a folder, a socket, nothing): the rebuild refuses it before it
// writes, with the reason on the screen, and what the link points at stays.
// The old year's own file becomes its archive; through a link to a file it
// is copied, and the file linked to is rebuilt in its place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "annuvo/annuvo.h"
#include "annuvo_shop.h"
#include "support/fake_platform.h"
#include "support/job_checks.h"
#include "support/odd_targets.h"
#include "text/text_case.h"

namespace px {
namespace {

TEST(NewYearRebuildLinks, ATransactionFileLinkedToAnythingButAFileIsRefused) {
    const std::string names = record_file(three_accounts());
    for (const OddTargetCase& c : odd_targets()) {
        TempDir dir, elsewhere;
        dir.write("NAMES.DAT", names);
        ASSERT_TRUE(plant_link_to(c.kind, dir / "MASTER.DAT", elsewhere.path())) << c.what;
        FakePlatform fake(dir.path());
        Annuvo ctx(fake);
        fake.line("01-05-1995").type("Y ");
        const std::string screens =
            screens_of(fake, [&] { run_program(ctx, fake, rebuild_for_new_year); });
        EXPECT_NE(screens.find(upper(c.refusal)), std::string::npos) << c.what << screens;
        EXPECT_NE(screens.find("MASTER.DAT IS UNCHANGED"), std::string::npos) << c.what;
        EXPECT_TRUE(target_untouched(c.kind, elsewhere.path())) << c.what;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "MASTER.DAT")) << c.what;
        EXPECT_EQ(dir.read("NAMES.DAT"), names) << c.what;
    }
}

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    nlink_t links = 0;
};
FileId id_of(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_dev, st.st_ino, st.st_nlink};
}

TEST(NewYearRebuildLinks, TheOldYearsFilesBecomeTheirArchives) {
    TempDir dir;
    dir.write("NAMES.DAT", record_file(three_accounts()));
    dir.write("MASTER.DAT", year_of_transactions());
    const std::string clearings(153 * 2, 'C');
    dir.write("CLEARED.DAT", clearings);
    const FileId old_year = id_of(dir / "MASTER.DAT");
    const FileId old_clearings = id_of(dir / "CLEARED.DAT");
    FakePlatform fake(dir.path());
    Annuvo ctx(fake);
    fake.line("01-05-1995").type("Y");
    ASSERT_EQ(run_program(ctx, fake, rebuild_for_new_year).chained_to, "petalyx");
    const FileId archive = id_of(dir / "MASTER.1994");
    EXPECT_EQ(archive.dev, old_year.dev);
    EXPECT_EQ(archive.ino, old_year.ino);
    EXPECT_EQ(archive.links, 1u);  // no other name of it is left behind
    EXPECT_NE(id_of(dir / "MASTER.DAT").ino, old_year.ino);
    EXPECT_EQ(dir.read("MASTER.1994"), year_of_transactions());
    EXPECT_EQ(dir.read("MASTER.DAT"), brought_forward_file_of(three_accounts(), "01-05-1995"));
    const FileId cleared_archive = id_of(dir / "CLEARED.1994");
    EXPECT_EQ(cleared_archive.ino, old_clearings.ino);
    EXPECT_EQ(cleared_archive.links, 1u);
    EXPECT_EQ(dir.read("CLEARED.1994"), clearings);
    EXPECT_NE(id_of(dir / "CLEARED.DAT").ino, old_clearings.ino);
    EXPECT_EQ(dir.read("CLEARED.DAT"), "");
}

TEST(NewYearRebuildLinks, ThroughALinkToAFileTheOldYearIsCopied) {
    TempDir dir, elsewhere;
    dir.write("NAMES.DAT", record_file(three_accounts()));
    elsewhere.write("YEAR.DAT", year_of_transactions());
    std::filesystem::create_symlink(elsewhere / "YEAR.DAT", dir / "MASTER.DAT");
    FakePlatform fake(dir.path());
    Annuvo ctx(fake);
    fake.line("01-05-1995").type("Y");
    ASSERT_EQ(run_program(ctx, fake, rebuild_for_new_year).chained_to, "petalyx");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "MASTER.DAT"));
    EXPECT_EQ(elsewhere.read("YEAR.DAT"), brought_forward_file_of(three_accounts(), "01-05-1995"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "MASTER.1994"));
    EXPECT_EQ(id_of(dir / "MASTER.1994").links, 1u);
    EXPECT_EQ(dir.read("MASTER.1994"), year_of_transactions());
}

}  // namespace
}  // namespace px
