/*
 * Sets up a shop's data folder and context for a test, passes its runs on to run_program, and
 * reads the screen back.
 */
#include "support/petalyx_harness.h"

#include "petalyx/handlers.h"
#include "petalyx/menus.h"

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

Shop::Shop() {
    // The file must be in the folder before load_settings reads the settings from it.
    dir.write("CONFIG.DAT", config_dat());
    load_settings(ctx);
    ctx.install_handler(run_configuration);
}

Shop& Shop::lines(const std::vector<std::string>& answers) {
    // Answers are only queued here, in order; a later run consumes them.
    for (const auto& answer : answers) fake.line(answer);
    return *this;
}

std::string Shop::at(int row, int col, std::size_t length) const {
    return cells(fake.screen(), row, col, length);
}

}  // namespace px
