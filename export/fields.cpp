// The export's field conversions: stored amounts, dates, names and texts
// as the journal and the CSV files write them.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "export/export.h"
#include "store/records.h"
#include "text/cp437.h"
#include "text/decimal_digits.h"
#include "text/masks.h"
#include "text/money.h"
#include "text/numbers.h"

namespace px::exporting {

namespace {

using T = TransactionRecord;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

void append_hex_escape(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '~';
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

// Whether the whole field is one number, or blank: only blanks, or the
// zero bytes of an unfilled field, may follow what text-to-number reads.
bool is_whole_number(std::string_view field) {
    for (char c : field.substr(number_text_length(field)))
        if (!is_blank(c) && c != '\0') return false;
    return true;
}

// CP437 bytes in UTF-8 as the screen shows them: control bytes as their PC
// glyphs, a zero byte as a blank. Every glyph is below U+10000: at most 3
// bytes.
char* put_shown(char* p, unsigned char byte) {
    if (byte >= 32 && byte < 127) {
        *p++ = static_cast<char>(byte);
        return p;
    }
    const char32_t ch = cp437_glyph(byte);
    if (ch < 0x80) {
        *p++ = static_cast<char>(ch);
    } else if (ch < 0x800) {
        *p++ = static_cast<char>(0xC0 | (ch >> 6));
        *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        *p++ = static_cast<char>(0xE0 | (ch >> 12));
        *p++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    }
    return p;
}

void append_shown(std::string& out, unsigned char byte) {
    char bytes[4];
    out.append(bytes, put_shown(bytes, byte));
}

// Appends what a put_ function writes, given the most it may write.
template <class Put>
void append_put(std::string& out, std::size_t most, Put put) {
    const std::size_t at = out.size();
    out.resize(at + most);
    out.resize(static_cast<std::size_t>(put(out.data() + at) - out.data()));
}

void append_name_part(std::string& out, std::string_view stored, bool last_name) {
    const std::string_view name = trim_trailing_blanks(stored);
    if (name.empty()) {
        out += '~';
        return;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(name[i]);
        if (b == ' ') {
            if (last_name)
                out += '_';
            else if (i == 0 || name[i - 1] == ' ')
                append_hex_escape(out, b);
            else
                out += ' ';
        } else if (b == 0 || b == ':' || b == ';' || b == '~' || b == 255 ||
                   (b == '_' && last_name)) {
            append_hex_escape(out, b);
        } else {
            append_shown(out, b);
        }
    }
}

int days_in_month(int month, int year) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

// The field most writers store: blanks, a sign, digits with one point,
// blanks or the zero bytes of an unfilled field. Read here in one pass, to
// the same double text-to-number gives (a whole number below 2^53 over an
// exact power of ten, one correctly rounded division); false for any
// other shape, which the full reader takes.
bool read_plain_amount(std::string_view field, Amount& a) {
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    std::size_t i = 0;
    const std::size_t n = field.size();
    while (i < n && field[i] == ' ') ++i;
    bool negative = false;
    if (i < n && field[i] == '-') {
        negative = true;
        ++i;
    }
    std::uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = field[i];
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            scale += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > 15 || scale > 10) return false;
    for (; i < n; ++i)
        if (field[i] != ' ' && field[i] != '\0') return false;
    const double value = static_cast<double>(mantissa) / powers[scale];
    a.value = negative ? -value : value;
    a.status = std::fabs(a.value) >= 1e14 ? Amount::Status::out_of_range : Amount::Status::ok;
    return true;
}

Amount read_amount(std::string_view field) {
    Amount a;
    if (read_plain_amount(field, a)) return a;
    a.value = text_to_number(field);
    if (!std::isfinite(a.value) || std::fabs(a.value) >= 1e14)
        a.status = Amount::Status::out_of_range;
    else if (!is_whole_number(field))
        a.status = Amount::Status::not_a_number;
    return a;
}

namespace {
// One rounding rule for every reader: the shop's own (text/money.h). A value
// its precision holds at 10^14 dollars or more has no cents.
std::int64_t cents_in(const Amount& amount, Precision precision) {
    if (amount.status == Amount::Status::out_of_range) return 0;
    const double held = precision == Precision::single
                            ? static_cast<double>(static_cast<float>(amount.value))
                            : amount.value;
    if (!(std::fabs(held) < 1e14)) return 0;
    return round_money(held).in_cents;
}
}  // namespace

std::int64_t cents_of(const Amount& amount) {
    return cents_in(amount, Precision::double_);
}

std::int64_t cents_of_single(const Amount& amount) {
    return cents_in(amount, Precision::single);
}

void append_number(std::string& out, std::int64_t n) {
    char buffer[24];
    out.append(buffer, put_number(buffer, n));
}

void append_money(std::string& out, std::int64_t cents) {
    char buffer[32];
    out.append(buffer, put_money(buffer, cents));
}

std::string money_text(std::int64_t cents) {
    std::string out;
    append_money(out, cents);
    return out;
}

bool put_journal_date(std::string_view field, char* iso) {
    if (field.size() != 10) return false;
    const char separator = field[2];
    if ((separator != '-' && separator != '/') || field[5] != separator) return false;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (field[i] < '0' || field[i] > '9') return false;
    auto number = [&](std::size_t at, std::size_t width) {
        int v = 0;
        for (std::size_t i = at; i < at + width; ++i) v = v * 10 + (field[i] - '0');
        return v;
    };
    const int month = number(0, 2), day = number(3, 2), year = number(6, 4);
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days_in_month(month, year))
        return false;
    std::memcpy(iso, field.data() + 6, 4);
    iso[4] = '-';
    std::memcpy(iso + 5, field.data(), 2);
    iso[7] = '-';
    std::memcpy(iso + 8, field.data() + 3, 2);
    return true;
}

std::optional<std::string> journal_date(std::string_view field) {
    char iso[10];
    if (!put_journal_date(field, iso)) return std::nullopt;
    return std::string(iso, sizeof iso);
}

std::string receivable_account(std::string_view stored_last, std::string_view stored_first) {
    std::string out;
    append_receivable_account(out, stored_last, stored_first);
    return out;
}

void append_receivable_account(std::string& out, std::string_view stored_last,
                               std::string_view stored_first) {
    out += "Assets:Receivable:";
    append_name_part(out, stored_last, true);
    out += ' ';
    append_name_part(out, stored_first, false);
}

char* put_journal_text(char* p, std::string_view cp437) {
    // Blanks and zero bytes (shown as blanks) trimmed at both ends.
    std::size_t begin = 0, end = cp437.size();
    while (begin < end && (cp437[begin] == ' ' || cp437[begin] == '\0')) ++begin;
    while (end > begin && (cp437[end - 1] == ' ' || cp437[end - 1] == '\0')) --end;
    for (std::size_t i = begin; i < end; ++i) {
        const unsigned char b = static_cast<unsigned char>(cp437[i]);
        if (b == ';')
            *p++ = ',';
        else
            p = put_shown(p, b);
    }
    return p;
}

void append_journal_text(std::string& out, std::string_view cp437) {
    append_put(out, 3 * cp437.size(), [&](char* p) { return put_journal_text(p, cp437); });
}

std::string journal_text(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    append_journal_text(out, cp437);
    return out;
}

char* put_display_text(char* p, std::string_view cp437) {
    std::size_t end = cp437.size();
    while (end > 0 && (cp437[end - 1] == ' ' || cp437[end - 1] == '\0')) --end;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char b = static_cast<unsigned char>(cp437[i]);
        if (b == 0) continue;
        p = put_shown(p, b);
    }
    return p;
}

