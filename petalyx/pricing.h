// Pricing of an order: its inputs in, the amounts it stores out. Sales tax
// is charged on the goods (price x quantity) only, never on the delivery
// charge; an FTD order is charged the discounted goods alone.
//
// The two forms that take orders have always worked their figures in their
// own precision and order of operations, and the last digit of a stored
// amount depends on both, so each form has its own function. Every value
// names its precision in its type: Single (about 7 digits) or Double.
//
//   // Account card, tax 5 %: 3 at 10, delivery 4, on a balance of 50.
//   CardOrderAmounts a = price_card_order({3, 10, false, 0, 4, 50}, {0.05f, 0.2f});
//   a.goods_with_tax == 31.5, a.charge == 35.5, a.balance == 85.5
//   a.fields.charge == " 35.5     ", a.fields.delivery == "         4"
//
//   // New account: 2 at 10, delivery 5, 30 received.
//   FirstOrderAmounts f = price_first_order({2, 10, false, 5, 30}, {0.05f, 0.2f});
//   f.total == 26, f.balance == 0 (no credit), f.fields.charge == "        30"
#pragma once

#include <string>

namespace px {

using Single = float;
using Double = double;

// The shop's two rates, fractions (0.05 for 5 %).
struct ShopRates {
    Single sales_tax = 0;
    Single ftd_discount = 0;
};

// The amount fields of an order record as stored, each at its field's
// width (quantity 5, the others 10).
struct OrderFields {
    std::string charge, tax, delivery, payment, quantity, balance;
};

// An order on the account card.
struct CardOrder {
    Single quantity = 0;
    Double unit_cost = 0;  // the cost typed, read in double
    bool ftd = false;      // the FTD answer was exactly "Y"
    Single paid = 0;       // amount paid with the order
    Single delivery = 0;   // not charged on an FTD order
    Single balance_before = 0;
};

struct CardOrderAmounts {
    Double goods = 0;           // unit cost x quantity
    Single shown_tax = 0;       // the tax in "CHARGE + TAX = $" (0 on an FTD order)
    Double goods_with_tax = 0;  // the "CHARGE + TAX = $" figure
    Single tax = 0;             // 0 on an FTD order
    Single delivery = 0;        // 0 on an FTD order
    Single paid = 0;
    Double charge = 0;   // goods less the FTD discount, plus tax and delivery
    Single balance = 0;  // no lower limit: paying more than is owed leaves a credit
    // Charge, tax and payment left-justified, the delivery right-justified,
    // the quantity converted, the balance left-justified.
    OrderFields fields;
};

CardOrderAmounts price_card_order(const CardOrder& order, const ShopRates& rates);

// The first order of a new account, taken with the account.
struct FirstOrder {
    Single quantity = 0;  // the quantity as stored (its text cut to 5)
    Double price = 0;     // the price each typed ("=" reads 0)
    bool ftd = false;     // the FTD answer was exactly "Y"
    Single delivery = 0;  // not charged on an FTD order
    Single received = 0;  // amount received; not taken on an FTD order
};

struct FirstOrderAmounts {
    Single goods = 0;           // price x quantity, before any discount
    Single goods_with_tax = 0;  // the "CHARGE + TAX = $" figure shown at the price
    Single amount = 0;          // the goods, less the discount on an FTD order
    Single tax = 0;             // 0 on an FTD order
    Single delivery = 0;        // 0 on an FTD order
    Single received = 0;        // 0 on an FTD order
    Single total = 0;           // amount + tax + delivery
    Single balance = 0;         // total - received; below 0.01 (a credit too) it is 0
    // Every amount right-justified; the charge is what was received when
    // that covers the total. The balance left-justified. The quantity is
    // stored as typed, so it is not among them ("").
    OrderFields fields;
};

FirstOrderAmounts price_first_order(const FirstOrder& order, const ShopRates& rates);

}  // namespace px
