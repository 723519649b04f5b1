// The date of the brought-forward records and its confirmation.
#include "annuvo/annuvo.h"
#include "screen/palette.h"
#include "screen/textio.h"

namespace px {

Next rebuild_for_new_year(Annuvo& ctx) {
    // Set before the other steps, so that a failure in them finds rebuild_failed already in
    // charge.
    ctx.install_handler(rebuild_failed);
    ctx.screen.cls();
    ctx.platform.set_keyboard_locks(true, true);
    ctx.screen.colour(ink::normal, 0);
    return Next::to(ask_date);
}

Next ask_date(Annuvo& ctx) {
    Console& screen = ctx.screen;
    screen.cls();
    screen.print_at(2, 2, "::::Enter date format EXACTLY as shown in the example below::::");
    screen.locate(4, 2);
    std::string date = line_input(
        ctx.platform, "Enter the date your last invoices were sent out (ex: MM-DD-YYYY) ");
    // Only the length is checked: the date is stored as typed.
    if (date.size() < 10) {
        // "1-05-1995" has 9 characters, so it beeps and the step starts over on a cleared screen,
        // typed_date left as it was.
        ctx.platform.beep();
        return Next::to(ask_date);
    }
    // Kept whole, though the records take only the first 10 characters.
    ctx.typed_date = std::move(date);
    return Next::to(confirm_date);
}

Next confirm_date(Annuvo& ctx) {
    Console& screen = ctx.screen;
    screen.print_at(6, 2, "you have entered ");
    screen.put(ctx.typed_date);
    screen.put(" is this correct Y/N");
    screen.show_cursor(true);
    const std::string k = ctx.platform.wait_key();
    screen.show_cursor(false);
    // Only a capital Y goes on to the rebuild; "y" or any other key asks for the date again.
    if (k != "Y") return Next::to(ask_date);
    screen.cls();
    return Next::to(rebuild_master);
}

}  // namespace px
