// What a terminal whose character set lacks a CP437 character shows in its
// place. An 8-bit terminal (Latin-1, say) has no box characters, but nearly
// every terminal has the line-drawing set of its alternate character set
// (the VT100 forms): single lines only, so a double frame is drawn with
// single lines, which keeps every box whole. Kept free of curses so the
// table can be checked without a terminal.
//
//   line_drawing_fallback(U'╔')  -> LineGlyph::upper_left
//   line_drawing_fallback(U'é')  -> nothing (shown as "?" where the set lacks it)
#pragma once

#include <optional>
#include <string>

#include "platform/settings.h"

namespace px {

enum class LineGlyph {
    horizontal,
    vertical,
    upper_left,
    upper_right,
    lower_left,
    lower_right,
    tee_right,  // ├: a vertical line with a stroke to the right
    tee_left,   // ┤
    tee_down,   // ┬
    tee_up,     // ┴
    cross,
    shade,  // ░ ▒ ▓
    block,  // █ and the half blocks
    bullet,
    degree,
    plus_minus,
    less_equal,
    greater_equal,
    pi,
    pound,
    diamond,
    arrow_up,
    arrow_down,
    arrow_left,
    arrow_right,
};

std::optional<LineGlyph> line_drawing_fallback(char32_t glyph);

// The ASCII letter that stands for a glyph neither the set nor the
// line-drawing set has ("v" for a check mark, "a" for alpha); "?" for the
// rest.
char ascii_stand_in(char32_t glyph);

// The row below the 80x25 frame on a taller terminal, what the shop's
// screens have no room for: how typed letters arrive ("Capitals" whatever
// the keyboard, or the PC way and whether the program's Caps Lock is on),
// the screen-copy key, the other terminals in the folder and the folder
// itself, cut to `width` (the end of a long folder kept).
//
//   status_row_text(Letters::capitals, true, "/srv/shop", 1, 80)
//     -> "Capitals  F12/Ctrl+P: screen copy  1 other terminal in  Folder: /srv/shop"
//   status_row_text(Letters::pc, true, ...)  -> "PC Caps Lock  F12/Ctrl+P: ..."
//   status_row_text(Letters::pc, false, ...) -> "PC  F12/Ctrl+P: ..."
std::string status_row_text(Letters letters, bool caps_lock, const std::string& data_folder,
                            int others, int width);

}  // namespace px
