// How a cell of the screen model looks on a curses terminal: its colour
// pair and attributes as plain values, kept free of curses so the whole
// table can be checked without a terminal. The terminal turns them into
// curses attributes.
#pragma once

#include <vector>

namespace px {

// What the terminal can show: no colours, 8 inks (the bright ones by
// bold), or all 16.
enum class ColourDepth { none, eight, sixteen };

// A PC palette colour 0-15 (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 white, 8-15 their bright forms) as a terminal
// colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white, 8-15 bright).
int terminal_colour(int pc_colour);

// The look of a cell of foreground 0-31 (16 and up blink) on background 0-7.
struct CellLook {
    int pair = 0;  // colour pair; 0 is the terminal's own white on black
    bool bold = false;
    bool blink = false;
    bool reverse = false;  // no colours: a coloured background shows reversed
    bool operator==(const CellLook&) const = default;
};
CellLook cell_look(int fg, int bg, ColourDepth depth);

// The colour pairs a terminal of that depth needs, in terminal colours.
// Pair 0 is never among them: it is white on black already.
struct ColourPair {
    int pair = 0;
    int ink = 0;
    int paper = 0;
    bool operator==(const ColourPair&) const = default;
};
std::vector<ColourPair> colour_pairs(ColourDepth depth);

}  // namespace px
