// Text conventions shared by all five programs: how numbers become text and
// text becomes numbers, masks, printing with join and zone joiners on the
// screen, the printer and files, keyboard line and item input, and the
// item reader of sequential files.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/console.h"
#include "common/platform.h"

namespace px {

// Whole numbers from fractional ones: nearest, halves to the even number.
int round_half_even(double v);

// Number-to-text: a blank or "-" first, shortest digits (7 significant for
// single precision, 16 for double), fixed notation when it fits, otherwise
// the exponent form with E (single) or D (double). No trailing blank.
//   0.05f -> " .05", -0.5f -> "-.5", 12345678.f -> " 1.234568E+07",
//   0.07 (double) -> " .07000000000000001"
std::string number_text(float v);
std::string number_text(double v);

// Text-to-number: blanks, tabs, CR and LF skipped anywhere; sign, digits,
// one point, exponent E or D; &H hex and &O / & octal; stops at the first
// other character; no digits reads as 0.
double text_to_number(std::string_view text);

// Fitting a text into a field: cut to the width keeping the leftmost
// characters, or padded with blanks on the right (left) or left (right).
std::string fit_left(std::string_view text, std::size_t width);
std::string fit_right(std::string_view text, std::size_t width);

// A value for a mask field: a number in its precision, or a text.
struct MaskValue {
    std::variant<float, double, std::string> value;
    MaskValue(float v) : value(v) {}
    MaskValue(double v) : value(v) {}
    MaskValue(int v) : value(static_cast<float>(v)) {}
    MaskValue(std::string_view v) : value(std::string(v)) {}
    MaskValue(const char* v) : value(std::string(v)) {}
    MaskValue(const std::string& v) : value(v) {}
};

// Formats values through a mask ("######.##", "    #####.##", the menu's
// "##  \      \"): numeric fields rounded half away from zero, right-aligned,
// "%" in front of a value too wide (exponent form when more than 4 too
// wide), text fields \  \ cut or padded, literals as they stand.
std::string format_mask(std::string_view mask, const std::vector<MaskValue>& values);
std::string format_mask(std::string_view mask, const MaskValue& value);

// Printing: a list of items, each followed by a joiner. Items are placed by
// the line-fit rule (an item that does not fit in the rest of an 80-column
// line, on a line that is not empty, starts a new line); files have no width.
class TextOut {
public:
    virtual ~TextOut() = default;
    TextOut& text(std::string_view cp437);               // a text item, joined
    TextOut& number(float v);                            // number-to-text and one blank
    TextOut& number(double v);
    TextOut& masked(std::string_view mask, MaskValue v);  // a masked item
    TextOut& zone();                                      // the zone joiner
    TextOut& end_line();

    // 1-based column of the next character.
    virtual int column() const = 0;

protected:
    // 80, or 0 for no line width.
    virtual int width() const = 0;
    virtual void emit(std::string_view cp437) = 0;
    virtual void emit_end_line() = 0;
};

// Printing to the screen at its cursor, in its current colour.
class ScreenOut : public TextOut {
public:
    explicit ScreenOut(Console& screen) : screen_(screen) {}
    int column() const override;

protected:
    int width() const override { return Console::cols; }
    void emit(std::string_view cp437) override;
    void emit_end_line() override;

private:
    Console& screen_;
};

// Printing to the printer: 80-column lines ended by CR LF, a form feed as
// the line holding only character 12.
class PrinterOut : public TextOut {
public:
    explicit PrinterOut(PrintJob& job) : job_(job) {}
    int column() const override { return column_; }
    void form_feed();

protected:
    int width() const override { return 80; }
    void emit(std::string_view cp437) override;
    void emit_end_line() override;

private:
    PrintJob& job_;
    int column_ = 1;
};

// Sequential file writing: lines ended by CR LF, no line width. The bytes
// are collected and stored with replace_file.
class FileOut : public TextOut {
public:
    int column() const override { return column_; }
    const std::string& bytes() const { return bytes_; }

protected:
    int width() const override { return 0; }
    void emit(std::string_view cp437) override;
    void emit_end_line() override;

private:
    std::string bytes_;
    int column_ = 1;
};

// Whole-line input: prints the prompt at the cursor, lets the user type and
// edit a line (Backspace, Delete, Left, Right, Home, End, Insert), echoed in
// the current colour and wrapping onto the next rows; Enter ends it. Returns
// the line exactly as typed; the cursor then moves to column 1 of the next row.
std::string line_input(Platform& platform, std::string_view prompt);

// Item input of `count` text items: prompt, "? ", a line split at commas
// (double quotes keep commas; unquoted items lose leading and trailing
// blanks). Too many or too few items print "Redo from start" and ask again.
std::vector<std::string> item_input(Platform& platform, std::string_view prompt, int count);

// Hidden fixed-count read: waits until n characters have been typed;
// nothing is echoed.
std::string hidden_input(Platform& platform, int n);

// The item reader of sequential files: items one after another across line
// ends. Reading past the end is a Failure.
class ItemReader {
public:
    explicit ItemReader(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string read_text();
    double read_number();
    // A whole line to its line end (the line end is consumed, not returned).
    std::string read_line();
    // True when only blanks and line ends are left.
    bool at_end() const;

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

}  // namespace px
