/*
 * Places text on lines by column, for a printer and for a file. The TextOut methods decide from
 * column() and width() where a line breaks or a zone starts, then pass the characters to emit and
 * emit_end_line. PrinterOut sends them to its print job, and FileOut gathers them in bytes_. Both
 * must keep column_, counted from 1, in step with what they put out, since the next decision rests
 * on it.
 */
#include "text/print_zones.h"

#include <algorithm>

#include "text/numbers.h"

namespace px {

// A piece too long for the rest of the line moves to the next one whole: at column 78 of 80, three
// characters fit and four do not. At column 1 no break is made, as it would only add an empty
// line.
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

// Zones start at columns 1, 15, 29, 43 and 57. From column 15 the next stop is 29; from 57 on it
// would be 71, so a new line begins instead.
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

void PrinterOut::emit(std::string_view cp437) {
    // Nearly every piece fits on its line and holds no line end: it goes
    // out as it is.
    auto line_end = [](char c) { return c == '\r' || c == '\n'; };
    // The sum may reach 81: the line is then exactly full, and the break waits until another
    // character comes.
    if (static_cast<std::size_t>(column_) + cp437.size() <= 81 &&
        std::none_of(cp437.begin(), cp437.end(), line_end)) {
        job_.write(cp437);
        column_ += static_cast<int>(cp437.size());
        return;
    }
    std::string out;
    out.reserve(cp437.size() + 8);
    for (char c : cp437) {
        // Tested before the column, so a line end after a full line does not produce a second one.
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

// Sends the text and its line end in a single write if it starts at column 1, has at most 80
// characters and holds no line end. column_ is 1 before and after, so it needs no update.
PrinterOut& PrinterOut::line(std::string_view cp437) {
    char whole[84];
    bool line_end = column_ != 1 || cp437.size() > 80;
    for (std::size_t i = 0; i < cp437.size() && !line_end; ++i)
        line_end = cp437[i] == '\r' || cp437[i] == '\n';
    if (line_end) {
        text(cp437).end_line();
        return *this;
    }
    std::copy(cp437.begin(), cp437.end(), whole);
    whole[cp437.size()] = '\r';
    whole[cp437.size() + 1] = '\n';
    job_.write({whole, cp437.size() + 2});
    return *this;
}

// emit counts the form feed as a column; the line end after it sets column_ back to 1.
void PrinterOut::form_feed() {
    text("\f").end_line();
}

// Does not wrap. Only what follows the last line end counts: "ab\r\ncde" leaves column_ at 4.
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

}  // namespace px
