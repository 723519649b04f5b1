// The new-account form: offered when the lookup finds no account under the
// typed names. It takes the address and the first order, with "-" to go back
// a field and "=" to go forward, and on confirmation appends the order to
// MASTER.DAT and the account to NAMES.DAT.
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "petalyx/posting.h"
#include "petalyx/pricing.h"
#include "petalyx/reread.h"
#include "screen/answer_place.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"

namespace px {

namespace {

// The fields of the form in their order, then the closing stages.
enum class Stage {
    // The sequence of these values does not drive the form: each question returns the stage that
    // follows it. An FTD order, for example, goes from price straight to amounts and passes over
    // delivery, received and total.
    first_name,
    street,
    city_state,
    zip,
    phone,
    quantity,
    description,
    ftd,
    price,
    delivery,
    received,
    total,
    amounts,
    confirm,
    done
};

// The cells an answer of "-" or "=" blanks as the form moves on.
struct Blanked {
    int row, col, count;
};

// The address questions, one a row, in the order of their stages. The
// answer goes into the account's field whatever it is ("=" is stored too);
// "-" goes back to the field before, "=" on to the next.
struct AddressQuestion {
    Stage stage;
    int row, col;
    std::string_view prompt;
    std::size_t longest;  // a longer answer beeps and is asked again
    std::string AccountRecord::*field;
    Blanked on_back, on_forward;
};

// clang-format off
constexpr AddressQuestion address_questions[] = {
    // stage             row col  prompt                    longest field                        "-" blanks     "=" blanks
    {Stage::street,      8,  15, "STREET / RFD ------- |",  30,    &AccountRecord::street,      {6, 17, 32},  {10, 27, 32}},
    {Stage::city_state,  10, 15, "CITY AND STATE  ---- |",  30,    &AccountRecord::city_state,  {10, 33, 30}, {12, 27, 30}},
    {Stage::zip,         12, 15, "ZIPCODE  ----------- |",  10,    &AccountRecord::zip,         {10, 47, 25}, {14, 27, 25}},
    {Stage::phone,       14, 15, "PHONE (### ### ####) |",  12,    &AccountRecord::phone,       {12, 27, 25}, {14, 27, 25}},
};
// clang-format on

const AddressQuestion& address_question(Stage stage) {
    return address_questions[static_cast<int>(stage) - static_cast<int>(Stage::street)];
}

constexpr Stage previous(Stage stage) {
    return static_cast<Stage>(static_cast<int>(stage) - 1);
}
constexpr Stage next(Stage stage) {
    return static_cast<Stage>(static_cast<int>(stage) + 1);
}

// The table is indexed by stage: its rows follow the stages from the street on.
constexpr bool in_stage_order() {
    for (std::size_t i = 0; i < std::size(address_questions); ++i)
        if (static_cast<int>(address_questions[i].stage) !=
            static_cast<int>(Stage::street) + static_cast<int>(i))
            return false;
    return next(address_questions[std::size(address_questions) - 1].stage) == Stage::quantity;
}
static_assert(in_stage_order());

// The answers of the order; all 0 whenever the order part starts over.
using Order = FirstOrder;

class NewAccountForm {
public:
    explicit NewAccountForm(Petalyx& ctx) : ctx_(ctx), screen_(ctx.screen) {}

    Next run();

private:
    bool offer();
    void draw_form();
    Stage step(Stage stage);

    Stage ask_address(Stage stage);
    Stage ask_quantity();
    Stage ask_description();
    Stage ask_ftd();
    Stage ask_price();
    Stage ask_delivery();
    Stage ask_received();
    Stage show_total();
    Stage fill_amounts();
    Stage confirm();

    // The prompt in the prompt colour, then a line read in `answer_ink`.
    std::string ask(int row, int col, std::string_view prompt, int answer_ink = ink::answer);
    // As ask, but an answer longer than `limit` beeps and is asked again.
    std::string ask_within(int row, int col, std::string_view prompt, std::size_t limit);
    void blank(int row, int col, int count);
    FirstOrderAmounts priced() const { return price_first_order(order_, ctx_.shop.rates); }

