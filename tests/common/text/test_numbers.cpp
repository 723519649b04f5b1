// Numbers as text: rounding to whole numbers, number-to-text in both
// precisions, text-to-number and fitting texts into fields.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/failure.h"
#include "text/masks.h"
#include "text/numbers.h"

namespace px {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNumber) {
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-2.5), -2);
    EXPECT_EQ(round_half_even(2.51), 3);
    EXPECT_EQ(round_half_even(11.5), 12);
    EXPECT_EQ(round_half_even(1e12), INT_MAX);
}

struct SingleCase {
    float value;
    const char* text;
};

TEST(NumberText, SinglePrecision) {
    const std::vector<SingleCase> cases = {
        {0.05f, " .05"},
        {-0.5f, "-.5"},
        {100.f, " 100"},
        {12.5f, " 12.5"},
        {0.f, " 0"},
        {-0.f, " 0"},
        {1234567.f, " 1234567"},
        {12345678.f, " 1.234568E+07"},
        {1e-8f, " 1E-08"},
        {1e-7f, " .0000001"},
        {0.1665f, " .1665"},
        {2.675f, " 2.675"},  // exact value a little below; 16 digits round up to it
        {0.7f, " .7"},       // .6999999881 rounds up through the nines
        {-1.5e-10f, "-1.5E-10"},
        {3e38f, " 3E+38"},
        {1.f / 3.f, " .3333333"},
        {74.f, " 74"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

struct DoubleCase {
    double value;
    const char* text;
};

TEST(NumberText, DoublePrecision) {
    const std::vector<DoubleCase> cases = {
        {5.0 / 100, " .05"},
        {6.5 / 100, " .065"},
        {7.0 / 100, " .07000000000000001"},
        {20.0 / 100, " .2"},
        {22.050000047683716, " 22.05000004768372"},
        {23.999999910593033, " 23.99999991059303"},
        {static_cast<double>(0.05f), " .05000000074505806"},
        {static_cast<double>(0.2f), " .2000000029802322"},
        {7.0, " 7"},
        {-0.0, " 0"},
        {1e15, " 1000000000000000"},
        {1e16, " 1D+16"},
        {1.0 / 3.0, " .3333333333333333"},
        {1.5e-16, " .00000000000000015"},
        {1.5e-17, " 1.5D-17"},
        {-1e-300, "-1D-300"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

struct ParseCase {
    const char* text;
    double value;
};

TEST(TextToNumber, ReadsTheNumberForms) {
    const std::vector<ParseCase> cases = {
        {"", 0},
        {"ABC", 0},
        {"   ", 0},
        {"-", 0},
        {".", 0},
        {" -3.75 ", -3.75},
        {"12,5", 12},
        {"  12.50   ", 12.5},
        {"1 2.5", 12.5},
        {"\t1\r\n2", 12},
        {"- 3", -3},
        {"+4", 4},
        {".5", 0.5},
        {"1.2.3", 1.2},
        {"5-", 5},
        {"1.5E2", 150},
        {"1.5e-2", 0.015},
        {"2D3", 2000},
        {"2d+1", 20},
        {"3E", 3},
        {"3E+", 3},
        {"1 E 2", 100},
        {"&H1F", 31},
        {"&hff", 255},
        {"&O17", 15},
        {"&17", 15},
        {"&18", 1},
        {"&H", 0},
        {"12X3", 12},
        {" 22.050000", 22.05},
        {" .07000000000000001 ", 0.07000000000000001},
        {" 23.999999", 23.999999},
    };
    for (const auto& c : cases) EXPECT_EQ(text_to_number(c.text), c.value) << "[" << c.text << "]";
}

// How much of a text the number takes: what is left over tells a field that
// is one number from one with something else in it.
TEST(TextToNumber, LengthOfTheNumberRead) {
    const struct {
        std::string text;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"ABC", 0},
        {"-", 0},
        {"+ ", 0},
        {".", 0},
        {"E5", 0},
        {" -3.75 ", 6},
        {"  12.50   ", 7},
        {"1 2.5", 5},
        {"- 3", 3},
        {"12,5", 2},
        {"1.2.3", 3},
        {"5-", 1},
        {"5.", 2},
        {".5", 2},
        {"1.5E2", 5},
        {"1 E 2 ", 5},
        {"2d+1", 4},
        {"3E", 1},
        {"3E+", 1},
        {" 1.234568E", 9},
        {"&H1F", 4},
        {"&hff ", 4},
        {"&O17", 4},
        {"&17", 3},
        {"&18", 2},
        {"&H", 0},
        {"&", 0},
        {"12X3", 2},
        {std::string(10, '\0'), 0},
        {std::string("\0005", 2), 0},       // a zero byte, then a digit
        {std::string("5\0\0\0007", 5), 1},  // a digit after the zero bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(number_text_length(c.text), c.length) << "[" << c.text << "]";
        // What is left over adds nothing to the number.
        EXPECT_EQ(text_to_number(c.text.substr(0, c.length)), text_to_number(c.text))
            << "[" << c.text << "]";
    }
}

TEST(TextToNumber, ZeroBytesAreNotBlanks) {
    EXPECT_EQ(text_to_number(std::string(10, '\0')), 0);
    EXPECT_EQ(text_to_number(std::string("\0"
                                         "5",
                                         2)),
              0);
}

TEST(TextToNumber, DecimalsAreCorrectlyRounded) {
    // Many digits and long exponents must land on the nearest double.
    EXPECT_EQ(text_to_number("0.1000000000000000055511151231257827"), 0.1);
    EXPECT_EQ(text_to_number("123456789012345678901234567890"), 123456789012345678901234567890.0);
    EXPECT_EQ(text_to_number("1 2 3 4 5 6 7 8 9 . 0 1 E 0 1"), 1234567890.1);
    EXPECT_EQ(static_cast<float>(text_to_number(number_text(0.1665f))), 0.1665f);
}

TEST(NumberText, ANumberTooLargeForItsPrecisionIsAnOverflow) {
    // 1E39 typed into a single-precision amount: no text that would read back as 0.
    const float too_large = static_cast<float>(text_to_number("1E39"));
    EXPECT_THROW(number_text(too_large), Failure);
    EXPECT_THROW(format_mask("######.##", too_large), Failure);
    EXPECT_THROW(number_text(text_to_number("1D400")), Failure);
    EXPECT_EQ(number_text(text_to_number("1D300")), " 1D+300");
}

TEST(NumberText, DoubleKeepsTheSixteenDigitsPrintfGives) {
    // The stored text of a double is its value to 16 significant digits:
    // reading it back must give what printf's 16 digits give.
    std::mt19937_64 random(1995);
    std::uniform_real_distribution<double> exponent(-12, 15);
    for (int i = 0; i < 100000; ++i) {
        const double v = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.15e", v);
        ASSERT_EQ(text_to_number(number_text(v)), std::strtod(digits, nullptr)) << digits;
    }
}

TEST(TextToNumber, ShortFieldsAgreeWithStrtod) {
    // Record fields are short decimals; every form of them must give the
    // double strtod gives, to the last bit.
    std::mt19937_64 random(1994);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string text = random() % 4 == 0 ? "-" : " ";
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        ASSERT_EQ(text_to_number(text), std::strtod(text.c_str(), nullptr)) << "[" << text << "]";
    }
}

// number_chars against number_text: every whole number to 200,000 and a
// few past the seven digits, every hundredth to 2,000, and floats of every
// exponent drawn by their bits.
TEST(NumberChars, GivesNumberTextsCharacters) {
    std::vector<float> values;
    for (int i = -200000; i <= 200000; ++i) values.push_back(static_cast<float>(i));
    for (int i = -200000; i <= 200000; ++i) values.push_back(static_cast<float>(i / 100.0));
    for (float v :
         {9999999.f,     9999999.5f, 10000000.f,  16777216.f, 0.1f,       1e-7f,      1.5e-7f,
          9.9999999e-7f, 0.5f,       2.675f,      1e10f,      1e38f,      FLT_MAX,    FLT_MIN,
          FLT_TRUE_MIN,  -0.0f,      0.99999994f, 0.9999999f, 999999.94f, 1234567.8f, 12345678.f})
        for (float s : {1.f, -1.f}) values.push_back(s * v);
    std::mt19937 rng(1994);
    for (int i = 0; i < 400000; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(rng());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (float v : values) ASSERT_EQ(number_chars(v).view(), number_text(v)) << v;
    EXPECT_THROW(number_chars(std::numeric_limits<float>::infinity()), Failure);
    EXPECT_THROW(number_chars(std::nanf("")), Failure);
}

TEST(Fit, CutsOrPads) {
    EXPECT_EQ(fit_left("SMITH", 8), "SMITH   ");
    EXPECT_EQ(fit_right("SMITH", 8), "   SMITH");
    EXPECT_EQ(fit_left(" 22.05000004768372", 10), " 22.050000");
    EXPECT_EQ(fit_right(" 22.05000004768372", 10), " 22.050000");
    EXPECT_EQ(fit_left("", 3), "   ");
    EXPECT_EQ(fit_right("ABC", 0), "");
}

}  // namespace
}  // namespace px
