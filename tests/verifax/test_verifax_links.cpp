// The files the repair writes (MASTER.OLD, CORRECT.DAT) as links to
// something other than a file (a device, a FIFO, a folder, a socket,
// nothing): refused before anything is written, MASTER.DAT unchanged, and
// what the link points at stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fake_platform.h"
#include "support/job_checks.h"
#include "support/odd_targets.h"
#include "support/records_builder.h"
#include "text/text_case.h"
#include "verifax/verifax.h"

namespace px {
namespace {

TEST(VerifaxLinks, FilesOfTheRepairLinkedToAnythingButAFileAreRefused) {
    // Two whole records and a fragment: a repair would rewrite MASTER.DAT.
    const std::string master =
        record_file(std::vector<TransactionFields>{{"JOHN", "SMITH"}, {"MARY", "JONES"}}) +
        std::string(40, 'F');
    for (const char* written : {"MASTER.OLD", "CORRECT.DAT"}) {
        for (const OddTargetCase& c : odd_targets()) {
            SCOPED_TRACE(std::string(written) + " a link to " + c.what);
            TempDir dir, elsewhere;
            dir.write("MASTER.DAT", master);
            ASSERT_TRUE(plant_link_to(c.kind, dir / written, elsewhere.path()));
            FakePlatform fake(dir.path());
            Verifax ctx(fake);
            fake.type("\r ");
            const std::string screens =
                screens_of(fake, [&] { run_program(ctx, fake, show_repair_notice); });
            EXPECT_NE(screens.find(upper(c.refusal)), std::string::npos) << screens;
            EXPECT_TRUE(target_untouched(c.kind, elsewhere.path()));
            EXPECT_TRUE(std::filesystem::is_symlink(dir / written));
            EXPECT_EQ(dir.read("MASTER.DAT"), master);
        }
    }
}

}  // namespace
}  // namespace px
