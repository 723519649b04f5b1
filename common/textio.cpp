#include "common/textio.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace px {

int round_half_even(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);  // the default rounding mode sends halves to even
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

namespace {

// A finite nonzero magnitude as significant digits and a decimal exponent:
// value = d1.d2d3... x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The exact value to 16 significant digits.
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

// Rounds a digit string half away from zero to `keep` significant digits.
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

void drop_trailing_zeros(Decimal& d) {
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

// First digit, point, the other digits, the exponent letter, its sign and
// at least two digits.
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

// The digits of a nonzero value in the form number-to-text works on.
Decimal significant_digits(double magnitude, bool single) {
    Decimal d = sixteen_digits(magnitude);
    if (single) round_digits(d, 7);
    drop_trailing_zeros(d);
    return d;
}

// A number too large for its precision has no text: storing or showing it
// is an overflow for the failure handler, never a field that reads back as 0.
[[noreturn]] void overflow() {
    throw Failure("Overflow");
}

// Fixed notation holds at most 7 digits before the point and 7 places after
// it (single), or 16 before and 17 after (double): the one extra place keeps
// a 16-digit fraction below a tenth, such as the tax rate 7 / 100, in fixed
// form as CONFIG.DAT stores it.
std::string number_to_text(double v, bool single) {
    if (!std::isfinite(v)) overflow();
    if (v == 0) return " 0";
    const char sign = v < 0 ? '-' : ' ';
    const Decimal d = significant_digits(std::fabs(v), single);
    const int max_before = single ? 7 : 16;
    const int max_after = single ? 7 : 17;
    const int count = static_cast<int>(d.digits.size());
    const int before = d.exponent >= 0 ? d.exponent + 1 : 0;
    const int after = d.exponent >= 0 ? std::max(0, count - before) : count - d.exponent - 1;
    if (before > max_before || after > max_after)
        return std::string(1, sign).append(exponent_form(d, single ? 'E' : 'D'));
    std::string out(1, sign);
    if (d.exponent >= 0) {
        out += d.digits.substr(0, std::min(count, before));
        if (count < before) out.append(static_cast<std::size_t>(before - count), '0');
        if (count > before) out.append(1, '.').append(d.digits, static_cast<std::size_t>(before));
    } else {
        out += '.';
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
    }
    return out;
}

}  // namespace

std::string number_text(float v) {
    return number_to_text(static_cast<double>(v), true);
}
std::string number_text(double v) {
    return number_to_text(v, false);
}

namespace {

bool skipped_in_number(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text with blanks, tabs and line ends taken out, as a reader walks it.
class NumberScanner {
  public:
    explicit NumberScanner(std::string_view text) : text_(text) {}
    char peek() {
        while (pos_ < text_.size() && skipped_in_number(text_[pos_])) ++pos_;
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    void take() { ++pos_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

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

double read_whole(NumberScanner& in, int base) {
    double value = 0;
    for (int d; (d = digit_value(in.peek(), base)) >= 0; in.take()) value = value * base + d;
    return value;
}

}  // namespace

double text_to_number(std::string_view text) {
    NumberScanner in(text);
    if (in.peek() == '&') {
        in.take();
        const char kind = in.peek();
        if (kind == 'H' || kind == 'h') {
            in.take();
            return read_whole(in, 16);
        }
        if (kind == 'O' || kind == 'o') in.take();
        return read_whole(in, 8);
    }
    // A clean copy of the number for a correctly rounded conversion.
    std::string clean;
    if (in.peek() == '+' || in.peek() == '-') {
        clean += in.peek();
        in.take();
    }
    bool any_digit = false, point = false;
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
    }
    if (!any_digit) return 0;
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
        }
        if (exponent_digit) clean += exponent;
    } else if (significant <= 15 && scale <= 22) {
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double value = static_cast<double>(mantissa) / powers[scale];
        return clean[0] == '-' ? -value : value;
    }
    return std::strtod(clean.c_str(), nullptr);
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
        const bool starts_number =
            c == '#' || (c == '.' && i + 1 < mask.size() && mask[i + 1] == '#');
        if (starts_number) {
            MaskPart f;
            f.kind = MaskPart::Kind::number;
            for (; i < mask.size() && mask[i] == '#'; ++i) ++f.before;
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
    if (!std::isfinite(v)) overflow();
    const bool negative = v < 0;
    // value x 10^after as a whole number, in digits
    std::string whole = "0";
    if (v != 0) {
        Decimal d = sixteen_digits(std::fabs(v));
        const int keep = d.exponent + 1 + f.after;
        if (keep > 0) {
            round_digits(d, static_cast<std::size_t>(keep));
            if (static_cast<int>(d.digits.size()) < d.exponent + 1 + f.after)
                d.digits.append(
                    static_cast<std::size_t>(d.exponent + 1 + f.after) - d.digits.size(), '0');
            whole = d.digits;
        } else if (keep == 0 && d.digits[0] >= '5') {
            whole = "1";
        }
    }
    if (whole.size() < static_cast<std::size_t>(f.after) + 1)
        whole.insert(0, static_cast<std::size_t>(f.after) + 1 - whole.size(), '0');
    std::string int_digits = whole.substr(0, whole.size() - static_cast<std::size_t>(f.after));
    const std::string fraction = whole.substr(int_digits.size());
    int_digits.erase(0, std::min(int_digits.find_first_not_of('0'), int_digits.size()));

    std::string tail = f.point ? "." + fraction : "";
    std::string core = std::string(negative ? "-" : "") + int_digits + tail;
    if (int_digits.empty()) {
        const bool room = static_cast<int>(core.size()) < f.width;
        if (!f.point || (f.before > 0 && room))
            core = std::string(negative ? "-" : "") + "0" + tail;
    }
    const int over = static_cast<int>(core.size()) - f.width;
    if (over > 4) {
        const Decimal d = significant_digits(std::fabs(v), single);
        return std::string(negative ? "%-" : "%") + exponent_form(d, single ? 'E' : 'D');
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
    return last_parts;
}

std::string format_values(std::string_view mask, const MaskValue* values, std::size_t count) {
    const std::vector<MaskPart>& parts = parsed_mask(mask);
    std::string out;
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

}  // namespace

std::string format_mask(std::string_view mask, const std::vector<MaskValue>& values) {
    return format_values(mask, values.data(), values.size());
}

std::string format_mask(std::string_view mask, const MaskValue& value) {
    return format_values(mask, &value, 1);
}

TextOut& TextOut::text(std::string_view cp437) {
    const int w = width();
    if (w > 0 && column() > 1 && static_cast<int>(cp437.size()) > w - column() + 1) emit_end_line();
    emit(cp437);
    return *this;
}

TextOut& TextOut::number(float v) {
    return text(number_text(v) + " ");
}
TextOut& TextOut::number(double v) {
    return text(number_text(v) + " ");
}

TextOut& TextOut::masked(std::string_view mask, MaskValue v) {
    return text(format_mask(mask, std::move(v)));
}

TextOut& TextOut::zone() {
    const int c = column();
    const int stop = ((c - 1) / 14 + 1) * 14 + 1;
    if (stop >= 71)
        emit_end_line();
    else
        emit(std::string(static_cast<std::size_t>(stop - c), ' '));
    return *this;
}

TextOut& TextOut::end_line() {
    emit_end_line();
    return *this;
}

int ScreenOut::column() const {
    return screen_.col();
}
void ScreenOut::emit(std::string_view cp437) {
    screen_.put(cp437);
}
void ScreenOut::emit_end_line() {
    screen_.end_line();
}

void PrinterOut::emit(std::string_view cp437) {
    // Nearly every piece fits on its line and holds no line end: it goes
    // out as it is.
    auto line_end = [](char c) { return c == '\r' || c == '\n'; };
    if (static_cast<std::size_t>(column_) + cp437.size() <= 81 &&
        std::none_of(cp437.begin(), cp437.end(), line_end)) {
        job_.write(cp437);
        column_ += static_cast<int>(cp437.size());
        return;
    }
    std::string out;
    out.reserve(cp437.size() + 8);
    for (char c : cp437) {
        if (c == '\r' || c == '\n') {
            out += c;
            column_ = 1;
            continue;
        }
        // A character that would go past column 80 starts a new line.
        if (column_ > 80) {
            out += "\r\n";
            column_ = 1;
        }
        out += c;
        ++column_;
    }
    job_.write(out);
}

void PrinterOut::emit_end_line() {
    job_.write("\r\n");
    column_ = 1;
}

void PrinterOut::form_feed() {
    text("\f").end_line();
}

void FileOut::emit(std::string_view cp437) {
    bytes_ += cp437;
    const auto last_end = cp437.find_last_of("\r\n");
    if (last_end == std::string_view::npos)
        column_ += static_cast<int>(cp437.size());
    else
        column_ = 1 + static_cast<int>(cp437.size() - last_end - 1);
}

void FileOut::emit_end_line() {
    bytes_ += "\r\n";
    column_ = 1;
}

namespace {

constexpr std::size_t max_line_length = 255;

// The line being typed, echoed from where the prompt ended and wrapping
// onto the rows below; the screen scrolls when it reaches the bottom.
class LineEditor {
  public:
    explicit LineEditor(Platform& platform)
        : platform_(platform),
          screen_(platform.screen()),
          start_row_(screen_.row()),
          start_col_(screen_.col()) {}

    std::string run() {
        show();
        for (;;) {
            const std::string k = platform_.wait_key();
            if (k == "\r") break;
            handle(k);
            show();
        }
        finish();
        return line_;
    }

  private:
    int linear(std::size_t index) const { return start_col_ - 1 + static_cast<int>(index); }
    int row_of(std::size_t index) const { return start_row_ + linear(index) / Console::cols; }
    int col_of(std::size_t index) const { return linear(index) % Console::cols + 1; }

    // Scrolls until the position of `index` is on the screen.
    void keep_visible(std::size_t index) {
        while (row_of(index) > Console::rows) {
            screen_.locate(Console::rows, 1);
            screen_.end_line();
            --start_row_;
        }
    }

    void handle(const std::string& k) {
        if (k == key::left) {
            if (cursor_ > 0) --cursor_;
        } else if (k == key::right) {
            if (cursor_ < line_.size()) ++cursor_;
        } else if (k == key::home) {
            cursor_ = 0;
        } else if (k == key::end) {
            cursor_ = line_.size();
        } else if (k == key::insert) {
            insert_ = !insert_;
        } else if (k == key::del) {
            if (cursor_ < line_.size()) line_.erase(cursor_, 1);
        } else if (k == key::backspace) {
            if (cursor_ > 0) line_.erase(--cursor_, 1);
        } else if (k == key::escape) {
            line_.clear();
            cursor_ = 0;
        } else if (k.size() == 1 && static_cast<unsigned char>(k[0]) >= 32) {
            type(k[0]);
        }
        // other extended keys and control characters do nothing
    }

    void type(char c) {
        if (!insert_ && cursor_ < line_.size()) {
            line_[cursor_++] = c;
            return;
        }
        if (line_.size() >= max_line_length) {
            platform_.beep();
            return;
        }
        line_.insert(cursor_++, 1, c);
    }

    void show() {
        if (!line_.empty()) keep_visible(line_.size() - 1);
        keep_visible(cursor_);
        const std::size_t span = std::max(line_.size(), drawn_);
        for (std::size_t i = 0; i < span; ++i) {
            if (row_of(i) < 1) continue;
            screen_.locate(row_of(i), col_of(i));
            screen_.put(std::string(1, i < line_.size() ? line_[i] : ' '));
        }
        drawn_ = line_.size();
        screen_.locate(row_of(cursor_), col_of(cursor_));
        screen_.show_cursor(true);
    }

    // The cursor goes to column 1 of the row after the typed text.
    void finish() {
        keep_visible(line_.size());
        screen_.locate(std::max(1, row_of(line_.size())), col_of(line_.size()));
        if (linear(line_.size()) == 0 || col_of(line_.size()) != 1) screen_.end_line();
        screen_.show_cursor(false);
    }

    Platform& platform_;
    Console& screen_;
    int start_row_, start_col_;
    std::string line_;
    std::size_t cursor_ = 0;
    std::size_t drawn_ = 0;
    bool insert_ = true;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits a typed line at commas; false when text follows a closing quote.
bool split_items(std::string_view line, std::vector<std::string>& items) {
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i < line.size() && line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                items.emplace_back(line.substr(i + 1));
                return true;
            }
            items.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            while (i < line.size() && is_blank(line[i])) ++i;
            if (i < line.size() && line[i] != ',') return false;
        } else {
            const std::size_t comma = std::min(line.find(',', i), line.size());
            items.emplace_back(trim_blanks(line.substr(i, comma - i)));
            i = comma;
        }
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

}  // namespace

std::string line_input(Platform& platform, std::string_view prompt) {
    platform.screen().put(prompt);
    return LineEditor(platform).run();
}

std::vector<std::string> item_input(Platform& platform, std::string_view prompt, int count) {
    if (count < 1) return {};
    Console& screen = platform.screen();
    for (;;) {
        screen.put(prompt);
        screen.put("? ");
        const std::string line = LineEditor(platform).run();
        std::vector<std::string> items;
        if (split_items(line, items) && static_cast<int>(items.size()) == count) return items;
        screen.end_line();
        screen.put("Redo from start");
        screen.end_line();
    }
}

std::string hidden_input(Platform& platform, int n) {
    std::string typed;
    while (static_cast<int>(typed.size()) < n) {
        const std::string k = platform.wait_key();
        if (k.size() == 1) typed += k;
    }
    return typed;
}

namespace {
bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}
}  // namespace

bool ItemReader::at_end() const {
    for (std::size_t i = pos_; i < bytes_.size(); ++i)
        if (!is_blank(bytes_[i]) && !is_line_end(bytes_[i])) return false;
    return true;
}

namespace {

[[noreturn]] void past_end() {
    throw Failure("Input past end of file");
}

// Consumes one line end (CR LF, LF or a lone CR) at `pos`, if there is one.
bool take_line_end(const std::string& bytes, std::size_t& pos) {
    if (pos >= bytes.size() || !is_line_end(bytes[pos])) return false;
    if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ++pos;
    ++pos;
    return true;
}

// After an item: blanks up to and including the next comma or line end.
void finish_item(const std::string& bytes, std::size_t& pos) {
    while (pos < bytes.size() && is_blank(bytes[pos])) ++pos;
    if (pos < bytes.size() && bytes[pos] == ',')
        ++pos;
    else
        take_line_end(bytes, pos);
}

}  // namespace

// An item starts after blanks; a line end is not a blank, so a line of
// blanks is an empty item and the items after it keep their places.
std::string ItemReader::read_text() {
    if (pos_ >= bytes_.size()) past_end();
    while (pos_ < bytes_.size() && is_blank(bytes_[pos_])) ++pos_;
    std::string item;
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
        const std::size_t close = bytes_.find('"', pos_ + 1);
        const std::size_t stop = close == std::string::npos ? bytes_.size() : close;
        item = bytes_.substr(pos_ + 1, stop - pos_ - 1);
        pos_ = close == std::string::npos ? bytes_.size() : close + 1;
    } else {
        std::size_t stop = pos_;
        while (stop < bytes_.size() && bytes_[stop] != ',' && !is_line_end(bytes_[stop])) ++stop;
        std::size_t end = stop;
        while (end > pos_ && is_blank(bytes_[end - 1])) --end;
        item = bytes_.substr(pos_, end - pos_);
        pos_ = stop;
    }
    finish_item(bytes_, pos_);
    return item;
}

double ItemReader::read_number() {
    if (pos_ >= bytes_.size()) past_end();
    while (pos_ < bytes_.size() && is_blank(bytes_[pos_])) ++pos_;
    std::size_t stop = pos_;
    while (stop < bytes_.size() && bytes_[stop] != ',' && !is_blank(bytes_[stop]) &&
           !is_line_end(bytes_[stop]))
        ++stop;
    const double value = text_to_number(std::string_view(bytes_).substr(pos_, stop - pos_));
    pos_ = stop;
    finish_item(bytes_, pos_);
    return value;
}

std::string ItemReader::read_line() {
    if (pos_ >= bytes_.size()) past_end();
    std::size_t stop = pos_;
    while (stop < bytes_.size() && !is_line_end(bytes_[stop])) ++stop;
    std::string line = bytes_.substr(pos_, stop - pos_);
    pos_ = stop;
    take_line_end(bytes_, pos_);
    return line;
}

}  // namespace px
