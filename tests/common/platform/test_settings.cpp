#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/fake_platform.h"

namespace px {
namespace {

TEST(InstallSettings, SpoolerTimeoutIsWholeSecondsOrTheDeliveredValue) {
    struct Case {
        std::string ini;
        int want;
    } cases[] = {
        {"", 30},
        {"spooler_timeout = 5\n", 5},
        {"[petalyx]\nspooler_timeout = 3600\n", 3600},
        {"spooler_timeout = 1\n", 1},
        {"spooler_timeout = 0\n", 30},
        {"spooler_timeout = -4\n", 30},
        {"spooler_timeout = 3601\n", 30},
        {"spooler_timeout = 2.5\n", 30},
        {"spooler_timeout = 10s\n", 30},
        {"spooler_timeout = ten\n", 30},
        {"spooler_timeout = 99999999999999999999\n", 30},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (!c.ini.empty()) dir.write("PETALYX.INI", c.ini);
        EXPECT_EQ(load_install_settings(dir.path()).spooler_timeout_seconds, c.want) << c.ini;
    }
}

TEST(InstallSettings, PaperIsLetterOrA4) {
    struct Case {
        std::string ini;
        Paper want;
    } cases[] = {
        {"", Paper::letter},
        {"paper = a4\n", Paper::a4},
        {"paper = A4\n", Paper::a4},
        {"[petalyx]\npaper = letter\n", Paper::letter},
        {"paper = legal\n", Paper::letter},
        {"paper = a4 x\n", Paper::letter},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (!c.ini.empty()) dir.write("PETALYX.INI", c.ini);
        EXPECT_EQ(load_install_settings(dir.path()).paper, c.want) << c.ini;
    }
}

}  // namespace
}  // namespace px
