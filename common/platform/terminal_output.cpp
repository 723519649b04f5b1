// What the terminal shows: the screen model copied out cell by cell when it
// changed, in the locale's characters or the line-drawing set's, through
// the 24-row window of an 80x24 terminal, the row below the frame of a
// taller one, and the request to grow a terminal that is too small.
#include <algorithm>
#include <chrono>
#include <string>

#include "platform/terminal_glyphs.h"
#include "platform/terminal_state.h"
#include "platform/terminal_window.h"
#include "screen/colour_map.h"
#include "store/folder_lock.h"
#include "text/cp437.h"

// Last: curses defines macros (border, clear, ...) that clash with our names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace px {

namespace {

// The line-drawing character standing in for a glyph the set lacks.
const cchar_t* line_drawing(LineGlyph g) {
    // Curses sets up the WACS_ entries when the terminal is opened, so they are looked up at each
    // call and not kept in a static table. Without a default case, a compiler can warn when a new
    // LineGlyph has no entry here.
    switch (g) {
        case LineGlyph::horizontal:
            return WACS_HLINE;
        case LineGlyph::vertical:
            return WACS_VLINE;
        case LineGlyph::upper_left:
            return WACS_ULCORNER;
        case LineGlyph::upper_right:
            return WACS_URCORNER;
        case LineGlyph::lower_left:
            return WACS_LLCORNER;
        case LineGlyph::lower_right:
            return WACS_LRCORNER;
        // Curses names a tee by the side of the box it sits on, LineGlyph by where its stroke
        // points: ├ is tee_right here and the left tee there. The four pairs look crossed but
        // match.
        case LineGlyph::tee_right:
            return WACS_LTEE;
        case LineGlyph::tee_left:
            return WACS_RTEE;
        case LineGlyph::tee_down:
            return WACS_TTEE;
        case LineGlyph::tee_up:
            return WACS_BTEE;
        case LineGlyph::cross:
            return WACS_PLUS;
        case LineGlyph::shade:
            return WACS_CKBOARD;
        case LineGlyph::block:
            return WACS_BLOCK;
        case LineGlyph::bullet:
            return WACS_BULLET;
        case LineGlyph::degree:
            return WACS_DEGREE;
        case LineGlyph::plus_minus:
            return WACS_PLMINUS;
        case LineGlyph::less_equal:
            return WACS_LEQUAL;
        case LineGlyph::greater_equal:
            return WACS_GEQUAL;
        case LineGlyph::pi:
            return WACS_PI;
        case LineGlyph::pound:
            return WACS_STERLING;
        case LineGlyph::diamond:
            return WACS_DIAMOND;
        case LineGlyph::arrow_up:
            return WACS_UARROW;
        case LineGlyph::arrow_down:
            return WACS_DARROW;
        case LineGlyph::arrow_left:
            return WACS_LARROW;
        case LineGlyph::arrow_right:
            return WACS_RARROW;
    }
    // Reached only by a value outside the enumeration.
    return nullptr;
}

}  // namespace

// Row and column count from 0, as curses does. This changes curses' window and moves its cursor;
// `render` sends the result and puts the cursor back.
void TerminalPlatform::Impl::draw_cell(int row, int col, const Cell& cell) {
    const CellLook look = cell_look(cell.fg, cell.bg, depth);
    attr_t attr = A_NORMAL;
    if (look.bold) attr |= A_BOLD;
    if (look.blink) attr |= A_BLINK;
    if (look.reverse) attr |= A_REVERSE;
    const short pair = static_cast<short>(look.pair);
    char32_t glyph = cp437_glyph(cell.ch);
    // Sized for `getcchar`, which may write a whole cell's text here, and ended by a null as
    // `setcchar` requires.
    wchar_t text[CCHARW_MAX] = {static_cast<wchar_t>(glyph), L'\0'};
    if (!shown_as_is[cell.ch]) {
        text[0] = static_cast<wchar_t>(ascii_stand_in(glyph));
        if (const auto g = line_drawing_fallback(glyph)) {
            attr_t acs = A_NORMAL;
            short unused = 0;
            getcchar(line_drawing(*g), text, &acs, &unused, nullptr);
            // The alternate character set is an attribute of the curses entry. Without it the
            // terminal would show the plain letter behind the glyph, such as q for ─. The entry's
            // colour pair is dropped, so the cell keeps its own colours.
            attr |= acs;
        }
    }
    cchar_t cc;
    setcchar(&cc, text, attr, pair, nullptr);
    mvadd_wch(row, col, &cc);
}

