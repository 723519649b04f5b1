// Order pricing of both forms, from the shop's worked examples: the figures
// the screens show and every amount field as stored, byte for byte, every
// amount to the cent where it is made.
#include <gtest/gtest.h>

#include <string>

#include "petalyx/pricing.h"
#include "text/failure.h"

namespace px {
namespace {

Money c(std::int64_t cents) {
    return Money::cents(cents);
}

// Tax 5 %, FTD discount 20 %, as CONFIG.DAT holds them.
const ShopRates rates{Rate::of_text(" .05"), Rate::of_text(" .2")};

void expect_fields(const OrderFields& got, const OrderFields& want) {
    EXPECT_EQ(got.charge, want.charge);
    EXPECT_EQ(got.tax, want.tax);
    EXPECT_EQ(got.delivery, want.delivery);
    EXPECT_EQ(got.payment, want.payment);
    EXPECT_EQ(got.quantity, want.quantity);
    EXPECT_EQ(got.balance, want.balance);
}

TEST(Rate, IsTheExactDecimalOfItsText) {
    struct Case {
        const char* text;
        Rate rate;
    };
    const Case cases[] = {
        {" .05 ", {5, 2}},
        {".2", {2, 1}},
        // What the dialogue stores for 7 %: kept whole, not 0.07 of a float.
        {" .07000000000000001", {7000000000000001, 17}},
        {"6.5E-2", {65, 3}},
        {"-.05", {-5, 2}},
        {"1.50", {15, 1}},
        {"20", {20, 0}},
        {"1E3", {1, -3}},
        {"5 0", {50, 0}},  // blanks within are skipped, as text-to-number does
        {"&H10", {16, 0}},
        {"ABC", {}},
        {"", {}},
        {".0000", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const Rate r = Rate::of_text(k.text);
        EXPECT_EQ(r.digits, k.rate.digits);
        EXPECT_EQ(r.scale, k.rate.scale);
    }
}

TEST(Rate, OfAnAmountIsRoundedHalfAwayFromZeroToTheCent) {
    struct Case {
        const char* rate;
        std::int64_t amount, cents;
    };
    const Case cases[] = {
        {".05", 1999, 100},  // .9995
        {".05", -1999, -100},
        {".05", 10, 1},  // half a cent up
        {".05", 9, 0},   // .45 of a cent
        {".07", 10, 1},  // .7 of a cent
        {".07000000000000001", 10000, 700},
        {".0625", 1000, 63},  // 62.5 cents
        {".2", 3000, 600},
        {"1E3", 5, 5000},
        {"0", 123456, 0},
        {"1E-40", 999999, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.rate) + " of " + std::to_string(k.amount));
        EXPECT_EQ(Rate::of_text(k.rate).of(c(k.amount)), c(k.cents));
    }
    // A product past what cents can hold is an overflow, never a wrong amount.
    EXPECT_THROW(Rate::of_text("1E20").of(c(1)), Failure);
}

TEST(Pricing, FirstOrderOfANewAccount) {
    struct Case {
        const char* what;
        FirstOrder order;
        Money goods_with_tax, total, balance;
        OrderFields stored;  // the quantity is stored as typed, not here
    };
    const Case cases[] = {
        // 2 at 10: 21.00 with tax; the delivery of 5 is not taxed.
        {"2 at 10, delivery 5",
         {2, 10, false, c(500), c(0)},
         c(2100),
         c(2600),
         c(2600),
         {"        26", "         1", "         5", "         0", "", " 26       "}},
        // The total is charged, what was received is the payment, and the
        // 4.00 over it is the account's credit.
        {"30 received: a credit of 4",
         {2, 10, false, c(500), c(3000)},
         c(2100),
         c(2600),
         c(-400),
         {"        26", "         1", "         5", "        30", "", "-4        "}},
        {"77.06 with 100 received: a credit of 22.94",
         {1, 73.39, false, c(0), c(10000)},
         c(7706),
         c(7706),
         c(-2294),
         {"     77.06", "      3.67", "         0", "       100", "", "-22.94    "}},
        {"10 received",
         {2, 10, false, c(500), c(1000)},
         c(2100),
         c(2600),
         c(1600),
         {"        26", "         1", "         5", "        10", "", " 16       "}},
        // The discounted goods alone; a delivery or an amount received
        // left from earlier answers is not taken.
        {"FTD",
         {2, 10, true, c(500), c(3000)},
         c(2100),
         c(1600),
         c(1600),
         {"        16", "         0", "         0", "         0", "", " 16       "}},
        {"quantity 123456 stored as 12345",
         {12345, 10, false, c(500), c(0)},
         c(12962250),
         c(12962750),
         c(12962750),
         {"  129627.5", "    6172.5", "         5", "         0", "", " 129627.5 "}},
        // .1 x 3 is .30000000000000004 in double: 30 cents; its tax of 1.5
        // cents is 2.
        {"3 at .10",
         {3, 0.1, false, c(0), c(0)},
         c(32),
         c(32),
         c(32),
         {"       .32", "       .02", "         0", "         0", "", " .32      "}},
        // "=" at the price reads 0; the delivery given before still counts.
        {"= at the price",
         {2, 0, false, c(500), c(0)},
         c(0),
         c(500),
         c(500),
         {"         5", "         0", "         5", "         0", "", " 5        "}},
        {"= at the price, FTD",
         {2, 0, true, c(500), c(0)},
         c(0),
         c(0),
         c(0),
         {"         0", "         0", "         0", "         0", "", " 0        "}},
        {"received exactly the total",
         {1, 20, false, c(0), c(2100)},
         c(2100),
         c(2100),
         c(0),
         {"        21", "         1", "         0", "        21", "", " 0        "}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const FirstOrderAmounts a = price_first_order(k.order, rates);
        EXPECT_EQ(a.goods_with_tax, k.goods_with_tax);
        EXPECT_EQ(a.total, k.total);
        EXPECT_EQ(a.balance, k.balance);
        expect_fields(a.fields, k.stored);
    }
}

TEST(Pricing, OrderOnTheAccountCard) {
    struct Case {
        const char* what;
        CardOrder order;
        Money goods_with_tax, charge, balance;
        OrderFields stored;
    };
    const Case cases[] = {
        // Card balance 50: 3 at 10, 31.50 with tax, 35.50 with the
        // untaxed delivery of 4.
        {"3 at 10, delivery 4",
         {3, 10, false, c(0), c(400), c(5000)},
         c(3150),
         c(3550),
         c(8550),
         {" 35.5     ", " 1.5      ", "         4", " 0        ", " 3   ", " 85.5     "}},
        // 30 less its 20 % is 24.00 (once 23.999999 of a single-precision
        // rate); no delivery.
        {"FTD",
         {3, 10, true, c(0), c(400), c(5000)},
         c(0),
         c(2400),
         c(7400),
         {" 24       ", " 0        ", "         0", " 0        ", " 3   ", " 74       "}},
        // Paying more than is owed leaves a credit.
        {"200 paid on the 35.50 order",
         {3, 10, false, c(20000), c(400), c(5000)},
         c(3150),
         c(3550),
         c(-11450),
         {" 35.5     ", " 1.5      ", "         4", " 200      ", " 3   ", "-114.5    "}},
        // Paid with the 16.00 the screen shows: nothing left over.
        {"FTD paid as shown",
         {2, 10, true, c(1600), c(0), c(0)},
         c(0),
         c(1600),
         c(0),
         {" 16       ", " 0        ", "         0", " 16       ", " 2   ", " 0        "}},
        // A balance of 123456.78 is stored whole, not as 123456.8.
        {"to 123456.78",
         {1, 54.08, false, c(0), c(0), c(12340000)},
         c(5678),
         c(5678),
         c(12345678),
         {" 56.78    ", " 2.7      ", "         0", " 0        ", " 1   ", " 123456.78"}},
        // 19.99 at 5 %: .9995 of tax is 1.00.
        {"19.99",
         {1, 19.99, false, c(0), c(0), c(0)},
         c(2099),
         c(2099),
         c(2099),
         {" 20.99    ", " 1        ", "         0", " 0        ", " 1   ", " 20.99    "}},
        // Nothing to charge (the card then writes nothing).
        {"cost 0",
         {1, 0, false, c(0), c(0), c(5000)},
         c(0),
         c(0),
         c(5000),
         {" 0        ", " 0        ", "         0", " 0        ", " 1   ", " 50       "}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const CardOrderAmounts a = price_card_order(k.order, rates);
        EXPECT_EQ(a.goods_with_tax, k.goods_with_tax);
        EXPECT_EQ(a.charge, k.charge);
        EXPECT_EQ(a.balance, k.balance);
        expect_fields(a.fields, k.stored);
    }
}

}  // namespace
}  // namespace px
