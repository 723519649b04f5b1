// The account card and the two transactions taken from it: a payment on
// account and one order or several in a row. Each confirmed transaction
// appends a transaction record and rewrites the account record with the new
// balance.
#include <string>
#include <string_view>

#include "petalyx/accounts.h"
#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "petalyx/posting.h"
#include "petalyx/pricing.h"
#include "petalyx/reread.h"
#include "screen/answer_place.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/record_check.h"
#include "store/records.h"
#include "text/text_case.h"

namespace px {

namespace {

constexpr std::size_t longest_description = 30;
// How long the new balance of a payment stays on the screen.
constexpr int payment_pause_ms = 800;

// A key wait whose prompt is drawn in light green on every pass.
std::string wait_at(Petalyx& ctx, int row, int col, std::string_view prompt) {
    return ctx.platform.wait_key([&] {
        ctx.screen.colour(ink::answer, 0);
        ctx.screen.print_at(row, col, prompt);
    });
}

void blank_rows(Console& screen, int first, int last, int col, std::size_t width) {
    const std::string blanks(width, ' ');
    for (int r = first; r <= last; ++r) screen.print_at(r, col, blanks);
}

// The answers beside the cost, from column 46 to the frame: the amount
// paid, the delivery charge, then the total, each over the one before.
constexpr std::size_t answer_field_width = 33;

std::string left10(std::string_view text) {
    return fit_left(text, 10);
}

// A label in green followed by its value in light green.
void labelled(Console& screen, int row, int col, std::string_view label, std::string_view value) {
    screen.colour(ink::normal, 0);
    screen.print_at(row, col, label);
    screen.colour(ink::answer, 0);
    screen.put(value);
}

void draw_card(Petalyx& ctx) {
    Console& screen = ctx.screen;
    AccountSession& s = ctx.session;
    const AccountRecord& account = ctx.names.image;

    screen.colour(ink::normal, 0);
    draw_box(screen, 1, 1, 13, 79, 0);
    if (account.flag == "X") {
        screen.colour(ink::warning, 0);
        screen.print_at(2, 60, "Acct is flagged");
    }
    // The balance below leaves out what the damaged records held.
    if (s.damaged_records > 0) {
        screen.colour(ink::warning, 0);
        screen.print_at(2, 5,
                        damaged_records_notice(upper(ctx.master.file.path().filename().string()),
                                               s.damaged_records));
    }
    labelled(screen, 3, 5, "NAME --------------   ", account.last_name + account.first_name);
    labelled(screen, 5, 5, "STREET / RFD ------   ", account.street);
    labelled(screen, 7, 5, "CITY, STATE ,ZIP --   ", account.city_state);
    // The ZIP code stands over the end of the city text.
    screen.print_at(7, static_cast<int>(account.city_state.size()) + 13, "---  " + account.zip);
    labelled(screen, 9, 5, "PHONE NUMBER   ----   ", account.phone);
    labelled(screen, 11, 5, "ACCOUNT FLAG   ----   ", account.flag);

    screen.colour(ink::normal, 0);
    draw_box(screen, 14, 1, 24, 79, 0);
    labelled(screen, 18, 35, "TO DATE ACCT. CHARGES -----   $",
             format_mask("######.##", s.charges_total));
    labelled(screen, 20, 35, "TO DATE PAYMENTS ----------   $",
             format_mask("######.##", s.payments_total));

    screen.colour(ink::answer, 0);
    draw_box(screen, 10, 42, 13, 79, 0);
    screen.print_at(11, 44, "LAST TRANSACTION WAS :" + s.last_date);
    screen.print_at(12, 44, "[ " + s.last_description + " ]");
    labelled(screen, 16, 35, "LAST TRANSACTION  ---------   ", s.last_date);

    // A deleted account owes nothing, whatever its transactions say.
    if (is_deleted_account(account)) {
        s.charges_total = Money{};
        s.payments_total = Money{};
    }
    ctx.card.card_balance = s.charges_total - s.payments_total;
    labelled(screen, 22, 35, "TO DATE BALANCE OF ACCT. --   $",
             format_mask("######.##", ctx.card.card_balance));
}

// The transaction image as both kinds of transaction start from it.
void prepare_transaction(Petalyx& ctx) {
    const AccountRecord& account = ctx.names.image;
    TransactionRecord& t = ctx.master.image;
    t.last_name = account.last_name;
    t.first_name = account.first_name;
    t.charge.clear();
    t.payment.clear();
    t.tax.clear();
    t.delivery.clear();
    t.description.clear();
    t.date.clear();
    t.quantity = std::string("0");
    t.status = account.flag;
    t.balance = left10(money_text(ctx.card.card_balance));
}

// What a payment leaves on a balance: the status "P" while something
// remains owed, "N" when nothing does (paid off, or paid over into a
// credit, which is kept); only "P" flags the account.
void settle_payment(Petalyx& ctx, Money balance) {
    TransactionRecord& t = ctx.master.image;
    AccountRecord& account = ctx.names.image;
    t.status = std::string(balance > Money{} ? "P" : "N");
    // A balance paid off exactly is the literal "0".
    t.balance = balance.is_zero() ? std::string("0") : balance_field(balance);
    account.balance = t.balance;
    if (t.status == "P") account.flag = std::string("P");
}

// The balance came in changed from another terminal: the new one and what
// this transaction makes of it, and the question again. True for "Y".
bool confirm_changed_balance(Petalyx& ctx, Money now, Money after) {
    Console& screen = ctx.screen;
    ctx.platform.beep();
    blank_rows(screen, 22, 23, 4, 75);
    screen.colour(ink::warning, 0);
    screen.print_at(22, 5,
                    "BALANCE CHANGED AT ANOTHER TERMINAL: NOW " + format_mask("#####.##", now) +
                        "  AFTER THIS " + format_mask("#####.##", after));
    const std::string k = wait_at(ctx, 23, 26, "    IS THIS CORRECT (Y/N ?) ");
    screen.colour(ink::normal, 0);
    blank_rows(screen, 22, 23, 4, 75);
    return k == "Y";
}

}  // namespace

Next show_account_card(Petalyx& ctx) {
    ctx.card.continuing = false;
    ctx.card.carried_balance = Money{};
    ctx.screen.cls();
    draw_card(ctx);

    std::string k = ctx.platform.wait_key([&] {
        ctx.screen.colour(ink::answer, 0);
        ctx.screen.print_at(21, 4, "T = TRANSACTION ");
        ctx.screen.print_at(23, 4, "ENTER = MENU ");
    });
    if (k != "T") return Next::to(enter_main_menu);

    ctx.screen.colour(ink::normal, 0);
    prepare_transaction(ctx);
    blank_rows(ctx.screen, 16, 23, 4, 74);
    k = wait_at(ctx, 14, 24, " ENTER -- PAYMENT=(P) / ORDER=(O) ");
    ctx.screen.colour(ink::normal, 0);
    if (k == "P") return Next::to(enter_payment);
    if (k == "O") return Next::to(enter_order).on_failure(abandon_order);
    return Next::to(enter_main_menu);
}

Next enter_payment(Petalyx& ctx) {
    Console& screen = ctx.screen;
    TransactionRecord& t = ctx.master.image;

    screen.colour(ink::normal, 0);
    screen.print_at(16, 25, "ENTER PAYMENT AMT $ ");
    screen.colour(ink::answer, 0);
    const Money payment = round_money(text_to_number(line_input(ctx.platform, "")));
    if (payment.is_zero()) return Next::to(enter_main_menu);

    t.description = std::string("PAY ON ACCT.");
    // A negative payment leaves the charge, tax and delivery blank.
    if (payment > Money{}) {
        t.charge = std::string("0");
        t.tax = std::string("0");
        t.delivery = std::string("0");
    }
    t.quantity = std::string("0");
    t.payment = left10(money_text(payment));
    t.date = ctx.platform.date_text();

    Money before = ctx.card.card_balance;
    for (;;) {
        const Posting p = post_card_transaction(
            ctx, before, [&](Money now) { settle_payment(ctx, now - payment); }, "PAYMENT");
        if (p.posted == Posted::stored) break;
        if (p.posted == Posted::account_gone) return Next::to(account_changed_elsewhere);
        // Asked without the lock: the other terminals go on meanwhile.
        if (!confirm_changed_balance(ctx, p.balance_now, p.balance_now - payment))
            return Next::to(enter_main_menu);
        before = p.balance_now;
    }

    // Stored: now the clerk may see it.
    labelled(screen, 18, 25, "PAID ON ACCOUNT $", format_mask("######.##", payment));
    screen.print_at(22, 55, "New Balance = " + format_mask("#####.##", before - payment));
    ctx.platform.pause(payment_pause_ms);
    ctx.close_files();
    return Next::to(enter_main_menu);
}

Next enter_order(Petalyx& ctx) {
    Console& screen = ctx.screen;
    const ShopSettings& shop = ctx.shop;
    TransactionRecord& t = ctx.master.image;
    AccountRecord& account = ctx.names.image;

    // The order before this one was shown stored: a failure from here is this one's.
    ctx.stored_transaction.clear();
    const Money balance_before =
        ctx.card.continuing ? ctx.card.carried_balance : ctx.card.card_balance;

    const ShopRates& rates = shop.rates;
    CardOrder order;
    order.balance_before = balance_before;

    screen.print_at(14, 17, std::string(61, ' '));
    screen.colour(ink::normal, 0);
    // Only the two horizontal edges: the upper box's bottom on row 13 and
    // the lower box's top on row 14.
    draw_box(screen, 14, 1, 13, 79, 0);
    screen.locate(14, 25);
    ScreenOut(screen).text("  SALES TAX RATE = ").number(shop.sales_tax_rate * 100).text("% ");

    screen.print_at(16, 25, "ENTER QUANTITY OF ORDER ");
    screen.colour(ink::answer, 0);
    order.quantity = static_cast<float>(text_to_number(line_input(ctx.platform, "")));
    screen.colour(ink::normal, 0);
    t.quantity = price_card_order(order, rates).fields.quantity;

    std::string description;
    AnswerPlace description_place;
    for (;;) {
        screen.colour(ink::normal, 0);
        screen.print_at(18, 20, "ENTER DESCRIPTION OF PURCHASE ");
        screen.colour(ink::answer, 0);
        description = description_place.ask(ctx.platform);
        if (description.size() <= longest_description) break;
        ctx.platform.beep();
        blank_rows(screen, 17, 23, 6, 73);
        // What the refused answer wrote past the blanked rows (the frame at
        // columns 79 and 80) is put back as well.
        description_place.clear(screen);
    }
    t.description = description;
    screen.print_at(18, 20, std::string(57, ' '));

    screen.colour(ink::normal, 0);
    screen.print_at(18, 20, "DOES THE FTD DISCOUNT APPLY HERE   Y/N ");
    order.ftd = line_input(ctx.platform, "") == "Y";

    screen.print_at(20, 15, "ENTER COST (EACH) ");
    screen.colour(ink::answer, 0);
    order.unit_cost = text_to_number(line_input(ctx.platform, ""));

    if (!order.ftd) {
        const CardOrderAmounts goods = price_card_order(order, rates);
        screen.print_at(23, 26, "CHARGE + TAX = $");
        screen.colour(ink::warning, 0);
        screen.put(format_mask("#####.##", goods.goods_with_tax));
    }
    screen.colour(ink::normal, 0);

    screen.print_at(20, 46, "ENTER AMOUNT PAID ");
    order.paid = round_money(text_to_number(line_input(ctx.platform, "")));

    if (!order.ftd) {
        screen.colour(ink::normal, 0);
        blank_rows(screen, 20, 20, 46, answer_field_width);
        screen.print_at(20, 46, "ENTER DELIVERY CHARGE ");
        order.delivery = round_money(text_to_number(line_input(ctx.platform, "")));
    }
    const CardOrderAmounts priced = price_card_order(order, rates);
    if (!order.ftd) {
        blank_rows(screen, 20, 20, 46, answer_field_width);
        labelled(screen, 20, 46, "  TOTAL W/TAX ", format_mask("######.##", priced.charge));
    }

    Money balance = priced.balance;
    const Money order_charge = priced.charge;
    const Money paid = priced.paid;
    t.tax = priced.fields.tax;
    t.delivery = priced.fields.delivery;
    t.balance = priced.fields.balance;
    account.balance = t.balance;
    t.payment = priced.fields.payment;
    t.charge = priced.fields.charge;
    t.date = ctx.platform.date_text();
    if (order_charge.is_zero()) return Next::to(enter_main_menu);

    screen.print_at(22, 18,
                    "TOTAL CHARGES " + format_mask("#####.##", order_charge) +
                        "  LESS PAYMENT OF " + format_mask("#####.##", paid));

    // "Y" again after a changed balance was shown: the question is not asked twice.
    bool confirmed = false;
    Money on_balance = balance_before;
    for (;;) {
        unsigned char code = 'Y';
        if (!confirmed) {
            const std::string k = wait_at(ctx, 23, 26, "    IS THIS CORRECT (Y/N ?) ");
            screen.colour(ink::normal, 0);
            code = k.empty() ? 0 : static_cast<unsigned char>(k[0]);
            if (code == 'N' || code == 'n') return Next::to(enter_main_menu);
            if (code < 'N' || code > 'Y') continue;
        }
        if (code != 'Y') {
            balance = balance_before;  // "O" to "X": this order is dropped
            break;
        }
        const Posting p = post_card_transaction(
            ctx, on_balance,
            [&](Money now) {
                balance = now + order_charge - paid;
                t.balance = balance_field(balance);
                ctx.names.image.balance = t.balance;
            },
            "ORDER");
        if (p.posted == Posted::stored) break;
        if (p.posted == Posted::account_gone) return Next::to(account_changed_elsewhere);
        // The order on the balance as it is now, asked again without the lock.
        if (!confirm_changed_balance(ctx, p.balance_now, p.balance_now + order_charge - paid))
            return Next::to(enter_main_menu);
        on_balance = p.balance_now;
        confirmed = true;
    }

    if (wait_at(ctx, 23, 18, "        DO YOU WANT TO ENTER ANOTHER Y/N  ") != "Y")
        return Next::to(enter_main_menu);
    ctx.card.carried_balance = balance;
    ctx.card.continuing = true;
    blank_rows(screen, 15, 23, 4, 75);
    return Next::to(enter_order).on_failure(abandon_order);
}

}  // namespace px
