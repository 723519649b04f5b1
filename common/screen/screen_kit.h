// The drawing and input routines that give PETALYX's screens their look:
// double-line boxes, centred texts and message lines, the arrow-key menu and
// the yes/no wait.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/screen_io.h"

namespace px {

// Character 251, a blank, "rv794", a blank, character 251.
extern const std::string revision_label;

// A double-line frame in the current colour; with dividers > 0 divider
// lines on rows top + 3 and bottom - 2. Never clears the inside; no print
// ends a line.
void draw_box(Console& screen, int top, int left, int bottom, int right, int dividers);
// The text at column (80 - length) / 2 rounded down, line not ended.
void print_centred(Console& screen, int row, std::string_view text);
// Blanks columns 2 to 78 of the row, then prints the text centred.
void show_message_line(Console& screen, int row, std::string_view text);
// The arrow-key menu: returns the chosen item number, 1 to items.size().
// A notice (what the last job did) stands centred on row 23 until the
// next key.
int run_menu(ScreenIo& platform, int ink, int paper, int border,
             const std::vector<std::string>& items, std::string_view notice = {});
// Waits for Y, y, N or n (other keys ignored, nothing echoed); "Y" or "N".
std::string wait_yes_no(ScreenIo& platform);

// The message of a data file that could not be read or written, in
// capitals: what went wrong ("CANNOT WRITE "), the file and the system's
// reason (failure_reason of text/failure.h: a file failure's own).
std::string file_failure_message(std::string_view what, std::string_view file,
                                 std::string_view reason);
// The file-failure screen: a beep, the message blinking on row 11, "PRESS
// ANY KEY TO RETURN TO MENU" on row 13, and a key. `done`, when given, is
// what the job had done before it failed, on row 9 above the message.
void show_file_failure(ScreenIo& platform, std::string_view message, std::string_view done = {});

}  // namespace px
