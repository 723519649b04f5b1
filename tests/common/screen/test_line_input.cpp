// Keyboard input against the scripted platform: line editing and echo,
// item input and the hidden read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/line_input.h"
#include "support/fake_screen.h"

namespace px {
namespace {

// fake.row() gives a row without its trailing blanks, so an expected text such as one ending in "
// A, " must lose them too.
std::string without_trailing_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Keyboard input against the scripted platform.
struct InputFixture : ::testing::Test {
    FakeScreenIo fake;
    // Refers to the console inside fake, so fake has to be declared first.
    Console& screen = fake.screen();
};

// Typing inserts until the Insert key switches to overwriting: after A, B, Left and Insert, X
// replaces B and Y is added, giving AXY. Escape empties the line, Left and Right stop at its ends,
// and keys with no editing meaning, such as Up or a tab, leave no trace.
TEST_F(InputFixture, LineInputEditsAndEchoes) {
    struct EditCase {
        std::vector<std::string> keys;
        std::string result;
    };
    const std::string A = "A", B = "B", X = "X", Y = "Y", sp = " ", comma = ",";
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
        fake.press(key::enter);
        EXPECT_EQ(line_input(fake, "NAME: "), c.result);
        EXPECT_EQ(fake.row(4), without_trailing_blanks(std::string(9, ' ') + "NAME: " + c.result));
        // Enter leaves the cursor hidden at the start of the row below the answer.
        EXPECT_EQ(screen.row(), 5);
        EXPECT_EQ(screen.col(), 1);
        EXPECT_FALSE(screen.cursor_visible());
    }
}

TEST_F(InputFixture, EchoUsesTheCurrentColourAndShowsTheCursor) {
    screen.locate(11, 20);
    screen.colour(10, 0);
    fake.type("AB").press(key::left);
    // No Enter is scripted, so the wait for a further key ends the run and the screen is seen in
    // the middle of the input.
    EXPECT_THROW(line_input(fake, ""), RunEnded);
    EXPECT_EQ(screen.at(11, 20).fg, 10);
    EXPECT_EQ(screen.at(11, 21).ch, 'B');
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.row(), 11);
    // A and B stand in columns 20 and 21; Left brings the cursor from 22 back onto the B.
    EXPECT_EQ(screen.col(), 21);
}

TEST_F(InputFixture, LongLinesWrapAndScrollAtTheBottom) {
    screen.locate(24, 71);
    const std::string typed(100, 'q');
    // The S goes in front of the 100 characters and pushes each one along, over both row
    // boundaries. Enter then comes with the cursor still near the start of the text.
    fake.type(typed).press(key::home).type("S").line("");
    EXPECT_EQ(line_input(fake, "PROMPT? "), "S" + typed);
    // From column 79 of row 24 the text needs rows 24 to 26: one scroll while
    // typing, one more for the line end on the bottom row.
    EXPECT_EQ(fake.row(22), std::string(70, ' ') + "PROMPT? Sq");
    EXPECT_EQ(fake.row(23), std::string(80, 'q'));
    EXPECT_EQ(fake.row(24), std::string(19, 'q'));
    EXPECT_EQ(fake.row(25), "");
    // The line end is counted from the last row of the text, not from where the cursor stood at
    // Enter.
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.col(), 1);
}

// Six digits fit in columns 75 to 80 and four go to row 2. Each deletion pulls a digit up from row
// 2, whose freed cells must be blanked, leaving "89".
TEST_F(InputFixture, DeletingAcrossARowBoundaryRedraws) {
    screen.locate(1, 75);
    fake.type("0123456789").press(key::home).press(key::del).press(key::del).line("");
    EXPECT_EQ(line_input(fake, ""), "23456789");
    EXPECT_EQ(fake.row(1), std::string(74, ' ') + "234567");
    EXPECT_EQ(fake.row(2), "89");
}

