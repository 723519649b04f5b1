/*
 * Pins down the text-mode building blocks cell by cell: boxes, centred lines, the message line,
 * the menu, the yes/no question and the file-failure screen. The drawing tests work on a bare
 * Console and compare frames as code page 437 bytes. The key tests script a FakeScreenIo first and
 * then make the call, which reads keys until it has an answer. When the script runs dry the wait
 * throws RunEnded, and several tests rely on this to look at a screen before it is cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen_kit.h"
#include "support/fake_screen.h"
#include "support/screen_check.h"

namespace px {
namespace {

// The third item is the longest at 29 characters, its leading blank included, so a menu of three
// or more of these has the same width however many it shows.
const std::vector<std::string> eight_items = {
    " Search or Create Account",    " Print monthly invoices",    " Detailed Account information",
    " Backup Account information ", " Begin New Year Accounting", " Change Account information",
    " Utilities Menu functions",    " Close all files and EXIT",
};

std::string repeat(char ch, int n) {
    return std::string(static_cast<std::size_t>(n), ch);
}

// With a last argument of 1, dividers go three rows below the top and two above the bottom: 1 + 3
// = 4 and 24 - 2 = 22.
TEST(DrawBox, MenuFrameHasDividersOnRows4And22) {
    Console screen;
    screen.print_at(10, 40, "X");  // the inside is never cleared
    draw_box(screen, 1, 1, 24, 79, 1);

    EXPECT_EQ(screen.text(1).substr(0, 79), "\xC9" + repeat('\xCD', 77) + "\xBB");
    EXPECT_EQ(screen.text(24).substr(0, 79), "\xC8" + repeat('\xCD', 77) + "\xBC");
    for (int row : {4, 22})
        EXPECT_EQ(screen.text(row).substr(0, 79), "\xCC" + repeat('\xCD', 77) + "\xB9") << row;
    for (int row : {2, 3, 5, 21, 23}) {
        EXPECT_EQ(screen.at(row, 1).ch, 0xBA) << row;
        EXPECT_EQ(screen.at(row, 79).ch, 0xBA) << row;
        EXPECT_EQ(screen.at(row, 2).ch, ' ') << row;
    }
    EXPECT_EQ(screen.at(10, 40).ch, 'X');
    EXPECT_EQ(screen.at(1, 80).ch, ' ');
}

// Writing the last cell of row 25 would normally push the screen up a line; TOP still on row 1
// shows that it did not.
TEST(DrawBox, FrameReachingTheLastCellDoesNotScroll) {
    Console screen;
    screen.print_at(1, 1, "TOP");
    draw_box(screen, 20, 1, 25, 80, 0);
    EXPECT_EQ(screen.utf8(1), "TOP");
    EXPECT_EQ(screen.at(25, 1).ch, 0xC8);
    EXPECT_EQ(screen.at(25, 80).ch, 0xBC);
    EXPECT_EQ(screen.at(20, 80).ch, 0xBB);
}

TEST(DrawBox, SmallBoxes) {
    struct Case {
        int top, bottom, dividers;
        std::vector<std::string> rows;  // columns 5 to 9 of rows top..bottom
    };
    const std::string top = "\xC9\xCD\xCD\xCD\xBB", side = "\xBA   \xBA",
                      bottom = "\xC8\xCD\xCD\xCD\xBC", divider = "\xCC\xCD\xCD\xCD\xB9";
    // The divider rule holds even in boxes too small for it. From 5 to 8 the rows are 8 and 6, so
    // a divider replaces the bottom edge; from 5 to 9 they are 8 and 7 and touch.
    const std::vector<Case> cases = {
        {5, 6, 0, {top, bottom}},                  // no side rows at all
        {5, 7, 0, {top, side, bottom}},            //
        {5, 8, 1, {top, divider, side, divider}},  // dividers on rows 8 and 6
        {5, 9, 1, {top, side, divider, divider, bottom}},
    };
    for (const auto& c : cases) {
        Console screen;
        draw_box(screen, c.top, 5, c.bottom, 9, c.dividers);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(cells(screen, c.top + static_cast<int>(i), 5, 5), c.rows[i])
                << "box " << c.top << "-" << c.bottom << " row " << c.top + i;
        EXPECT_EQ(screen.utf8(c.top - 1), "");
        EXPECT_EQ(screen.utf8(c.bottom + 1), "");
    }
}

TEST(PrintCentred, ColumnIsRoundedDown) {
    Console screen;
    print_centred(screen, 5, "ABC");  // (80 - 3) / 2 = 38.5
    // text() counts from 0, so screen column 38 is found at 37. ABCD starts at (80 - 4) / 2 = 38
    // too, and the cursor stops right after it, at 38 + 4 = 42.
    EXPECT_EQ(screen.text(5).find("ABC"), 37u);
    print_centred(screen, 6, "ABCD");
    EXPECT_EQ(screen.text(6).find("ABCD"), 37u);
    EXPECT_EQ(screen.row(), 6);  // the line is not ended
    EXPECT_EQ(screen.col(), 42);
}

TEST(PrintCentred, EmptyTextLeavesTheCursorAtColumn40) {
    Console screen;
    print_centred(screen, 7, "");
    EXPECT_EQ(screen.row(), 7);
    EXPECT_EQ(screen.col(), 40);
    EXPECT_EQ(screen.utf8(7), "");
}

TEST(PrintCentred, TextWiderThanTheScreenIsAFailure) {
    Console screen;
    // At 81 characters the start, (80 - 81) / 2, would fall left of column 1.
    EXPECT_THROW(print_centred(screen, 2, repeat('A', 81)), Failure);
}

TEST(ShowMessageLine, BlanksColumns2To78Only) {
    Console screen;
    screen.print_at(10, 1, repeat('X', 80));
    show_message_line(screen, 10, "Do you want to Quit? (Y/N)");
    // The 26 characters start at (80 - 26) / 2 = 27, leaving blanks in columns 2 to 26 and 53 to
    // 78. The X in columns 1, 79 and 80 must survive.
    EXPECT_EQ(screen.text(10),
              "X" + repeat(' ', 25) + "Do you want to Quit? (Y/N)" + repeat(' ', 26) + "XX");
}

// A screen whose clock moves on every reading, to see the redraws.
class TickingScreen : public FakeScreenIo {
public:
    // The seconds are 10 plus the number of readings, so the time on the screen tells how often
    // the clock was read.
    std::string time_text() override {
        ++readings;
        return "14:05:" + std::to_string(10 + readings);
    }
    int readings = 0;
};

struct MenuCase {
    const char* what;
    std::vector<std::string> keys;
    int items;
    int chosen;
    int beeps;
};

class RunMenu : public ::testing::Test {
protected:
    FakeScreenIo fake;

    // n must be from 0 to 8; more would run past the end of eight_items.
    std::vector<std::string> items(int n) { return {eight_items.begin(), eight_items.begin() + n}; }
};

TEST_F(RunMenu, Keys) {
    using namespace std::string_literals;
    const std::string enter = key::enter;
    // H and P act as the arrows because extended arrow keys carry those letters as their codes. An
    // extended 3 only moves the highlight, so Enter is still needed, while a plain digit finishes.
    // Lower-case h is not H and beeps.
    const std::vector<MenuCase> cases = {
        {"enter takes item 1", {enter}, 8, 1, 0},
        {"up on item 1 wraps to n", {key::up, enter}, 8, 8, 0},
        {"down on n wraps to 1", {key::up, key::down, enter}, 8, 1, 0},
        {"down moves", {key::down, key::down, enter}, 8, 3, 0},
        {"H moves up", {"H", enter}, 8, 8, 0},
        {"P moves down", {"P", enter}, 8, 2, 0},
        {"digit finishes at once", {key::down, key::down, "5"}, 8, 5, 0},
        {"digit n finishes", {"8"}, 8, 8, 0},
        {"digit above n beeps", {"8", enter}, 7, 1, 1},
        {"9 beeps", {"9", enter}, 8, 1, 1},
        {"0 beeps", {"0", enter}, 8, 1, 1},
        {"other keys beep",
         {key::left, key::right, key::escape, key::f(1), "h", "A", enter},
         8,
         1,
         6},
        {"extended key of an item number moves only", {key::extended('3'), enter}, 8, 3, 0},
        {"extended key above n beeps", {key::extended('8'), enter}, 7, 1, 1},
    };
    for (const auto& c : cases) {
        FakeScreenIo p;
        for (const auto& k : c.keys) p.press(k);
        int chosen = 0;
        // A case that runs out of keys is reported by name and the remaining cases still run.
        try {
            chosen = run_menu(p, 4, 7, 7, items(c.items));
        } catch (const RunEnded&) {
            ADD_FAILURE() << c.what << ": the menu did not finish";
            continue;
        }
        EXPECT_EQ(chosen, c.chosen) << c.what;
        EXPECT_EQ(p.beeps, c.beeps) << c.what;
        EXPECT_EQ(p.keys_left(), 0u) << c.what;
    }
}

// If any 5 were read as an answer, item 5 would be chosen; if the 2 were discarded as well, the
// menu would run out of keys. The result 2 therefore shows that exactly sixteen go.
TEST_F(RunMenu, SixteenTypedAheadKeysAreDiscarded) {
    for (int i = 0; i < 16; ++i) fake.type_ahead("5");
    fake.type_ahead("2");  // the seventeenth reaches the menu
    EXPECT_EQ(run_menu(fake, 4, 7, 7, items(8)), 2);
    EXPECT_EQ(fake.beeps, 0);
}

TEST_F(RunMenu, LayoutAndHighlight) {
    fake.press(key::down);
    // The script ends without Enter, so the menu does not finish and its screen, with item 2 lit,
    // is left to look at.
    EXPECT_THROW(run_menu(fake, 4, 7, 7, items(8)), RunEnded);
    const Console& s = fake.screen();

    // w = 29: lines of 34 characters from column 23.
    EXPECT_EQ(cells(s, 8, 23, 34), " 1   Search or Create Account     ");
    EXPECT_EQ(cells(s, 15, 23, 34), " 8   Close all files and EXIT     ");
    EXPECT_EQ(s.utf8(16), "");
    EXPECT_EQ(cells(s, 20, 20, 40), "Use <ARROWS> to select <ENTER> to Choose");
    EXPECT_EQ(cells(s, 3, 6, 10), "03-15-1994");
    EXPECT_EQ(cells(s, 3, 65, 8), "14:05:09");
    EXPECT_EQ(cells(s, 17, 35, 9), revision_label);
    EXPECT_EQ(revision_label, "\xFB rv794 \xFB");

    // Item 2 is highlighted (0 on paper), item 1 back to normal (paper on 0).
    for (int col = 23; col <= 56; ++col) {
        EXPECT_EQ(s.at(9, col), (Cell{s.at(9, col).ch, 0, 7})) << col;
        EXPECT_EQ(s.at(8, col), (Cell{s.at(8, col).ch, 7, 0})) << col;
    }
    EXPECT_EQ(s.at(9, 57).bg, 0);
    EXPECT_EQ(s.at(20, 20), (Cell{'U', 7, 0}));
    EXPECT_EQ(s.border(), 7);
}

TEST_F(RunMenu, ColumnFollowsTheLongestItem) {
    struct Case {
        std::vector<std::string> items;
        int col;
        std::string line;  // item 1 as shown
    };
    // A line is the width w plus five columns. It starts at (80 - (w + 5)) / 2, a half going to
    // the even column: w = 21 gives 27, w = 28 gives 23.5 and so 24, and w = 2 gives 36.5 and so
    // 36.
    const std::vector<Case> cases = {
        {{std::string(29, 'A')}, 23, " 1  " + std::string(29, 'A') + " "},
        {{std::string(21, 'B'), "C"}, 27, " 1  " + std::string(21, 'B') + " "},
        {{std::string(28, 'D')}, 24, " 1  " + std::string(28, 'D') + " "},  // 23.5 to even
        {{"E", "F"}, 36, " 1  E  "},  // w never below 2: a 3-column text field
    };
    for (const auto& c : cases) {
        FakeScreenIo p;
        EXPECT_THROW(run_menu(p, 2, 7, 0, c.items), RunEnded);
        const Console& s = p.screen();
        const int last = c.col + static_cast<int>(c.line.size()) - 1;
        EXPECT_EQ(cells(s, 8, c.col, c.line.size()), c.line) << c.col;
        // The highlight covers exactly the line.
        EXPECT_EQ(s.at(8, c.col).bg, 7) << c.col;
        EXPECT_EQ(s.at(8, last).bg, 7) << c.col;
        EXPECT_EQ(s.at(8, c.col - 1).bg, 0) << c.col;
        EXPECT_EQ(s.at(8, last + 1).bg, 0) << c.col;
    }
}

// Refused keys count as well: 9 and 0 choose nothing, yet the clock is read again for the next
// wait.
TEST_F(RunMenu, ClockIsRedrawnOnEveryPassOfTheKeyWait) {
    TickingScreen p;
    p.press("9").press("0").press(key::down);
    EXPECT_THROW(run_menu(p, 4, 7, 7, items(8)), RunEnded);
    // Four waits: three keys, then the wait the script could not serve.
    EXPECT_EQ(p.readings, 4);
    EXPECT_EQ(cells(p.screen(), 3, 65, 8), "14:05:14");
}

TEST_F(RunMenu, FinishClearsTheScreenToBlackAndKeepsTheBorder) {
    fake.press(key::enter);
    // The 3 passed in is the border colour, which outlives the menu.
    ASSERT_EQ(run_menu(fake, 2, 7, 3, items(7)), 1);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(fake.row(row), "") << row;
        EXPECT_EQ(fake.screen().at(row, 1).bg, 0) << row;
    }
    EXPECT_EQ(fake.screen().border(), 3);
}

TEST(WaitYesNo, AcceptsOnlyYAndNInEitherCase) {
    struct Case {
        std::vector<std::string> keys;
        std::string answer;
    };
    // Unlike the menu, this wait ignores an unwanted key without a beep, and an extended key that
    // carries Y does not count as Y.
    const std::vector<Case> cases = {
        {{"y"}, "Y"},
        {{"n"}, "N"},
        {{"Y"}, "Y"},
        {{"x", key::enter, key::f(1), key::extended('Y'), "N"}, "N"},
    };
    for (const auto& c : cases) {
        FakeScreenIo p;
        for (const auto& k : c.keys) p.press(k);
        EXPECT_EQ(wait_yes_no(p), c.answer);
        EXPECT_EQ(p.keys_left(), 0u);
        EXPECT_EQ(p.beeps, 0);
        EXPECT_EQ(p.row(1), "");  // nothing echoed
    }
}

// The file-failure screen as it waits for its key, as an approved image.
TEST(FileFailureScreen, MessageBlinkingAboveTheWayBack) {
    FakeScreenIo fake;
    // No key is scripted, so the call stops at its wait with the message still on the screen,
    // ready to be compared.
    EXPECT_THROW(show_file_failure(fake, file_failure_message("CANNOT WRITE ", "MASTER.DAT",
                                                              "No space left on device")),
                 RunEnded);
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_TRUE(same_screen(fake.screen(), "file_failure"));
}

}  // namespace
}  // namespace px
