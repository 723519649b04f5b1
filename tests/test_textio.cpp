/*
 * Checks how numbers and text become characters on a printer, a screen or in a file, and how typed
 * or stored characters become values again. The conversion and mask tests are mostly tables of
 * plain calls. The output tests chain items through PrinterOut, ScreenOut and FileOut and compare
 * the exact bytes or cells, with the current column deciding where zones and line breaks fall. The
 * input tests queue keys on the fake platform before calling the reader, then check both the
 * result and what the screen shows. The ItemReader tests read one buffer in sequence, so a read
 * starts where the one before it stopped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "common/textio.h"
#include "support/fake_platform.h"

namespace px {
namespace {

// Rows read back from the fake screen come without their trailing blanks, so expected text must
// lose them too: an empty answer to "NAME: " is compared as "NAME:". A string of blanks becomes
// empty.
std::string without_trailing_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNumber) {
    // 2.5 lies midway between 2 and 3 and goes to the even 2, while 3.5 goes to 4. A value off the
    // midpoint, such as 2.51, rounds to the nearest as usual.
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-2.5), -2);
    EXPECT_EQ(round_half_even(2.51), 3);
    EXPECT_EQ(round_half_even(11.5), 12);
    // A value beyond the range of int stops at INT_MAX; converting it directly would be undefined
    // behaviour in C++.
    EXPECT_EQ(round_half_even(1e12), INT_MAX);
}

// The value is a float on purpose: its type picks the seven-digit form of number_text, and a
// double member would pick the sixteen-digit one.
struct SingleCase {
    float value;
    const char* text;
};

TEST(NumberText, SinglePrecision) {
    // Seven digits decide the form. 1234567 still fits and stays plain, while 12345678 is rounded
    // to 1.234568 and gets an exponent. On the small side .0000001 uses seven decimals, and 1E-08
    // would need eight. A number that is not negative has a blank in place of the sign, and
    // negative zero counts as zero.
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
    // Sixteen digits make the inexact binary value of 7.0 / 100 visible, where 6.5 / 100 still
    // looks round. 1E15 has sixteen digits and stays plain; 1E16 would need seventeen and changes
    // to the D exponent. Small values stay plain up to seventeen decimals, as 1.5e-16 does, and
    // 1.5e-17 would need eighteen.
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
    // Reading stops at the first character that cannot continue the number, so "12X3" gives 12 and
    // "1.2.3" gives 1.2. Blanks, tabs and line ends between digits are skipped: "1 2.5" is 12.5.
    // Text without a number gives 0, not an error, and an exponent letter without digits is
    // ignored. After "&" or "&O" the digits are octal, so "&18" stops at the 8 and gives 1.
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
    // The comparison is exact, with no tolerance: a result one bit off the literal's double fails.
    for (const auto& c : cases) EXPECT_EQ(text_to_number(c.text), c.value) << "[" << c.text << "]";
}

TEST(TextToNumber, ZeroBytesAreNotBlanks) {
    EXPECT_EQ(text_to_number(std::string(10, '\0')), 0);
    // The literal is split because "\05" would be a single octal escape, and the length 2 is given
    // because the string would otherwise end at the zero byte. A blank before the 5 would be
    // skipped; the zero byte ends the number and leaves 0.
    EXPECT_EQ(text_to_number(std::string("\0"
                                         "5",
                                         2)),
              0);
}

TEST(TextToNumber, DecimalsAreCorrectlyRounded) {
    // Many digits and long exponents must land on the nearest double.
    EXPECT_EQ(text_to_number("0.1000000000000000055511151231257827"), 0.1);
    // Thirty digits exceed a 64-bit integer, so a reader that collects digits in one must handle
    // the excess without losing the correct rounding.
    EXPECT_EQ(text_to_number("123456789012345678901234567890"), 123456789012345678901234567890.0);
    // Blanks are skipped inside the exponent as well: this reads as 123456789.01 times ten.
    EXPECT_EQ(text_to_number("1 2 3 4 5 6 7 8 9 . 0 1 E 0 1"), 1234567890.1);
    // Seven digits are enough here to bring back the same float, although the text is read as a
    // double first.
    EXPECT_EQ(static_cast<float>(text_to_number(number_text(0.1665f))), 0.1665f);
}

TEST(NumberText, ANumberTooLargeForItsPrecisionIsAnOverflow) {
    // 1E39 typed into a single-precision amount: no text that would read back as 0.
    const float too_large = static_cast<float>(text_to_number("1E39"));
    // The largest float is about 3.4E38, so with IEEE arithmetic 1E39 turns into infinity when
    // narrowed. Both ways of making text must refuse it.
    EXPECT_THROW(number_text(too_large), Failure);
    EXPECT_THROW(format_mask("######.##", too_large), Failure);
    // 1D400 is beyond double as well. The Failure may come from either of the nested calls; the
    // next line shows that a large value within range still passes both.
    EXPECT_THROW(number_text(text_to_number("1D400")), Failure);
    EXPECT_EQ(number_text(text_to_number("1D300")), " 1D+300");
}

TEST(NumberText, DoubleKeepsTheSixteenDigitsPrintfGives) {
    // The stored text of a double is its value to 16 significant digits:
    // reading it back must give what printf's 16 digits give.
    std::mt19937_64 random(1995);
    // The exponent is drawn evenly, not the value, so small magnitudes are tried as often as large
    // ones. The fixed seed above repeats the same numbers on every run with the same library.
    std::uniform_real_distribution<double> exponent(-12, 15);
    for (int i = 0; i < 100000; ++i) {
        const double v = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
        char digits[64];
        // One digit before the point and fifteen after it make the sixteen significant digits to
        // compare with.
        std::snprintf(digits, sizeof digits, "%.15e", v);
        // ASSERT ends the test at the first mismatch, which avoids up to 100000 messages for one
        // fault.
        ASSERT_EQ(text_to_number(number_text(v)), std::strtod(digits, nullptr)) << digits;
    }
}

TEST(TextToNumber, ShortFieldsAgreeWithStrtod) {
    // Record fields are short decimals; every form of them must give the
    // double strtod gives, to the last bit.
    std::mt19937_64 random(1994);
    for (int i = 0; i < 200000; ++i) {
        // The lengths run from 1 to 18 digits, beyond the fifteen that a double is sure to keep,
        // so correct rounding matters in the longer ones.
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string text = random() % 4 == 0 ? "-" : " ";
        // The point may fall before any digit or be absent. With three digits the draw is 0 to 3:
        // 0 gives ".123", and 3 matches no digit position, so the text is a whole number.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        ASSERT_EQ(text_to_number(text), std::strtod(text.c_str(), nullptr)) << "[" << text << "]";
    }
}

// The two functions differ only in where they pad. Text that is too long loses its right end in
// both, so a number keeps its leading digits.
TEST(Fit, CutsOrPads) {
    EXPECT_EQ(fit_left("SMITH", 8), "SMITH   ");
    EXPECT_EQ(fit_right("SMITH", 8), "   SMITH");
    EXPECT_EQ(fit_left(" 22.05000004768372", 10), " 22.050000");
    EXPECT_EQ(fit_right(" 22.05000004768372", 10), " 22.050000");
    EXPECT_EQ(fit_left("", 3), "   ");
    EXPECT_EQ(fit_right("ABC", 0), "");
}

// The value keeps the type it was written with, float, double or text. That matters for rounding:
// 2.675f and 2.675 give different cents in the table below.
struct MaskCase {
    const char* mask;
    MaskValue value;
    const char* text;
};

TEST(FormatMask, NumericFields) {
    // Halves are rounded away from zero here, unlike in round_half_even: 0.125 gives 0.13 and 2.5
    // gives 3. The width is checked after rounding, so 999999.996 grows to 1000000.00, no longer
    // fits six places and is printed in full behind a percent sign. When the sign needs the last
    // free place, the zero before the point is dropped: "#.##" shows -0.5 as -.50. Characters
    // outside the field are copied as they are.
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
        {"###", 1234567.f, "%1234567"},        // 4 too wide: still digits
        {"###", 12345678.f, "%1.234568E+07"},  // 5 too wide: exponent form
        {"###", -12345678.f, "%-1.234568E+07"},
        {"###", 12345678.0, "%1.2345678D+07"},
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
    // A text field is as wide as its two backslashes plus the blanks between them, here 1 + 3 + 1
    // = 5. Shorter text is padded on the right and longer text is cut.
    EXPECT_EQ(format_mask("\\   \\", "AB"), "AB   ");
    EXPECT_EQ(format_mask("\\ \\", "ABCDEF"), "ABC");
    EXPECT_EQ(format_mask("\\\\", "ABCDEF"), "AB");
    // Menu line: number, two blanks, text padded to w + 1 with w = 5.
    const std::string menu = "##  \\    \\";
    // The text field has four blanks between its backslashes and so is six wide: QUIT gets two
    // blanks, and ACCOUNTS below is cut to ACCOUN.
    EXPECT_EQ(format_mask(menu, {3, "QUIT"}), " 3  QUIT  ");
    EXPECT_EQ(format_mask(menu, {12, "ACCOUNTS"}), "12  ACCOUN");
    // Fields without a value end the text; extra values use the mask again.
    EXPECT_EQ(format_mask("A## B##", 1), "A 1 B");
    EXPECT_EQ(format_mask("<##>", {1, 2}), "< 1>< 2>");
    // A backslash without a partner opens no field and is copied as ordinary text.
    EXPECT_EQ(format_mask("a\\b", {}), "a\\b");
    // A value of the wrong kind for its field is refused in both directions, not converted.
    EXPECT_THROW(format_mask("###", "X"), Failure);
    EXPECT_THROW(format_mask("\\ \\", 1), Failure);
}

// Printer output captured from the fake platform.
struct PrinterFixture : ::testing::Test {
    // Keep the members in this order. They are built from top to bottom and destroyed in reverse:
    // the platform needs the directory, the job comes from the platform, and the writer refers to
    // the job.
    TempDir dir;
    FakePlatform fake{dir.path()};
    std::unique_ptr<PrintJob> job = fake.open_print_job();
    PrinterOut out{*job};
};

TEST_F(PrinterFixture, ZonesAdvanceToTheNextFourteenColumnStop) {
    struct ZoneCase {
        int from;  // column before the zone joiner
        int to;    // column after it; 1 means the line was ended
    };
    // Columns count from 1 and the stops are 15, 29, 43 and 57. From column 57 on the line is
    // ended, since after the next stop, 71, fewer than fourteen columns would remain.
    const std::vector<ZoneCase> cases = {{1, 15},  {2, 15},  {14, 15}, {15, 29}, {28, 29}, {43, 57},
                                         {44, 57}, {56, 57}, {57, 1},  {60, 1},  {80, 1}};
    for (const auto& c : cases) {
        fake.printed.clear();
        // Brings the column back to 1 whatever the previous case left, so that from - 1 characters
        // put it exactly at from.
        out.end_line();
        out.text(std::string(static_cast<std::size_t>(c.from - 1), 'x'));
        ASSERT_EQ(out.column(), c.from);
        // Cleared a second time so that the comparison sees only what zone() sent, without the
        // filler.
        fake.printed.clear();
        out.zone();
        EXPECT_EQ(out.column(), c.to) << "from " << c.from;
        const std::string expected =
            c.to == 1 ? "\r\n" : std::string(static_cast<std::size_t>(c.to - c.from), ' ');
        EXPECT_EQ(fake.printed, expected) << "from " << c.from;
    }
}

TEST_F(PrinterFixture, StatementHeadingLine) {
    // The date text takes 19 columns and leaves the column at 20. The first zone adds 9 blanks to
    // reach 29, the empty item adds none, and the second zone adds 14 to reach 43: 23 blanks
    // together.
    out.text("Today is 03-15-1994").zone().text("").zone().text("       *** STATEMENT ***");
    out.end_line();
    EXPECT_EQ(fake.printed,
              "Today is 03-15-1994" + std::string(23, ' ') + "       *** STATEMENT ***\r\n");
}

TEST_F(PrinterFixture, AnItemThatDoesNotFitStartsANewLine) {
    out.text(std::string(75, 'a')).text("bcdef");  // exactly fills 80
    // Column 81 means a full line whose end is still owed. The next item that prints something
    // sends the line end first.
    EXPECT_EQ(out.column(), 81);
    out.text("g");                                            // nothing left on the line
    out.text(std::string(73, 'h')).number(12345.f);           // " 12345 " needs 7, 6 left
    out.text(std::string(68, 'i')).masked("######.##", 5.f);  // 9 columns, 5 left
    out.text("").end_line();                                  // an empty item always fits
    EXPECT_EQ(fake.printed, std::string(75, 'a') + "bcdef\r\ng" + std::string(73, 'h') +
                                "\r\n 12345 " + std::string(68, 'i') + "\r\n     5.00\r\n");
}

TEST_F(PrinterFixture, LongItemsWrapAtColumnEighty) {
    // An item longer than a whole line cannot be moved to a fresh one, so it is split after 80
    // characters and the remaining five follow on the next line.
    out.text(std::string(85, 'x')).end_line();
    out.text(std::string(80, 'y')).end_line();  // a full line ends once, not twice
    out.text(std::string(81, 'z')).end_line();  // one past the line
    EXPECT_EQ(fake.printed, std::string(80, 'x') + "\r\nxxxxx\r\n" + std::string(80, 'y') + "\r\n" +
                                std::string(80, 'z') + "\r\nz\r\n");
}

TEST_F(PrinterFixture, FormFeedIsALineOfItsOwn) {
    out.text("END").end_line();
    // The form feed brings its own line end, so NEXT begins at column 1 and not behind the control
    // character.
    out.form_feed();
    out.text("NEXT").end_line();
    EXPECT_EQ(fake.printed, "END\r\n\f\r\nNEXT\r\n");
}

TEST_F(PrinterFixture, PrinterFailureReachesTheCaller) {
    // The fake printer accepts three characters and then fails. The Failure may come from either
    // call in the chain, and the characters already taken stay recorded.
    fake.printer_fails_after = 3;
    EXPECT_THROW(out.text("ABCDEF").end_line(), Failure);
    EXPECT_EQ(fake.printed, "ABC");
}

TEST(ScreenOut, PrintsAtTheCursorWithTheSameRules) {
    TempDir dir;
    FakePlatform fake(dir.path());
    Console& screen = fake.screen();
    ScreenOut out(screen);
    // The cursor is moved after the writer was built, so the writer must follow the console's
    // position and not a column it remembered earlier.
    screen.locate(5, 23);
    // From column 23 the 19 characters end at column 41 and leave the cursor at 42. The next zone
    // starts at 43, one blank away; the number's sign place takes 43 and its digit lands in 44.
    out.text("SALES TAX       = %").zone().number(5.f).end_line();
    EXPECT_EQ(fake.row(5),
              std::string(22, ' ') + "SALES TAX       = %" + std::string(1, ' ') + " 5");
    EXPECT_EQ(screen.row(), 6);
    EXPECT_EQ(screen.col(), 1);
    EXPECT_EQ(screen.at(5, 43).ch, ' ');
    EXPECT_EQ(screen.at(5, 44).ch, '5');

    // A full row leaves the cursor past column 80: any item starts the next row.
    screen.locate(10, 1);
    out.text(std::string(80, 'x'));
    EXPECT_EQ(out.column(), 81);
    // Y takes column 1 of row 11, and the zone then moves the cursor from 2 to 15 without leaving
    // the row.
    out.text("Y").zone();
    EXPECT_EQ(fake.row(11), "Y");
    EXPECT_EQ(screen.row(), 11);
    EXPECT_EQ(screen.col(), 15);
    screen.locate(12, 57);
    out.zone();
    EXPECT_EQ(screen.row(), 13);
    EXPECT_EQ(screen.col(), 1);
}

TEST(FileOut, WritesLinesWithoutAWidth) {
    FileOut out;
    // The number gets a blank behind it as well as the sign place in front, and both are stored in
    // the file.
    out.number(5.0 / 100).end_line();
    out.text("PETAL SHOP").end_line();
    // These 101 characters stay on one line, where the printer would have broken it after 80.
    out.text(std::string(100, 'x')).text("y").end_line();
    out.number(7.0 / 100).end_line();
    EXPECT_EQ(out.bytes(),
              " .05 \r\nPETAL SHOP\r\n" + std::string(100, 'x') + "y\r\n .07000000000000001 \r\n");
    EXPECT_EQ(out.column(), 1);
}

// Keyboard input against the scripted platform.
struct InputFixture : ::testing::Test {
    // The directory must come before the platform that uses its path, and the platform before the
    // reference to its screen.
    TempDir dir;
    FakePlatform fake{dir.path()};
    Console& screen = fake.screen();
};

TEST_F(InputFixture, LineInputEditsAndEchoes) {
    struct EditCase {
        std::vector<std::string> keys;
        std::string result;
    };
    const std::string A = "A", B = "B", X = "X", Y = "Y", sp = " ", comma = ",";
    // Typing inserts at first: after left, X goes before B. The insert key switches to
    // overwriting, so in "AXY" the X replaces B and Y is appended. Escape empties the line, delete
    // at the end and backspace at the start do nothing, and left stops at the first character.
    // Keys without a meaning here, such as up, tab or a control character, leave no trace.
    const std::vector<EditCase> cases = {
        {{A, B, key::left, X}, "AXB"},
        {{A, B, key::backspace}, "A"},
        {{key::backspace, A}, "A"},
        {{A, B, key::home, key::del}, "B"},
        {{A, B, key::del}, "AB"},
        {{A, B, key::home, X, key::end, Y}, "XABY"},
        {{A, B, key::left, key::insert, X, Y}, "AXY"},
        {{A, B, key::escape, X}, "X"},
        {{A, key::left, key::left, key::right, key::right, B}, "AB"},
        {{A, key::up, key::f(1), "\t", "\x01", B}, "AB"},
        {{sp, A, comma, sp}, " A, "},
        {{}, ""},
    };
    for (const auto& c : cases) {
        screen.cls();
        screen.locate(4, 10);
        for (const auto& k : c.keys) fake.press(k);
        // The keys are all queued before the call, because line_input takes them from the script
        // and returns when it meets enter.
        fake.press(key::enter);
        EXPECT_EQ(line_input(fake, "NAME: "), c.result);
        // The row must match the edited line exactly, so cells freed by a deletion or by escape
        // have to be blanked.
        EXPECT_EQ(fake.row(4), without_trailing_blanks(std::string(9, ' ') + "NAME: " + c.result));
        EXPECT_EQ(screen.row(), 5);
        EXPECT_EQ(screen.col(), 1);
        EXPECT_FALSE(screen.cursor_visible());
    }
}

TEST_F(InputFixture, EchoUsesTheCurrentColourAndShowsTheCursor) {
    screen.locate(11, 20);
    screen.colour(10, 0);
    fake.type("AB").press(key::left);
    // No enter is queued. When the script runs out, RunEnded leaves line_input in the middle of an
    // entry, which lets the lines below see the colour, the visible cursor and its place on the B.
    EXPECT_THROW(line_input(fake, ""), RunEnded);
    EXPECT_EQ(screen.at(11, 20).fg, 10);
    EXPECT_EQ(screen.at(11, 21).ch, 'B');
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.row(), 11);
    EXPECT_EQ(screen.col(), 21);
}

TEST_F(InputFixture, LongLinesWrapAndScrollAtTheBottom) {
    screen.locate(24, 71);
    const std::string typed(100, 'q');
    // The S is typed at the front of text that already spans several rows, so the whole answer has
    // to shift by one cell across the row ends.
    fake.type(typed).press(key::home).type("S").line("");
    EXPECT_EQ(line_input(fake, "PROMPT? "), "S" + typed);
    // From column 79 of row 24 the text needs rows 24 to 26: one scroll while
    // typing, one more for the line end on the bottom row.
    EXPECT_EQ(fake.row(22), std::string(70, ' ') + "PROMPT? Sq");
    // The 101 characters divide into 2 behind the prompt, 80 here and 19 on the row below.
    EXPECT_EQ(fake.row(23), std::string(80, 'q'));
    EXPECT_EQ(fake.row(24), std::string(19, 'q'));
    EXPECT_EQ(fake.row(25), "");
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.col(), 1);
}

TEST_F(InputFixture, DeletingAcrossARowBoundaryRedraws) {
    screen.locate(1, 75);
    // Six cells remain in row 1 from column 75, so the digits start as 012345 and 6789. Two
    // deletions pull 6 and 7 up a row, and the last two cells of the second row must be blanked.
    fake.type("0123456789").press(key::home).press(key::del).press(key::del).line("");
    EXPECT_EQ(line_input(fake, ""), "23456789");
    EXPECT_EQ(fake.row(1), std::string(74, ' ') + "234567");
    EXPECT_EQ(fake.row(2), "89");
}

TEST_F(InputFixture, TextEndingInColumnEightyMovesToTheNextRowOnce) {
    screen.locate(25, 1);
    fake.line(std::string(80, 'z'));
    EXPECT_EQ(line_input(fake, ""), std::string(80, 'z'));
    // The full row scrolls up once. If the enter added a second line end after the wrap, the text
    // would be in row 23.
    EXPECT_EQ(fake.row(24), std::string(80, 'z'));
    EXPECT_EQ(fake.row(25), "");
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.col(), 1);

    // A prompt that fills its row: the answer starts on the next one.
    screen.cls();
    screen.locate(3, 71);
    fake.line("");
    EXPECT_EQ(line_input(fake, "0123456789"), "");
    // The prompt's ten characters end in column 80. The wrap and the empty answer's enter together
    // move down one row, not two.
    EXPECT_EQ(screen.row(), 4);
    EXPECT_EQ(screen.col(), 1);
}

TEST_F(InputFixture, LineInputStopsAt255Characters) {
    fake.type(std::string(260, 'k')).line("");
    EXPECT_EQ(line_input(fake, ""), std::string(255, 'k'));
    // Five of the 260 characters are refused, with one beep apiece, and enter still ends the line.
    EXPECT_EQ(fake.beeps, 5);
}

TEST_F(InputFixture, ItemInputSplitsAtCommas) {
    struct ItemCase {
        std::string line;
        std::vector<std::string> items;
    };
    // Blanks around a plain item are dropped, while quotes protect blanks and commas inside them.
    // Without a closing quote the item runs to the end of the line. An empty line is one empty
    // item, not zero items.
    const std::vector<ItemCase> cases = {
        {"  SMITH  ", {"SMITH"}},       {"", {""}},
        {"\" A, B \"", {" A, B "}},     {"  \"Q\"  ", {"Q"}},
        {"\"OPEN, END", {"OPEN, END"}},
    };
    for (const auto& c : cases) {
        screen.cls();
        fake.line(c.line);
        EXPECT_EQ(item_input(fake, "ENTER NEW STREET /RFD ", 1), c.items) << c.line;
        EXPECT_EQ(fake.row(1), without_trailing_blanks("ENTER NEW STREET /RFD ? " + c.line));
    }
    fake.line("A , B");
    EXPECT_EQ(item_input(fake, "TWO", 2), (std::vector<std::string>{"A", "B"}));
}

TEST_F(InputFixture, ItemInputRedoesAWrongCount) {
    // The first line holds two items where one is wanted, and the second has text after the
    // closing quote. Both are rejected whole, and the third is accepted.
    fake.line("SMITH, JOHN").line("\"Q\" X").line("SMITH");
    EXPECT_EQ(item_input(fake, "ENTER NEW LASTNAME ", 1), std::vector<std::string>{"SMITH"});
    EXPECT_EQ(fake.row(1), "ENTER NEW LASTNAME ? SMITH, JOHN");
    EXPECT_EQ(fake.row(2), "");
    EXPECT_EQ(fake.row(3), "Redo from start");
    EXPECT_EQ(fake.row(4), "ENTER NEW LASTNAME ? \"Q\" X");
    // A rejected line uses three rows: the prompt, a blank row and the message. The prompts
    // therefore stand in rows 1, 4 and 7, and the cursor ends in row 8.
    EXPECT_EQ(fake.row(6), "Redo from start");
    EXPECT_EQ(fake.row(7), "ENTER NEW LASTNAME ? SMITH");
    EXPECT_EQ(screen.row(), 8);
}

TEST_F(InputFixture, HiddenInputCountsCharactersOnly) {
    screen.locate(3, 3);
    fake.type("38").press(key::up).type("1\r");
    // Four characters are wanted and the up key is not one of them. The carriage return does
    // count, and it does not end the input early.
    EXPECT_EQ(hidden_input(fake, 4), "381\r");
    EXPECT_EQ(fake.row(3), "");
    EXPECT_EQ(screen.col(), 3);
    EXPECT_EQ(fake.keys_left(), 0u);
}

TEST(ItemReader, TextItemsCrossLineEnds) {
    ItemReader in(" .05 \r\nSMITH, JONES\r\nX\r\n");
    // The blanks around the number are dropped, and both the comma and the line end separate
    // items, so four reads take items from three lines.
    EXPECT_EQ(in.read_text(), ".05");
    EXPECT_EQ(in.read_text(), "SMITH");
    EXPECT_EQ(in.read_text(), "JONES");
    EXPECT_EQ(in.read_text(), "X");
    EXPECT_TRUE(in.at_end());
    // Past the end, all three kinds of read throw; an empty result would look like a stored empty
    // item.
    EXPECT_THROW(in.read_text(), Failure);
    EXPECT_THROW(in.read_number(), Failure);
    EXPECT_THROW(in.read_line(), Failure);
}

TEST(ItemReader, NumbersEndAtABlank) {
    // A comma in the city line shifts the settings: the phone line is read
    // as the FTD rate.
    ItemReader in(" .05 \r\nPETAL\r\nMAIN\r\nSPRINGFIELD, IL 60000\r\n800 999 9999\r\n .2 \r\n");
    EXPECT_FLOAT_EQ(static_cast<float>(in.read_number()), 0.05f);
    EXPECT_EQ(in.read_text(), "PETAL");
    EXPECT_EQ(in.read_text(), "MAIN");
    EXPECT_EQ(in.read_text(), "SPRINGFIELD");
    EXPECT_EQ(in.read_text(), "IL 60000");
    // A number ends at a blank, so the single phone line serves three reads. A text item keeps its
    // inner blanks, as "IL 60000" did.
    EXPECT_EQ(in.read_number(), 800);
    EXPECT_EQ(in.read_number(), 999);
    EXPECT_EQ(in.read_number(), 9999);
    EXPECT_EQ(in.read_number(), 0.2);
    EXPECT_TRUE(in.at_end());
}

TEST(ItemReader, QuotesLineFormsAndWholeLines) {
    // The blanks between the closing quote and the comma are skipped with the comma. A lone \n, a
    // lone \r and the pair \r\n end a line equally, and a last line needs no line end.
    ItemReader in("\"A, B\"  ,C\n  \r\nlast line  \rnext\nno end");
    EXPECT_FALSE(in.at_end());
    EXPECT_EQ(in.read_text(), "A, B");
    EXPECT_EQ(in.read_text(), "C");
    // Whole lines keep their blanks, unlike items, so this one comes back as two blanks.
    EXPECT_EQ(in.read_line(), "  ");
    EXPECT_EQ(in.read_line(), "last line  ");
    EXPECT_EQ(in.read_line(), "next");
    EXPECT_EQ(in.read_line(), "no end");
    EXPECT_TRUE(in.at_end());
    EXPECT_THROW(in.read_line(), Failure);

    ItemReader empty("");
    EXPECT_TRUE(empty.at_end());
    EXPECT_THROW(empty.read_text(), Failure);
}

TEST(ItemReader, ALineOfBlanksIsAnEmptyItem) {
    ItemReader in(" .05 \r\nPETAL\r\n   \r\nCITY\r\n\r\n");
    EXPECT_EQ(in.read_number(), 0.05);
    EXPECT_EQ(in.read_text(), "PETAL");
    // The line of blanks counts as an item; skipping it would return CITY here and shift every
    // later field by one.
    EXPECT_EQ(in.read_text(), "");
    EXPECT_EQ(in.read_text(), "CITY");
    // at_end() does not count the empty line that is still left. A read can take it all the same
    // and gets 0, and the read after that throws.
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(in.read_number(), 0);
    EXPECT_THROW(in.read_number(), Failure);
}

}  // namespace
}  // namespace px
