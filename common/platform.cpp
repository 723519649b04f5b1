/*
 * Holds the parts of Platform that need no particular machine: the key wait built on the virtual
 * read_key_now and pause, the Caps Lock change of case, and the search for a data file whatever
 * the case of its name.
 */
#include "common/platform.h"

#include <cctype>
#include <system_error>

namespace px {

std::string apply_caps_lock(std::string key, bool caps_on) {
    // Extended keys are two characters and must pass unchanged: the up arrow is 0 and 72, and 72
    // is also the letter H.
    if (caps_on && key.size() == 1) {
        unsigned char c = static_cast<unsigned char>(key[0]);
        if (std::isupper(c))
            key[0] = static_cast<char>(std::tolower(c));
        else if (std::islower(c))
            key[0] = static_cast<char>(std::toupper(c));
    }
    return key;
}

Platform::Platform(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

std::string Platform::wait_key_until(const std::function<bool()>& done,
                                     const std::function<void()>& redraw) {
    for (;;) {
        // Asked before the keyboard is read, so a key already waiting stays unread once the wait
        // is over.
        if (done()) return "";
        if (redraw) redraw();
        std::string k = read_key_now();
        if (!k.empty()) return k;
        pause(50);
    }
}

namespace {
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

std::filesystem::path find_data_file(const std::filesystem::path& dir, std::string_view name) {
    std::error_code ec;
    auto exact = dir / std::string(name);
    // The exact spelling wins over others that differ only in case, and saves reading the folder.
    if (std::filesystem::exists(exact, ec)) return exact;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (same_name(entry.path().filename().string(), name)) return entry.path();
    }
    std::string upper(name);
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return dir / upper;
}

std::filesystem::path Platform::data_file(std::string_view name) const {
    return find_data_file(data_dir_, name);
}

}  // namespace px
