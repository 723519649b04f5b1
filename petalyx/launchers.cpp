// The ways out to the satellite programs: TALLIX and ZEROBAL straight from
// the utilities menu, ANNUVO behind the new-year gate and VERIFAX behind the
// repair gate. A program that cannot be started says so and the main menu
// follows; CONFIG.DAT is left alone.
#include <string>
#include <string_view>

#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "petalyx/utilities.h"
#include "platform/settings.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "text/text_case.h"

namespace px {

namespace {

template <const char* program>
Next start_program(Petalyx& ctx) {
    ctx.screen.cls();
    return Next::chain(program).on_failure(cannot_start<program>);
}

bool has_digit(std::string_view text) {
    return text.find_first_of("0123456789") != std::string_view::npos;
}

// The leading number of the answer against the setting's. Text without a
// number is never the code, also when the setting holds none.
bool is_repair_code(std::string_view typed, std::string_view code) {
    return has_digit(typed) && has_digit(code) && text_to_number(typed) == text_to_number(code);
}

}  // namespace

Next start_month_report(Petalyx& ctx) {
    return start_program<tallix_program>(ctx);
}

Next start_balance_clearing(Petalyx& ctx) {
    return start_program<zerobal_program>(ctx);
}

Next new_year_gate(Petalyx& ctx) {
    const InstallSettings settings = load_install_settings(ctx.platform.data_dir());
    Console& screen = ctx.screen;
    screen.cls();
    screen.colour(ink::normal, 0);
    draw_box(screen, 1, 1, 24, 79, 0);
    screen.print_at(2, 5, "WARNING !!!!!   ");
    screen.print_at(4, 5, "This utility will bring balances forward from last transaction date");
    screen.print_at(6, 5, "The utility is meant for end of year re-initializing of accounts");
    screen.print_at(8, 5, "RUN THE BACKUP UTILITY OR OPTION (4) IF YOU HAVEN'T ALL READY DONE IT");
    screen.print_at(10, 4,
                    "IF YOU'VE ALREADY BACKED UP YOUR FILES..YOU MAY PROCEED OTHERWISE EXIT NOW");
    const std::string key = ctx.platform.wait_key([&] {
        screen.print_at(20, 10, "[ PRESS <RETURN> TO CONTINUE OR ENTER 'X' TO EXIT TO MENU ");
    });
    if (key == "X") {
        screen.cls();
        return Next::to(enter_main_menu);
    }

    screen.cls();
    screen.colour(ink::normal, 0);
    draw_box(screen, 5, 8, 14, 72, 0);
    screen.print_at(8, 15, "<< ENTER NEW YEAR CODE NOW (YOU WILL NOT SEE IT) >> ");
    // Exactly 12 key presses, Enter among them, compared case and all.
    if (hidden_input(ctx.platform, 12) != settings.new_year_code) return Next::to(new_year_gate);

    screen.print_at(11, 22, "ARE YOU SURE YOU WANT TO PROCEED ? ");
    for (;;) {
        const std::string answer = ctx.platform.wait_key();
        if (answer == "Y") return start_program<annuvo_program>(ctx);
        if (answer == "N" || answer == "n") {
            screen.cls();
            return Next::to(enter_main_menu);
        }
        ctx.platform.beep();
    }
}

Next repair_gate(Petalyx& ctx) {
    const InstallSettings settings = load_install_settings(ctx.platform.data_dir());
    Console& screen = ctx.screen;
    screen.colour(ink::menu_item, 0);
    screen.cls();
    screen.print_at(2, 1, "You must enter your assigned code to run this program");
    screen.print_at(4, 1, "This program does NOT guarantee data recovery..but will verify");
    screen.print_at(6, 1, "data file length integrity....");
    screen.locate(8, 1);
    // The code is echoed as "*", never in the clear.
    const std::string typed =
        secret_line_input(ctx.platform, "Enter your assigned code now (OR 'X' TO EXIT) ");
    if (typed == "X") return Next::to(enter_main_menu);
    if (is_repair_code(typed, settings.repair_access_code))
        return start_program<verifax_program>(ctx);
    ctx.platform.beep();
    return Next::to(repair_gate);
}

}  // namespace px
