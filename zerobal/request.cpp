// The start and the request: which account's balance to clear, or all of
// them after the keyword and the question.
#include <string>

#include "platform/settings.h"
#include "screen/textio.h"
#include "zerobal/zerobal.h"

namespace px {

namespace {

constexpr int bright_white = 15;
constexpr int green = 2;

// The request texts, drawn again in place (not cleared) when the request
// is repeated.
void draw_request_texts(Console& screen) {
    screen.colour(bright_white, 0);
    screen.print_at(1, 2, "CLEAR AN ACCOUNT BALANCE:");
    screen.print_at(3, 2, "WARNING....THIS WILL ZERO INDIVIDUAL'S ACCOUNT BALANCE ENTIRELY");
    screen.print_at(4, 2, "CALL DALVERON FOR INSTRUCTIONS IF YOU WANT TO CLEAR ALL ACCTS.");
    screen.print_at(6, 2, "TO EXIT....ENTER 'X' NOW ");
}

struct Answer {
    std::string text;
    int row, col;  // where its echo begins
};

// A question in black on grey, the answer read after one green blank.
Answer ask(Zerobal& ctx, int row, std::string_view question) {
    Console& screen = ctx.screen;
    screen.colour(0, 7);
    screen.print_at(row, 2, question);
    screen.colour(green, 0);
    screen.put(" ");
    Answer answer{"", screen.row(), screen.col()};
    answer.text = line_input(ctx.platform, "");
    return answer;
}

Next leave(Zerobal& ctx, const char* program) {
    ctx.screen.cls();
    return Next::chain(program);
}

}  // namespace

Next start_zerobal(Zerobal& ctx) {
    ctx.install_handler(report_failure);
    ctx.platform.set_keyboard_locks(true, true);
    ctx.clear_all_keyword = load_install_settings(ctx.platform.data_dir()).clear_all_keyword;
    ctx.screen.cls();
    // Created empty when missing; a file that cannot be opened for record
    // access is reported before anything is asked.
    open_transaction_file(ctx.master, ctx.platform.data_dir());
    return Next::to(ask_account);
}

Next ask_account(Zerobal& ctx) {
    draw_request_texts(ctx.screen);
    Answer typed = ask(ctx, 8, " ENTER LASTNAME OF ACCOUNT TO CLEAR    : ");
    std::string last = std::move(typed.text);
    if (last == "X") return leave(ctx, petalyx_program);
    const bool keyword = last == ctx.clear_all_keyword;
    if (keyword) {
        // The keyword does not stay on the screen once it is typed.
        ctx.screen.locate(typed.row, typed.col);
        ctx.screen.put(std::string(last.size(), ' '));
        last.clear();
    }
    // Read in every mode; the keyword's mode never looks at it.
    std::string first = ask(ctx, 10, " NOW ENTER FIRSTNAME OF ACCOUNT TO CLEAR : ").text;
    if (keyword) return Next::to(confirm_clear_all);

    if (first.empty() || last.empty()) {
        ctx.platform.beep();
        return Next::to(ask_account);
    }
    if (first == "X") return leave(ctx, petalyx_program);
    ctx.clear_all = false;
    ctx.typed_last = std::move(last);
    ctx.typed_first = std::move(first);
    ctx.screen.print_at(12, 2, "THANK YOU .... ");
    ctx.screen.cls();
    return Next::to(show_matches);
}

Next confirm_clear_all(Zerobal& ctx) {
    Console& screen = ctx.screen;
    // On the line after the first-name answer: an empty line, the question.
    screen.end_line();
    const std::string sure =
        line_input(ctx.platform, "SURE ?? YOU WANT TO CLEAR ALL YOUR ACCOUNT BALANCES (Y/N) ");
    if (sure == "N") return leave(ctx, petalyx_after_cancel);
    ctx.clear_all = true;
    screen.cls();
    // Said without the keyword, which is never shown.
    screen.print_at(1, 1, "I AM GOING TO  CLEAR ALL BALANCES NOW ");
    return Next::to(clear_master_file);
}

}  // namespace px
