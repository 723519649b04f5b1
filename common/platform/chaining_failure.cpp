/*
 * Shows on a cleared screen which program could not start and why, then waits for a key.
 */
#include "platform/chaining_failure.h"

#include <string>

#include "screen/palette.h"
#include "text/text_case.h"

namespace px {

void show_chaining_failure(Platform& platform, std::string_view program, std::string_view failure) {
    Console& screen = platform.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    platform.beep();
    screen.print_at(11, 4, upper("CANNOT START " + std::string(program)));
    // From column 4, 76 characters end at column 79, within the row.
    screen.print_at(12, 4, upper(failure).substr(0, 76));
    platform.wait_key([&] { screen.print_at(14, 4, "PRESS ANY KEY TO END "); });
}

}  // namespace px
