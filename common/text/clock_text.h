// The machine's local date and time as the shop's programs write them.
#pragma once

#include <string>

namespace px {

// The local date or time now in a strftime format, at most 31 characters:
//   local_clock_text("%m-%d-%Y") -> "12-21-2026", the system date as every
//   screen and file shows it; "%H:%M:%S" -> "09:50:20".
std::string local_clock_text(const char* format);

}  // namespace px
