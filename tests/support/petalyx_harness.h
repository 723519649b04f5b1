// Running PETALYX steps against a FakePlatform.
#pragma once

#include <string>

#include "petalyx/petalyx.h"
#include "support/fake_platform.h"

namespace px {

// Runs steps from `first` until the script is used up, the program chains
// or exits, or `stop_before` is about to run.
RunResult run_petalyx(Petalyx& ctx, FakePlatform& fake, Step first, Step stop_before = nullptr);

// CONFIG.DAT bytes for a shop with these settings (as the dialogue writes them).
std::string config_dat(std::string_view tax_line = " .05 ", std::string_view name = "PETAL SHOP",
                       std::string_view street = "1 MAIN ST",
                       std::string_view city = "SPRINGFIELD IL 60000",
                       std::string_view phone = "800 999 9999", std::string_view ftd_line = " .2 ");

}  // namespace px
