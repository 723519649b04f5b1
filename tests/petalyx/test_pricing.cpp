// Order pricing of both forms, from the shop's worked examples: the figures
// the screens show and every amount field as stored, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "petalyx/pricing.h"

namespace px {
namespace {

// Tax 5 %, FTD discount 20 %, both held in single precision.
const ShopRates rates{0.05f, 0.2f};

void expect_fields(const OrderFields& got, const OrderFields& want) {
    EXPECT_EQ(got.charge, want.charge);
    EXPECT_EQ(got.tax, want.tax);
    EXPECT_EQ(got.delivery, want.delivery);
    EXPECT_EQ(got.payment, want.payment);
    EXPECT_EQ(got.quantity, want.quantity);
    EXPECT_EQ(got.balance, want.balance);
}

TEST(Pricing, FirstOrderOfANewAccount) {
    struct Case {
        const char* what;
        FirstOrder order;
        Single goods_with_tax, total, balance;
        OrderFields stored;  // the quantity is stored as typed, not here
    };
    const Case cases[] = {
        // 2 at 10: 21.00 with tax; the delivery of 5 is not taxed.
        {"2 at 10, delivery 5",
         {2, 10, false, 5, 0},
         21,
         26,
         26,
         {"        26", "         1", "         5", "         0", "", " 26       "}},
        {"30 received: the charge is what was paid, no credit",
         {2, 10, false, 5, 30},
         21,
         26,
         0,
         {"        30", "         1", "         5", "        30", "", " 0        "}},
        {"10 received",
         {2, 10, false, 5, 10},
         21,
         26,
         16,
         {"        26", "         1", "         5", "        10", "", " 16       "}},
        // The discounted goods alone; a delivery or an amount received
        // left from earlier answers is not taken.
        {"FTD",
         {2, 10, true, 5, 30},
         21,
         16,
         16,
         {"        16", "         0", "         0", "         0", "", " 16       "}},
        {"quantity 123456 stored as 12345",
         {12345, 10, false, 5, 0},
         129622.5f,
         129627.5f,
         129627.5f,
         {"  129627.5", "    6172.5", "         5", "         0", "", " 129627.5 "}},
        // "=" at the price reads 0; the delivery given before still counts.
        {"= at the price",
         {2, 0, false, 5, 0},
         0,
         5,
         5,
         {"         5", "         0", "         5", "         0", "", " 5        "}},
        {"= at the price, FTD",
         {2, 0, true, 5, 0},
         0,
         0,
         0,
         {"         0", "         0", "         0", "         0", "", " 0        "}},
        {"received above the total, exactly the total",
         {1, 20, false, 0, 21},
         21,
         21,
         0,
         {"        21", "         1", "         0", "        21", "", " 0        "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FirstOrderAmounts a = price_first_order(c.order, rates);
        EXPECT_EQ(a.goods_with_tax, c.goods_with_tax);
        EXPECT_EQ(a.total, c.total);
        EXPECT_EQ(a.balance, c.balance);
        expect_fields(a.fields, c.stored);
    }
}

TEST(Pricing, OrderOnTheAccountCard) {
    struct Case {
        const char* what;
        CardOrder order;
        Double goods_with_tax, charge;
        Single balance;
        OrderFields stored;
    };
    const Case cases[] = {
        // Card balance 50: 3 at 10, 31.50 with tax, 35.50 with the
        // untaxed delivery of 4.
        {"3 at 10, delivery 4",
         {3, 10, false, 0, 4, 50},
         31.5,
         35.5,
         85.5f,
         {" 35.5     ", " 1.5      ", "         4", " 0        ", " 3   ", " 85.5     "}},
        // The discount rate in single precision makes the charge
        // 23.999999910593033, stored cut to ten characters; no delivery.
        {"FTD",
         {3, 10, true, 0, 4, 50},
         0,
         23.999999910593033,
         74,
         {" 23.999999", " 0        ", "         0", " 0        ", " 3   ", " 74       "}},
        // Paying more than is owed leaves a credit.
        {"200 paid on the 35.50 order",
         {3, 10, false, 200, 4, 50},
         31.5,
         35.5,
         -114.5f,
         {" 35.5     ", " 1.5      ", "         4", " 200      ", " 3   ", "-114.5    "}},
        // Paid with the 16.00 the screen shows for 15.999999940395355: the
        // difference is kept, a credit of 2^-24.
        {"FTD paid as shown",
         {2, 10, true, 16, 0, 0},
         0,
         15.999999940395355,
         -0x1p-24f,
         {" 15.999999", " 0        ", "         0", " 16       ", " 2   ", "-5.960464E"}},
        // Nothing to charge (the card then writes nothing).
        {"cost 0",
         {1, 0, false, 0, 0, 50},
         0,
         0,
         50,
         {" 0        ", " 0        ", "         0", " 0        ", " 1   ", " 50       "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CardOrderAmounts a = price_card_order(c.order, rates);
        EXPECT_EQ(a.goods_with_tax, c.goods_with_tax);
        EXPECT_EQ(a.charge, c.charge);
        EXPECT_EQ(a.balance, c.balance);
        expect_fields(a.fields, c.stored);
    }
}

}  // namespace
}  // namespace px
