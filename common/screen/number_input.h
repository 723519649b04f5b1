// Keyboard input of one number item: the prompt, "? ", and a line that
// must hold one number, as the programs ask for a month or an amount.
#pragma once

#include <string_view>

#include "screen/screen_io.h"

namespace px {

// True when the item is one number as text-to-number reads it, with
// nothing left over: sign, digits with at most one point, an exponent (E
// or D), or &H hex and &O / & octal; blanks anywhere. An empty item is the
// number 0. Letters, a lone sign or point, and text after the number are not.
bool is_number_item(std::string_view item);

// Item input of one number: a line that is not one number ("7X", "ABC",
// "1,2") prints "Redo from start" and asks again. The value by text-to-number.
double number_input(ScreenIo& platform, std::string_view prompt);

}  // namespace px
