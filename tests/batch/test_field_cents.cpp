#include <gtest/gtest.h>

#include <random>
#include <string>

#include "batch/field_cents.h"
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

// A stored field (10 bytes) is classed many bytes at once; it must take
// and refuse what the reading byte by byte does, for the table's forms set
// in a field and for fields made of the bytes that can mislead it.
TEST(PlainCents, AFieldIsReadAsByteByByte) {
    const std::string alphabet = std::string(" -.0123456789X+E") + '\0';
    std::mt19937 random(29);
    std::int64_t plain = 0;
    for (int i = 0; i < 400000; ++i) {
        std::string field(10, ' ');
        // Mostly blanks and digits, so that many of the fields are plain.
        const std::size_t used = 1 + random() % 10, from = random() % (11 - used);
        for (std::size_t at = from; at < from + used; ++at)
            field[at] =
                alphabet[random() % 4 == 0 ? random() % alphabet.size() : 3 + random() % 10];
        if (random() % 3 == 0) field[from] = '-';
        if (random() % 2 == 0) field[from + random() % used] = '.';
        std::int64_t fast = -1, slow = -1;
        const bool by_bits = exporting::plain_cents(field, fast);
        ASSERT_EQ(by_bits, exporting::plain_cents_by_bytes(field, slow)) << '"' << field << '"';
        if (by_bits) {
            ASSERT_EQ(fast, slow) << '"' << field << '"';
            ++plain;
        }
    }
    EXPECT_GT(plain, 40000);
    for (const char* form : {" 38.24", "-.05", "5.", ".5", "-0", " 99999.99", " 38.245", "1E+07",
                             "123456", "-", ".", "1 2", "+5", "12X4", "--5", "5-", "1.2.3"}) {
        std::string field = form;
        field.resize(10, ' ');
        std::int64_t fast = -1, slow = -1;
        EXPECT_EQ(exporting::plain_cents(field, fast), exporting::plain_cents_by_bytes(field, slow))
            << form;
        EXPECT_EQ(fast, slow) << form;
    }
}

}  // namespace
}  // namespace px
