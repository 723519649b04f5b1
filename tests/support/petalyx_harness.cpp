#include "support/petalyx_harness.h"

namespace px {

RunResult run_petalyx(Petalyx& ctx, FakePlatform& fake, Step first, Step stop_before) {
    std::size_t chains = fake.chained.size();
    try {
        int code = run_steps(ctx, first, stop_before);
        if (code == stopped_before_step) return {RunResult::End::stopped, 0, {}};
        return {RunResult::End::exited, code, {}};
    } catch (const RunEnded&) {
        if (fake.chained.size() > chains)
            return {RunResult::End::chained, 0, fake.chained.back()};
        return {RunResult::End::script_used_up, 0, {}};
    }
}

std::string text_field(std::string_view text, std::size_t width) {
    std::string out(text);
    out.resize(width, ' ');
    return out;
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
