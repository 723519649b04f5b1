// The month activity sheet's screens: the month, the printer question, the
// printing with its failure screen, and the hand-back to PETALYX.
#include <fcntl.h>

#include <string>

#include "platform/chaining_failure.h"
#include "screen/number_input.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/files.h"
#include "store/records.h"
#include "tallix/tallix.h"
#include "text/failure.h"
#include "text/text_case.h"

namespace px {

namespace {

constexpr const char* main_program = "PETALYX";
// Long enough to read a failure screen that needs no key.
constexpr int failure_pause_ms = 1500;

Next petalyx_not_started(Tallix& ctx) {
    show_chaining_failure(ctx.platform, main_program, ctx.last_failure);
    return Next::exit(chaining_failed_status);
}

// A chaining that fails is reported and ends the program.
Next back_to_petalyx(Tallix&) {
    return Next::chain(main_program).on_failure(petalyx_not_started);
}

// A failure nobody expected: its reason, a key, and PETALYX.
Next stopped_by_failure(Tallix& ctx) {
    show_file_failure(ctx.platform, upper(ctx.last_failure).substr(0, 78));
    return back_to_petalyx(ctx);
}

// A failure screen that stands for a moment, then the printer question
// again (which clears it).
Next show_and_ask_again(Tallix& ctx, std::string_view first, std::string_view second) {
    Console& screen = ctx.screen;
    ctx.platform.beep();
    screen.cls();
    screen.print_at(4, 2, first);
    if (!second.empty()) screen.print_at(6, 2, second.substr(0, 78));
    ctx.platform.pause(failure_pause_ms);
    return Next::to(ask_printer_on).on_failure(stopped_by_failure);
}

// The printer (or the print destination) did not take the sheet. The next
// answer starts the printing over with cleared sums.
Next printing_failed(Tallix& ctx) {
    return show_and_ask_again(ctx, "I THOUGHT YOU SAID THE PRINTER WAS ON !!!! ",
                              upper(ctx.last_failure));
}

Next master_unreadable(Tallix& ctx) {
    return show_and_ask_again(
        ctx, file_failure_message("CANNOT READ ", transactions_file, ctx.last_reason), "");
}

// Opens MASTER.DAT to see that it can be read; a missing one is an empty one.
void check_master_readable(const std::filesystem::path& master) {
    (void)RecordFile::open_existing(master, TransactionRecord::size);
}

}  // namespace

Next print_month_sheet(Tallix& ctx) {
    Console& screen = ctx.screen;
    ctx.install_handler(stopped_by_failure);
    screen.colour(ink::normal, 0);
    screen.cls();
    try {
        check_master_readable(ctx.master());
    } catch (const Failure& failure) {
        show_file_failure(ctx.platform, file_failure_message("CANNOT READ ", transactions_file,
                                                             failure_reason(failure)));
        return back_to_petalyx(ctx);
    }
    screen.print_at(2, 2, "THIS WILL PRINT A ITEM SHEET FOR MONTH SELECTED ");
    return Next::to(ask_month);
}

Next ask_month(Tallix& ctx) {
    Console& screen = ctx.screen;
    screen.locate(4, 2);
    // The month is a single-precision number; the range test is on that.
    const float month =
        static_cast<float>(number_input(ctx.platform, "ENTER MONTH BY NUMBER (01-12) Jan - Dec "));
    if (!(month >= 1 && month <= 12)) {
        ctx.platform.beep();
        screen.cls();
        return Next::to(ask_month);
    }
    ctx.month = month;
    return Next::to(ask_printer_on);
}

Next ask_printer_on(Tallix& ctx) {
    Console& screen = ctx.screen;
    screen.cls();
    screen.print_at(4, 2, "IS YOUR PRINTER ON NOW [Y/N] or 'X' to quit ");
    screen.show_cursor(true);
    const std::string k = ctx.platform.wait_key();
    screen.show_cursor(false);
    if (k == "X" || k == "x") return back_to_petalyx(ctx);
    screen.cls();
    return Next::to(print_sheet);
}

Next print_sheet(Tallix& ctx) {
    Console& screen = ctx.screen;
    // Every attempt reads the file afresh, so the sums start from zero.
    MonthTotals totals;
    try {
        totals = add_up_month(ctx.master(), ctx.month);
    } catch (const Failure& failure) {
        ctx.last_failure = failure.what();
        ctx.last_reason = failure_reason(failure);
        return Next::to(master_unreadable);
    }

    ctx.install_handler(printing_failed);
    screen.print_at(3, 2, "Working....................");
    ctx.platform.show_now();
    auto job = ctx.platform.open_print_job("TALLIX month sheet");
    PrinterOut out(*job);
    print_sheet_lines(out, totals, ctx.month, ctx.platform.date_text());
    job->finish();
    ctx.install_handler(stopped_by_failure);

    // Where the sheet went, when the destination can say.
    if (const std::string where = job->destination(); !where.empty())
        screen.print_at(20, 4, ("THE MONTH SHEET " + where).substr(0, 76));
    screen.print_at(22, 4, "PRESS ANY KEY TO CONTINUE >>");
    screen.show_cursor(true);
    ctx.platform.wait_key();
    screen.show_cursor(false);
    return back_to_petalyx(ctx);
}

}  // namespace px
