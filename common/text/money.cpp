#include "text/money.h"

#include <cmath>
#include <cstdlib>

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

Money read_money(std::string_view field, Precision p) {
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
