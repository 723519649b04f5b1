// Numbers as the programs show and store them: whole numbers from
// fractional ones, number-to-text, text-to-number, and a text fitted into
// a fixed-width field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace px {

// A short text made on the stack, for a printing that formats a number per
// record without allocating.
struct ShortText {
    char bytes[64];
    std::uint8_t size = 0;
    std::string_view view() const { return {bytes, size}; }
};

// Whole numbers from fractional ones: nearest, halves to the even number.
int round_half_even(double v);

// Number-to-text: a blank or "-" first, shortest digits (7 significant for
// single precision, 16 for double), fixed notation when it fits, otherwise
// the exponent form with E (single) or D (double). No trailing blank.
//   0.05f -> " .05", -0.5f -> "-.5", 12345678.f -> " 1.234568E+07",
//   0.07 (double) -> " .07000000000000001"
std::string number_text(float v);
std::string number_text(double v);
// The same characters as number_text(float), without allocating.
ShortText number_chars(float v);

// Text-to-number: blanks, tabs, CR and LF skipped anywhere; sign, digits,
// one point, exponent E or D; &H hex and &O / & octal; stops at the first
// other character; no digits reads as 0.
double text_to_number(std::string_view text);

// The text as text-to-number walks it: blanks, tabs and line ends skipped
// anywhere. peek() is the next other character ('\0' at the end).
class NumberScanner {
public:
    explicit NumberScanner(std::string_view text) : text_(text) {}
    char peek();
    void take() { ++pos_; }
    std::size_t taken() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The value of a digit in base 8, 10 or 16 (A-F either case); -1 for
// any other character.
int digit_value(char c, int base);

// How many characters of the text text-to-number reads as its number: the
// blanks before and within it, the sign, digits, point and an exponent that
// has digits. 0 when it finds no digits (the text reads as 0).
//   " 12.5  " -> 5, "3E" -> 1, "&H1F" -> 4, "12X3" -> 2, "-" -> 0
std::size_t number_text_length(std::string_view text);

// Fitting a text into a field: cut to the width keeping the leftmost
// characters, or padded with blanks on the right (left) or left (right).
std::string fit_left(std::string_view text, std::size_t width);
std::string fit_right(std::string_view text, std::size_t width);

}  // namespace px
