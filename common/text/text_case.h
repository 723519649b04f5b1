// Upper-casing of CP437 text: the ASCII letters only, as the PC keyboard's
// answers are compared.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace px {

inline std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace px
