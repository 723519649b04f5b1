// A MASTER.DAT that is a link to something other than a file (a device, a
// FIFO, a folder, a socket, nothing): the rebuild refuses it before it
// writes, with the reason on the screen, and what the link points at stays.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace px
