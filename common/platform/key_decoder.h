// The terminal's keys as the PC keyboard gives them: a typed character or
// one of curses' key codes, decoded into the key the program gets, or into
// what the terminal layer does itself (the screen copy, Ctrl+C, a resize).
//
// An escape sequence that curses did not know (the terminal description
// does not match the keyboard: a PC keyboard on TERM=vt100) arrives as its
// characters; it is read whole and decoded here, so none of it reaches an
// answer:
//   escape_sequence_state("\x1b[15")   -> partial
//   escape_sequence_state("\x1b[15~")  -> whole
//   decode_escape_sequence("\x1b[15~") -> F5
//   decode_escape_sequence("\x1b[99~") -> refuse (a beep)
#pragma once

#include <string>
#include <string_view>

#include "platform/settings.h"
#include "screen/keys.h"

namespace px {

struct TerminalKey {
    enum class Kind {
        deliver,       // `text` goes to the program
        ignore,        // nothing to deliver (a resize)
        refuse,        // a key the PC keyboard cannot type: beep
        print_screen,  // kept by the terminal layer: screen rows to the printer
        interrupt,     // Ctrl+C: restore the terminal and end
        resize,        // the terminal changed size
    };
    Kind kind = Kind::ignore;
    std::string text;
    bool operator==(const TerminalKey&) const = default;
};

// A typed character (get_wch gave OK). Letters: in capitals whatever the
// case typed, or the PC way, turned by the program's Caps Lock.
TerminalKey decode_typed_char(char32_t ch, Letters letters, bool caps_lock);
// A keypad code (get_wch gave KEY_CODE_YES): arrows, function keys, ...
TerminalKey decode_keypad_code(int code);

// How much of an escape sequence `seq` (Escape and what followed it) is:
// `partial` wants more characters, `whole` is a complete CSI or SS3
// sequence (any parameters), `none` is Escape followed by something that
// does not start one (the last character is a key of its own).
enum class EscapeSequence { partial, whole, none };
EscapeSequence escape_sequence_state(std::string_view seq);
// The key a whole sequence stands for, in the forms of xterm, vt100,
// vt220, the Linux console, screen and tmux; `refuse` for any other.
TerminalKey decode_escape_sequence(std::string_view seq);

}  // namespace px
