// A folder of PDF files: every document of a job (a statement, the run
// totals, a screen copy) becomes a file of its own, laid out from exactly
// the lines a printer gets: 80 columns in a monospace font with margins,
// a form feed starts a new page, and the text stays text that can be found
// and copied. cairo writes the PDF; the file goes in whole through the
// store's replacement, under a name that no earlier file has.
#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <set>
#include <string>

#include "platform/printer_jobs.h"
#include "store/files.h"
#include "text/cp437.h"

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

// A document's name as a file name: letters, digits, "-" and "_" only (no
// "/", no control byte, no leading dot), never empty.
std::string file_name_of(std::string_view name) {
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

std::string local_stamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::size_t n = std::strftime(text, sizeof text, "%m-%d-%Y_%H%M%S", &local);
    return std::string(text, n);
}

cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The PDF of one document's printer text (CP437, CR LF, form feeds).
std::string render_pdf(std::string_view text, Paper paper, std::string_view title) {
    const Sheet sheet = sheet_of(paper);
    std::string pdf;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append_to, &pdf, sheet.width, sheet.height);
    std::string shown_title = cp437_to_utf8(title);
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

class PdfJob : public PrintJob {
public:
    PdfJob(std::filesystem::path folder, Paper paper, std::string_view title)
        : folder_(std::move(folder)), paper_(paper), title_(title) {
        // One folder level is made for the shop; a missing parent is a mistake.
        if (::mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST)
            throw Failure("Device unavailable: PDF folder " + folder_.string() + ": " +
                          reason_of(errno));
        struct stat st {};
        if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw Failure("Device unavailable: PDF folder " + folder_.string() +
                          ": Not a directory");
        name_ = title_;
        name_ += '_';
        name_ += local_stamp();
    }
    // A document cut off by a failure is not written: its PDF would look whole.
    ~PdfJob() override = default;

    void write(std::string_view cp437) override {
        if (finished_) throw Failure("Device fault: printer job already ended");
        text_ += cp437;
    }
    void begin_document(std::string_view name) override {
        save_document();
        name_ = name;
    }
    void finish() override {
        if (finished_) return;
        finished_ = true;
        save_document();
    }

private:
    void save_document() {
        if (text_.find_first_not_of("\r\n\f ") != std::string::npos) {
            const std::string pdf = render_pdf(text_, paper_, name_);
            const std::filesystem::path target = free_name(file_name_of(name_));
            try {
                FileReplacement file(target);
                file.write(pdf);
                file.commit();
            } catch (const Failure& failure) {
                throw Failure(std::string("Device fault: ") + failure.what());
            }
            written_.insert(target.filename().string());
        }
        text_.clear();
    }

    // "NAME.pdf", or "NAME_2.pdf" and on when that is there already (from
    // an earlier run, or a second account of the same names): nothing is
    // ever written over.
    std::filesystem::path free_name(const std::string& stem) const {
        for (int n = 1;; ++n) {
            std::string name = stem;
            if (n > 1) name += '_' + std::to_string(n);
            name += ".pdf";
            const std::filesystem::path path = folder_ / name;
            std::error_code ec;
            if (written_.count(name) == 0 &&
                !std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
                return path;
        }
    }

    std::filesystem::path folder_;
    Paper paper_;
    std::string title_;
    std::string name_;
    std::string text_;
    std::set<std::string> written_;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<PrintJob> open_pdf_job(const std::filesystem::path& folder, Paper paper,
                                       std::string_view title) {
    return std::make_unique<PdfJob>(folder, paper, title);
}

}  // namespace px
