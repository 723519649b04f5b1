// The keys the programs read, in the PC forms: one CP437 character, or
// character 0 and the scan code; and the terminal keys decoded into them,
// kept free of curses state so the whole table can be checked without a
// terminal.
#pragma once

#include <string>

namespace px {

// Keys in the PC forms: one character, or character 0 and the scan code.
namespace key {
inline std::string extended(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}
inline const std::string enter = "\r";
inline const std::string backspace = "\b";
inline const std::string escape = "\x1b";
inline const std::string up = extended(72);
inline const std::string down = extended(80);
inline const std::string left = extended(75);
inline const std::string right = extended(77);
inline const std::string home = extended(71);
inline const std::string end = extended(79);
inline const std::string insert = extended(82);
inline const std::string del = extended(83);
// F1-F10: scan codes 59-68.
inline std::string f(int n) {
    return extended(58 + n);
}
}  // namespace key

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
