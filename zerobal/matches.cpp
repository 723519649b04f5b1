// What the typed names match, shown before anything changes: every account
// with its stored balance, a page at a time, how many transaction records
// go with them, and one question. A name that matches nothing says so.
#include <string>
#include <vector>

#include "screen/matched_accounts.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "zerobal/zerobal.h"

namespace px {

namespace {

using A = AccountRecord;
using T = TransactionRecord;

std::string typed_names(const Zerobal& ctx) {
    return ctx.typed_last + " / " + ctx.typed_first;
}

// A line of one screen row from column 2.
std::string within_row(std::string text) {
    if (text.size() > 78) text.resize(78);
    return text;
}

}  // namespace

std::string counts_text(std::int64_t accounts, std::int64_t transactions) {
    return std::to_string(accounts) + (accounts == 1 ? " ACCOUNT AND " : " ACCOUNTS AND ") +
           std::to_string(transactions) +
           (transactions == 1 ? " TRANSACTION RECORD" : " TRANSACTION RECORDS");
}

Next show_matches(Zerobal& ctx) {
    Console& screen = ctx.screen;
    AccountFile names;
    open_account_file(names, ctx.platform.data_dir());
    // Record numbers only: the list reads each page's accounts when it
    // shows them.
    std::vector<std::int64_t> matched;
    names.file.scan([&](std::int64_t n, std::string_view record) {
        if (names_match(A::last_name_field.of(record), A::first_name_field.of(record),
                        ctx.typed_last, ctx.typed_first))
            matched.push_back(n);
    });
    std::int64_t transactions = 0;
    ctx.master.file.scan([&](std::int64_t, std::string_view record) {
        transactions += names_match(T::last_name_field.of(record), T::first_name_field.of(record),
                                    ctx.typed_last, ctx.typed_first);
    });
    ctx.accounts_matched = static_cast<std::int64_t>(matched.size());
    ctx.transactions_matched = transactions;

    if (matched.empty() && transactions == 0) {
        screen.colour(ink::normal, 0);
        screen.cls();
        screen.print_at(10, 2,
                        within_row("NO ACCOUNT AND NO TRANSACTION MATCHES  " + typed_names(ctx)));
        screen.print_at(12, 2, "NOTHING WAS CLEARED");
        return Next::to(closing_prompt);
    }

    show_matched_accounts(
        ctx.platform, within_row("ACCOUNTS WHOSE NAMES BEGIN WITH  " + typed_names(ctx)),
        matched.size(), [&](std::size_t i) {
            const std::string record = names.file.read(static_cast<double>(matched[i]));
            return ListedAccount{std::string(A::last_name_field.of(record)),
                                 std::string(A::first_name_field.of(record)),
                                 std::string(A::balance_field.of(record))};
        });
    if (matched.empty()) screen.print_at(listed_first_row, 2, "NO ACCOUNT");
    screen.colour(ink::normal, 0);
    screen.print_at(listed_free_row, 2,
                    counts_text(ctx.accounts_matched, transactions) + " WILL BE CLEARED");
    screen.print_at(listed_free_row + 2, 2, "CLEAR THEM (Y/N) ? ");
    screen.show_cursor(true);
    const std::string answer = wait_yes_no(ctx.platform);
    screen.show_cursor(false);
    screen.cls();
    if (answer == "Y") return Next::to(clear_master_file);
    // Asked again from a clean screen: an exact name may be typed with the
    // blanks after it ("SMITH " is not SMITHSON).
    return Next::to(ask_account);
}

}  // namespace px
