#include "text/money.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "text/decimal_digits.h"

namespace px {

Money round_money(double v) {
    const double magnitude = std::fabs(v);
    // mask_cents is exact below 10^14; past that an amount has no cents.
    if (!std::isfinite(v) || magnitude >= 1e14) number_overflow();
    const std::int64_t c = mask_cents(magnitude);
    return Money::cents(v < 0 ? -c : c);
}

Money round_money(double v, Precision p) {
    if (p == Precision::single) {
        if (std::isfinite(v) && std::fabs(v) > 3.4028234663852886e38) number_overflow();
        return round_money(static_cast<double>(static_cast<float>(v)));
    }
    return round_money(v);
}

namespace {

// The cents of a field that holds a number of at most two places and
// nothing else but blanks (or the bytes of value 0 of an unfilled field):
// the text of exact cents, as every amount is stored now. Such a text is
// read whole: single precision would move the cents of a large amount
// (200000.01 is 200000.015625 there).
std::optional<Money> exact_cents(std::string_view field) {
    std::size_t i = 0;
    auto blank = [&](std::size_t at) { return field[at] == ' ' || field[at] == '\0'; };
    while (i < field.size() && blank(i)) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    std::int64_t cents = 0;
    int digits = 0, places = -1;
    for (; i < field.size() && !blank(i); ++i) {
        const char c = field[i];
        if (c == '.' && places < 0) {
            places = 0;
        } else if (c >= '0' && c <= '9' && places < 2 && digits < 15) {
            cents = cents * 10 + (c - '0');
            ++digits;
            if (places >= 0) ++places;
        } else {
            return std::nullopt;
        }
    }
    for (; i < field.size(); ++i)
        if (!blank(i)) return std::nullopt;
    if (digits == 0) return std::nullopt;
    for (int p = std::max(places, 0); p < 2; ++p) cents *= 10;
    return Money::cents(negative ? -cents : cents);
}

}  // namespace

Money read_money(std::string_view field, Precision p) {
    if (const std::optional<Money> exact = exact_cents(field)) return *exact;
    return round_money(text_to_number(field), p);
}

ShortText money_chars(Money m) {
    ShortText t;
    std::uint64_t c = m.in_cents < 0 ? 0 - static_cast<std::uint64_t>(m.in_cents)
                                     : static_cast<std::uint64_t>(m.in_cents);
    const std::uint64_t whole = c / 100;
    const unsigned fraction = static_cast<unsigned>(c % 100);
    t.bytes[t.size++] = m.in_cents < 0 ? '-' : ' ';
    if (c == 0) {
        t.bytes[t.size++] = '0';
        return t;
    }
    if (whole > 0) {
        char digits[24];
        int n = 0;
        for (std::uint64_t w = whole; w > 0; w /= 10) digits[n++] = static_cast<char>('0' + w % 10);
        while (n > 0) t.bytes[t.size++] = digits[--n];
    }
    if (fraction != 0) {
        t.bytes[t.size++] = '.';
        t.bytes[t.size++] = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) t.bytes[t.size++] = static_cast<char>('0' + fraction % 10);
    }
    return t;
}

std::string money_text(Money m) {
    return std::string(money_chars(m).view());
}

}  // namespace px
