#include "screen/matched_accounts.h"

#include <cmath>

#include "screen/palette.h"
#include "text/masks.h"
#include "text/numbers.h"

namespace px {

namespace {

constexpr int bright_white = 15;
constexpr int last_col = 2, first_col = 22, balance_col = 42, note_col = 53;

void draw_page(Console& screen, std::size_t from, std::size_t count,
               const std::function<ListedAccount(std::size_t)>& account) {
    screen.colour(ink::answer, 0);
    for (std::size_t i = from; i < count && i < from + listed_per_page; ++i) {
        const int row = listed_first_row + static_cast<int>(i - from);
        const ListedAccount a = account(i);
        screen.print_at(row, last_col, fit_left(a.last_name, 18));
        screen.print_at(row, first_col, fit_left(a.first_name, 18));
        screen.print_at(row, balance_col, listed_balance(a.balance));
        if (a.note.empty()) continue;
        screen.colour(ink::warning, 0);
        screen.print_at(row, note_col, a.note.substr(0, 80 - note_col + 1));
        screen.colour(ink::answer, 0);
    }
}

void blank_rows(Console& screen, int from, int to) {
    screen.colour(ink::normal, 0);
    for (int row = from; row <= to; ++row) screen.print_at(row, 1, std::string(80, ' '));
}

}  // namespace

std::string listed_balance(std::string_view field) {
    const auto value = static_cast<float>(text_to_number(field));
    if (std::isfinite(value)) return format_mask("######.##", value);
    std::string_view text = field;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return fit_right(text, 9);
}

void show_matched_accounts(ScreenIo& io, std::string_view heading, std::size_t count,
                           const std::function<ListedAccount(std::size_t)>& account) {
    Console& screen = io.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    screen.colour(bright_white, 0);
    screen.print_at(1, 2, heading);
    screen.colour(ink::normal, 0);
    screen.print_at(3, last_col, "LASTNAME");
    screen.print_at(3, first_col, "FIRSTNAME");
    screen.print_at(3, balance_col, "STORED BAL.");
    screen.print_at(4, last_col, std::string(51, '-'));
    const std::size_t pages = count == 0 ? 1 : (count + listed_per_page - 1) / listed_per_page;
    for (std::size_t page = 0; page < pages; ++page) {
        if (page > 0) blank_rows(screen, listed_first_row, listed_free_row);
        draw_page(screen, page * listed_per_page, count, account);
        if (page + 1 == pages) break;
        screen.colour(ink::normal, 0);
        const std::string more = "PAGE " + std::to_string(page + 1) + " OF " +
                                 std::to_string(pages) + " .... PRESS ANY KEY FOR MORE > ";
        screen.print_at(listed_free_row, 2, more);
        screen.show_cursor(true);
        io.wait_key();
        screen.show_cursor(false);
    }
    screen.colour(ink::normal, 0);
}

}  // namespace px
