// Running PETALYX steps against a FakePlatform.
#pragma once

#include <string>

#include "petalyx/petalyx.h"
#include "support/fake_platform.h"

namespace px {

struct RunResult {
    enum class End { script_used_up, chained, exited, stopped } end;
    int exit_code = 0;
    std::string chained_to;  // the program name for a chaining
};

// Runs steps from `first` until the script is used up, the program chains
// or exits, or `stop_before` is about to run.
RunResult run_petalyx(Petalyx& ctx, FakePlatform& fake, Step first, Step stop_before = nullptr);

// A text field of an expected record: the text cut or blank-filled on the
// right to its width.
std::string text_field(std::string_view text, std::size_t width);

// CONFIG.DAT bytes for a shop with these settings (as the dialogue writes them).
std::string config_dat(std::string_view tax_line = " .05 ", std::string_view name = "PETAL SHOP",
                       std::string_view street = "1 MAIN ST",
                       std::string_view city = "SPRINGFIELD IL 60000",
                       std::string_view phone = "800 999 9999", std::string_view ftd_line = " .2 ");

}  // namespace px
