// The main menu (the return point of every function), the utilities menu
// and the quit question.
#include "petalyx/menus.h"

#include <string>
#include <utility>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/handlers.h"
#include "petalyx/month_end.h"
#include "petalyx/utilities.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "store/folder_lock.h"

namespace px {

namespace {
// The menu frame: double box with a two-row header and a one-row footer.
void draw_menu_frame(Console& screen, std::string_view title, std::string_view city) {
    screen.colour(ink::normal, 0);
    screen.cls();
    draw_box(screen, 1, 1, 24, 79, 1);
    print_centred(screen, 2, title);
    print_centred(screen, 3, city);
}
}  // namespace

Next after_shop_alone_refused(Petalyx&) {
    // A negative descriptor means this process holds no lock on the folder, and the menu would go
    // on to read CONFIG.DAT there.
    if (held_lock_descriptor() < 0) return Next::exit(1);
    return Next::to(enter_main_menu);
}

// Like every step here, it returns the step to run next instead of calling it, so coming back to
// the menu all day does not deepen the call stack.
Next enter_main_menu(Petalyx& ctx) {
    close_file(ctx.names);
    // A whole-file job has ended: the other terminals may come in again.
    share_folder_again();
    // Must come before load_settings: a missing or short CONFIG.DAT is reported from there as
    // SettingsMissing, and this handler answers it with the first-run dialogue.
    ctx.install_handler(run_configuration);
    // Read afresh every time, so a changed CONFIG.DAT takes effect here.
    load_settings(ctx);
    ctx.session = {};
    ctx.close_files();
    // The transaction before is behind the clerk now: a failure from here
    // is the menu's own.
    ctx.stored_transaction.clear();
    // replace_both_files leaves its "THE CHANGE IS STORED" text here; kept on, it could be shown
    // with a later, unrelated failure.
    ctx.done_line.clear();

    static const std::vector<std::string> items = {
        " Search or Create Account",     " Print monthly invoices",
        " Detailed Account information", " Backup Account information ",
        " Begin New Year Accounting",    " Change Account information",
        " Utilities Menu functions",     " Close all files and EXIT",
    };
    draw_menu_frame(ctx.screen, ctx.shop.business_name, ctx.shop.business_city_state_zip);
    // Taking the notice also empties it, so it shows on one pass through the menu and not on the
    // next.
    const std::string notice = std::exchange(ctx.menu_notice, {});
    const int chosen = run_menu(ctx.platform, ink::main_menu_ink, ink::menu_item,
                                ink::main_menu_border, items, notice);

    ctx.screen.cls();
    // The choice counts from 1 in the order of `items`: the fifth, " Begin New Year Accounting",
    // is case 5. A new or moved item needs its case changed too.
    switch (chosen) {
        case 1:
            return Next::to(lookup_account);
        case 2:
            return Next::to(statement_run);
        case 3:
            return Next::to(show_account_detail);
        case 4:
            return Next::to(run_backup);
        case 5:
            return Next::to(new_year_gate);
        case 6:
            return Next::to(edit_account);
        case 7:
            return Next::to(show_utilities_menu);
        case 8:
            return Next::to(confirm_quit);
        default:
            return Next::to(function_not_available);
    }
}

Next show_utilities_menu(Petalyx& ctx) {
    static const std::vector<std::string> items = {
        "Go to First Menu",      "Delete and account",    "List account names",
        "List monthly transc.",  "Clear Account balance", "View stored Account ",
        "Verify Data Integrity",
    };
    draw_menu_frame(ctx.screen, "Utilities Menu", ctx.shop.business_city_state_zip);
    // Runs parallel to `items`, so both lists must keep the same order and length.
    static constexpr Step entries[] = {
        enter_main_menu,        delete_account,      list_accounts, start_month_report,
        start_balance_clearing, view_stored_account, repair_gate};
    const int chosen = run_menu(ctx.platform, ink::utilities_menu_ink, ink::menu_item,
                                ink::utilities_menu_border, items);
    // Choice 5, "Clear Account balance", takes entries[4], start_balance_clearing. No default
    // catches a stray number as in the main menu: the choice must be 1 to 7.
    return Next::to(entries[chosen - 1]);
}

Next confirm_quit(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0, 0);
    screen.cls();
    ctx.platform.tone(1200, 2);
    show_message_line(screen, 10, "Do you want to Quit? (Y/N)");
    const std::string answer = wait_yes_no(ctx.platform);
    // Only a capital "N" goes back; whatever else wait_yes_no returns ends the program.
    if (answer == "N") return Next::to(enter_main_menu);
    ctx.platform.set_keyboard_locks(false, false);
    screen.cls();
    return Next::exit(0);
}

Next function_not_available(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    print_centred(screen, 12, "THIS FUNCTION IS NOT AVAILABLE YET - PRESS ANY KEY");
    // Without this wait the notice would vanish at once, since enter_main_menu clears the screen
    // for its frame.
    ctx.platform.wait_key();
    return Next::to(enter_main_menu);
}

}  // namespace px
