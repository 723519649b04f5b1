// Pricing of an order: its inputs in, the amounts it stores out. Sales tax
// is charged on the goods (price x quantity) only, never on the delivery
// charge; an FTD order is charged the discounted goods alone.
//
// Every amount is made to the cent where it is made, as the order screen
// shows it, and the sums add those cents: the goods (price x quantity), the
// tax of the goods, the FTD discount of the goods, the delivery, the amount
// paid, the charge and the balance. A rate is the exact decimal its text in
// CONFIG.DAT gives (".05", ".07000000000000001"), never a binary fraction,
// and a rate of an amount is rounded half away from zero to the cent.
//
//   // Account card, tax 5 %: 3 at 10, delivery 4, on a balance of 50.
//   CardOrderAmounts a = price_card_order({3, 10, false, 0, 4, 50}, rates);
//   a.goods_with_tax == 31.50, a.charge == 35.50, a.balance == 85.50
//   a.fields.charge == " 35.5     ", a.fields.delivery == "         4"
//
//   // The same with FTD, discount 20 %: 30 less 6.00 is 24.00, no tax, no delivery.
//   a.charge == 24.00, a.fields.charge == " 24       ", a.balance == 74.00
//
//   // New account: 2 at 10, delivery 5, 30 received: the 4.00 paid over the
//   // total of 26.00 is a credit.
//   FirstOrderAmounts f = price_first_order({2, 10, false, 5, 30}, rates);
//   f.total == 26.00, f.balance == -4.00
//   f.fields.charge == "        26", f.fields.payment == "        30"
//
//   // 19.99 at 5 %: a tax of .9995 is 1.00; 1 at 0.10 at 7 %: .007 is .01.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/money.h"

namespace px {

// A rate (0.05 for 5 %) as the exact decimal of its text: digits x 10^-scale.
struct Rate {
    std::int64_t digits = 0;
    int scale = 0;

    // The text read as text-to-number reads it (blanks skipped, a sign,
    // digits, one point, an exponent E or D; &H and &O whole numbers), the
    // digits kept exactly (the first 18 significant ones). No digits is 0.
    //   Rate::of_text(" .05") == {5, 2}, Rate::of_text("6.5E-2") == {65, 3}
    static Rate of_text(std::string_view text);
    // The rate of an amount, half away from zero to the cent:
    //   Rate::of_text(".05").of(Money::cents(1999)) == Money::cents(100)
    Money of(Money amount) const;
    bool operator==(const Rate&) const = default;
};

// The shop's two rates as CONFIG.DAT's text gives them.
struct ShopRates {
    Rate sales_tax;
    Rate ftd_discount;
};

// The amount fields of an order record as stored, each at its field's
// width (quantity 5, the others 10), the amounts as the text of their cents.
struct OrderFields {
    std::string charge, tax, delivery, payment, quantity, balance;
};

// An order on the account card.
struct CardOrder {
    float quantity = 0;    // the quantity typed, read in single precision
    double unit_cost = 0;  // the cost typed, read in double
    bool ftd = false;      // the FTD answer was exactly "Y"
    Money paid;            // amount paid with the order
    Money delivery;        // not charged on an FTD order
    Money balance_before;
};

struct CardOrderAmounts {
    Money goods;           // unit cost x quantity
    Money shown_tax;       // the tax in "CHARGE + TAX = $" (0 on an FTD order)
    Money goods_with_tax;  // the "CHARGE + TAX = $" figure
    Money tax;             // 0 on an FTD order
    Money discount;        // the FTD discount of the goods (0 without FTD)
    Money delivery;        // 0 on an FTD order
    Money paid;
    Money charge;   // goods less the FTD discount, plus tax and delivery
    Money balance;  // no lower limit: paying more than is owed leaves a credit
    // Charge, tax and payment left-justified, the delivery right-justified,
    // the quantity converted, the balance left-justified.
    OrderFields fields;
};

CardOrderAmounts price_card_order(const CardOrder& order, const ShopRates& rates);

// The first order of a new account, taken with the account.
struct FirstOrder {
    float quantity = 0;  // the quantity as stored (its text cut to 5)
    double price = 0;    // the price each typed ("=" reads 0)
    bool ftd = false;    // the FTD answer was exactly "Y"
    Money delivery;      // not charged on an FTD order
    Money received;      // amount received; not taken on an FTD order
};

struct FirstOrderAmounts {
    Money goods;           // price x quantity, before any discount
    Money goods_with_tax;  // the "CHARGE + TAX = $" figure shown at the price
    Money amount;          // the goods, less the discount on an FTD order
    Money tax;             // 0 on an FTD order
    Money delivery;        // 0 on an FTD order
    Money received;        // 0 on an FTD order
    Money total;           // amount + tax + delivery
    Money balance;         // total - received: more received than the total is a credit
    // Every amount right-justified: the charge is the total, the payment
    // what was received. The balance left-justified. The quantity is stored
    // as typed, so it is not among them ("").
    OrderFields fields;
};

FirstOrderAmounts price_first_order(const FirstOrder& order, const ShopRates& rates);

// A balance as the balance fields store it: the text of its cents,
// left-justified in 10.
std::string balance_field(Money balance);

}  // namespace px
