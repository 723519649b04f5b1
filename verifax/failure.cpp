// The screens of a run that stops before the repair is done: what failed,
// where MASTER.DAT stands, a key, then PETALYX. Only when PETALYX itself
// cannot be started does VERIFAX end on its own.
#include <string>
#include <string_view>

#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "store/failure_log.h"
#include "text/text_case.h"
#include "verifax/verifax.h"

namespace px {

namespace {

std::string master_state_line(const Verifax& ctx) {
    const std::string master = transactions_file, old = old_transactions_file;
    switch (ctx.master) {
        case Verifax::MasterState::unchanged:
            return master + " WAS NOT CHANGED - NO RECORD WAS REMOVED";
        case Verifax::MasterState::repaired:
            return master + " IS REPAIRED - " + old + " HOLDS IT AS IT WAS";
        case Verifax::MasterState::at_next_start:
            return master + " IS REPAIRED AS PETALYX STARTS - " + old + " HOLDS IT AS IT WAS";
        case Verifax::MasterState::unknown:
            break;
    }
    return old + " HOLDS " + master + " AS IT WAS BEFORE THE REPAIR";
}

// A beep, the message blinking on row 11, what it means on row 12 (when
// given), the state on row 13, the prompt on row 15, and a key.
void show_stop(Verifax& ctx, std::string_view message, std::string_view state,
               std::string_view prompt, std::string_view detail = {}) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    ctx.platform.beep();
    screen.colour(ink::warning, 0);
    print_centred(screen, 11, message.substr(0, 78));
    screen.colour(ink::normal, 0);
    if (!detail.empty()) print_centred(screen, 12, detail.substr(0, 78));
    print_centred(screen, 13, state);
    print_centred(screen, 15, prompt);
    screen.show_cursor(true);
    ctx.platform.wait_key();
    screen.show_cursor(false);
    ctx.platform.set_keyboard_locks(false, false);
    screen.cls();
}

}  // namespace

Next report_repair_failure(Verifax& ctx) {
    if (ctx.chaining) {
        // Starting PETALYX again would fail again.
        show_stop(ctx, "CANNOT START PETALYX - " + upper(ctx.last_failure), master_state_line(ctx),
                  "PRESS ANY KEY TO END VERIFAX ");
        return Next::exit(1);
    }
    show_stop(ctx, upper(ctx.last_failure), master_state_line(ctx),
              "PRESS ANY KEY TO START PETALYX ");
    return Next::chain(petalyx_program);
}

namespace {

// Where the records leave their places, in the shop's words and the log's.
std::string misalignment_text(const Misalignment& m) {
    std::string text =
        "from record " + std::to_string(m.record) + " (byte " + std::to_string(m.byte) + ") on, ";
    if (m.shift == 0) return text + "fields not at their places";
    const int bytes = m.shift < 0 ? -m.shift : m.shift;
    return text + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + " off their places";
}

}  // namespace

Next report_misaligned_master(Verifax& ctx) {
    const std::string where = misalignment_text(ctx.misaligned);
    log_failure(ctx.platform, std::string(transactions_file) +
                                  " not repaired: its records are out of place " + where);
    show_stop(ctx,
              std::string(transactions_file) + " IS NOT REPAIRED - ITS RECORDS ARE OUT OF PLACE",
              master_state_line(ctx), "PRESS ANY KEY TO START PETALYX ", upper(where));
    return Next::chain(petalyx_program);
}

Next report_nothing_to_repair(Verifax& ctx) {
    show_stop(
        ctx,
        std::string("THERE IS NO ") + transactions_file + " IN THIS FOLDER - NOTHING TO REPAIR",
        "NO FILE WAS WRITTEN", "PRESS ANY KEY TO START PETALYX ");
    return Next::chain(petalyx_program);
}

}  // namespace px
