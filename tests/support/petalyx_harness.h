// Running PETALYX steps against a FakePlatform.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "petalyx/petalyx.h"
#include "support/fake_platform.h"
#include "support/screen_check.h"

namespace px {

// Runs steps from `first` until the script is used up, the program chains
// or exits, or `stop_before` is about to run.
RunResult run_petalyx(Petalyx& ctx, FakePlatform& fake, Step first, Step stop_before = nullptr);

// CONFIG.DAT bytes for a shop with these settings (as the dialogue writes them).
std::string config_dat(std::string_view tax_line = " .05 ", std::string_view name = "PETAL SHOP",
                       std::string_view street = "1 MAIN ST",
                       std::string_view city = "SPRINGFIELD IL 60000",
                       std::string_view phone = "800 999 9999", std::string_view ftd_line = " .2 ");

// A shop as the main menu leaves it: a data folder whose CONFIG.DAT holds
// config_dat() (tax 5 %, FTD discount 20 %), the settings read into the
// context, the configuration handler in force and no data file open. One
// per test (ShopFixture), or one per case of a table.
struct Shop {
    Shop();

    TempDir dir;
    FakePlatform fake{dir.path()};
    Petalyx ctx{fake};

    // Runs PETALYX from `first` (see run_petalyx).
    RunResult run(Step first, Step stop_before = nullptr) {
        return run_petalyx(ctx, fake, first, stop_before);
    }
    // Types each answer followed by Enter.
    Shop& lines(const std::vector<std::string>& answers);
    // `length` CP437 bytes of a screen row from a column; a cell's foreground.
    std::string at(int row, int col, std::size_t length) const;
    int fg(int row, int col) const { return fake.screen().at(row, col).fg; }
};

class ShopFixture : public ::testing::Test, public Shop {};

}  // namespace px
