// The end of a program whose chaining failed (the next program is not
// there or cannot be started): nothing is left to hand over to, so the
// reason is shown, a key awaited, and the program ends with a failure status.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace px {

inline constexpr int chaining_failed_status = 1;

// A beep, "CANNOT START <PROGRAM>" and the reason, "PRESS ANY KEY TO END", a key.
void show_chaining_failure(Platform& platform, std::string_view program, std::string_view failure);

}  // namespace px
