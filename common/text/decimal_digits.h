// The decimal digits of a binary number as number-to-text and the masks both
// work on them: the exact value to 16 significant digits, rounded half away
// from zero where a form keeps fewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace px {

// A finite nonzero magnitude as significant digits and a decimal exponent:
// value = d1.d2d3... x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The exact value to 16 significant digits.
Decimal sixteen_digits(double magnitude);

// The same 16 digits without allocating: d1.d2...d16 x 10^exponent.
struct SixteenDigits {
    char digits[16];
    int exponent = 0;
};
SixteenDigits sixteen_digit_chars(double magnitude);

// Rounds a digit string half away from zero to `keep` significant digits.
void round_digits(Decimal& d, std::size_t keep);

// The digits of a nonzero value in the form number-to-text works on: 7
// significant digits for single precision, 16 for double, no trailing zeros.
Decimal significant_digits(double magnitude, bool single);

// A magnitude below 10^14 in cents as the masks round it: its 16 digits,
// then half away from zero to the cent. Without allocating, and most
// often without working out the digits.
//   1.005 -> 101 (its 16 digits are 1.005000000000000), 9.995 -> 999
//   (9.994999999999999), 0.125 -> 13
std::int64_t mask_cents(double magnitude);

// First digit, point, the other digits, the exponent letter, its sign and
// at least two digits.
std::string exponent_form(const Decimal& d, char letter);

// A number too large for its precision has no text: storing or showing it
// is an overflow for the failure handler, never a field that reads back as 0.
[[noreturn]] void number_overflow();

}  // namespace px
