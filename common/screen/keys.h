// The keys the programs read, in the PC forms: one CP437 character, or
// character 0 and the scan code. The terminal's own keys are decoded into
// these by the platform layer (platform/key_decoder.h).
#pragma once

#include <string>

namespace px {

// Keys in the PC forms: one character, or character 0 and the scan code.
namespace key {

// The scan codes of the extended keys.
namespace scan {
inline constexpr int back_tab = 15;  // Shift+Tab
inline constexpr int f1 = 59;        // F1-F10: 59-68
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int page_up = 73;
inline constexpr int left = 75;
inline constexpr int centre = 76;  // keypad 5
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int f11 = 133;
}  // namespace scan

inline std::string extended(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}
inline const std::string enter = "\r";
inline const std::string backspace = "\b";
inline const std::string escape = "\x1b";
inline const std::string up = extended(scan::up);
inline const std::string down = extended(scan::down);
inline const std::string left = extended(scan::left);
inline const std::string right = extended(scan::right);
inline const std::string home = extended(scan::home);
inline const std::string end = extended(scan::end);
inline const std::string insert = extended(scan::insert);
inline const std::string del = extended(scan::del);
inline const std::string page_up = extended(scan::page_up);
inline const std::string page_down = extended(scan::page_down);
inline const std::string centre = extended(scan::centre);
inline const std::string back_tab = extended(scan::back_tab);
inline const std::string f11 = extended(scan::f11);
// F1-F10.
inline std::string f(int n) {
    return extended(scan::f1 - 1 + n);
}
}  // namespace key

}  // namespace px
