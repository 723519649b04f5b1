/*
 * On a terminal with fewer rows than the screen, a visible cursor on row 1 or 25 decides which row
 * comes first; otherwise a scan of row 25 for a character that shows does.
 */
#include "platform/terminal_window.h"

namespace px {

bool row_holds_something(const Console& screen, int row) {
    for (int c = 1; c <= Console::cols; ++c) {
        const unsigned char ch = screen.at(row, c).ch;
        // CP437 0 and 255 show as blanks too.
        if (ch != ' ' && ch != 0 && ch != 255) return true;
    }
    return false;
}

int first_row_shown(const Console& screen, int lines) {
    if (lines >= Console::rows) return 1;
    const bool waiting = screen.cursor_visible();
    if (waiting && screen.row() == 1) return 1;
    if (waiting && screen.row() == Console::rows) return 2;
    return row_holds_something(screen, Console::rows) ? 2 : 1;
}

}  // namespace px
