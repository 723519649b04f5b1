// The data files the clearing replaces as links to something other than a
// file (a device, a FIFO, a folder, a socket, nothing): the clearing stops
// with a reason on the screen, the other file is as it was, and what the
// link points at stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "clearing_shop.h"
#include "support/job_checks.h"
#include "support/odd_targets.h"

namespace px {
namespace {

TEST(ClearingLinks, DataFilesLinkedToAnythingButAFileAreRefused) {
    const std::string names = record_file(shop_accounts());
    const std::string master = record_file(shop_transactions());
    for (const char* linked : {"NAMES.DAT", "MASTER.DAT"}) {
        for (const OddTargetCase& c : odd_targets()) {
            SCOPED_TRACE(std::string(linked) + " a link to " + c.what);
            ClearingRun r;
            TempDir elsewhere;
            r.shop();
            ASSERT_TRUE(plant_link_to(c.kind, r.dir / linked, elsewhere.path()));
            r.lines({"SMI", "J"}).fake.type(" ");
            const std::string screens = screens_of(r.fake, [&] { r.run(); });
            EXPECT_NE(screens.find("CANNOT"), std::string::npos) << screens;
            EXPECT_TRUE(target_untouched(c.kind, elsewhere.path()));
            EXPECT_TRUE(std::filesystem::is_symlink(r.dir / linked));
            const std::string other =
                std::string(linked) == "NAMES.DAT" ? "MASTER.DAT" : "NAMES.DAT";
            EXPECT_EQ(r.dir.read(other), other == "NAMES.DAT" ? names : master);
        }
    }
}

}  // namespace
}  // namespace px