    Petalyx& ctx_;
    Console& screen_;
    Order order_;
    // Each field's place on the form, by its prompt.
    std::map<std::string, AnswerPlace, std::less<>> places_;
    // Set by confirm() and read by run() after the loop, since Stage::done alone cannot tell why
    // the form ended.
    bool opened_elsewhere_ = false;
};

std::string money(std::string_view mask, Money value) {
    return format_mask(mask, value);
}

Next NewAccountForm::run() {
    if (!offer()) return Next::to(enter_main_menu);
    draw_form();
    Stage stage = Stage::first_name;
    while (stage != Stage::done) stage = step(stage);
    if (opened_elsewhere_) return Next::to(account_opened_elsewhere);
    return Next::to(enter_main_menu);
}

// Only a single Y or y starts the form; an empty line or anything else counts as a refusal and
// leads back to the main menu.
bool NewAccountForm::offer() {
    order_ = Order{};
    screen_.colour(ink::normal, 0);
    screen_.cls();
    draw_box(screen_, 1, 1, 24, 80, 0);
    print_centred(screen_, 11, "NOT FOUND .. START NEW ACCOUNT (Y/N ?) ");
    std::string answer = line_input(ctx_.platform, "");
    return answer == "Y" || answer == "y";
}

void NewAccountForm::draw_form() {
    screen_.cls();
    draw_box(screen_, 1, 1, 24, 80, 0);
    screen_.print_at(1, 20, " PRESS ( - ) = BACKUP  OR ( = ) = FOREWARD ");
    // Start from empty images so nothing of the lookup's last record survives.
    ctx_.master.image = TransactionRecord{};
    ctx_.names.image = AccountRecord{};
    // The date is taken once, when the form is drawn. Starting the order over from the closing
    // question keeps it.
    ctx_.master.image.date = ctx_.platform.date_text();
    ctx_.master.image.last_name = ctx_.session.typed_last;
    ctx_.names.image.last_name = ctx_.session.typed_last;
}

Stage NewAccountForm::step(Stage stage) {
    switch (stage) {
        case Stage::first_name:
            screen_.colour(ink::normal, 0);
            screen_.print_at(4, 15, "ENTER FIRSTNAME ---- |");
            screen_.colour(ink::answer, 0);
            screen_.put(ctx_.session.typed_first);
            ctx_.master.image.first_name = ctx_.session.typed_first;
            ctx_.names.image.first_name = ctx_.session.typed_first;
            return Stage::street;
        case Stage::street:
        case Stage::city_state:
        case Stage::zip:
        case Stage::phone:
            return ask_address(stage);
        case Stage::quantity:
            return ask_quantity();
        case Stage::description:
            return ask_description();
        case Stage::ftd:
            return ask_ftd();
        case Stage::price:
            return ask_price();
        case Stage::delivery:
            return ask_delivery();
        case Stage::received:
            return ask_received();
        case Stage::total:
            return show_total();
        case Stage::amounts:
            return fill_amounts();
        case Stage::confirm:
            return confirm();
        case Stage::done:
            break;
    }
    return Stage::done;
}

Stage NewAccountForm::ask_address(Stage stage) {
    const AddressQuestion& q = address_question(stage);
    std::string answer = ask_within(q.row, q.col, q.prompt, q.longest);
    ctx_.names.image.*q.field = answer;
    if (answer == "-") {
        blank(q.on_back.row, q.on_back.col, q.on_back.count);
        return previous(stage);
    }
    if (answer == "=") blank(q.on_forward.row, q.on_forward.col, q.on_forward.count);
    return next(stage);
}

Stage NewAccountForm::ask_quantity() {
    // "-" and "=" read as 0 too, so there is no way back to the address here.
    for (;;) {
        blank(14, 15, 45);
        // Cut to five characters before it is converted, so that the quantity priced and the
        // quantity stored are the same: "123456" becomes "12345" in both.
        std::string text = ask(14, 15, "ENTER QUANTITY OR ORDER |").substr(0, 5);
        float quantity = static_cast<float>(text_to_number(text));
        if (quantity == 0) {
            ctx_.platform.beep();
            continue;
        }
        ctx_.master.image.quantity = text;
        order_.quantity = quantity;
        return Stage::description;
    }
}

Stage NewAccountForm::ask_description() {
    std::string answer = ask_within(14, 15, "ENTER DESCRIPTION OF ORDER |", 30);
    // An empty answer is stored as "No Entry", while the tests below still look at what was typed.
    ctx_.master.image.description = answer.empty() ? "No Entry" : answer;
    if (answer == "-") {
        blank(14, 15, 50);
        return Stage::quantity;
    }
    if (answer == "=") {
        // Forward past the FTD question: an FTD answer given earlier still holds.
        blank(16, 27, 25);
        return Stage::price;
    }
    return Stage::ftd;
}

Stage NewAccountForm::ask_ftd() {
    blank(14, 15, 61);
    std::string answer = ask(14, 15, "APPLY FTD DISCOUNT ------- (Y/N) ", ink::normal);
    // Set anew from each answer, so coming back here and answering N takes an earlier discount
    // away again.
    order_.ftd = answer == "Y";
    // Goes back two questions, to the quantity, and the description is then asked again on the way
    // forward.
    if (answer == "-") {
        blank(14, 15, 65);
        return Stage::quantity;
    }
    return Stage::price;
}

Stage NewAccountForm::ask_price() {
    std::string answer = ask(16, 15, "PRICE (EACH) |");
    order_.price = text_to_number(answer);
    // An FTD order bears no tax, so this figure is shown only for the others. It stands at the top
    // of the form until show_total puts the full total over it.
    if (!order_.ftd) {
        screen_.colour(ink::answer, 0);
        screen_.print_at(4, 53, "CHARGE + TAX = $");
        screen_.colour(ink::warning, 0);
        screen_.put(money("#####.##", priced().goods_with_tax));
        screen_.colour(ink::answer, 0);
    }
    if (answer == "-") {
        order_.price = 0;
        blank(14, 27, 25);
        return Stage::description;
    }
    if (answer == "=") {
        // No price: an FTD order then charges nothing.
        order_.price = 0;
        blank(18, 27, 25);
        return order_.ftd ? Stage::amounts : Stage::total;
    }
    // The price completes an FTD order, as neither delivery nor a payment is asked for. With a
    // discount rate of 0.2, two pieces at 20.00 make 40.00 and the total shown is 32.00.
    if (order_.ftd) {
        screen_.print_at(20, 15, "TOTAL CHARGES W/DISCOUNT = $");
        screen_.put(money("#####.##", priced().total));
        return Stage::amounts;
    }
    return Stage::delivery;
}

Stage NewAccountForm::ask_delivery() {
    std::string answer = ask(18, 15, "ENTER DELIVERY CHARGE ", ink::normal);
    order_.delivery = round_money(text_to_number(answer));
    return Stage::received;
}

Stage NewAccountForm::ask_received() {
    std::string answer = ask(20, 15, "RECEIVED ON ACCT |");
    order_.received = round_money(text_to_number(answer));
    if (answer == "-") {
        order_.received = Money{};
        blank(18, 17, 33);
        blank(16, 17, 14);
        return Stage::price;
    }
    return Stage::total;
}

Stage NewAccountForm::show_total() {
    screen_.colour(ink::normal, 0);
    // Over the amount received: a longer answer's end must not stay.
    blank(20, 15, 65);
    screen_.print_at(20, 15, "TOTAL WITH TAXES |");
    screen_.colour(ink::answer, 0);
    const FirstOrderAmounts amounts = priced();
    screen_.put(money("######.##", amounts.total));
    screen_.print_at(4, 69, money("#####.##", amounts.total));
    if (amounts.received > Money{})
        screen_.print_at(20, 45, "LESS PAYMENT OF " + money("#####.##", amounts.received));
    return Stage::amounts;
}

// Both the FTD path and the ordinary one end here, so the two record images have their amounts
// before the clerk is asked to confirm. The account gets the same balance text as the order, which
// is its first transaction.
Stage NewAccountForm::fill_amounts() {
    TransactionRecord& order = ctx_.master.image;
    AccountRecord& account = ctx_.names.image;
    const FirstOrderAmounts amounts = priced();
    order.tax = amounts.fields.tax;
    order.delivery = amounts.fields.delivery;
    order.payment = amounts.fields.payment;
    order.charge = amounts.fields.charge;
    order.balance = amounts.fields.balance;
    account.balance = amounts.fields.balance;
    account.flag.assign(1, ' ');
    order.status.assign(1, ' ');
    return Stage::confirm;
}

Stage NewAccountForm::confirm() {
    screen_.colour(ink::answer, 0);
    screen_.print_at(22, 15, "DOES EVERYTHING LOOK OK  (Y/N) OR X = QUIT ?) |");
    std::string answer = line_input(ctx_.platform, "");
    screen_.colour(ink::normal, 0);
    if (answer == "X" || answer == "x") return Stage::done;
    if (answer == "N" || answer == "n") {
        blank(4, 69, 8);
        for (int row = 15; row <= 22; ++row) blank(row, 4, 65);
        order_ = Order{};
        return Stage::quantity;
    }
    if (answer == "Y" || answer == "y") {
        // The order and the account together: never one without the other,
        // each at its file's true end.
        if (!post_new_account(ctx_)) {
            opened_elsewhere_ = true;
            return Stage::done;
        }
    }
    ctx_.close_files();
    return Stage::done;
}

std::string NewAccountForm::ask(int row, int col, std::string_view prompt, int answer_ink) {
    screen_.colour(ink::normal, 0);
    screen_.print_at(row, col, prompt);
    screen_.colour(answer_ink, 0);
    // What the field's last answer showed goes first: a shorter answer
    // must not keep the end of a longer one on the screen.
    AnswerPlace& place = places_.try_emplace(std::string(prompt)).first->second;
    place.clear(screen_);
    return place.ask(ctx_.platform);
}

std::string NewAccountForm::ask_within(int row, int col, std::string_view prompt,
                                       std::size_t limit) {
    for (;;) {
        std::string answer = ask(row, col, prompt);
        // The limit itself is allowed: with 30, an answer of 30 characters passes and one of 31 is
        // asked again. Nothing is cut off, so the clerk decides how to shorten it.
        if (answer.size() <= limit) return answer;
        ctx_.platform.beep();
    }
}

// The count must not be negative, since the cast would turn it into an enormous length.
void NewAccountForm::blank(int row, int col, int count) {
    screen_.print_at(row, col, std::string(static_cast<std::size_t>(count), ' '));
}

}  // namespace

Next new_account_form(Petalyx& ctx) {
    return NewAccountForm(ctx).run();
}

}  // namespace px
