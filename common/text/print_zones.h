// Printing with join and zone joiners, the same rules on the screen, the
// printer and sequential files: items placed by the line-fit rule, numbers
// as their number-to-text form and one blank, 14-column print zones.
#pragma once

#include <string>
#include <string_view>

#include "text/masks.h"
#include "text/print_job.h"

namespace px {

// Printing: a list of items, each followed by a joiner. Items are placed by
// the line-fit rule (an item that does not fit in the rest of an 80-column
// line, on a line that is not empty, starts a new line); files have no width.
class TextOut {
public:
    virtual ~TextOut() = default;
    TextOut& text(std::string_view cp437);  // a text item, joined
    TextOut& number(float v);               // number-to-text and one blank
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

// Printing to the printer: 80-column lines ended by CR LF, a form feed as
// the line holding only character 12.
class PrinterOut : public TextOut {
public:
    explicit PrinterOut(PrintJob& job) : job_(job) {}
    int column() const override { return column_; }
    void form_feed();
    // The bytes of text(cp437).end_line(); one write to the job when the
    // text fits the line and holds no line end.
    PrinterOut& line(std::string_view cp437);
    // The lines that follow are the document of this name (PrintJob).
    void begin_document(std::string_view name) { job_.begin_document(name); }
    bool makes_documents() const { return job_.makes_documents(); }
    void mark_pages(std::string_view left, std::string_view centre) {
        job_.mark_pages(left, centre);
    }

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

}  // namespace px
