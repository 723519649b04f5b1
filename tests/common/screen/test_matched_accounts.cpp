// The list of accounts that typed names match: every account shown once,
// a page at a time with a key between pages, the stored balance through
// the list's mask, and the last page left standing for the question.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "screen/matched_accounts.h"
#include "support/fake_screen.h"

namespace px {
namespace {

// Last names carry the index from 0, so a row on the screen tells which account it came from.
std::vector<ListedAccount> accounts(std::size_t n) {
    std::vector<ListedAccount> list;
    for (std::size_t i = 0; i < n; ++i)
        list.push_back({"SMITH" + std::to_string(i), "JOHN", std::to_string(i)});
    return list;
}

TEST(MatchedAccounts, StoredBalanceAsTheListsShowIt) {
    struct Case {
        std::string field, shown;
    };
    // Ordinary numbers come out right-aligned in nine columns with two decimals, and a field of
    // blanks counts as 0. The last two are special: 1234567.00 needs ten columns, so it is shown
    // whole behind a % instead of being cut, and 9E+99 keeps its exponent form.
    const Case cases[] = {
        {" 26       ", "    26.00"},   {"-3        ", "    -3.00"}, {"0         ", "     0.00"},
        {"        .5", "     0.50"},   {"          ", "     0.00"}, {" 22.050000", "    22.05"},
        {" 1234567  ", "%1234567.00"}, {" 9E+99    ", "    9E+99"},
    };
    for (const Case& c : cases) EXPECT_EQ(listed_balance(c.field), c.shown) << c.field;
}

TEST(MatchedAccounts, OnePageWithItsHeadAndTheRowsBelowLeftFree) {
    FakeScreenIo fake;
    const std::vector<ListedAccount> list = {{"SMITH", "JOHN", " 26"},
                                             {"SMITHSON", "JOHNNY", "-3"}};
    // The list goes over as a count and a callback from index, counted from 0, to account.
    show_matched_accounts(fake, "ACCOUNTS WHOSE NAMES BEGIN WITH  SMITH / JOHN", list.size(),
                          [&](std::size_t i) { return list[i]; });
    EXPECT_EQ(fake.key_waits, 0) << "one page asks for no key";
    EXPECT_EQ(fake.row(1), " ACCOUNTS WHOSE NAMES BEGIN WITH  SMITH / JOHN");
    EXPECT_EQ(fake.row(3), " LASTNAME            FIRSTNAME           STORED BAL.");
    EXPECT_EQ(fake.row(4), " " + std::string(51, '-'));
    EXPECT_EQ(fake.row(5), " SMITH               JOHN                    26.00");
    EXPECT_EQ(fake.row(6), " SMITHSON            JOHNNY                  -3.00");
    for (int row = 7; row <= 25; ++row) EXPECT_EQ(fake.row(row), "") << row;
    // Column 1 is a blank margin, so colours are read from column 2.
    EXPECT_EQ(fake.screen().at(1, 2).fg, 15);
    EXPECT_EQ(fake.screen().at(5, 2).fg, 10);
}

// Every account once, in order, on as many pages as it takes; a key
// between pages and none after the last.
TEST(MatchedAccounts, ManyAccountsPageByPage) {
    // The sizes sit around the page edge at 15 accounts a page: 15 fills one page exactly, 16
    // spills one account onto a second, 31 leaves one on a third and 45 fills three.
    for (std::size_t n : {std::size_t{15}, std::size_t{16}, std::size_t{31}, std::size_t{45}}) {
        FakeScreenIo fake;
        const std::vector<ListedAccount> list = accounts(n);
        // Rounds up: 16 gives 30 / 15 = 2 pages, while 15 gives 29 / 15 = 1.
        const std::size_t pages = (n + 14) / 15;
        std::vector<std::string> seen;
        std::set<std::size_t> fetched;
        // One key for each page but the last, so 15 accounts get none.
        fake.type(std::string(pages - 1, ' '));
        // Runs at each wait, so the rows are copied while their page still stands. Waits count
        // from 1, which makes the wait number the page number.
        fake.on_wait = [&](int wait) {
            EXPECT_EQ(fake.row(21), " PAGE " + std::to_string(wait) + " OF " +
                                        std::to_string(pages) + " .... PRESS ANY KEY FOR MORE >")
                << n;
            for (int row = 5; row <= 19; ++row) seen.push_back(fake.row(row));
        };
        show_matched_accounts(fake, "MATCHES", n, [&](std::size_t i) {
            // The insert reports false for an index already in the set, which catches an account
            // being read again.
            EXPECT_TRUE(fetched.insert(i).second) << "account " << i << " fetched twice";
            return list[i];
        });
        // The last page has no wait and so never reaches the callback; its rows are collected
        // here.
        for (int row = 5; row <= 19; ++row) seen.push_back(fake.row(row));
        // A short last page leaves blank rows: 16 accounts give 30 rows, 14 of them empty.
        // Dropping them lets seen and list share an index.
        std::erase(seen, "");
        ASSERT_EQ(seen.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(seen[i].substr(0, 21),
                      " " + list[i].last_name + std::string(20 - list[i].last_name.size(), ' '))
                << n;
        EXPECT_EQ(fake.keys_left(), 0u) << n;
        EXPECT_EQ(fake.row(21), "") << "the last page leaves row 21 to the caller: " << n;
    }
}

// The answer under a pick list, as a table: a line of the list, a new
// account where it is offered, back, the next page, or asked again.
TEST(PickList, WhatAnAnswerMeans) {
    using K = Pick::Kind;
    struct Case {
        const char* answer;
        PickOffer offer;
        Pick pick;
    };
    const PickOffer with_new = PickOffer::line_new_or_back, without = PickOffer::line_or_back;
    // Each answer is read against a list of 3 lines, so 0, 4 and -1 are out of range. 99999999999
    // is too big for a 32-bit int and must not wrap round to a line that exists. N counts only
    // where a new account is offered, and only as the whole answer, so NEW is asked again.
    const Case cases[] = {
        {"1", with_new, {K::line, 1}},     {" 3 ", with_new, {K::line, 3}},
        {"03", with_new, {K::line, 3}},    {"0", with_new, {K::again}},
        {"4", with_new, {K::again}},       {"-1", with_new, {K::again}},
        {"1.5", with_new, {K::again}},     {"99999999999", with_new, {K::again}},
        {"N", with_new, {K::new_account}}, {"n", with_new, {K::new_account}},
        {"N", without, {K::again}},        {"X", without, {K::back}},
        {"x", with_new, {K::back}},        {"", with_new, {K::next_page}},
        {"   ", without, {K::next_page}},  {"NEW", with_new, {K::again}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_pick(c.answer, 3, c.offer), c.pick) << c.answer;
}

std::vector<PickedLine> pick_lines(std::size_t n) {
    std::vector<PickedLine> list;
    for (std::size_t i = 0; i < n; ++i)
        list.push_back({"SMITH" + std::to_string(i + 1), "JOHN", "1 MAIN ST", " 26"});
    return list;
}

TEST(PickList, NumberedLinesWithStreetAndTheQuestion) {
    FakeScreenIo fake;
    // The first street is longer than its 24 columns and is expected cut after APARTMENT 1, so
    // that the balance column stays in place.
    const std::vector<PickedLine> list = {
        {"SMITHSON", "JOHNNY", "77 BIRCH RD, APARTMENT 12 REAR", "12.5"},
        {"SMITH", "JOHN", "12 MAIN ST", "-3"}};
    std::vector<std::string> rows;
    fake.on_wait = [&](int) {
        // Only the first wait is kept: it shows the page before the answer is typed.
        if (rows.empty())
            for (int row = 1; row <= 25; ++row) rows.push_back(fake.row(row));
    };
    fake.line("2");
    const Pick pick = pick_matched_account(
        fake, "ACCOUNTS WHOSE NAMES BEGIN WITH  SMI / JOH", list.size(),
        [&](std::size_t i) { return list[i]; }, PickOffer::line_new_or_back);
    EXPECT_EQ(pick, (Pick{Pick::Kind::line, 2}));
    ASSERT_EQ(rows.size(), 25u);
    const std::vector<std::string> expected = {
        " ACCOUNTS WHOSE NAMES BEGIN WITH  SMI / JOH",
        "",
        " LINE LASTNAME          FIRSTNAME          STREET                   STORED BAL.",
        std::string(" ").append(78, '-'),
        "   1) SMITHSON          JOHNNY             77 BIRCH RD, APARTMENT 1     12.50",
        "   2) SMITH             JOHN               12 MAIN ST                   -3.00",
    };
    for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << r + 1;
    // rows counts from 0 and the screen from 1. Row 21 is blank too, as a list of one page has no
    // page notice.
    for (int row = 7; row <= 21; ++row) EXPECT_EQ(rows[row - 1], "") << row;
    EXPECT_EQ(rows[21], " WHICH LINE? (N = NEW ACCOUNT  X = BACK) >");
    EXPECT_EQ(fake.screen().at(1, 2).fg, 15);
    EXPECT_EQ(fake.screen().at(5, 3).fg, 10);
    EXPECT_EQ(fake.screen().at(3, 2).fg, 2);
}

// Esc at the question goes back, as X does.
TEST(PickList, EscGoesBack) {
    FakeScreenIo fake;
    const std::vector<PickedLine> list = pick_lines(2);
    fake.type("1").press(key::escape);
    const Pick pick = pick_matched_account(
        fake, "MATCHES", list.size(), [&](std::size_t i) { return list[i]; },
        PickOffer::line_new_or_back);
    EXPECT_EQ(pick, (Pick{Pick::Kind::back}));
    EXPECT_EQ(fake.beeps, 0);
}

// A wrong answer beeps and is asked again; Enter alone turns the page, and
// a line of any page is taken.
TEST(PickList, PagesAndWrongAnswers) {
    FakeScreenIo fake;
    const std::vector<PickedLine> list = pick_lines(20);
    std::vector<std::string> first_rows, page_rows;
    fake.on_wait = [&](int) { page_rows.push_back(fake.row(5) + "|" + fake.row(21)); };
    // With 15 lines to a page, 20 accounts make two pages. N and 21 are refused, the first empty
    // answer shows page 2, the second wraps round to page 1, and 17 is then taken although its
    // line is on page 2.
    fake.line("N").line("21").line("").line("").line("17");
    const Pick pick = pick_matched_account(
        fake, "MATCHES", list.size(), [&](std::size_t i) { return list[i]; },
        PickOffer::line_or_back);
    EXPECT_EQ(pick, (Pick{Pick::Kind::line, 17}));
    EXPECT_EQ(fake.beeps, 2);  // N is not offered here; there is no line 21
    ASSERT_FALSE(page_rows.empty());
    const std::string page1 =
        "   1) SMITH1            JOHN               1 MAIN ST                    26.00| PAGE 1 OF "
        "2 .... ENTER ALONE SHOWS THE NEXT PAGE";
    const std::string page2 =
        "  16) SMITH16           JOHN               1 MAIN ST                    26.00| PAGE 2 OF "
        "2 .... ENTER ALONE SHOWS THE NEXT PAGE";
    EXPECT_EQ(page_rows.front(), page1);
    EXPECT_NE(std::find(page_rows.begin(), page_rows.end(), page2), page_rows.end());
    // The second Enter comes back to the first page.
    EXPECT_EQ(page_rows.back(), page1);
}

}  // namespace
}  // namespace px
