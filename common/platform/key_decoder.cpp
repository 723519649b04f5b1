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

TerminalKey decode_typed_char(char32_t ch, Letters letters, bool caps_lock) {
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
    auto byte = unicode_to_cp437(ch);
    if (!byte) return of_kind(TerminalKey::Kind::refuse);
    std::string text(1, static_cast<char>(*byte));
    if (letters == Letters::pc) return deliver(apply_caps_lock(std::move(text), caps_lock));
    // Only the 26 letters, as the PC's Caps Lock: é stays é.
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return deliver(std::move(text));
}

TerminalKey decode_keypad_code(int code) {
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
        case KEY_MOUSE:
            return of_kind(TerminalKey::Kind::ignore);
        default:
            // A key the PC keyboard lacks (Shift+F1, Ctrl+Right, ...).
            return of_kind(TerminalKey::Kind::refuse);
    }
}

namespace {

constexpr char escape = '\x1b';
// A sequence longer than this is no key; it is dropped where it stops.
constexpr std::size_t longest_sequence = 32;

bool parameter_byte(char c) {
    return c >= 0x30 && c <= 0x3f;
}
bool intermediate_byte(char c) {
    return c >= 0x20 && c <= 0x2f;
}
bool final_byte(char c) {
    return c >= 0x40 && c <= 0x7e;
}

TerminalKey function_key(int n) {
    if (n == 12) return of_kind(TerminalKey::Kind::print_screen);
    if (n == 11) return deliver(key::f11);
    return deliver(key::f(n));
}

// CSI n ~: the editing keys and F1-F12 of vt220, xterm, rxvt, the Linux
// console, screen and tmux.
TerminalKey tilde_key(int n) {
    switch (n) {
        case 1:
        case 7:
            return deliver(key::home);
        case 2:
            return deliver(key::insert);
        case 3:
            return deliver(key::del);
        case 4:
        case 8:
            return deliver(key::end);
        case 5:
            return deliver(key::page_up);
        case 6:
            return deliver(key::page_down);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return function_key(n - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return function_key(n - 11);
        case 23:
        case 24:
            return function_key(n - 12);
        default:
            return of_kind(TerminalKey::Kind::refuse);
    }
}

// The cursor keys and keypad centre, after CSI or SS3.
TerminalKey cursor_key(char final) {
    switch (final) {
        case 'A':
            return deliver(key::up);
        case 'B':
            return deliver(key::down);
        case 'C':
            return deliver(key::right);
        case 'D':
            return deliver(key::left);
        case 'H':
            return deliver(key::home);
        case 'F':
            return deliver(key::end);
        case 'E':
        case 'G':
            return deliver(key::centre);
        default:
            return of_kind(TerminalKey::Kind::refuse);
    }
}

// SS3 forms: F1-F4 of vt100 and xterm, and the keypad in application mode
// read as the PC's with Num Lock on (digits, point, operators, Enter).
TerminalKey ss3_key(char final) {
    if (final >= 'P' && final <= 'S') return function_key(final - 'P' + 1);
    if (final >= 'p' && final <= 'y')
        return deliver(std::string(1, static_cast<char>('0' + final - 'p')));
    switch (final) {
        case 'M':
            return deliver(key::enter);
        case 'j':
            return deliver("*");
        case 'k':
            return deliver("+");
        case 'l':
            return deliver(",");
        case 'm':
            return deliver("-");
        case 'n':
            return deliver(".");
        case 'o':
            return deliver("/");
        default:
            return cursor_key(final);
    }
}

}  // namespace

EscapeSequence escape_sequence_state(std::string_view seq) {
    if (seq.empty() || seq[0] != escape) return EscapeSequence::none;
    if (seq.size() == 1) return EscapeSequence::partial;
    if (seq[1] != '[' && seq[1] != 'O') return EscapeSequence::none;
    if (seq.size() >= longest_sequence) return EscapeSequence::whole;
    std::size_t i = 2;
    // The Linux console's F1-F5: CSI [ A to CSI [ E.
    if (seq[1] == '[' && seq.size() > 2 && seq[2] == '[')
        return seq.size() > 3 ? EscapeSequence::whole : EscapeSequence::partial;
    while (i < seq.size() && parameter_byte(seq[i])) ++i;
    while (i < seq.size() && intermediate_byte(seq[i])) ++i;
    if (i == seq.size()) return EscapeSequence::partial;
    // The final character, or one that cannot be part of a sequence: it
    // ends it either way.
    return EscapeSequence::whole;
}

TerminalKey decode_escape_sequence(std::string_view seq) {
    const TerminalKey unknown = of_kind(TerminalKey::Kind::refuse);
    if (escape_sequence_state(seq) != EscapeSequence::whole) return unknown;
    const char final = seq.back();
    if (!final_byte(final)) return unknown;
    const std::string_view middle = seq.substr(2, seq.size() - 3);
    if (seq[1] == '[' && middle == "[") {
        if (final >= 'A' && final <= 'E') return function_key(final - 'A' + 1);
        return unknown;
    }
    // Only plain keys: a modifier (";2" for Shift, ";5" for Ctrl) makes a
    // key the PC keyboard gives otherwise or not at all.
    for (char c : middle)
        if (c < '0' || c > '9') return unknown;
    if (seq[1] == 'O') return middle.empty() ? ss3_key(final) : unknown;
    if (final == '~') {
        if (middle.empty() || middle.size() > 2) return unknown;
        return tilde_key(std::stoi(std::string(middle)));
    }
    if (!middle.empty() && middle != "1") return unknown;
    if (final == 'Z') return middle.empty() ? deliver(key::back_tab) : unknown;
    return cursor_key(final);
}

}  // namespace px
