// Masks: numeric fields rounded and aligned, too-wide values, text fields
// and the menu line.
#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace px
