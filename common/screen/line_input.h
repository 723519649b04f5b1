// Keyboard input of whole lines and of comma-separated items, and the
// hidden fixed-count read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_io.h"

namespace px {

// Whole-line input: prints the prompt at the cursor, lets the user type and
// edit a line (Backspace, Delete, Left, Right, Home, End, Insert), echoed in
// the current colour and wrapping onto the next rows; Enter ends it. Returns
// the line exactly as typed; the cursor then moves to column 1 of the next row.
std::string line_input(ScreenIo& platform, std::string_view prompt);

// The same for a question the clerk may leave: Esc ends it and nothing is
// returned (line_input's Esc clears the line typed so far).
std::optional<std::string> line_input_or_leave(ScreenIo& platform, std::string_view prompt);

// Whole-line input of a code: the same editing, a "*" shown for each typed
// character, so it can be corrected but not read over a shoulder.
std::string secret_line_input(ScreenIo& platform, std::string_view prompt);

// Item input of `count` text items: prompt, "? ", a line split at commas
// (double quotes keep commas; unquoted items lose leading and trailing
// blanks). Too many or too few items print "Redo from start" and ask again.
std::vector<std::string> item_input(ScreenIo& platform, std::string_view prompt, int count);

// Hidden fixed-count read: waits until n characters have been typed;
// nothing is echoed.
std::string hidden_input(ScreenIo& platform, int n);

}  // namespace px
