// The terminal's keys as the PC keyboard gives them: a typed character or
// one of curses' key codes, decoded into the key the program gets, or into
// what the terminal layer does itself (the screen copy, Ctrl+C, a resize).
#pragma once

#include <string>

#include "screen/keys.h"

namespace px {

struct TerminalKey {
    enum class Kind {
        deliver,       // `text` goes to the program
        ignore,        // nothing to deliver (an unknown key, a resize)
        refuse,        // a character the PC keyboard cannot type: beep
        print_screen,  // kept by the terminal layer: screen rows to the printer
        interrupt,     // Ctrl+C: restore the terminal and end
        resize,        // the terminal changed size
    };
    Kind kind = Kind::ignore;
    std::string text;
    bool operator==(const TerminalKey&) const = default;
};

// A typed character (get_wch gave OK), with the Caps Lock state applied.
TerminalKey decode_typed_char(char32_t ch, bool caps_lock);
// A keypad code (get_wch gave KEY_CODE_YES): arrows, function keys, ...
TerminalKey decode_keypad_code(int code);

}  // namespace px
