// Printer text as PDF pages through cairo: see pdf_pages.h.
#include "platform/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

#include "text/cp437.h"
#include "text/failure.h"

namespace px {
namespace {

constexpr double points_per_inch = 72;
constexpr double margin = 0.5 * points_per_inch;
constexpr int columns = 80;
// Six lines to the inch, as on the printer's paper: 66 on a Letter page.
constexpr double line_height = points_per_inch / 6;

struct Sheet {
    double width, height;
};
Sheet sheet_of(Paper paper) {
    if (paper == Paper::a4) return {595.276, 841.890};
    return {8.5 * points_per_inch, 11 * points_per_inch};
}

}  // namespace

std::string pdf_file_stem(std::string_view name) {
    std::string out;
    for (char c : name) {
        const bool kept =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (kept)
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    if (out.size() > 120) out.resize(120);
    return out.empty() ? "DOCUMENT" : out;
}

namespace {

cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool printer_text_has_ink(std::string_view cp437) {
    return cp437.find_first_not_of(std::string_view("\r\n\f \0", 5)) != std::string_view::npos;
}

std::string pdf_of_printer_text(std::string_view text, Paper paper, std::string_view title) {
    const Sheet sheet = sheet_of(paper);
    std::string pdf;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append_to, &pdf, sheet.width, sheet.height);
    std::string shown_title(title);
    for (char& c : shown_title)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, shown_title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "PETALYX");
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // The font size that puts 80 columns between the margins.
    cairo_set_font_size(cr, 10);
    cairo_text_extents_t m{};
    cairo_text_extents(cr, "M", &m);
    const double advance = m.x_advance > 0 ? m.x_advance : 6;
    cairo_set_font_size(cr, 10 * (sheet.width - 2 * margin) / (columns * advance));
    cairo_font_extents_t font{};
    cairo_font_extents(cr, &font);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const int lines_per_page = static_cast<int>((sheet.height - 2 * margin) / line_height);

    int line = 0;
    bool inked = false;  // the page has text: a form feed after it ends it
    std::string row;
    auto draw_row = [&] {
        if (row.find_first_not_of(' ') != std::string::npos) {
            cairo_move_to(cr, margin, margin + line * line_height + font.ascent);
            cairo_show_text(cr, cp437_to_utf8(row).c_str());
            inked = true;
        }
        row.clear();
    };
    auto end_page = [&] {
        if (inked) cairo_show_page(cr);
        inked = false;
        line = 0;
    };
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            draw_row();
            // Paper that runs past the sheet goes on to the next one.
            if (++line >= lines_per_page) end_page();
        } else if (c == '\f') {
            draw_row();
            end_page();
        } else if (c != '\0') {
            row += c;
        }
    }
    draw_row();
    // Only a page with text is a page: no blank page after the last form feed.
    if (inked) cairo_show_page(cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t finished = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS)
        throw Failure(std::string("Device fault: PDF not made: ") +
                      cairo_status_to_string(status != CAIRO_STATUS_SUCCESS ? status : finished));
    return pdf;
}

}  // namespace px
