/*
 * Keeps a grid of character cells with a cursor and current colours, which put stamps into each
 * cell it writes. Column 81 is a waiting state: put leaves it after filling a row and the next put
 * resolves it, so row 25 can be filled without scrolling. The version number rises with writes,
 * line ends, clearing and border changes.
 */
#include "screen/console.h"

#include "text/cp437.h"

namespace px {

void Console::locate(int row, int col) {
    if (row < 1 || row > rows || col < 1 || col > cols)
        throw Failure("Illegal function call: cursor position " + std::to_string(row) + "," +
                      std::to_string(col));
    row_ = row;
    col_ = col;
}

void Console::colour(int fg, int bg) {
    if (fg < 0 || fg > 31 || bg < 0 || bg > 7)
        throw Failure("Illegal function call: colour " + std::to_string(fg) + "," +
                      std::to_string(bg));
    fg_ = fg;
    bg_ = bg;
}

void Console::colour(int fg, int bg, int border) {
    if (border < 0 || border > 15) throw Failure("Illegal function call: border colour");
    // Throws on a bad foreground or background before border_ changes, so a failed call leaves all
    // three as they were.
    colour(fg, bg);
    border_ = border;
    ++version_;
}

void Console::cls() {
    // Masking with 15 keeps blinking out of the blanks: foreground 23 is stored as 7.
    for (auto& c : cells_)
        c = Cell{' ', static_cast<unsigned char>(fg_ & 15), static_cast<unsigned char>(bg_)};
    row_ = col_ = 1;
    ++version_;
}

void Console::scroll() {
    // Works from the top down, as each row must be copied up before it is overwritten.
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c <= cols; ++c) cell(r, c) = cell(r + 1, c);
    for (int c = 1; c <= cols; ++c)
        cell(rows, c) =
            Cell{' ', static_cast<unsigned char>(fg_ & 15), static_cast<unsigned char>(bg_)};
}

void Console::end_line() {
    col_ = 1;
    if (row_ == rows)
        scroll();
    else
        ++row_;
    ++version_;
}

void Console::put(std::string_view cp437) {
    for (unsigned char ch : cp437) {
        if (col_ > cols) end_line();
        cell(row_, col_) =
            Cell{ch, static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)};
        ++col_;
    }
    if (!cp437.empty()) ++version_;
}

std::string Console::text(int row) const {
    std::string out(cols, ' ');
    for (int c = 1; c <= cols; ++c) out[c - 1] = static_cast<char>(at(row, c).ch);
    return out;
}

std::string Console::utf8(int row) const {
    std::string s = cp437_to_utf8(text(row));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace px
