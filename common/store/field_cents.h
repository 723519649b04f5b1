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
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace px {

// One byte at a time: any width.
inline bool plain_cents_by_bytes(std::string_view field, std::int64_t& cents) {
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

// Inlined wherever it is used: a job that reads every record reads several
// amounts of each.
[[gnu::always_inline]] inline bool plain_cents(std::string_view field, std::int64_t& cents) {
#if defined(__SSE2__)
    // A stored amount's field (10 bytes) classed 16 bytes at once: a bit
    // per byte for blanks, digits, the point and the sign, the field's
    // shape then read off the bits, and only its digits walked.
    constexpr std::size_t width = 10;
    if (field.size() != width) return plain_cents_by_bytes(field, cents);
    alignas(16) char bytes[16];
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, field.data(), width);
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    const auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const unsigned digit = bits(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d));
    const unsigned blank = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    const unsigned point = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    const unsigned minus = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    if ((digit | blank | point | minus) != 0xFFFF) return false;
    // Blanks, then the sign, the whole digits, the point and its digits.
    unsigned at = static_cast<unsigned>(__builtin_ctz(~blank));
    const bool negative = minus != 0;
    if (negative) {
        if (minus != 1u << at) return false;
        ++at;
    }
    const unsigned whole_from = at;
    const int digits = __builtin_ctz(~(digit >> at));
    if (digits > 5) return false;
    at += static_cast<unsigned>(digits);
    int places = 0;
    if (point != 0) {
        if (point != 1u << at) return false;
        places = __builtin_ctz(~(digit >> (at + 1)));
        if (places > 2) return false;
        at += 1 + static_cast<unsigned>(places);
    }
    if (digits + places == 0 || (blank >> at) != (0xFFFFu >> at)) return false;
    std::int64_t value = 0;
    for (unsigned i = whole_from; i < whole_from + static_cast<unsigned>(digits); ++i)
        value = value * 10 + (bytes[i] - '0');
    std::int64_t part = 0;
    for (int i = 0; i < places; ++i)
        part = part * 10 +
               (bytes[at - static_cast<unsigned>(places) + static_cast<unsigned>(i)] - '0');
    if (places == 1) part *= 10;
    value = value * 100 + part;
    cents = negative ? -value : value;
    return true;
#else
    return plain_cents_by_bytes(field, cents);
#endif
}

}  // namespace px