// `cursor_mode` starts at -1, so the first call with 0 or 1 reaches curses.
void TerminalPlatform::Impl::set_cursor_mode(int mode) {
    if (cursor_mode == mode) return;
    curs_set(mode);
    cursor_mode = mode;
}

// Also asked by `take_key`, which beeps instead of delivering keys while this holds.
bool TerminalPlatform::Impl::too_small() const {
    return LINES < fewest_terminal_rows || COLS < Console::cols;
}

void TerminalPlatform::Impl::show_enlarge_request() {
    // Drawn once for each terminal size, so repeated calls do not flicker.
    if (showing_request && request_lines == LINES && request_cols == COLS) return;
    showing_request = true;
    request_lines = LINES;
    request_cols = COLS;
    std::string text = "Please enlarge this terminal to at least 80 x " +
                       std::to_string(fewest_terminal_rows) + " (now " + std::to_string(COLS) +
                       "x" + std::to_string(LINES) + ")";
    attrset(A_NORMAL);
    erase();
    // A text of 60 characters starts at column 5 on a 70-column terminal, and at column 0 on one
    // of 60 or fewer, where it is cut at COLS.
    int col = COLS > static_cast<int>(text.size()) ? (COLS - static_cast<int>(text.size())) / 2 : 0;
    mvaddnstr(LINES / 2, col, text.c_str(), COLS);
    set_cursor_mode(0);
    refresh();
}

void TerminalPlatform::Impl::render() {
    if (too_small()) {
        show_enlarge_request();
        return;
    }
    // The request erased the window, but `shown` still describes the frame before it; comparing
    // against that would leave unchanged cells blank.
    if (showing_request) {
        showing_request = false;
        repaint_all = true;
    }
    const Console& screen = owner.screen();
    // `shown` holds what each terminal row shows, so a window that
    // moves by one redraws only the cells that differ.
    const int top = first_row_shown(screen, LINES);
    const int rows_shown = std::min(LINES, Console::rows);
    // The version spares the cell-by-cell scan when the model is as last drawn. A moved window
    // needs the scan even at the same version, since each terminal row then shows another screen
    // row.
    bool changed = repaint_all || screen.version() != shown_version || top != shown_top;
    if (changed) {
        if (repaint_all) erase();
        for (int t = 0; t < rows_shown; ++t)
            for (int c = 1; c <= Console::cols; ++c) {
                // The screen counts from 1 and the terminal from 0: with `top` at 2, terminal row
                // 0 shows screen row 2.
                const Cell& cell = screen.at(top + t, c);
                Cell& was = shown[t * Console::cols + (c - 1)];
                if (!repaint_all && cell == was) continue;
                draw_cell(t, c - 1, cell);
                was = cell;
            }
        // Cleared only after the loop, which reads it for every cell.
        repaint_all = false;
        shown_version = screen.version();
        shown_top = top;
    }
    // `erase` also wiped the row below the frame, so it is told of a repaint. If that row alone
    // changed, the refresh below must still run.
    if (draw_status_row(changed)) changed = true;
    // A cursor above the window (hidden: a waiting one keeps row 1 in
    // view) stays on the first row.
    int row = std::max(screen.row() - top, 0);
    // A column past the last one, such as 81, leaves the cursor on the terminal's last column, 79.
    int col = std::min(screen.col(), Console::cols) - 1;
    int mode = screen.cursor_visible() ? 1 : 0;
    // Drawing moves curses' cursor, so any change means placing it again before the refresh. When
    // nothing differs, nothing is sent.
    if (changed || row != shown_cursor_row || col != shown_cursor_col || mode != cursor_mode) {
        move(row, col);
        set_cursor_mode(mode);
        shown_cursor_row = row;
        shown_cursor_col = col;
        refresh();
    }
}

bool TerminalPlatform::Impl::draw_status_row(bool repainted) {
    if (LINES <= Console::rows) return false;
    const auto now = std::chrono::steady_clock::now();
    // The steady clock keeps this interval right when the system time is changed.
    if (now - others_looked_at >= std::chrono::seconds(1)) {
        others_in = other_terminals_in();
        others_looked_at = now;
    }
    const std::string text = status_row_text(letters, owner.caps_lock(), owner.data_dir().string(),
                                             others_in, Console::cols);
    if (!repainted && text == shown_status) return false;
    shown_status = text;
    attrset(A_NORMAL);
    move(Console::rows, 0);
    // Clears what a longer text left behind, as when "PC Caps Lock" goes back to "PC".
    clrtoeol();
    mvaddnstr(Console::rows, 0, text.c_str(), Console::cols);
    return true;
}

}  // namespace px
