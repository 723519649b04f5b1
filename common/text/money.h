// Money in whole cents. Every amount is rounded to the cent where it is made
// (as the screens and the statements show it) and every sum adds cents, so a
// statement adds up line by line and a run total is the sum of its lines.
//
// An amount is read from its stored text as the statement has always printed
// it: the text read as a number, held in the field's precision, then rounded
// half away from zero to the cent as the mask "#####.##" rounds it. A field
// written before amounts were kept in cents may hold sub-cent digits; it
// reads as the cents it prints as.
//
//   read_money(" 38.245", Precision::double_)  == Money::cents(3825)  // the order line
//   read_money(" 38.245", Precision::single)   == Money::cents(3824)  // the payment line
//   read_money(" 23.999999", Precision::double_) == Money::cents(2400)
//   read_money("", Precision::single)          == Money{}              // a blank field
//   read_money(" 200000.01", Precision::single) == Money::cents(20000001)
//
// An amount is stored as the number-to-text form of its exact cents: a blank
// or "-" first, no leading zero before the point, no trailing zeros.
//
//   money_text(Money::cents(1250))     == " 12.5"
//   money_text(Money::cents(12345678)) == " 123456.78"
//   money_text(Money::cents(-5378))    == "-53.78"
//   money_text(Money::cents(5))        == " .05"
//   money_text(Money{})                == " 0"
//
// Amounts worked out of typed figures (price x quantity, a rate of it) are
// worked in double and rounded once, by round_money, with the masks' rule:
// the exact value to 16 significant digits, then half away from zero.
//
//   round_money(19.99 * 0.05) == Money::cents(100)
//   round_money(0.25 * 0.06)  == Money::cents(2)    // 0.015 to 16 digits
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/numbers.h"

namespace px {

struct Money {
    std::int64_t in_cents = 0;

    static constexpr Money cents(std::int64_t c) { return Money{c}; }
    // The amount in dollars, for a mask to show (exact below 10^13 dollars).
    double dollars() const { return static_cast<double>(in_cents) / 100.0; }
    bool is_zero() const { return in_cents == 0; }

    constexpr Money& operator+=(Money o) {
        in_cents += o.in_cents;
        return *this;
    }
    constexpr Money& operator-=(Money o) {
        in_cents -= o.in_cents;
        return *this;
    }
    friend constexpr Money operator+(Money a, Money b) { return Money{a.in_cents + b.in_cents}; }
    friend constexpr Money operator-(Money a, Money b) { return Money{a.in_cents - b.in_cents}; }
    friend constexpr Money operator-(Money a) { return Money{-a.in_cents}; }
    friend constexpr auto operator<=>(Money, Money) = default;
};

// The precision a stored field was always held in: the order's charge in
// double, tax, delivery, payments and balances in single.
enum class Precision { single, double_ };

// A value rounded half away from zero to the cent as the masks round it.
// A value of 10^14 dollars or more (or not finite) has no cents: it is an
// overflow for the failure handler (number_overflow), never a wrong amount.
Money round_money(double v);
// A value as its precision held it, then rounded as round_money.
Money round_money(double v, Precision p);

// A stored field's text read as text-to-number reads it, in its precision,
// rounded to the cent.
Money read_money(std::string_view field, Precision p);

// The number-to-text form of exact cents (see above).
std::string money_text(Money m);
// The same characters without allocating.
ShortText money_chars(Money m);

}  // namespace px
