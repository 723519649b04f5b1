// Account lookup: the two name questions, the search of NAMES.DAT for the
// account the typed names stand for (its whole names, or the one chosen
// among those whose names begin so), and the verification pass that adds up
// that account's own transactions in MASTER.DAT.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "screen/matched_accounts.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/record_check.h"
#include "store/record_ranges.h"
#include "store/records.h"
#include "text/text_case.h"

namespace px {

namespace {

constexpr std::size_t shortest_name = 3;

std::string file_name(const RecordFile& file) {
    return upper(file.path().filename().string());
}

void draw_opening_screen(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.cls();
    ctx.close_files();
    screen.colour(ink::answer, 0);
    draw_box(screen, 1, 2, 24, 80, 0);
    screen.colour(ink::normal, 0, 0);

    AccountSession& s = ctx.session;
    s.charges_total = Money{};
    s.payments_total = Money{};
    s.account_found = false;
    s.transactions_found = false;
    // The card shows the last transaction of this account only.
    s.last_description.clear();
    s.last_date.clear();

    draw_box(screen, 3, 18, 9, 64, 0);
    ScreenOut out(screen);
    screen.locate(5, 23);
    out.text("SALES TAX       = %").zone().number(ctx.shop.sales_tax_rate * 100).end_line();
    screen.locate(7, 23);
    out.text("FTD DISCOUNT    = %").zone().number(ctx.shop.ftd_discount_rate * 100).end_line();
}

// A name question: the prompt, then the answer read in light green. Too
// short an answer beeps and asks again; the prompt keeps the colour left
// by the answer. Esc leaves the lookup: nothing is returned.
std::optional<std::string> ask_last_name(Petalyx& ctx) {
    for (;;) {
        ctx.screen.print_at(11, 20, "ENTER (ENTIRE) LASTNAME NOW - ");
        ctx.screen.colour(ink::answer, 0);
        std::optional<std::string> answer = line_input_or_leave(ctx.platform, "");
        if (!answer || answer->size() >= shortest_name) return answer;
        ctx.platform.beep();
    }
}

std::optional<std::string> ask_first_name(Petalyx& ctx) {
    for (;;) {
        ctx.screen.colour(ink::normal, 0);
        ctx.screen.print_at(13, 20, "NOW FIRST NAME  ------------- ");
        ctx.screen.colour(ink::answer, 0);
        std::optional<std::string> answer = line_input_or_leave(ctx.platform, "");
        ctx.screen.cls();
        ctx.screen.colour(ink::normal, 0, 0);
        if (!answer || answer->size() >= shortest_name) return answer;
        ctx.platform.beep();
    }
}

void show_found(Petalyx& ctx, float unverified_balance) {
    Console& screen = ctx.screen;
    const AccountRecord& account = ctx.names.image;
    draw_box(screen, 4, 15, 20, 69, 0);
    screen.colour(ink::answer, 0);
    screen.print_at(15, 27, "Unverified Balance = $");
    screen.put(format_mask("######.##", unverified_balance));
    screen.print_at(13, 20, std::string(45, '-'));
    screen.print_at(6, 33, "--- F O U N D ---");
    screen.print_at(10, 29, account.first_name + account.last_name);
    screen.print_at(20, 26, " Verifying the actual balance now! ");
    ctx.platform.show_now();
}

void show_working(Petalyx& ctx) {
    ctx.screen.colour(ink::warning, 0);
    ctx.screen.print_at(18, 38, "Working....");
    ctx.screen.colour(ink::normal, 0);
    ctx.platform.show_now();
}

// The account record `n` found: into the image, shown with its stored
// balance.
void take_account(Petalyx& ctx, std::int64_t n) {
    AccountSession& s = ctx.session;
    read_record(ctx.names, static_cast<double>(n));
    s.account_found = true;
    s.account_record_number = static_cast<double>(n);
    show_found(ctx, static_cast<float>(number_in_field(ctx.names.image.balance,
                                                       file_name(ctx.names.file), n, "balance")));
}

// Where the typed names lead when they are no account's whole names.
enum class Choice { account, new_account, back };

// The accounts whose names begin with the typed ones, for the clerk to take
// one by its line, open a new account under the typed names, or go back.
// Even a single such account is asked about: SMITH JOHN is another customer
// than SMITHSON JOHNNY, and may be new.
Choice choose_account(Petalyx& ctx, const std::vector<std::int64_t>& choices,
                      std::int64_t& chosen) {
    const AccountSession& s = ctx.session;
    const Pick pick =
        pick_account(ctx, s.typed_last, s.typed_first, choices, PickOffer::line_new_or_back);
    ctx.screen.colour(ink::normal, 0);
    ctx.screen.cls();
    if (pick.kind == Pick::Kind::back) return Choice::back;
    if (pick.kind == Pick::Kind::new_account) return Choice::new_account;
    chosen = choices[pick.line - 1];
    show_working(ctx);
    return Choice::account;
}

// Typed names too long for the fields, cut to those of an account: a new
// account may not take them.
Next names_taken(Petalyx& ctx) {
    ctx.close_files();
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    ctx.platform.beep();
    screen.colour(ink::warning, 0);
    print_centred(screen, 11, "AN ACCOUNT OF THIS NAME EXISTS: ADD AN INITIAL");
    screen.colour(ink::normal, 0);
    screen.show_cursor(true);
    screen.print_at(14, 24, "PRESS ANY KEY TO ENTER THE NAMES ");
    ctx.platform.wait_key();
    screen.show_cursor(false);
    return Next::to(lookup_account);
}

}  // namespace

Pick pick_account(Petalyx& ctx, std::string_view typed_last, std::string_view typed_first,
                  const std::vector<std::int64_t>& choices, PickOffer offer) {
    const std::string heading = "ACCOUNTS WHOSE NAMES BEGIN WITH  " + std::string(typed_last) +
                                " / " + std::string(typed_first);
    return pick_matched_account(
        ctx.platform, heading, choices.size(),
        [&](std::size_t i) {
            const AccountRecord a =
                AccountRecord::decode(ctx.names.file.read(static_cast<double>(choices[i])));
            return PickedLine{a.last_name, a.first_name, a.street, a.balance};
        },
        offer);
}

// Adds up the found account's own transactions among MASTER.DAT records
// `first` to `last`: those that carry its names, whole fields. Typed names
// are only the way to the account; a longer name that begins with them
// (SMITHSON JOHNNY for SMITH JOHN) is another customer, whose records must
// not reach this card or the balance stored from it.
// A large file is read in consecutive ranges on threads of their own, each
// adding into sums of its own, added up in file order: the card the clerk
// waits for is then as quick as a read of the file.
void add_account_transactions(Petalyx& ctx, std::int64_t first, std::int64_t last) {
    AccountSession& s = ctx.session;
    const std::string file = file_name(ctx.master.file);
    const AccountNames own = AccountNames::of(ctx.names.image);
    struct Sums {
        Money charges, payments;
        std::int64_t damaged = 0;
        std::string last_own;  // the range's last own record
    };
    const std::vector<RecordRange> ranges =
        record_ranges(std::max<std::int64_t>(last - first + 1, 0), 1 << 16, 4);
    std::vector<Sums> sums(ranges.size());
    in_ranges(ranges, [&](std::size_t i, const RecordRange& range) {
        Sums& mine = sums[i];
        ctx.master.file.scan(
            [&](std::int64_t n, std::string_view record) {
                // Nearly every record passes on its first byte: only the
                // others are looked over whole.
                if (static_cast<unsigned char>(record.front()) < 'A')
                    mine.damaged += is_damaged_record(record);
                if (!own.owns(record)) return;
                // Each amount in cents as the statement prints it; a record
                // whose amount is out of range is named, not added.
                mine.charges += money_in_field(TransactionRecord::charge_field.of(record),
                                               Precision::double_, file, n, "charge");
                mine.payments += money_in_field(TransactionRecord::payment_field.of(record),
                                                Precision::single, file, n, "payment");
                mine.last_own.assign(record);
            },
            first + range.first - 1, first + range.last - 1);
    });
    for (const Sums& range : sums) {
        s.charges_total += range.charges;
        s.payments_total += range.payments;
        s.damaged_records += range.damaged;
        if (range.last_own.empty()) continue;
        s.transactions_found = true;
        s.last_description.assign(TransactionRecord::description_field.of(range.last_own));
        s.last_date.assign(TransactionRecord::date_field.of(range.last_own));
    }
    s.verified_records = std::max(s.verified_records, last);
}

Next lookup_account(Petalyx& ctx) {
    draw_opening_screen(ctx);
    AccountSession& s = ctx.session;
    std::optional<std::string> last = ask_last_name(ctx);
    std::optional<std::string> first = last ? ask_first_name(ctx) : std::nullopt;
    if (!first) return Next::to(enter_main_menu);
    s.typed_last = std::move(*last);
    s.typed_first = std::move(*first);

    show_working(ctx);

    open_transaction_file(ctx.master, ctx.platform.data_dir());
    open_account_file(ctx.names, ctx.platform.data_dir());
    // A partial record alone is no empty file: its count is a fraction.
    const double transactions = record_count(ctx.master);

    const AccountSearch found = search_accounts(ctx.names.file, s.typed_last, s.typed_first);
    std::int64_t account = found.exact();
    if (account == 0 && !found.choices().empty()) {
        switch (choose_account(ctx, found.choices(), account)) {
            case Choice::account:
                break;
            case Choice::new_account:
                // Never a second account of names that two already share.
                if (account_with_names(ctx.names.file, s.typed_last, s.typed_first) != 0)
                    return Next::to(names_taken);
                return Next::to(new_account_form);
            case Choice::back:
                return Next::to(enter_main_menu);
        }
    }
    if (account != 0) {
        take_account(ctx, account);
    } else {
        if (account_with_names(ctx.names.file, s.typed_last, s.typed_first) != 0)
            return Next::to(names_taken);
        // The form does not use it, but the image holds the last record read.
        if (const std::int64_t last = ctx.names.file.whole_count(); last > 0)
            read_record(ctx.names, static_cast<double>(last));
    }
    if (transactions == 0 || !s.account_found) return Next::to(new_account_form);

    // What the totals cover: a write adds what came after it (reread.cpp).
    s.verified_records = 0;
    s.damaged_records = ctx.master.file.trailing_bytes() > 0;
    add_account_transactions(ctx, 1, ctx.master.file.whole_count());
    return Next::to(show_account_card);
}

}  // namespace px
