#include "screen/number_input.h"

#include <string>
#include <vector>

#include "screen/textio.h"

namespace px {

namespace {

// The item without its blanks and tabs, as the number reader skips them.
std::string without_blanks(std::string_view item) {
    std::string out;
    for (char c : item)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

bool is_digit_of(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0' < base;
    if (base == 16) return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    return false;
}

// At least one digit of the base from `i` to the end, nothing else.
bool only_digits(const std::string& s, std::size_t i, int base) {
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (!is_digit_of(s[i], base)) return false;
    return true;
}

}  // namespace

bool is_number_item(std::string_view item) {
    const std::string s = without_blanks(item);
    if (s.empty()) return true;
    std::size_t i = 0;
    if (s[0] == '&') {
        if (s.size() > 1 && (s[1] == 'H' || s[1] == 'h')) return only_digits(s, 2, 16);
        if (s.size() > 1 && (s[1] == 'O' || s[1] == 'o')) return only_digits(s, 2, 8);
        return only_digits(s, 1, 8);
    }
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digit = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digit = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digit) return false;
    if (i == s.size()) return true;
    if (s[i] != 'E' && s[i] != 'e' && s[i] != 'D' && s[i] != 'd') return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return i == s.size() || only_digits(s, i, 10);
}

double number_input(ScreenIo& platform, std::string_view prompt) {
    Console& screen = platform.screen();
    for (;;) {
        const std::string item = item_input(platform, prompt, 1).front();
        if (is_number_item(item)) return text_to_number(item);
        // As item input answers a line of the wrong count.
        screen.end_line();
        screen.put("Redo from start");
        screen.end_line();
    }
}

}  // namespace px
