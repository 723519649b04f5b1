// Money in cents: amounts read from their stored text as the statement
// prints them, stored as the number-to-text form of their exact cents, and
// worked out of typed figures with one rounding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/failure.h"
#include "text/masks.h"
#include "text/money.h"

namespace px {
namespace {

struct ReadCase {
    const char* field;
    Precision precision;
    std::int64_t cents;
};

TEST(Money, StoredTextReadsAsTheStatementPrintsIt) {
    const std::vector<ReadCase> cases = {
        {" 38.245   ", Precision::double_, 3825},  // the order line
        {" 38.245   ", Precision::single, 3824},   // the payment line
        {" 23.999999", Precision::double_, 2400},    {"          ", Precision::single, 0},
        {"0         ", Precision::single, 0},        {"-53.78    ", Precision::single, -5378},
        {"-.005     ", Precision::double_, -1},  // half away from zero
        {" 1.005    ", Precision::double_, 101},     {" 123456.78", Precision::double_, 12345678},
        {" 123456.8 ", Precision::single, 12345680}, {" 19.99    ", Precision::single, 1999},
        {"12X3      ", Precision::single, 1200},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(read_money(c.field, c.precision), Money::cents(c.cents));
        // The same cents the statement's mask prints.
        const double v = text_to_number(c.field);
        const std::string masked = c.precision == Precision::single
                                       ? format_mask("######.##", static_cast<float>(v))
                                       : format_mask("######.##", v);
        EXPECT_EQ(format_mask("######.##", Money::cents(c.cents)), masked);
    }
}

// Exact cents are read whole however large; single precision would move
// the cents (200000.01 is 200000.015625 there, printed 200000.02).
TEST(Money, ExactCentsAreReadWhole) {
    EXPECT_EQ(read_money(" 200000.01", Precision::single), Money::cents(20000001));
    EXPECT_EQ(read_money("-1999999.9", Precision::single), Money::cents(-199999990));
    EXPECT_EQ(read_money("  99999999", Precision::single), Money::cents(9999999900));
    EXPECT_EQ(read_money(std::string_view("\0\0\0\0\0\0\0\0\0\0", 10), Precision::single), Money{});
    // More places than cents: an older record, read as its precision prints it.
    EXPECT_EQ(read_money(" 200000.015", Precision::single), Money::cents(20000002));
    EXPECT_EQ(read_money(" 200000.015", Precision::double_), Money::cents(20000002));
    EXPECT_EQ(read_money(" 1.5E+02", Precision::single), Money::cents(15000));
}

TEST(Money, StoredAsTheNumberTextOfItsExactCents) {
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {1250, " 12.5"},
        {12345678, " 123456.78"},
        {-5378, "-53.78"},
        {5, " .05"},
        {0, " 0"},
        {-50, "-.5"},
        {10000, " 100"},
        {3825, " 38.25"},
        {199999999, " 1999999.99"},
        {1, " .01"},
    };
    for (const auto& [cents, text] : cases) {
        EXPECT_EQ(money_text(Money::cents(cents)), text);
        EXPECT_EQ(money_chars(Money::cents(cents)).view(), text);
        // What is stored reads back as itself.
        EXPECT_EQ(read_money(text, Precision::double_), Money::cents(cents)) << text;
    }
    // Up to ten million dollars the text agrees with number-to-text of the
    // same value in double precision wherever that is exact.
    for (std::int64_t c = -200000; c <= 200000; c += 7) {
        const double v = static_cast<double>(c) / 100.0;
        if (number_text(v).size() <= 10) {
            EXPECT_EQ(money_text(Money::cents(c)), number_text(v)) << c;
        }
    }
}

TEST(Money, TypedFiguresRoundOnceHalfAwayFromZero) {
    EXPECT_EQ(round_money(19.99 * 0.05), Money::cents(100));
    EXPECT_EQ(round_money(0.25 * 0.06), Money::cents(2));
    EXPECT_EQ(round_money(-0.125), Money::cents(-13));
    EXPECT_EQ(round_money(84.375), Money::cents(8438));
    EXPECT_EQ(round_money(0.2f, Precision::single), Money::cents(20));
    EXPECT_THROW(round_money(1e14), Failure);
    EXPECT_THROW(round_money(9e99, Precision::single), Failure);
    EXPECT_THROW(read_money("9E+999999", Precision::double_), Failure);
}

TEST(Money, SumsAreExact) {
    // 3,000 orders of 19.99 with .95 tax in it: the sums a run total prints.
    Money total, tax;
    for (int i = 0; i < 3000; ++i) {
        total += read_money(" 19.99", Precision::double_);
        tax += read_money(" .95", Precision::single);
    }
    EXPECT_EQ(format_mask("######.##", total), " 59970.00");
    EXPECT_EQ(format_mask("######.##", tax), "  2850.00");
    EXPECT_EQ(Money::cents(8438) + Money::cents(2523) - Money::cents(2000) - Money::cents(2000),
              Money::cents(6961));
    EXPECT_LT(Money::cents(-1), Money{});
}

}  // namespace
}  // namespace px
