// Program entry: the keyboard in capitals and the notice of what the repair
// does, until Enter.
#include <array>
#include <string_view>

#include "screen/palette.h"
#include "screen/textio.h"
#include "verifax/verifax.h"

namespace px {

namespace {
// Rows 1 to 12; the lines of rows 3 and 9 fill their rows.
constexpr std::array<std::string_view, 12> notice_lines = {
    "",
    "THIS UTILITY WILL ATTEMPT TO CORRECT CORRUPTED DATA IN THE PROGRAM",
    "PETALYX VER 1.0 (MASTERFILE ONLY). TO ATTEMPT TO CORRECT ANY OTHER DATA YOU MUST",
    "GET IN TOUCH WITH [DALVERON - 555 010 0147].",
    "NUMERIC TOTALS WILL BE AFFECTED BY ANY CORRUPTED DATA THAT HAS BEEN ENTERED",
    "BECAUSE (THAT) DATA MUST BE ELIMINATED BEFORE THE PROGRAM PETALYX VER 1.0",
    "WILL RUN PROPERLY.",
    "",
    "CORRUPTED DATA IS USUALLY A RESULT OF HARDWARE MALFUNCTIONS, IMPROPER DATA ENTRY",
    ",OR BOTH......",
    "",
    "",
};
}  // namespace

Next show_repair_notice(Verifax& ctx) {
    ctx.install_handler(report_repair_failure);
    Console& screen = ctx.screen;
    screen.cls();
    ctx.platform.set_keyboard_locks(true, false);
    screen.colour(ink::normal, 0);
    screen.cls();
    for (std::string_view line : notice_lines) {
        screen.put(line);
        screen.end_line();
    }
    // Only Enter goes on; what was typed before it does not matter.
    line_input(ctx.platform, "PRESS ANY KEY TO CONTINUE .... ");
    return Next::to(repair_transaction_file);
}

}  // namespace px
