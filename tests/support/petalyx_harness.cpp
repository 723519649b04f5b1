#include "support/petalyx_harness.h"

namespace px {

RunResult run_petalyx(Petalyx& ctx, FakePlatform& fake, Step first, Step stop_before) {
    return run_program(ctx, fake, first, stop_before);
}

std::string config_dat(std::string_view tax_line, std::string_view name, std::string_view street,
                       std::string_view city, std::string_view phone, std::string_view ftd_line) {
    std::string out;
    for (std::string_view line : {tax_line, name, street, city, phone, ftd_line}) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace px
