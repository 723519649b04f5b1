// Masks: numeric fields rounded and aligned, too-wide values, text fields
// and the menu line.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/decimal_digits.h"
#include "text/failure.h"
#include "text/masks.h"

namespace px {
namespace {

struct MaskCase {
    const char* mask;
    MaskValue value;
    const char* text;
};

TEST(FormatMask, NumericFields) {
    const std::vector<MaskCase> cases = {
        {"######.##", 0.f, "     0.00"},
        {"######.##", -12.5f, "   -12.50"},
        {"######.##", 1234567.f, "%1234567.00"},
        {"######.##", 0.125f, "     0.13"},
        {"######.##", 2.675f, "     2.67"},  // single 2.675 is a little below
        {"######.##", 2.675, "     2.68"},   // double 2.675 to 16 digits is a half
        {"######.##", -0.5f, "    -0.50"},
        {"######.##", 999999.996, "%1000000.00"},
        {"#####.##", 24.f, "   24.00"},
        {"#####.##", 23.999999910593033, "   24.00"},
        {"####.##", 7.25f, "   7.25"},
        {"###", 5.f, "  5"},
        {"###", 0.f, "  0"},
        {"###", 2.5f, "  3"},
        {"###", -12.f, "-12"},
        {"###", 1234.f, "%1234"},
        {"###", 1234567.f, "%1234567"},         // 4 too wide: still digits
        {"###", 12345678.f, "% 1.234568E+07"},  // 5 too wide: number-to-text's form
        {"###", -12345678.f, "%-1.234568E+07"},
        {"###", 12345678.0, "% 1.2345678D+07"},
        {"######.##", 1e10f, "% 1E+10"},
        {"#.##", -0.5f, "-.50"},
        {".##", 0.5f, ".50"},
        {"##.##", 0.004f, " 0.00"},
        {"##.##", 0.005, " 0.01"},
        {"##.##", 9.995, " 9.99"},  // 9.994999999999999 to 16 digits
        {"##.##", 9.9951, "10.00"},
        {"##.##", 99.995, "%100.00"},
        {"    #####.##", 12.5f, "       12.50"},
        {"TOTAL #####.## $", 3.f, "TOTAL     3.00 $"},
        {"##.", 12.f, "12."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_mask(c.mask, c.value), c.text) << "[" << c.mask << "]";
}

TEST(FormatMask, TextFieldsAndTheMenuLine) {
    EXPECT_EQ(format_mask("\\   \\", "AB"), "AB   ");
    EXPECT_EQ(format_mask("\\ \\", "ABCDEF"), "ABC");
    EXPECT_EQ(format_mask("\\\\", "ABCDEF"), "AB");
    // Menu line: number, two blanks, text padded to w + 1 with w = 5.
    const std::string menu = "##  \\    \\";
    EXPECT_EQ(format_mask(menu, {3, "QUIT"}), " 3  QUIT  ");
    EXPECT_EQ(format_mask(menu, {12, "ACCOUNTS"}), "12  ACCOUN");
    // Fields without a value end the text; extra values use the mask again.
    EXPECT_EQ(format_mask("A## B##", 1), "A 1 B");
    EXPECT_EQ(format_mask("<##>", {1, 2}), "< 1>< 2>");
    EXPECT_EQ(format_mask("a\\b", {}), "a\\b");
    EXPECT_THROW(format_mask("###", "X"), Failure);
    EXPECT_THROW(format_mask("\\ \\", 1), Failure);
}

// The money field without allocation against format_mask itself, in both
// precisions: every cent from -1000.00 to 1000.00 and from 99990.00 to
// 100010.00 (where the field runs over), the half cents and their
// neighbours (where the rounding turns), through the printing's mask; then
// values of every size and odd ones through masks of 2, 5 and 6 places
// before the point.
TEST(MoneyMask, GivesFormatMasksCharacters) {
    auto same = [](int before, const std::string& mask, double v) {
        ASSERT_EQ(money_mask(before, v, false).view(), format_mask(mask, v)) << mask << " " << v;
        const float f = static_cast<float>(v);
        if (std::isinf(f)) return;
        ASSERT_EQ(money_mask(before, f, true).view(), format_mask(mask, f)) << mask << " " << f;
    };
    auto every_cent = [&](int from, int to) {
        for (int c = from; c <= to; ++c) {
            for (double sign : {1.0, -1.0}) {
                const double cents = sign * c / 100.0, half = sign * (c + 0.5) / 100.0;
                for (double v : {cents, half, std::nextafter(half, 0.0), std::nextafter(half, 1e9)})
                    ASSERT_NO_FATAL_FAILURE(same(5, "#####.##", v));
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(every_cent(0, 100000));
    ASSERT_NO_FATAL_FAILURE(every_cent(9999000, 10001000));
    std::vector<double> values;
    std::mt19937_64 rng(1994);
    std::uniform_real_distribution<double> exponent(-5.0, 13.0);
    for (int i = 0; i < 100000; ++i) {
        const double v = std::pow(10.0, exponent(rng));
        values.push_back(i % 2 ? v : -v);
        values.push_back(std::round(v * 1000) / 1000);  // amounts typed with a few places
    }
    for (double v : {0.0,           -0.0,           1e-300,       -4e-3,
                     5e-3,          0.125,          1.005,        9.995,
                     99.995,        999.995,        9999.995,     99999.995,
                     99999.994,     999999.995,     9999999.995,  99999999.995,
                     999999999.995, 9999999999.995, 1e10,         1e10 - 0.005,
                     1e12,          1e15,           3.4e38,       1e300,
                     DBL_MAX,       DBL_MIN,        DBL_TRUE_MIN, 0.015,
                     0.025,         2.675,          1.115,        23.999999910593033})
        for (double s : {1.0, -1.0}) values.push_back(s * v);
    const std::vector<std::pair<int, std::string>> masks = {
        {2, "##.##"}, {5, "#####.##"}, {6, "######.##"}};
    for (const auto& [before, mask] : masks)
        for (double v : values) ASSERT_NO_FATAL_FAILURE(same(before, mask, v));
    for (double v : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_THROW(money_mask(5, v, false), Failure);
        EXPECT_THROW(format_mask("#####.##", v), Failure);
    }
}

TEST(MaskCents, RoundsTheSixteenDigitsHalfAwayFromZero) {
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {0.0, 0},
        {0.004, 0},
        {0.005, 1},
        {0.125, 13},
        {1.005, 101},
        {9.995, 999},
        {2.675, 268},
        {38.245f, 3824},
        {1e-300, 0},
        {99999.995, 10000000},
        {12345678901.234, 1234567890123},
        {99999999999999.99, 9999999999999998},  // the double is ...984375
    };
    for (const auto& [v, cents] : cases) EXPECT_EQ(mask_cents(v), cents) << v;
}

}  // namespace
}  // namespace px
