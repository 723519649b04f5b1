/*
 * Turns the numbers of an order and the shop's rates into amounts, both as numbers for the screen
 * and as fixed-width text for the record fields. One function carries an earlier balance forward;
 * the other prices a first order, which has none before it. Both work from their arguments alone,
 * so a caller can price again after any answer. An FTD order takes the discount off the goods and
 * bears neither tax nor delivery.
 */
#include "petalyx/pricing.h"

#include "text/numbers.h"

namespace px {

namespace {

std::string left(std::string_view text) {
    return fit_left(text, 10);
}
std::string right(std::string_view text) {
    return fit_right(text, 10);
}

}  // namespace

CardOrderAmounts price_card_order(const CardOrder& order, const ShopRates& rates) {
    CardOrderAmounts a;
    a.paid = order.paid;
    a.goods = order.unit_cost * order.quantity;
    Double charge = a.goods;
    if (!order.ftd) {
        a.shown_tax = static_cast<Single>(rates.sales_tax * charge);
        a.goods_with_tax = charge + a.shown_tax;
    }
    if (order.ftd) {
        // The discounted goods alone: no tax and no delivery.
        charge = charge - rates.ftd_discount * charge;
        a.fields.tax = left(number_text(0.0f));
        a.fields.delivery = right(number_text(0.0f));
    } else {
        a.delivery = order.delivery;
        a.fields.delivery = right(number_text(a.delivery));
        a.tax = static_cast<Single>(rates.sales_tax * charge);
        a.fields.tax = left(number_text(a.tax));
        // The delivery charge is not taxed.
        charge = a.tax + charge + a.delivery;
    }
    a.charge = charge;
    // May fall below 0 when more is paid than is owed: 10.00 before, a charge of 20.00 and 35.00
    // paid give -5.00.
    a.balance = static_cast<Single>(order.balance_before + charge - order.paid);
    a.fields.balance = left(number_text(a.balance));
    a.fields.payment = left(number_text(order.paid));
    a.fields.charge = left(number_text(charge));
    a.fields.quantity = fit_left(number_text(order.quantity), 5);
    return a;
}

FirstOrderAmounts price_first_order(const FirstOrder& order, const ShopRates& rates) {
    FirstOrderAmounts a;
    a.goods = static_cast<Single>(order.price * order.quantity);
    a.goods_with_tax = a.goods + a.goods * rates.sales_tax;
    a.amount = a.goods;
    if (order.ftd) {
        a.amount = a.amount - a.amount * rates.ftd_discount;
        a.total = a.amount;
    } else {
        a.delivery = order.delivery;
        a.received = order.received;
        // The delivery charge is not taxed.
        a.tax = a.amount * rates.sales_tax;
        a.total = a.amount + a.tax + a.delivery;
    }
    // Paying more than the order leaves no credit: the balance stops at 0.
    a.balance = a.total - a.received;
    if (a.balance < 0.01f) a.balance = 0;
    a.fields.tax = right(number_text(a.tax));
    a.fields.delivery = right(number_text(a.delivery));
    a.fields.payment = right(number_text(a.received));
    // The larger of total and payment, so that charge less payment agrees with the balance: 50.00
    // received on a total of 36.50 is stored as a charge of 50.00 with balance 0.
    a.fields.charge = right(number_text(a.received < a.total ? a.total : a.received));
    a.fields.balance = left(number_text(a.balance));
    return a;
}

}  // namespace px
