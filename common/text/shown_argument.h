// A command-line argument inside a message: a control character (a line
// end, ESC) is shown as "?", so the message stays one line and never acts
// on the terminal, and a long one is cut to its first 64 characters and
// "...", so a mistyped 55 KB answer is not echoed whole.
//
//   shown_argument("shop\n")          "shop?"
//   shown_argument(std::string(90, 'x'))  64 x's and "..."
#pragma once

#include <string>
#include <string_view>

namespace px {

inline std::string shown_argument(std::string_view argument) {
    constexpr std::size_t longest = 64;
    std::string out;
    for (char c : argument.substr(0, longest)) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    if (argument.size() > longest) out += "...";
    return out;
}

}  // namespace px
