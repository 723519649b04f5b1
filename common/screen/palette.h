// The colours of the screens, by what they mean (PC text palette numbers:
// 0-15 foreground, +16 blinking, 0-7 background).
#pragma once

namespace px::ink {

inline constexpr int black = 0;
inline constexpr int normal = 2;     // green: texts, frames, prompts
inline constexpr int menu_item = 7;  // grey: menu items
inline constexpr int answer = 10;    // light green: typed answers, values shown
inline constexpr int warning = 26;   // blinking light green: warnings, figures to check
inline constexpr int highlight = 0;  // black on grey: the chosen menu item
inline constexpr int highlight_paper = 7;

// The ink, paper and border each menu is run with. The ink is never seen
// (a menu draws in its paper on black and black on its paper); the border
// stays after the menu.
inline constexpr int main_menu_ink = 4;  // red
inline constexpr int main_menu_border = 7;
inline constexpr int utilities_menu_ink = normal;
inline constexpr int utilities_menu_border = black;

}  // namespace px::ink
