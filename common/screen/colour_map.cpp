/*
 * Numbers colour pairs and picks attributes, with cell_look and colour_pairs both going through
 * pair_of, so a pair in the list is the one a cell asks for at the same depth.
 */
#include "screen/colour_map.h"

#include <array>

namespace px {
namespace {

int inks_of(ColourDepth depth) {
    return depth == ColourDepth::sixteen ? 16 : 8;
}

// White on black, the PC's own screen colours, comes out as pair 0.
int pair_of(int fg, int bg, int inks) {
    // The exclusive or only reorders the inks inside their background's block, so no two
    // combinations share a number: with 8 inks, 4 on 1 gives 8 + 3 = 11.
    return bg * inks + ((fg % inks) ^ 7);
}

}  // namespace

int terminal_colour(int pc_colour) {
    // The PC palette swaps blue with red and cyan with brown.
    static constexpr std::array<int, 8> dark = {0, 4, 2, 6, 1, 5, 3, 7};
    return dark[static_cast<std::size_t>(pc_colour & 7)] + (pc_colour >= 8 ? 8 : 0);
}

CellLook cell_look(int fg, int bg, ColourDepth depth) {
    const int ink = fg & 15;
    CellLook look;
    // Tested on the full foreground, since the masked ink has lost the 16.
    look.blink = fg >= 16;
    switch (depth) {
        case ColourDepth::sixteen:
            look.pair = pair_of(ink, bg, 16);
            break;
        case ColourDepth::eight:
            look.pair = pair_of(ink & 7, bg, 8);
            // Bright inks share the pair of their dark form here: 12 becomes 4 with bold.
            look.bold = ink >= 8;
            break;
        case ColourDepth::none:
            look.reverse = bg != 0;
            look.bold = ink >= 8;
            break;
    }
    return look;
}

std::vector<ColourPair> colour_pairs(ColourDepth depth) {
    std::vector<ColourPair> pairs;
    if (depth == ColourDepth::none) return pairs;
    const int inks = inks_of(depth);
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < inks; ++fg) {
            const int pair = pair_of(fg, bg, inks);
            if (pair == 0) continue;
            pairs.push_back({pair, terminal_colour(fg), terminal_colour(bg)});
        }
    return pairs;
}

}  // namespace px