TEST_F(InputFixture, TextEndingInColumnEightyMovesToTheNextRowOnce) {
    screen.locate(25, 1);
    fake.line(std::string(80, 'z'));
    EXPECT_EQ(line_input(fake, ""), std::string(80, 'z'));
    // Filling column 80 of the bottom row and pressing Enter scroll once between them; a second
    // scroll would put the text on row 23.
    EXPECT_EQ(fake.row(24), std::string(80, 'z'));
    EXPECT_EQ(fake.row(25), "");
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.col(), 1);

    // A prompt that fills its row: the answer starts on the next one.
    screen.cls();
    screen.locate(3, 71);
    fake.line("");
    EXPECT_EQ(line_input(fake, "0123456789"), "");
    // The full prompt row has already moved the cursor to row 4, and an empty answer adds no
    // further row.
    EXPECT_EQ(screen.row(), 4);
    EXPECT_EQ(screen.col(), 1);
}

TEST_F(InputFixture, LineInputStopsAt255Characters) {
    fake.type(std::string(260, 'k')).line("");
    EXPECT_EQ(line_input(fake, ""), std::string(255, 'k'));
    // One beep for each of the five characters past the limit; the line itself stays usable.
    EXPECT_EQ(fake.beeps, 5);
}

// Blanks around an item are dropped, but those inside quotes stay, and so do commas. A quote left
// open runs to the end of the line, and an empty line is one empty item.
TEST_F(InputFixture, ItemInputSplitsAtCommas) {
    struct ItemCase {
        std::string line;
        std::vector<std::string> items;
    };
    const std::vector<ItemCase> cases = {
        {"  SMITH  ", {"SMITH"}},       {"", {""}},
        {"\" A, B \"", {" A, B "}},     {"  \"Q\"  ", {"Q"}},
        {"\"OPEN, END", {"OPEN, END"}},
    };
    for (const auto& c : cases) {
        screen.cls();
        fake.line(c.line);
        EXPECT_EQ(item_input(fake, "ENTER NEW STREET /RFD ", 1), c.items) << c.line;
        // item_input adds the "? " to the prompt itself.
        EXPECT_EQ(fake.row(1), without_trailing_blanks("ENTER NEW STREET /RFD ? " + c.line));
    }
    fake.line("A , B");
    EXPECT_EQ(item_input(fake, "TWO", 2), (std::vector<std::string>{"A", "B"}));
}

TEST_F(InputFixture, ItemInputRedoesAWrongCount) {
    // The first line has two items where one is wanted, the second has text after its closing
    // quote, and the third is accepted. Each refusal takes three rows: the line, an empty one and
    // the message.
    fake.line("SMITH, JOHN").line("\"Q\" X").line("SMITH");
    EXPECT_EQ(item_input(fake, "ENTER NEW LASTNAME ", 1), std::vector<std::string>{"SMITH"});
    EXPECT_EQ(fake.row(1), "ENTER NEW LASTNAME ? SMITH, JOHN");
    EXPECT_EQ(fake.row(2), "");
    EXPECT_EQ(fake.row(3), "Redo from start");
    EXPECT_EQ(fake.row(4), "ENTER NEW LASTNAME ? \"Q\" X");
    EXPECT_EQ(fake.row(6), "Redo from start");
    EXPECT_EQ(fake.row(7), "ENTER NEW LASTNAME ? SMITH");
    EXPECT_EQ(screen.row(), 8);
}

// Four characters are asked for. Up is passed over without being counted, while the carriage
// return counts as the fourth character and is returned with the rest.
TEST_F(InputFixture, HiddenInputCountsCharactersOnly) {
    screen.locate(3, 3);
    fake.type("38").press(key::up).type("1\r");
    EXPECT_EQ(hidden_input(fake, 4), "381\r");
    // Nothing is echoed and the cursor stays where it was.
    EXPECT_EQ(fake.row(3), "");
    EXPECT_EQ(screen.col(), 3);
    EXPECT_EQ(fake.keys_left(), 0u);
}

}  // namespace
}  // namespace px
