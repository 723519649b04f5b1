/*
 * Checks which screen row a terminal shows at its top when its 24 rows must serve a screen of 25.
 * Each case draws on a fresh Console and expects 1, for rows 1-24, or 2, for rows 2-25. What row
 * 25 holds and where a visible cursor waits decide between them. The second test asks
 * row_holds_something directly which characters count as content.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/terminal_window.h"

namespace px {
namespace {

// What a screen holds and where its cursor is, and the first row a
// terminal of 24 rows shows for it.
TEST(TerminalWindow, TwentyFourRowsFollowTheCursorAndWhatIsWritten) {
    struct Case {
        const char* what;
        std::function<void(Console&)> draw;
        int first_row;
    } cases[] = {
        {"a cleared screen", [](Console&) {}, 1},
        {"a frame of rows 1-24",
         [](Console& s) {
             for (int r = 1; r <= 24; ++r) s.print_at(r, 1, "#");
         },
         1},
        {"text on row 25", [](Console& s) { s.print_at(25, 70, "TOTAL"); }, 2},
        {"one character in column 80 of row 25", [](Console& s) { s.print_at(25, 80, "."); }, 2},
        {"blanks written on row 25",
         [](Console& s) {
             // A background colour alone does not make blanks count as text.
             s.colour(0, 7);
             s.print_at(25, 1, std::string(80, ' '));
             s.print_at(1, 1, "TITLE");
         },
         1},
        {"the cursor waiting on row 25",
         [](Console& s) {
             s.print_at(1, 1, "TITLE");
             s.locate(25, 1);
             // Row 25 is empty here; only the visible cursor moves the view. The next case leaves
             // the cursor hidden on that row and stays at 1.
             s.show_cursor(true);
         },
         2},
        {"the cursor on row 25, not waiting (a line just ended)",
         [](Console& s) {
             s.print_at(24, 1, "LAST LINE");
             s.end_line();
         },
         1},
        {"lines scrolled up: the last one on row 24, row 25 blank again",
         [](Console& s) {
             for (int n = 0; n < 30; ++n) {
                 s.put("LINE " + std::to_string(n));
                 s.end_line();
             }
         },
         1},
        {"row 25 blanked again after a message",
         [](Console& s) {
             s.print_at(25, 1, "PRINTING");
             // Eight blanks cover the eight letters: what the row holds now counts, not that it
             // was written to.
             s.print_at(25, 1, "        ");
         },
         1},
        {"the cursor waiting on row 1 while row 25 holds text",
         [](Console& s) {
             s.print_at(25, 1, "FOOTER");
             // Showing rows 2-25 would hide the waiting cursor, so it outweighs the text.
             s.locate(1, 10);
             s.show_cursor(true);
         },
         1},
        {"the cursor waiting on row 12 while row 25 holds text",
         [](Console& s) {
             s.print_at(25, 1, "FOOTER");
             // Row 12 is visible either way, so the text on row 25 decides.
             s.locate(12, 10);
             s.show_cursor(true);
         },
         2},
    };
    for (const auto& c : cases) {
        Console screen;
        c.draw(screen);
        EXPECT_EQ(first_row_shown(screen, 24), c.first_row) << c.what;
        // 25 rows and more show every row, exactly as the screen is.
        EXPECT_EQ(first_row_shown(screen, 25), 1) << c.what;
        EXPECT_EQ(first_row_shown(screen, 60), 1) << c.what;
    }
}

TEST(TerminalWindow, CharactersThatShowAsBlanksHoldNothing) {
    Console screen;
    for (unsigned char blank : {' ', '\0', '\xff'}) {
        screen.print_at(25, 1, std::string(80, static_cast<char>(blank)));
        EXPECT_FALSE(row_holds_something(screen, 25)) << int{blank};
    }
    // The rest of the row still holds 0xff characters, so one visible character is enough.
    screen.print_at(25, 40, "\xcd");  // a frame's edge
    EXPECT_TRUE(row_holds_something(screen, 25));
}

}  // namespace
}  // namespace px
