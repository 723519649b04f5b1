/*
 * Swaps the case of single typed letters for Caps Lock, and supplies the default key wait, which
 * polls read_key_now until a key arrives or the caller's condition ends it.
 */
#include "screen/screen_io.h"

#include <cctype>

namespace px {

std::string apply_caps_lock(std::string key, bool caps_on) {
    if (caps_on && key.size() == 1) {
        unsigned char c = static_cast<unsigned char>(key[0]);
        if (std::isupper(c))
            key[0] = static_cast<char>(std::tolower(c));
        else if (std::islower(c))
            key[0] = static_cast<char>(std::toupper(c));
    }
    return key;
}

std::string ScreenIo::wait_key_until(const std::function<bool()>& done,
                                     const std::function<void()>& redraw) {
    for (;;) {
        // Asked before the read, so a key pressed as `done` turns true stays unread.
        if (done()) return "";
        if (redraw) redraw();
        std::string k = read_key_now();
        if (!k.empty()) return k;
        pause(50);
    }
}

}  // namespace px
