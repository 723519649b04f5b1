/*
 * Draws two paged lists of accounts: one only to be looked at, one that asks for a line number.
 * Neither keeps the accounts; a row is fetched by its index through the caller's function while
 * its page is drawn, so showing a page again fetches its rows again. The first list runs forward
 * once and replaces only its rows, while the second clears the screen for each page and goes round
 * from the last to the first. read_pick turns a typed answer into a Pick without touching the
 * screen, and pick_matched_account decides whether that ends the asking.
 */
#include "screen/matched_accounts.h"

#include <cmath>
#include <optional>
#include <string>

#include "screen/line_input.h"
#include "screen/palette.h"
#include "text/masks.h"
#include "text/numbers.h"

namespace px {

namespace {

constexpr int bright_white = 15;
// Columns count from 1: names 18 wide and a balance of 9 take 2 to 19, 22 to 39 and 42 to 50, so
// widening a field means moving those after it.
constexpr int last_col = 2, first_col = 22, balance_col = 42, note_col = 53;

void draw_page(Console& screen, std::size_t from, std::size_t count,
               const std::function<ListedAccount(std::size_t)>& account) {
    screen.colour(ink::answer, 0);
    // The last page may be short: with 17 accounts, from = 15 draws indexes 15 and 16 on rows 5
    // and 6.
    for (std::size_t i = from; i < count && i < from + listed_per_page; ++i) {
        const int row = listed_first_row + static_cast<int>(i - from);
        const ListedAccount a = account(i);
        screen.print_at(row, last_col, fit_left(a.last_name, 18));
        screen.print_at(row, first_col, fit_left(a.first_name, 18));
        screen.print_at(row, balance_col, listed_balance(a.balance));
        if (a.note.empty()) continue;
        screen.colour(ink::warning, 0);
        // 80 - 53 + 1 = 28 columns are left from column 53; a longer note is cut there.
        screen.print_at(row, note_col, a.note.substr(0, 80 - note_col + 1));
        // Back to the answer colour, or the next account would be drawn as a warning.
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
    // The narrowing to float makes the test: a number such as 1E39 is finite as a double but not
    // as a float, and then the field's own text is shown without its outer blanks.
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
    // Rounds up, and an empty list still gets one page: 15 accounts give 29 / 15 = 1, 16 give 30 /
    // 15 = 2.
    const std::size_t pages = count == 0 ? 1 : (count + listed_per_page - 1) / listed_per_page;
    for (std::size_t page = 0; page < pages; ++page) {
        // Reaches down to row 21 to take the page prompt away too; a short last page would
        // otherwise keep rows of the page before.
        if (page > 0) blank_rows(screen, listed_first_row, listed_free_row);
        draw_page(screen, page * listed_per_page, count, account);
        // Leaves before the prompt, so the last page stands with row 21 free.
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

namespace {

constexpr int pick_line_col = 2, pick_last_col = 7, pick_first_col = 25, pick_street_col = 44,
              pick_balance_col = 69;
constexpr std::size_t pick_street_width = 24;
// Rows 21 and 22: the page line and the question each have their own, so blanking one for a new
// try leaves the other.
constexpr int pick_page_row = listed_free_row, pick_question_row = listed_free_row + 1;

std::string_view trimmed(std::string_view text) {
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string_view::npos) return {};
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

void draw_pick_page(Console& screen, std::string_view heading, std::size_t from, std::size_t count,
                    const std::function<PickedLine(std::size_t)>& line) {
    screen.colour(ink::normal, 0);
    screen.cls();
    screen.colour(bright_white, 0);
    screen.print_at(1, 2, heading.substr(0, 78));
    screen.colour(ink::normal, 0);
    screen.print_at(3, pick_line_col, "LINE");
    screen.print_at(3, pick_last_col, "LASTNAME");
    screen.print_at(3, pick_first_col, "FIRSTNAME");
    screen.print_at(3, pick_street_col, "STREET");
    screen.print_at(3, pick_balance_col, "STORED BAL.");
    screen.print_at(4, pick_line_col, std::string(78, '-'));
    screen.colour(ink::answer, 0);
    for (std::size_t i = from; i < count && i < from + listed_per_page; ++i) {
        const int row = listed_first_row + static_cast<int>(i - from);
        const PickedLine a = line(i);
        // Numbers run on over the pages, as the second page starts at 16, so a typed number needs
        // no page to be understood.
        screen.print_at(row, pick_line_col, fit_right(std::to_string(i + 1), 3) + ")");
        screen.print_at(row, pick_last_col, fit_left(a.last_name, 18));
        screen.print_at(row, pick_first_col, fit_left(a.first_name, 18));
        screen.print_at(row, pick_street_col, fit_left(a.street, pick_street_width));
        screen.print_at(row, pick_balance_col, listed_balance(a.balance));
    }
    screen.colour(ink::normal, 0);
}

}  // namespace

Pick read_pick(std::string_view answer, std::size_t count, PickOffer offer) {
    const std::string_view a = trimmed(answer);
    if (a.empty()) return {Pick::Kind::next_page};
    if (a == "X" || a == "x") return {Pick::Kind::back};
    // Where no new account is offered, N falls through to the digit test and is asked again.
    if ((a == "N" || a == "n") && offer == PickOffer::line_new_or_back)
        return {Pick::Kind::new_account};
    // At most six digits reach stoul, so it can neither throw nor overflow; a sign or an inner
    // blank is refused here as well.
    if (a.size() > 6 || a.find_first_not_of("0123456789") != std::string_view::npos)
        return {Pick::Kind::again};
    const std::size_t n = std::stoul(std::string(a));
    // With a count of 0 every number is refused, which leaves only going back or a new account.
    if (n < 1 || n > count) return {Pick::Kind::again};
    return {Pick::Kind::line, n};
}

Pick pick_matched_account(ScreenIo& io, std::string_view heading, std::size_t count,
                          const std::function<PickedLine(std::size_t)>& line, PickOffer offer) {
    Console& screen = io.screen();
    const std::size_t pages = count == 0 ? 1 : (count + listed_per_page - 1) / listed_per_page;
    const std::string question = offer == PickOffer::line_new_or_back
                                     ? "WHICH LINE? (N = NEW ACCOUNT  X = BACK) > "
                                     : "WHICH LINE? (X = BACK) > ";
    std::size_t page = 0;
    for (;;) {
        draw_pick_page(screen, heading, page * listed_per_page, count, line);
        if (pages > 1)
            screen.print_at(pick_page_row, 2,
                            "PAGE " + std::to_string(page + 1) + " OF " + std::to_string(pages) +
                                " .... ENTER ALONE SHOWS THE NEXT PAGE");
        // Refused answers stay in this inner loop, so the list is not drawn or fetched again for
        // them.
        for (;;) {
            // Wipes the refused answer; the cursor must then return to column 2, where the
            // question starts.
            screen.print_at(pick_question_row, 2, std::string(78, ' '));
            screen.locate(pick_question_row, 2);
            const std::optional<std::string> answer = line_input_or_leave(io, question);
            if (!answer) return {Pick::Kind::back};  // Esc
            const Pick pick = read_pick(*answer, count, offer);
            // With a single page, Enter alone has nowhere to go and ends in the beep below.
            if (pick.kind == Pick::Kind::next_page && pages > 1) break;
            if (pick.kind == Pick::Kind::line || pick.kind == Pick::Kind::new_account ||
                pick.kind == Pick::Kind::back)
                return pick;
            io.beep();
        }
        // Wraps round: after page 3 of 3 comes (2 + 1) % 3 = 0, the first.
        page = (page + 1) % pages;
    }
}

}  // namespace px
