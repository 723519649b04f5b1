#include "platform/terminal_glyphs.h"

namespace px {

std::optional<LineGlyph> line_drawing_fallback(char32_t glyph) {
    switch (glyph) {
        case U'─':
        case U'═':
            return LineGlyph::horizontal;
        case U'│':
        case U'║':
            return LineGlyph::vertical;
        case U'┌':
        case U'╔':
        case U'╒':
        case U'╓':
            return LineGlyph::upper_left;
        case U'┐':
        case U'╗':
        case U'╕':
        case U'╖':
            return LineGlyph::upper_right;
        case U'└':
        case U'╚':
        case U'╘':
        case U'╙':
            return LineGlyph::lower_left;
        case U'┘':
        case U'╝':
        case U'╛':
        case U'╜':
            return LineGlyph::lower_right;
        case U'├':
        case U'╠':
        case U'╞':
        case U'╟':
            return LineGlyph::tee_right;
        case U'┤':
        case U'╣':
        case U'╡':
        case U'╢':
            return LineGlyph::tee_left;
        case U'┬':
        case U'╦':
        case U'╤':
        case U'╥':
            return LineGlyph::tee_down;
        case U'┴':
        case U'╩':
        case U'╧':
        case U'╨':
            return LineGlyph::tee_up;
        case U'┼':
        case U'╬':
        case U'╪':
        case U'╫':
            return LineGlyph::cross;
        case U'░':
        case U'▒':
        case U'▓':
            return LineGlyph::shade;
        case U'█':
        case U'▄':
        case U'▀':
        case U'▌':
        case U'▐':
        case U'■':
            return LineGlyph::block;
        case U'·':
        case U'∙':
        case U'•':
            return LineGlyph::bullet;
        case U'°':
            return LineGlyph::degree;
        case U'±':
            return LineGlyph::plus_minus;
        case U'≤':
            return LineGlyph::less_equal;
        case U'≥':
            return LineGlyph::greater_equal;
        case U'π':
            return LineGlyph::pi;
        case U'£':
            return LineGlyph::pound;
        case U'♦':
            return LineGlyph::diamond;
        case U'↑':
        case U'▲':
            return LineGlyph::arrow_up;
        case U'↓':
        case U'▼':
            return LineGlyph::arrow_down;
        case U'←':
        case U'◄':
            return LineGlyph::arrow_left;
        case U'→':
        case U'►':
            return LineGlyph::arrow_right;
        default:
            return std::nullopt;
    }
}

// Asked before the line-drawing form is known, so a frame character such as ╔ gives '?' here and
// `draw_cell` then overwrites it. Every result is one ASCII character, which keeps the cell one
// column wide.
char ascii_stand_in(char32_t glyph) {
    switch (glyph) {
        case U'√':
            return 'v';
        case U'≈':
            return '~';
        case U'≡':
            return '=';
        case U'∩':
            return 'n';
        case U'ⁿ':
            return 'n';
        case U'⌐':
            return '-';
        case U'⌠':
        case U'⌡':
            return '|';
        case U'∞':
            return '8';
        case U'α':
            return 'a';
        case U'Γ':
            return 'G';
        case U'Σ':
            return 'E';
        case U'σ':
            return 's';
        case U'τ':
            return 't';
        case U'Φ':
        case U'φ':
        case U'Θ':
        case U'Ω':
            return 'O';
        case U'δ':
            return 'd';
        case U'ε':
            return 'e';
        case U'ƒ':
            return 'f';
        case U'₧':
            return 'P';
        case U'☺':
        case U'☻':
            return 'o';
        case U'♥':
            return 'v';
        case U'♣':
        case U'♠':
            return '*';
        default:
            return '?';
    }
}

std::string status_row_text(Letters letters, bool caps_lock, const std::string& data_folder,
                            int others, int width) {
    std::string text = letters == Letters::capitals ? "Capitals  "
                       : caps_lock                  ? "PC Caps Lock  "
                                                    : "PC  ";
    text += "F12/Ctrl+P: screen copy  ";
    if (others == 1) text += "1 other terminal in  ";
    if (others > 1) text += std::to_string(others) + " other terminals in  ";
    text += "Folder: ";
    // Each control byte becomes one '?', as a newline or Escape in a folder name would upset the
    // row. The cast matters where char is signed: without it bytes from 0x80 up would count as
    // below 32.
    for (char c : data_folder) text += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    // A negative width means no cut.
    if (width >= 0 && text.size() > static_cast<std::size_t>(width)) {
        // The end of a long folder name says more than its start.
        const std::size_t keep = static_cast<std::size_t>(width);
        // The first match is the label itself, even if the folder's name contains the same words,
        // because nothing put before the label does.
        const std::size_t folder_at = text.find("Folder: ") + 8;
        // With "PC  " and no other terminals the folder starts at 37, so a width of 80 leaves
        // "..." and the last 40 bytes. The text is longer than `keep` here, so the folder has at
        // least 44 bytes and the subtraction cannot go below zero.
        if (keep > folder_at + 3) {
            const std::string folder = text.substr(folder_at);
            text = text.substr(0, folder_at) + "..." +
                   folder.substr(folder.size() - (keep - folder_at - 3));
        } else {
            // No room for the dots and even one byte of the folder: the row is simply cut at its
            // end.
            text.resize(keep);
        }
    }
    return text;
}

}  // namespace px
