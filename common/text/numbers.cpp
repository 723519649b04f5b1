#include "text/numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "text/decimal_digits.h"

namespace px {

int round_half_even(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);  // the default rounding mode sends halves to even
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

namespace {

// Fixed notation holds at most 7 digits before the point and 7 places after
// it (single), or 16 before and 17 after (double): the one extra place keeps
// a 16-digit fraction below a tenth, such as the tax rate 7 / 100, in fixed
// form as CONFIG.DAT stores it. The digits are the value's 16, rounded half
// away from zero to 7 for single, trailing zeros dropped.
ShortText number_to_text(double v, bool single) {
    if (!std::isfinite(v)) number_overflow();
    ShortText out;
    char* p = out.bytes;
    char* const room = out.bytes + sizeof out.bytes;
    *p++ = v < 0 ? '-' : ' ';
    const double magnitude = std::fabs(v);
    // A whole number that fits the fixed form is its digits (a quantity, 0).
    if (magnitude < (single ? 1e7 : 1e15) && magnitude == std::floor(magnitude)) {
        p = std::to_chars(p, room, static_cast<std::int64_t>(magnitude)).ptr;
        out.size = static_cast<std::uint8_t>(p - out.bytes);
        return out;
    }
    const SixteenDigits sixteen = sixteen_digit_chars(magnitude);
    char digits[16];
    std::copy(sixteen.digits, sixteen.digits + 16, digits);
    int exponent = sixteen.exponent;
    int count = single ? 7 : 16;
    if (count < 16 && digits[count] >= '5') {
        int i = count;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {
            digits[0] = '1';  // 9999999.5 and the like: one digit more before the point
            ++exponent;
        }
    }
    while (count > 1 && digits[count - 1] == '0') --count;
    const int max_before = single ? 7 : 16;
    const int max_after = single ? 7 : 17;
    const int before = exponent >= 0 ? exponent + 1 : 0;
    const int after = exponent >= 0 ? std::max(0, count - before) : count - exponent - 1;
    if (before > max_before || after > max_after) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = '.';
            p = std::copy(digits + 1, digits + count, p);
        }
        *p++ = single ? 'E' : 'D';
        *p++ = exponent < 0 ? '-' : '+';
        const int e = std::abs(exponent);
        if (e < 10) *p++ = '0';
        p = std::to_chars(p, room, e).ptr;
    } else if (exponent >= 0) {
        p = std::copy(digits, digits + std::min(count, before), p);
        p = std::fill_n(p, std::max(0, before - count), '0');
        if (count > before) {
            *p++ = '.';
            p = std::copy(digits + before, digits + count, p);
        }
    } else {
        *p++ = '.';
        p = std::fill_n(p, -exponent - 1, '0');
        p = std::copy(digits, digits + count, p);
    }
    out.size = static_cast<std::uint8_t>(p - out.bytes);
    return out;
}

}  // namespace

std::string number_text(float v) {
    return std::string(number_chars(v).view());
}
std::string number_text(double v) {
    return std::string(number_to_text(v, false).view());
}

ShortText number_chars(float v) {
    return number_to_text(static_cast<double>(v), true);
}

int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    return v >= 0 && v < base ? v : -1;
}

char NumberScanner::peek() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n'))
        ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
}

namespace {

// A number read from a text: its value, and how many characters of the
// text it took (0 when it found no digits). The length is counted only when
// asked for: text-to-number stays as fast without it.
struct NumberRead {
    double value = 0;
    std::size_t length = 0;
};

template <bool count_length>
NumberRead read_whole(NumberScanner& in, int base) {
    NumberRead read;
    for (int d; (d = digit_value(in.peek(), base)) >= 0; in.take()) {
        read.value = read.value * base + d;
        if constexpr (count_length) read.length = in.taken() + 1;
    }
    return read;
}

template <bool count_length>
NumberRead read_number(std::string_view text) {
    NumberScanner in(text);
    if (in.peek() == '&') {
        in.take();
        const char kind = in.peek();
        if (kind == 'H' || kind == 'h') {
            in.take();
            return read_whole<count_length>(in, 16);
        }
        if (kind == 'O' || kind == 'o') in.take();
        return read_whole<count_length>(in, 8);
    }
    // A clean copy of the number for a correctly rounded conversion.
    std::string clean;
    if (in.peek() == '+' || in.peek() == '-') {
        clean += in.peek();
        in.take();
    }
    bool any_digit = false, point = false;
    std::size_t length = 0;
    // The common short field (few digits, no exponent) is worked out exactly
    // here: a whole number below 2^53 scaled by an exact power of ten is one
    // correctly rounded operation, the same result strtod gives.
    std::uint64_t mantissa = 0;
    int significant = 0, scale = 0;
    for (char c; (c = in.peek()) != '\0'; in.take()) {
        if (c >= '0' && c <= '9') {
            any_digit = true;
            if (significant > 0 || c != '0') {
                ++significant;
                if (significant <= 15) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            }
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        clean += c;
        if constexpr (count_length) length = in.taken() + 1;
    }
    if (!any_digit) return {};
    const char e = in.peek();
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
        in.take();
        std::string exponent = "e";
        if (in.peek() == '+' || in.peek() == '-') {
            exponent += in.peek();
            in.take();
        }
        bool exponent_digit = false;
        for (char c; (c = in.peek()) >= '0' && c <= '9'; in.take()) {
            exponent += c;
            exponent_digit = true;
            if constexpr (count_length) length = in.taken() + 1;
        }
        if (exponent_digit) clean += exponent;
    } else if (significant <= 15 && scale <= 22) {
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double value = static_cast<double>(mantissa) / powers[scale];
        return {clean[0] == '-' ? -value : value, length};
    }
    return {std::strtod(clean.c_str(), nullptr), length};
}

}  // namespace

double text_to_number(std::string_view text) {
    return read_number<false>(text).value;
}

std::size_t number_text_length(std::string_view text) {
    return read_number<true>(text).length;
}

std::string fit_left(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string fit_right(std::string_view text, std::size_t width) {
    std::string_view kept = text.substr(0, width);
    return std::string(width - kept.size(), ' ') + std::string(kept);
}

}  // namespace px
