// A shop folder shared by a group of clerks, where any of them can put a
// file under a shop file's name: what another clerk planted is not used,
// and the terminal says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/petalyx_harness.h"
#include "support/petalyx_jobs.h"
#include "text/text_case.h"

namespace px {
namespace {

// A row as the notice centres its text (from column (80 - length) / 2),
// as the screen model gives it back: no blanks at its end.
std::string centred(std::string_view text) {
    if (text.empty()) return "";
    return std::string((80 - text.size()) / 2 - 1, ' ') + std::string(text);
}

// PETALYX.INI planted by another clerk: at start-up, once for the chain,
// the screen says that no setting of it is used and why, PETALYX.LOG keeps
// the reason, and the program goes on with the delivered settings.
TEST(SharedShop, SettingsFileNotUsedIsSaidOnceAndLogged) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
    ::unsetenv("PETALYX_SETTINGS_NOT_USED_TOLD");
    TempDir dir;
    write_small_shop(dir);
    dir.write("PETALYX.INI", "printer = file:/elsewhere/OUT.TXT\n");
    // A user without a name: the reason reads the same on every machine.
    ASSERT_EQ(::chown((dir / "PETALYX.INI").c_str(), 2000000001, 0), 0);
    const std::string reason =
        "PETALYX.INI belongs to user 2000000001; only a settings file of yours, of root or of the "
        "folder's owner is used";
    std::vector<std::vector<std::string>> notices;
    for (int start = 0; start < 2; ++start) {
        FakePlatform fake(dir.path());
        Petalyx ctx(fake);
        fake.type("kk8Y");
        std::vector<std::string> notice;
        fake.on_wait = [&](int) {
            if (fake.row(8).find("SETTINGS FILE") == std::string::npos) return;
            for (int r = 8; r <= 15; ++r) notice.push_back(fake.row(r));
        };
        run_petalyx(ctx, fake, start_petalyx);
        notices.push_back(notice);
    }
    ASSERT_EQ(notices[0].size(), 8u);
    const std::vector<std::string> want = {
        centred("THE SETTINGS FILE IS NOT USED: EVERY SETTING HAS ITS DELIVERED VALUE"),
        "",
        centred("PETALYX.INI BELONGS TO USER 2000000001; ONLY A SETTINGS FILE OF YOURS, OF ROOT"),
        centred("OR OF THE FOLDER'S OWNER IS USED"),
        "",
        "",
        "",
        centred("THE REASON IS IN PETALYX.LOG FOR WHOEVER LOOKS AFTER THE MACHINE"),
    };
    EXPECT_EQ(notices[0], want);
    EXPECT_TRUE(notices[1].empty()) << "said twice";
    const std::string log = dir.read("PETALYX.LOG");
    EXPECT_NE(log.find(" PETALYX " + reason + "; every setting has its delivered value\n"),
              std::string::npos)
        << log;
    ::unsetenv("PETALYX_SETTINGS_NOT_USED_TOLD");
}

}  // namespace
}  // namespace px
