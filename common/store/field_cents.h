// The cents of a stored amount in its plainest form, read without going
// through a double: blanks, an optional "-", at most five digits, an
// optional point with at most two digits, blanks to the end of the field.
// That is how nearly every amount is stored (the number-to-text form of
// exact cents), and for such a text the cents are exactly its digits in
// either precision: below 100,000 dollars single precision holds every
// cent to within a quarter of one, so the shop's rounding gives it back.
// Any other text (an exponent, sub-cent digits, a zero byte, a blank
// inside) is not plain and goes the shop's usual way.
//
//   plain_cents(" 38.24", c)      -> true, c == 3824
//   plain_cents("    5    ", c)   -> true, c == 500
//   plain_cents("-.05", c)        -> true, c == -5
//   plain_cents(" 38.245", c)     -> false (read_money rounds it by precision)
//   plain_cents("1E+07", c)       -> false
#pragma once

#include <cstdint>
#include <string_view>

namespace px {

inline bool plain_cents(std::string_view field, std::int64_t& cents) {
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p != end && *p == ' ') ++p;
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::int64_t whole = 0;
    int digits = 0, places = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits) whole = whole * 10 + (*p - '0');
    if (digits > 5) return false;
    std::int64_t part = 0;
    if (p != end && *p == '.') {
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p, ++places) {
            if (places == 2) return false;
            part = part * 10 + (*p - '0');
        }
    }
    if (digits + places == 0) return false;
    for (; p != end; ++p)
        if (*p != ' ') return false;
    if (places == 1) part *= 10;
    cents = whole * 100 + part;
    if (negative) cents = -cents;
    return true;
}

}  // namespace px
