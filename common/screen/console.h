// The 80x25 colour text screen as a model of cells. Every screen of every
// program draws here; the terminal renderer copies it out when the program
// waits for a key, and the tests read it back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/failure.h"

namespace px {

struct Cell {
    unsigned char ch = ' ';  // CP437 code
    unsigned char fg = 7;    // 0-15, +16 blinking
    unsigned char bg = 0;    // 0-7
    bool operator==(const Cell&) const = default;
};

class Console {
public:
    static constexpr int rows = 25;
    static constexpr int cols = 80;

    Console() { cls(); }

    // Cursor moves; outside 1..25 / 1..80 is a failure.
    void locate(int row, int col);
    // Foreground 0-31 (16 and up blink), background 0-7, border 0-15.
    void colour(int fg, int bg);
    void colour(int fg, int bg, int border);
    // Blanks the screen in the current background; cursor to 1,1.
    void cls();
    // Writes CP437 text at the cursor. A character written in column 80
    // leaves the cursor waiting past the edge; the next character (not the
    // next line end) wraps to the next row, so a frame may reach column 80
    // of row 24 or 25 without scrolling.
    void put(std::string_view cp437);
    // Moves to column 1 of the next row, scrolling when on row 25.
    void end_line();
    // locate, then put; the line is not ended.
    void print_at(int row, int col, std::string_view cp437) {
        locate(row, col);
        put(cp437);
    }

    int row() const { return row_; }
    // 1-81; 81 means a character was just written in column 80.
    int col() const { return col_; }
    int fg() const { return fg_; }
    int bg() const { return bg_; }
    int border() const { return border_; }

    void show_cursor(bool on) { cursor_visible_ = on; }
    bool cursor_visible() const { return cursor_visible_; }

    const Cell& at(int row, int col) const { return cells_[(row - 1) * cols + (col - 1)]; }
    // The 80 CP437 bytes of a row.
    std::string text(int row) const;
    // A row as UTF-8 with trailing blanks removed (for tests and messages).
    std::string utf8(int row) const;

    // Bumped on every change, so a renderer can skip an unchanged screen.
    std::uint64_t version() const { return version_; }

private:
    Cell& cell(int row, int col) { return cells_[(row - 1) * cols + (col - 1)]; }
    void scroll();

    std::array<Cell, rows * cols> cells_{};
    int row_ = 1, col_ = 1;
    int fg_ = 7, bg_ = 0, border_ = 0;
    bool cursor_visible_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace px
