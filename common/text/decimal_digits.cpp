#include "text/decimal_digits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "text/failure.h"

namespace px {

Decimal sixteen_digits(double magnitude) {
    // The same correctly rounded digits as printf's "%.15e", without its cost.
    char buf[64];
    *std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific, 15).ptr =
        '\0';
    Decimal d;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    if (*p == 'e') d.exponent = std::atoi(p + 1);
    return d;
}

SixteenDigits sixteen_digit_chars(double magnitude) {
    // d.ddddddddddddddde+x
    char text[40];
    const char* end =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 15).ptr;
    SixteenDigits d;
    d.digits[0] = text[0];
    for (int i = 1; i < 16; ++i) d.digits[i] = text[i + 1];
    std::from_chars(text + (text[18] == '+' ? 19 : 18), end, d.exponent);
    return d;
}

namespace {

// The cents cut from the 16 digits, the first digit cut off deciding the
// rounding.
std::int64_t cents_from_digits(double magnitude) {
    const SixteenDigits sixteen = sixteen_digit_chars(magnitude);
    const char* digits = sixteen.digits;
    const int keep = sixteen.exponent + 3;
    if (keep < 0) return 0;
    std::int64_t cents = 0;
    for (int i = 0; i < keep && i < 16; ++i) cents = cents * 10 + (digits[i] - '0');
    for (int i = 16; i < keep; ++i) cents *= 10;
    if (keep < 16 && digits[keep] >= '5') ++cents;
    return cents;
}

}  // namespace

std::int64_t mask_cents(double magnitude) {
    if (magnitude == 0) return 0;
    // Below 10^10 the hundredfold value y is a whole number and a fraction
    // exactly, y is within 2^-53 y of the true product and the 16 digits
    // move the value by at most 5 x 10^-16 of it: together under 10^-3 of a
    // cent. A fraction further than that from a half rounds the same way
    // from either; one closer (1.005, 0.125) is decided by the digits.
    if (magnitude < 1e10) {
        const double y = magnitude * 100;
        const double whole = std::floor(y);
        const double fraction = y - whole;
        if (std::fabs(fraction - 0.5) > 1e-3)
            return static_cast<std::int64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    }
    return cents_from_digits(magnitude);
}

void round_digits(Decimal& d, std::size_t keep) {
    if (d.digits.size() <= keep) return;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (!up) return;
    std::size_t i = keep;
    while (i > 0) {
        --i;
        if (d.digits[i] != '9') {
            ++d.digits[i];
            return;
        }
        d.digits[i] = '0';
    }
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.exponent;
}

namespace {
void drop_trailing_zeros(Decimal& d) {
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}
}  // namespace

std::string exponent_form(const Decimal& d, char letter) {
    std::string out(1, d.digits[0]);
    if (d.digits.size() > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    out += letter;
    out += d.exponent < 0 ? '-' : '+';
    std::string e = std::to_string(std::abs(d.exponent));
    if (e.size() < 2) e.insert(e.begin(), '0');
    return out + e;
}

Decimal significant_digits(double magnitude, bool single) {
    Decimal d = sixteen_digits(magnitude);
    if (single) round_digits(d, 7);
    drop_trailing_zeros(d);
    return d;
}

void number_overflow() {
    throw Failure("Overflow");
}

}  // namespace px
