// The account card and the two transactions taken from it: a payment on
// account and one order or several in a row. Each confirmed transaction
// appends a transaction record and rewrites the account record with the new
// balance.
#include <string>
#include <string_view>

#include "petalyx/petalyx.h"
#include "petalyx/pricing.h"
#include "screen/answer_place.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/folder_lock.h"
#include "store/journal.h"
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

// Appends the transaction image at MASTER.DAT's true end and rewrites the
// account record, both or neither, and on disk before the screen moves on.
// Under the folder's write lock already (read_account_again came first).
void write_transaction(Petalyx& ctx) {
    AccountSession& s = ctx.session;
    write_records_together(
        ctx.platform.data_dir(),
        {{&ctx.master.file, ctx.master.file.count() + 1, ctx.master.image.encode()},
         {&ctx.names.file, s.account_record_number, ctx.names.image.encode()}});
    count_own_transaction(ctx);
}

// The balance a payment leaves: the image's balance text (the card
// balance) less the payment, never a credit; the status "N" when nothing
// remains, else "P".
float paid_down(TransactionRecord& t, float payment) {
    t.status = std::string("P");
    // The stored text is read in double; only the result is single.
    float balance = static_cast<float>(text_to_number(t.balance) - payment);
    if (balance < 0.01f) {
        balance = 0;
        t.status = std::string("N");
    }
    return balance;
}

// The balance came in changed from another terminal: the new one and what
// this transaction makes of it, and the question again. True for "Y".
bool confirm_changed_balance(Petalyx& ctx, float now, float after) {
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
    const float payment = static_cast<float>(text_to_number(line_input(ctx.platform, "")));
    t.description = std::string("PAY ON ACCT.");
    float balance = paid_down(t, payment);

    labelled(screen, 18, 25, "PAID ON ACCOUNT $", format_mask("######.##", payment));
    screen.print_at(22, 55, "New Balance = " + format_mask("#####.##", balance));
    ctx.platform.pause(payment_pause_ms);

    if (payment > 0) {
        t.charge = std::string("0");
        t.tax = std::string("0");
        t.delivery = std::string("0");
    }
    t.quantity = std::string("0");
    t.payment = left10(number_text(payment));
    t.date = ctx.platform.date_text();
    t.balance = balance > 0 ? left10(number_text(balance)) : "0";
    ctx.names.image.balance = t.balance;
    if (payment == 0) return Next::to(enter_main_menu);

    for (;;) {
        Money changed;
        {
            FolderWriteLock write_lock(ctx.platform.data_dir());
            const AccountNow now = read_account_again(ctx);
            if (now == AccountNow::gone) return Next::to(account_changed_elsewhere);
            if (now == AccountNow::same) {
                AccountRecord& account = ctx.names.image;
                account.balance = t.balance;
                if (t.status == "P") account.flag = std::string("P");
                write_transaction(ctx);
                break;
            }
            changed = verified_balance(ctx);
        }
        // Asked without the lock: the other terminals go on meanwhile.
        t.balance = left10(money_text(changed));
        balance = paid_down(t, payment);
        t.balance = balance > 0 ? left10(number_text(balance)) : "0";
        if (!confirm_changed_balance(ctx, static_cast<float>(changed.dollars()), balance))
            return Next::to(enter_main_menu);
    }
    ctx.close_files();
    return Next::to(enter_main_menu);
}

Next enter_order(Petalyx& ctx) {
    Console& screen = ctx.screen;
    const ShopSettings& shop = ctx.shop;
    TransactionRecord& t = ctx.master.image;
    AccountRecord& account = ctx.names.image;

    const float balance_before = static_cast<float>(
        (ctx.card.continuing ? ctx.card.carried_balance : ctx.card.card_balance).dollars());

    const ShopRates rates{shop.sales_tax_rate, shop.ftd_discount_rate};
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
        ctx.shown_tax = goods.shown_tax;
        screen.print_at(23, 26, "CHARGE + TAX = $");
        screen.colour(ink::warning, 0);
        screen.put(format_mask("#####.##", goods.goods_with_tax));
    }
    screen.colour(ink::normal, 0);

    screen.print_at(20, 46, "ENTER AMOUNT PAID ");
    order.paid = static_cast<float>(text_to_number(line_input(ctx.platform, "")));

    if (!order.ftd) {
        screen.colour(ink::normal, 0);
        blank_rows(screen, 20, 20, 46, answer_field_width);
        screen.print_at(20, 46, "ENTER DELIVERY CHARGE ");
        order.delivery = static_cast<float>(text_to_number(line_input(ctx.platform, "")));
    }
    const CardOrderAmounts priced = price_card_order(order, rates);
    if (!order.ftd) {
        blank_rows(screen, 20, 20, 46, answer_field_width);
        labelled(screen, 20, 46, "  TOTAL W/TAX ", format_mask("######.##", priced.charge));
    }

    float balance = priced.balance;
    const double order_charge = priced.charge;
    const float paid = priced.paid;
    t.tax = priced.fields.tax;
    t.delivery = priced.fields.delivery;
    t.balance = priced.fields.balance;
    account.balance = t.balance;
    t.payment = priced.fields.payment;
    t.charge = priced.fields.charge;
    t.date = ctx.platform.date_text();
    if (order_charge == 0) return Next::to(enter_main_menu);

    screen.print_at(22, 18,
                    "TOTAL CHARGES " + format_mask("#####.##", order_charge) +
                        "  LESS PAYMENT OF " + format_mask("#####.##", paid));

    // "Y" again after a changed balance was shown: the question is not asked twice.
    bool confirmed = false;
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
        Money changed;
        {
            FolderWriteLock write_lock(ctx.platform.data_dir());
            const AccountNow now = read_account_again(ctx);
            if (now == AccountNow::gone) return Next::to(account_changed_elsewhere);
            if (now == AccountNow::same) {
                ctx.names.image.balance = t.balance;
                write_transaction(ctx);
                break;
            }
            changed = verified_balance(ctx);
        }
        // The order on the balance as it is now, asked again without the lock.
        balance = static_cast<float>(changed.dollars() + order_charge - paid);
        t.balance = left10(number_text(balance));
        if (!confirm_changed_balance(ctx, static_cast<float>(changed.dollars()), balance))
            return Next::to(enter_main_menu);
        confirmed = true;
    }

    if (wait_at(ctx, 23, 18, "        DO YOU WANT TO ENTER ANOTHER Y/N  ") != "Y")
        return Next::to(enter_main_menu);
    ctx.card.carried_balance = round_money(balance, Precision::single);
    ctx.card.continuing = true;
    blank_rows(screen, 15, 23, 4, 75);
    return Next::to(enter_order).on_failure(abandon_order);
}

}  // namespace px
