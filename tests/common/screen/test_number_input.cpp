// The number item of keyboard input: what counts as one number.
#include <gtest/gtest.h>

#include "screen/number_input.h"

namespace px {
namespace {

// An empty item counts as a number, and so do blanks between digits and an exponent with no
// digits, as in 1E+. After an ampersand octal digits may follow without the O, so &17 passes and
// &8 does not.
TEST(NumberItem, OneNumberWithNothingLeftOver) {
    struct Case {
        const char* item;
        bool number;
    } cases[] = {
        {"12", true},    {"-1", true},   {"+3", true},   {"7.5", true},   {".5", true},
        {"5.", true},    {"1 2", true},  {" 3 ", true},  {"1E3", true},   {"2.5d-1", true},
        {"1e", true},    {"&H1F", true}, {"&O17", true}, {"&17", true},   {"", true},
        {"ABC", false},  {"3X", false},  {"-", false},   {".", false},    {"1.2.3", false},
        {"&H", false},   {"&8", false},  {"1E+", true},  {"1E3X", false}, {"--1", false},
        {"\x9a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_number_item(c.item), c.number) << c.item;
}

}  // namespace
}  // namespace px
