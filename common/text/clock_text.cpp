/*
 * Formats the current local time through a small stack buffer.
 */
#include "text/clock_text.h"

#include <ctime>

namespace px {

std::string local_clock_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Past 31 characters strftime returns 0, so the result is empty, not cut short.
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

}  // namespace px
