// Which rows of the 80x25 screen a terminal shows. A terminal of 25 rows or
// more shows all of them; one of 24 rows (xterm's and PuTTY's default, a
// real VT100 or VT220) shows 24 of them through a window that follows the
// cursor and what is written: rows 1-24, or rows 2-25 while row 25 holds
// something or the cursor waits there. A waiting cursor on row 1 keeps row
// 1 in view. Kept free of curses so it is checked without a terminal.
//
//   first_row_shown(screen, 25)                    -> 1
//   first_row_shown(screen, 24)                    -> 1   (row 25 blank)
//   screen.print_at(25, 1, "TOTAL");
//   first_row_shown(screen, 24)                    -> 2
#pragma once

#include "screen/console.h"

namespace px {

// The smallest terminal the screens are shown on: 80x24.
inline constexpr int fewest_terminal_rows = Console::rows - 1;

// The first screen row shown on a terminal of `lines` rows (1 or 2).
int first_row_shown(const Console& screen, int lines);

// True when a row of the screen holds a character that shows (anything but
// blanks).
bool row_holds_something(const Console& screen, int row);

}  // namespace px
