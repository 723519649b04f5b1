/*
 * Turns rate text into exact decimals and prices orders with them. Rate::of_text builds digits and
 * a power of ten, Rate::of applies them to an amount in 128-bit integers, and the two pricing
 * functions chain the rounded results into charge and balance. The text fields are filled last,
 * from the finished amounts. Nothing is kept between calls.
 */
#include "petalyx/pricing.h"

#include <cstdint>

#include "text/decimal_digits.h"
#include "text/numbers.h"

namespace px {

namespace {

// As many significant digits as a rate keeps: the text's, up to here.
constexpr int kept_digits = 18;

Rate whole_number(NumberScanner& in, int base) {
    Rate r;
    for (int d; (d = digit_value(in.peek(), base)) >= 0; in.take()) {
        // Tested before the multiplication so that it cannot overflow; the digits read so far are
        // then the result.
        if (r.digits > (INT64_MAX - d) / base) break;  // no rate is that large
        r.digits = r.digits * base + d;
    }
    return r;
}

std::string left(std::string_view text) {
    return fit_left(text, 10);
}
std::string right(std::string_view text) {
    return fit_right(text, 10);
}

}  // namespace

// The & forms are tested before the sign, so "&17" is octal 15 while "-&H10" meets no decimal
// digit and gives 0. Reading stops at the first character that does not fit, and the rest is
// ignored.
Rate Rate::of_text(std::string_view text) {
    NumberScanner in(text);
    if (in.peek() == '&') {
        in.take();
        const char kind = in.peek();
        if (kind == 'H' || kind == 'h') {
            in.take();
            return whole_number(in, 16);
        }
        if (kind == 'O' || kind == 'o') in.take();
        return whole_number(in, 8);
    }
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.peek() == '-';
        in.take();
    }
    Rate r;
    int significant = 0;
    bool point = false, any_digit = false;
    for (char c; (c = in.peek()) != '\0'; in.take()) {
        if (c >= '0' && c <= '9') {
            any_digit = true;
            // Leading zeros do not use up the kept digits but still count in the scale: ".05"
            // passes {0, 1} and ends as {5, 2}.
            if (significant > 0 || c != '0') ++significant;
            if (significant <= kept_digits) {
                r.digits = r.digits * 10 + (c - '0');
                if (point) ++r.scale;
            } else if (!point) {
                --r.scale;  // a whole digit past the kept ones
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return {};
    const char e = in.peek();
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
        in.take();
        bool minus = false;
        if (in.peek() == '+' || in.peek() == '-') {
            minus = in.peek() == '-';
            in.take();
        }
        // Growth stops once the value has four digits, so a long exponent ends at 9999 at most and
        // cannot overflow the int.
        int exponent = 0;
        for (char c; (c = in.peek()) >= '0' && c <= '9'; in.take())
            if (exponent < 1000) exponent = exponent * 10 + (c - '0');
        // The scale counts places to the right, so the exponent's sign is turned round: "6.5E-2"
        // has {65, 1} here and becomes {65, 3}.
        r.scale += minus ? exponent : -exponent;
    }
    if (r.digits == 0) return {};
    // Brings equal fractions to one form for operator==: ".050" arrives as {50, 3} and leaves as
    // {5, 2}.
    while (r.scale > 0 && r.digits % 10 == 0) {
        r.digits /= 10;
        --r.scale;
    }
    if (negative) r.digits = -r.digits;
    return r;
}

Money Rate::of(Money amount) const {
    using Wide = __int128;
    // The product of two 64-bit values can pass 64 bits but fits in 128. The sign is set aside so
    // that rounding works on the magnitude, alike for debts and credits.
    const Wide product = static_cast<Wide>(amount.in_cents) * digits;
    const bool negative = product < 0;
    Wide magnitude = negative ? -product : product;
    // An amount of 10^14 dollars or more has no cents (round_money).
    constexpr Wide most_cents = static_cast<Wide>(10'000'000'000'000'000);
    // The limit is tested after each factor of ten, because a rate like "1E99" would outgrow even
    // 128 bits before a single test at the end.
    if (scale < 0) {
        for (int i = 0; i < -scale; ++i) {
            magnitude *= 10;
            if (magnitude >= most_cents) number_overflow();
        }
    } else if (scale > 37) {
        // Below half a cent of any amount a Money holds.
        magnitude = 0;
    } else {
        // At scale 37 twice the unit still fits in 128 bits; at 38 it would not. For 19.99 at .05
        // the product is 9995 and the unit 100, so 20090 / 200 gives 100 cents.
        Wide unit = 1;
        for (int i = 0; i < scale; ++i) unit *= 10;
        // Half away from zero: (2m + unit) / (2 unit).
        magnitude = (2 * magnitude + unit) / (2 * unit);
    }
    if (magnitude >= most_cents) number_overflow();
    const auto cents = static_cast<std::int64_t>(magnitude);
    return Money::cents(negative ? -cents : cents);
}

std::string balance_field(Money balance) {
    return left(money_text(balance));
}

CardOrderAmounts price_card_order(const CardOrder& order, const ShopRates& rates) {
    CardOrderAmounts a;
    a.paid = order.paid;
    // Rounded before any rate is applied, so tax and discount start from whole cents: 3 at 0.333
    // are 1.00, not 0.999.
    a.goods = round_money(order.unit_cost * order.quantity);
    if (order.ftd) {
        // The discounted goods alone: no tax and no delivery.
        a.discount = rates.ftd_discount.of(a.goods);
        a.charge = a.goods - a.discount;
    } else {
        a.shown_tax = rates.sales_tax.of(a.goods);
        a.goods_with_tax = a.goods + a.shown_tax;
        a.tax = a.shown_tax;
        a.delivery = order.delivery;
        // The delivery charge is not taxed.
        a.charge = a.goods + a.tax + a.delivery;
    }
    // The payment counts on FTD orders too, unlike in price_first_order.
    a.balance = order.balance_before + a.charge - a.paid;
    a.fields.charge = left(money_text(a.charge));
    a.fields.tax = left(money_text(a.tax));
    a.fields.delivery = right(money_text(a.delivery));
    a.fields.payment = left(money_text(a.paid));
    a.fields.quantity = fit_left(number_text(order.quantity), 5);
    a.fields.balance = balance_field(a.balance);
    return a;
}

// goods_with_tax is worked out before the FTD choice, so it holds the taxed, undiscounted goods
// even on an FTD order, where the card version leaves it at zero.
FirstOrderAmounts price_first_order(const FirstOrder& order, const ShopRates& rates) {
    FirstOrderAmounts a;
    a.goods = round_money(order.price * order.quantity);
    a.goods_with_tax = a.goods + rates.sales_tax.of(a.goods);
    a.amount = a.goods;
    if (order.ftd) {
        // Delivery, tax and received stay at zero here whatever the order holds, so the whole
        // total is owed: 2 at 10 less 20 % leave a balance of 16.00.
        a.amount = a.goods - rates.ftd_discount.of(a.goods);
        a.total = a.amount;
    } else {
        a.delivery = order.delivery;
        a.received = order.received;
        // The delivery charge is not taxed.
        a.tax = rates.sales_tax.of(a.amount);
        a.total = a.amount + a.tax + a.delivery;
    }
    // Paying more than the order leaves a credit, as on the account card.
    a.balance = a.total - a.received;
    a.fields.tax = right(money_text(a.tax));
    a.fields.delivery = right(money_text(a.delivery));
    a.fields.payment = right(money_text(a.received));
    a.fields.charge = right(money_text(a.total));
    a.fields.balance = balance_field(a.balance);
    return a;
}

}  // namespace px
