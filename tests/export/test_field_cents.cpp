#include <gtest/gtest.h>

#include <string>

#include "export/field_cents.h"
#include "text/money.h"

namespace px {
namespace {

// A plain amount's cents are what the shop's reading gives in both
// precisions: every cent of a stride through the whole range, in each form
// a writer stores it (number-to-text, padded to the field, right-justified).
TEST(PlainCents, AreTheCentsTheShopReadsInEitherPrecision) {
    std::int64_t compared = 0;
    for (std::int64_t cents = -9999999; cents <= 9999999; cents += 37) {
        const std::string text = money_text(Money::cents(cents));
        for (const std::string& field :
             {text, text + std::string(10 - text.size(), ' '),
              std::string(10 - text.size(), ' ') + text.substr(text[0] == ' ' ? 1 : 0)}) {
            std::int64_t got = 0;
            ASSERT_TRUE(exporting::plain_cents(field, got)) << '"' << field << '"';
            EXPECT_EQ(got, read_money(field, Precision::double_).in_cents) << field;
            EXPECT_EQ(got, read_money(field, Precision::single).in_cents) << field;
            ++compared;
        }
    }
    EXPECT_GT(compared, 1'000'000);
}

TEST(PlainCents, ReadsTheFormsOfTheFileAndRefusesTheRest) {
    struct Case {
        const char* field;
        bool plain;
        std::int64_t cents;
    } cases[] = {
        {" 38.24", true, 3824}, {"    5     ", true, 500},
        {"-.05", true, -5},     {"5.", true, 500},
        {".5", true, 50},       {"-0", true, 0},
        {"0", true, 0},         {" 99999.99", true, 9999999},
        {" 38.245", false, 0},  {"1E+07", false, 0},
        {"123456", false, 0},   {"", false, 0},
        {"   ", false, 0},      {"-", false, 0},
        {".", false, 0},        {"1 2", false, 0},
        {"+5", false, 0},       {"12X4", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t got = -1;
        EXPECT_EQ(exporting::plain_cents(c.field, got), c.plain) << c.field;
        if (c.plain) {
            EXPECT_EQ(got, c.cents) << c.field;
        }
    }
    // Bytes of value 0 in the field are never plain: the shop's reading
    // decides what they mean.
    std::int64_t got = 0;
    EXPECT_FALSE(exporting::plain_cents(std::string_view("5\0\0\0", 4), got));
    EXPECT_FALSE(exporting::plain_cents(std::string_view("\0\0\0\0", 4), got));
}

}  // namespace
}  // namespace px
