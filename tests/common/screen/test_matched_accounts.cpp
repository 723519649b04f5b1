// The list of accounts that typed names match: every account shown once,
// a page at a time with a key between pages, the stored balance through
// the list's mask, and the last page left standing for the question.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screen/matched_accounts.h"
#include "support/fake_platform.h"

namespace px {
namespace {

// The number in each name makes a skipped, repeated or misplaced account show in the rows read
// back from the screen.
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
    // The mask is nine characters wide. 1234567.00 needs ten, so it is shown whole behind a
    // percent sign instead of being cut, and 9E+99 keeps its exponent form. A blank field counts
    // as zero.
    const Case cases[] = {
        {" 26       ", "    26.00"},   {"-3        ", "    -3.00"}, {"0         ", "     0.00"},
        {"        .5", "     0.50"},   {"          ", "     0.00"}, {" 22.050000", "    22.05"},
        {" 1234567  ", "%1234567.00"}, {" 9E+99    ", "    9E+99"},
    };
    for (const Case& c : cases) EXPECT_EQ(listed_balance(c.field), c.shown) << c.field;
}

TEST(MatchedAccounts, OnePageWithItsHeadAndTheRowsBelowLeftFree) {
    TempDir dir;
    FakePlatform fake(dir.path());
    const std::vector<ListedAccount> list = {{"SMITH", "JOHN", " 26"},
                                             {"SMITHSON", "JOHNNY", "-3"}};
    // The list is given as a count and a function that returns the account at an index from 0.
    show_matched_accounts(fake, "ACCOUNTS WHOSE NAMES BEGIN WITH  SMITH / JOHN", list.size(),
                          [&](std::size_t i) { return list[i]; });
    EXPECT_EQ(fake.key_waits, 0) << "one page asks for no key";
    EXPECT_EQ(fake.row(1), " ACCOUNTS WHOSE NAMES BEGIN WITH  SMITH / JOHN");
    EXPECT_EQ(fake.row(3), " LASTNAME            FIRSTNAME           STORED BAL.");
    EXPECT_EQ(fake.row(4), " " + std::string(51, '-'));
    EXPECT_EQ(fake.row(5), " SMITH               JOHN                    26.00");
    EXPECT_EQ(fake.row(6), " SMITHSON            JOHNNY                  -3.00");
    for (int row = 7; row <= 25; ++row) EXPECT_EQ(fake.row(row), "") << row;
    EXPECT_EQ(fake.screen().at(1, 2).fg, 15);
    EXPECT_EQ(fake.screen().at(5, 2).fg, 10);
}

// Every account once, in order, on as many pages as it takes; a key
// between pages and none after the last.
TEST(MatchedAccounts, ManyAccountsPageByPage) {
    // These sizes lie on and just past the page limits: 15 fills one page, 16 needs a second for
    // one account, 31 a third, and 45 fills three exactly.
    for (std::size_t n : {std::size_t{15}, std::size_t{16}, std::size_t{31}, std::size_t{45}}) {
        TempDir dir;
        FakePlatform fake(dir.path());
        const std::vector<ListedAccount> list = accounts(n);
        // Division rounded up: 16 accounts give 30 / 15 = 2 pages, and 45 give 59 / 15 = 3.
        const std::size_t pages = (n + 14) / 15;
        std::vector<std::string> seen;
        std::set<std::size_t> fetched;
        // One key for each gap between pages. A wait after the last page would find no key and end
        // the run, and a wait left out would leave a key over.
        fake.type(std::string(pages - 1, ' '));
        // A full page can be read only while its key is awaited, before the next page replaces it.
        // The number of the wait, from 1, is then the number of the page.
        fake.on_wait = [&](int wait) {
            EXPECT_EQ(fake.row(21), " PAGE " + std::to_string(wait) + " OF " +
                                        std::to_string(pages) + " .... PRESS ANY KEY FOR MORE >")
                << n;
            for (int row = 5; row <= 19; ++row) seen.push_back(fake.row(row));
        };
        show_matched_accounts(fake, "MATCHES", n, [&](std::size_t i) {
            EXPECT_TRUE(fetched.insert(i).second) << "account " << i << " fetched twice";
            return list[i];
        });
        // The last page has no wait, so its rows are collected after the call returns. Rows it
        // does not fill come back empty and are taken out before the count.
        for (int row = 5; row <= 19; ++row) seen.push_back(fake.row(row));
        std::erase(seen, "");
        ASSERT_EQ(seen.size(), n);
        // The first 21 characters are the blank in column 1 and the name padded to 20, so SMITH0
        // is followed by 14 blanks.
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(seen[i].substr(0, 21),
                      " " + list[i].last_name + std::string(20 - list[i].last_name.size(), ' '))
                << n;
        EXPECT_EQ(fake.keys_left(), 0u) << n;
        EXPECT_EQ(fake.row(21), "") << "the last page leaves row 21 to the caller: " << n;
    }
}

}  // namespace
}  // namespace px