void append_display_text(std::string& out, std::string_view cp437) {
    append_put(out, 3 * cp437.size(), [&](char* p) { return put_display_text(p, cp437); });
}

std::string display_text(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    append_display_text(out, cp437);
    return out;
}

char* put_csv_field(char* p, std::string_view utf8) {
    bool quoted = false;
    for (char c : utf8) quoted |= c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!quoted) {
        std::memcpy(p, utf8.data(), utf8.size());
        return p + utf8.size();
    }
    *p++ = '"';
    for (char c : utf8) {
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    *p++ = '"';
    return p;
}

void append_csv_field(std::string& out, std::string_view utf8) {
    append_put(out, 2 * utf8.size() + 2, [&](char* p) { return put_csv_field(p, utf8); });
}

std::string csv_field(std::string_view utf8) {
    std::string out;
    append_csv_field(out, utf8);
    return out;
}

// The shortest digits of an amount a shop types, a whole number k over
// 10^s with at most 15 digits: the first s whose k gives the value back (k
// over 10^s is one correctly rounded division, as reading the text back
// is). Within 15 digits a double's neighbours lie less than 10^-s apart,
// so no other text of s places reads as the value, and k is found exactly
// (the product with 10^s is off by less than a fifth). False for any
// other value, which to_chars takes.
bool put_short_decimal(char*& p, double value) {
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    static constexpr std::uint64_t whole_powers[] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};
    const double magnitude = std::fabs(value);
    for (int s = 0; s <= 10; ++s) {
        const double scaled = magnitude * powers[s];
        if (!(scaled < 1e15)) return false;
        const double k = std::nearbyint(scaled);
        if (k / powers[s] != magnitude) continue;
        const auto digits = static_cast<std::uint64_t>(k);
        if (value < 0) *p++ = '-';
        p = std::to_chars(p, p + 24, digits / whole_powers[s]).ptr;
        if (s == 0) return true;
        *p++ = '.';
        std::uint64_t fraction = digits % whole_powers[s];
        for (int i = s - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += s;
        return true;
    }
    return false;
}

char* put_decimal_text(char* p, double value) {
    if (!std::isfinite(value)) return p;
    if (value == 0) {  // also -0
        *p++ = '0';
        return p;
    }
    if (put_short_decimal(p, value)) return p;
    return std::to_chars(p, p + 400, value, std::chars_format::fixed).ptr;
}

void append_decimal_text(std::string& out, double value) {
    append_put(out, 400, [&](char* p) { return put_decimal_text(p, value); });
}

std::string decimal_text(double value) {
    std::string out;
    append_decimal_text(out, value);
    return out;
}

Kind kind_of(std::string_view record) {
    const std::string_view description = T::description_field.of(record);
    if (description.starts_with("PAY")) return Kind::payment;
    if (description.starts_with("CLEARED")) return Kind::cleared;
    if (description.starts_with("Bal. Brougt. Fwd.")) return Kind::brought_forward;
    // A clear-all leaves a blank description and no amounts; an order typed
    // without a description always has a charge.
    if (description.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos &&
        text_to_number(T::charge_field.of(record)) == 0 &&
        text_to_number(T::payment_field.of(record)) == 0)
        return Kind::cleared;
    return Kind::order;
}

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::order:
            return "order";
        case Kind::payment:
            return "payment";
        case Kind::brought_forward:
            return "brought forward";
        case Kind::cleared:
            return "cleared";
    }
    return "order";
}

}  // namespace px::exporting
