#include "text/decimal_digits.h"

#include <charconv>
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
