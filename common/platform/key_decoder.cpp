/*
 * Turns one key from the terminal into a TerminalKey, by two separate paths: decode_typed_char for
 * characters and decode_keypad_code for curses' key codes. The same number differs between them,
 * as 258 is KEY_DOWN as a code but U+0102 as a character, so the caller must choose by what
 * get_wch returned. No state is kept between keys.
 */
#include "platform/key_decoder.h"

#include "screen/screen_io.h"
#include "text/cp437.h"

// Last: curses defines macros (border, clear, ...) that clash with our names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace px {
namespace {

TerminalKey deliver(std::string text) {
    return {TerminalKey::Kind::deliver, std::move(text)};
}
TerminalKey of_kind(TerminalKey::Kind kind) {
    return {kind, {}};
}

// A control character is its letter's place in the alphabet: C is 3, P is 16.
constexpr char32_t ctrl_c = 3;
constexpr char32_t ctrl_p = 16;

}  // namespace

TerminalKey decode_typed_char(char32_t ch, bool caps_lock) {
    switch (ch) {
        case U'\r':
        case U'\n':
            return deliver(key::enter);
        case 8:
        case 127:
            return deliver(key::backspace);
        case ctrl_c:
            return of_kind(TerminalKey::Kind::interrupt);
        case ctrl_p:
            return of_kind(TerminalKey::Kind::print_screen);
        case 0:
            // Ctrl+Space: a lone character 0 would read as half an extended key.
            return of_kind(TerminalKey::Kind::ignore);
        default:
            break;
    }
    // Escape, Tab and the other Ctrl+letter codes are what the PC keyboard gives.
    if (ch < 32) return deliver(std::string(1, static_cast<char>(ch)));
    // Caps Lock is applied to the CP437 byte, after the conversion; the control codes have already
    // returned without it. So é becomes byte 0x82 first, and a character with no byte is refused.
    auto byte = unicode_to_cp437(ch);
    if (!byte) return of_kind(TerminalKey::Kind::refuse);
    return deliver(apply_caps_lock(std::string(1, static_cast<char>(*byte)), caps_lock));
}

TerminalKey decode_keypad_code(int code) {
    // KEY_F(n) is KEY_F0 + n, so the subtraction gives 1 to 10. F11 and F12 fall through to the
    // switch, where F12 asks for the screen copy.
    if (code >= KEY_F(1) && code <= KEY_F(10)) return deliver(key::f(code - KEY_F0));
    switch (code) {
        case KEY_UP:
            return deliver(key::up);
        case KEY_DOWN:
            return deliver(key::down);
        case KEY_LEFT:
            return deliver(key::left);
        case KEY_RIGHT:
            return deliver(key::right);
        // A VT220 keyboard's Find and Select stand where Home and End are.
        case KEY_HOME:
        // A1, A3, C1 and C3 are the corners of the numeric keypad and B2 its middle, so the upper
        // left is Home and the lower left End.
        case KEY_A1:
        case KEY_FIND:
        case KEY_BEG:
            return deliver(key::home);
        case KEY_END:
        case KEY_C1:
        case KEY_SELECT:
            return deliver(key::end);
        case KEY_PPAGE:
        case KEY_A3:
            return deliver(key::page_up);
        case KEY_NPAGE:
        case KEY_C3:
            return deliver(key::page_down);
        case KEY_B2:
            return deliver(key::centre);
        case KEY_IC:
            return deliver(key::insert);
        case KEY_DC:
            return deliver(key::del);
        case KEY_BTAB:
            return deliver(key::back_tab);
        case KEY_F(11):
            return deliver(key::f11);
        case KEY_F(12):
            return of_kind(TerminalKey::Kind::print_screen);
        case KEY_ENTER:
            return deliver(key::enter);
        case KEY_BACKSPACE:
            return deliver(key::backspace);
        case KEY_RESIZE:
            return of_kind(TerminalKey::Kind::resize);
        default:
            return of_kind(TerminalKey::Kind::ignore);
    }
}

}  // namespace px
