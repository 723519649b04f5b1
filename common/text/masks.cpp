/*
 * Prints numbers and texts through a mask. The mask is cut into literals and fields, format_values
 * walks these parts and hands one value to each field, and a number is turned into decimal digits
 * before it is rounded and placed. money_mask skips the parsing: it builds its one field itself
 * and prints from whole cents, has to give the same characters as the general path, and turns to
 * that path for sizes and magnitudes it does not cover. The last mask stays parsed between calls,
 * separately for each thread.
 */
#include "text/masks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/decimal_digits.h"
#include "text/failure.h"
#include "text/numbers.h"

namespace px {

namespace {

// One piece of a mask: a numeric field, a text field or literal text.
struct MaskPart {
    enum class Kind { literal, number, text } kind = Kind::literal;
    std::string literal;
    int before = 0;      // # before the point
    bool point = false;  // the field has a point
    int after = 0;       // # after the point
    int width = 0;       // columns of the field
};

std::vector<MaskPart> parse_mask(std::string_view mask) {
    std::vector<MaskPart> parts;
    auto add_literal = [&](char c) {
        if (parts.empty() || parts.back().kind != MaskPart::Kind::literal) parts.push_back({});
        parts.back().literal += c;
    };
    std::size_t i = 0;
    while (i < mask.size()) {
        const char c = mask[i];
        // A point opens a field only when a # follows, so the period in "No. ##" stays literal.
        const bool starts_number =
            c == '#' || (c == '.' && i + 1 < mask.size() && mask[i + 1] == '#');
        if (starts_number) {
            MaskPart f;
            f.kind = MaskPart::Kind::number;
            for (; i < mask.size() && mask[i] == '#'; ++i) ++f.before;
            // A point right after a # belongs to the field even with no # behind it: "##." is 3
            // wide and prints 5 as " 5.".
            if (i < mask.size() && mask[i] == '.') {
                f.point = true;
                for (++i; i < mask.size() && mask[i] == '#'; ++i) ++f.after;
            }
            f.width = f.before + (f.point ? 1 : 0) + f.after;
            parts.push_back(f);
            continue;
        }
        if (c == '\\') {
            std::size_t j = i + 1;
            while (j < mask.size() && mask[j] == ' ') ++j;
            // Only blanks may stand between the two backslashes, and both count as columns of the
            // field. A backslash without its partner falls through to the literals.
            if (j < mask.size() && mask[j] == '\\') {
                MaskPart f;
                f.kind = MaskPart::Kind::text;
                f.width = static_cast<int>(j - i + 1);
                parts.push_back(f);
                i = j + 1;
                continue;
            }
        }
        add_literal(c);
        ++i;
    }
    return parts;
}

// A number rounded half away from zero to the field's places, right-aligned.
std::string format_number_field(const MaskPart& f, double v, bool single) {
    if (!std::isfinite(v)) number_overflow();
    const bool negative = v < 0;
    // value x 10^after as a whole number, in digits
    std::string whole = "0";
    if (v != 0) {
        Decimal d = sixteen_digits(std::fabs(v));
        // How many significant digits reach down to the field's last place: 12.345 with two places
        // has exponent 1, so 1 + 1 + 2 = 4 digits are kept and whole becomes "1235".
        const int keep = d.exponent + 1 + f.after;
        if (keep > 0) {
            // The length is worked out again from d.exponent below because a carry can add a digit
            // before the point, as when 9.996 becomes 10.00. Places beyond the digits at hand are
            // filled with zeros.
            round_digits(d, static_cast<std::size_t>(keep));
            if (static_cast<int>(d.digits.size()) < d.exponent + 1 + f.after)
                d.digits.append(
                    static_cast<std::size_t>(d.exponent + 1 + f.after) - d.digits.size(), '0');
            whole = d.digits;
        } else if (keep == 0 && d.digits[0] >= '5') {
            // The first digit lies just below the last place: 0.007 with two places has keep 0 and
            // rounds up to one unit, 0.01. With keep below 0 the value is under a tenth of a unit
            // and stays "0".
            whole.assign(1, '1');
        }
    }
    // Guarantees at least one digit before the split, so 0.05 goes from "5" to "005" and splits
    // into "0" and "05".
    if (whole.size() < static_cast<std::size_t>(f.after) + 1)
        whole.insert(0, static_cast<std::size_t>(f.after) + 1 - whole.size(), '0');
    std::string int_digits = whole.substr(0, whole.size() - static_cast<std::size_t>(f.after));
    const std::string fraction = whole.substr(int_digits.size());
    int_digits.erase(0, std::min(int_digits.find_first_not_of('0'), int_digits.size()));

    std::string tail = f.point ? "." + fraction : "";
    std::string core = std::string(negative ? "-" : "") + int_digits + tail;
    if (int_digits.empty()) {
        // The zero before the point is printed only if a column is free for it: in "#.##", 0.5
        // gives "0.50" but -0.5 gives "-.50". Without a point the zero is needed, or there would
        // be no digit at all.
        const bool room = static_cast<int>(core.size()) < f.width;
        if (!f.point || (f.before > 0 && room))
            core = std::string(negative ? "-" : "") + "0" + tail;
    }
    const int over = static_cast<int>(core.size()) - f.width;
    // Far too wide: the number-to-text form, its sign position included.
    if (over > 4) {
        // Starts from the value again, not from the rounded digits: 1234567.5 in "##.##" is 5 too
        // wide and becomes "% 1.2345675D+06" as a double.
        const Decimal d = significant_digits(std::fabs(v), single);
        return std::string(negative ? "%-" : "% ") + exponent_form(d, single ? 'E' : 'D');
    }
    if (over > 0) return std::string("%").append(core);
    return std::string(static_cast<std::size_t>(-over), ' ') + core;
}

std::string format_field(const MaskPart& f, const MaskValue& mv) {
    if (f.kind == MaskPart::Kind::text) {
        const auto* s = std::get_if<std::string>(&mv.value);
        if (!s) throw Failure("Type mismatch");
        return fit_left(*s, static_cast<std::size_t>(f.width));
    }
    if (const auto* x = std::get_if<float>(&mv.value))
        return format_number_field(f, static_cast<double>(*x), true);
    if (const auto* x = std::get_if<double>(&mv.value)) return format_number_field(f, *x, false);
    throw Failure("Type mismatch");
}

// A printing uses the same mask line after line: the last one is kept parsed.
const std::vector<MaskPart>& parsed_mask(std::string_view mask) {
    thread_local std::string last_mask;
    thread_local std::vector<MaskPart> last_parts;
    if (last_parts.empty() || mask != last_mask) {
        last_parts = parse_mask(mask);
        last_mask.assign(mask);
    }
    // The reference holds until this thread asks for a different mask, which overwrites the list;
    // nothing format_values calls while walking it does so.
    return last_parts;
}

// With "##,##" and the values 1, 2, 3 the result is " 1, 2 3,": the second pass prints its literal
// and stops at the field left without a value.
std::string format_values(std::string_view mask, const MaskValue* values, std::size_t count) {
    const std::vector<MaskPart>& parts = parsed_mask(mask);
    std::string out;
    // A mask without fields never advances next, so repeating it while values remain would not
    // end; it is printed once and the values are ignored.
    bool has_field = false;
    for (const auto& p : parts) has_field = has_field || p.kind != MaskPart::Kind::literal;
    std::size_t next = 0;
    // The mask is used again from its start while values remain; output
    // stops at the first field that has no value left.
    do {
        for (const auto& p : parts) {
            if (p.kind == MaskPart::Kind::literal) {
                out += p.literal;
                continue;
            }
            if (next >= count) return out;
            out += format_field(p, values[next++]);
        }
    } while (has_field && next < count);
    return out;
}

ShortText copied(std::string_view text) {
    ShortText out;
    const std::size_t size = std::min(text.size(), sizeof out.bytes);
    std::copy_n(text.data(), size, out.bytes);
    out.size = static_cast<std::uint8_t>(size);
    return out;
}

}  // namespace

// The quick path always writes a digit before the point, which with a single # would differ from
// the field's rule for -0.5, hence the lower limit of 2. The magnitude test is written as a
// negation so that NaN also goes to format_number_field, which reports it as an overflow.
ShortText money_mask(int before, double v, bool single) {
    MaskPart field;
    field.kind = MaskPart::Kind::number;
    field.before = before;
    field.point = true;
    field.after = 2;
    field.width = before + 3;
    const double magnitude = std::fabs(v);
    // What fits the field or runs over it by a few places; the exponent
    // form of a number far too wide is left to the field's own rule.
    if (before < 2 || before > 40 || !(magnitude < 1e10))
        return copied(format_number_field(field, v, single));
    const std::int64_t cents = mask_cents(magnitude);
    char core[24];
    char* end = core;
    if (v < 0) *end++ = '-';
    end = std::to_chars(end, core + sizeof core, cents / 100).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + cents % 100 / 10);
    *end++ = static_cast<char>('0' + cents % 10);
    const int size = static_cast<int>(end - core);
    const int over = size - field.width;
    if (over > 4) return copied(format_number_field(field, v, single));
    ShortText out;
    char* p = out.bytes;
    if (over > 0) *p++ = '%';
    // Runs only when the number is narrower than the field: 12.5 with before 5 is 5 characters in
    // 8 columns, so over is -3 and three blanks go in front.
    for (int i = over; i < 0; ++i) *p++ = ' ';
    p = std::copy(core, end, p);
    out.size = static_cast<std::uint8_t>(p - out.bytes);
    return out;
}

std::string format_mask(std::string_view mask, const std::vector<MaskValue>& values) {
    return format_values(mask, values.data(), values.size());
}

std::string format_mask(std::string_view mask, const MaskValue& value) {
    return format_values(mask, &value, 1);
}

}  // namespace px
