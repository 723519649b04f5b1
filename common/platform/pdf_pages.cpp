// Printer text as PDF pages through cairo: see pdf_pages.h.
#include "platform/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "store/files.h"
#include "text/cp437.h"
#include "text/failure.h"

namespace px {
namespace {

constexpr double points_per_inch = 72;
// Names tried before a folder counts as full of one name.
constexpr int most_names = 10000;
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

namespace {

// The text rows of each page, by their line on it; a page without text is
// no page.
struct PageRow {
    int line;
    std::string text;  // CP437
};
using Page = std::vector<PageRow>;

std::vector<Page> pages_of(std::string_view text, int lines_per_page) {
    std::vector<Page> pages;
    Page page;
    int line = 0;
    std::string row;
    auto end_row = [&] {
        if (row.find_first_not_of(' ') != std::string::npos) page.push_back({line, row});
        row.clear();
    };
    auto end_page = [&] {
        if (!page.empty()) pages.push_back(std::move(page));
        page.clear();
        line = 0;
    };
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            end_row();
            // Paper that runs past the sheet goes on to the next one.
            if (++line >= lines_per_page) end_page();
        } else if (c == '\f') {
            end_row();
            end_page();
        } else if (c != '\0') {
            row += c;
        }
    }
    end_row();
    // Only a page with text is a page: no blank page after the last form feed.
    end_page();
    return pages;
}

struct PngSource {
    std::string_view bytes;
    std::size_t at = 0;
};

cairo_status_t read_png_bytes(void* closure, unsigned char* data, unsigned int length) {
    auto* source = static_cast<PngSource*>(closure);
    if (source->bytes.size() - source->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// The image of PNG bytes; the caller destroys it. Its status says whether
// it could be read.
cairo_surface_t* png_image(std::string_view png) {
    PngSource source{png};
    return cairo_image_surface_create_from_png_stream(read_png_bytes, &source);
}

// The logo in the box, as large as fits with its proportions.
void draw_logo(cairo_t* cr, std::string_view png, double x, double y, double width, double height) {
    cairo_surface_t* image = png_image(png);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0) {
        const double scale = std::min(width / w, height / h);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(image);
}

}  // namespace

std::string read_logo(const std::filesystem::path& file) {
    const std::string shown = "Device unavailable: logo " + file.string() + ": ";
    const FileRead read = read_file(file);
    if (read.state == FileRead::State::missing) throw Failure(shown + reason_of(ENOENT));
    if (!read.ok()) throw Failure(shown + read.reason);
    cairo_surface_t* image = png_image(read.bytes);
    const cairo_status_t status = cairo_surface_status(image);
    cairo_surface_destroy(image);
    if (status != CAIRO_STATUS_SUCCESS) throw Failure(shown + "not a PNG image");
    return read.bytes;
}

std::string pdf_of_printer_text(std::string_view text, Paper paper, std::string_view title,
                                const PageMarks* marks) {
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
    const double text_size = 10 * (sheet.width - 2 * margin) / (columns * advance);
    const double column_width = advance * text_size / 10;
    cairo_set_font_size(cr, text_size);
    cairo_font_extents_t font{};
    cairo_font_extents(cr, &font);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const int lines_per_page = static_cast<int>((sheet.height - 2 * margin) / line_height);

    const std::vector<Page> pages = pages_of(text, lines_per_page);
    // The marks stand in the top margin, smaller than the text, on the
    // baseline a third of the margin above the first row.
    const double mark_size = text_size * 0.8;
    const double mark_baseline = margin * 2 / 3;
    auto show_mark = [&](const std::string& utf8, double x, double align) {
        cairo_text_extents_t e{};
        cairo_text_extents(cr, utf8.c_str(), &e);
        cairo_move_to(cr, x - align * e.x_advance, mark_baseline);
        cairo_show_text(cr, utf8.c_str());
    };
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (marks) {
            if (p == 0 && !marks->logo_png.empty())
                draw_logo(cr, marks->logo_png, margin, margin, 20 * column_width, 9 * line_height);
            cairo_set_font_size(cr, mark_size);
            show_mark(cp437_to_utf8(marks->left), margin, 0);
            show_mark(cp437_to_utf8(marks->centre), sheet.width / 2, 0.5);
            show_mark("PAGE " + std::to_string(p + 1) + " OF " + std::to_string(pages.size()),
                      sheet.width - margin, 1);
            cairo_set_font_size(cr, text_size);
        }
        for (const PageRow& row : pages[p]) {
            cairo_move_to(cr, margin, margin + row.line * line_height + font.ascent);
            cairo_show_text(cr, cp437_to_utf8(row.text).c_str());
        }
        cairo_show_page(cr);
    }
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

std::string document_file_stem(std::string_view name) {
    std::string stem = pdf_file_stem(name);
    if (stem == name) return stem;
    // FNV-1a of the bytes the stem does not keep as they are, in order:
    // the letters, digits and "-" are in the stem already.
    std::uint32_t key = 2166136261u;
    for (char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            continue;
        key = (key ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(key & 0xffffff));
    if (stem.size() > 113) stem.resize(113);
    return stem + "_" + hex;
}

std::filesystem::path save_new_pdf(const std::filesystem::path& folder, std::string_view stem,
                                   std::string_view pdf, std::optional<mode_t> group_mode) {
    struct stat st {};
    // A link another user put where the folder should be is not followed.
    if (::lstat(folder.c_str(), &st) == 0) {
        if (const std::string why = link_refusal(folder, st); !why.empty())
            throw Failure("The PDF folder " + folder.string() + ": " + why);
    }
    if (::stat(folder.c_str(), &st) != 0)
        throw Failure("The PDF folder " + folder.string() + ": " + reason_of(errno));
    if (!S_ISDIR(st.st_mode))
        throw Failure("The PDF folder " + folder.string() + ": Not a directory");
    // Written whole under a hidden name of its own first; whatever others
    // have put in the folder, nothing of theirs is opened or replaced.
    UniqueFd fd;
    std::filesystem::path temp;
    for (int n = 0; !fd; ++n) {
        temp = folder /
               (".petalyx-pdf-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        group_mode ? 0600 : 0666));
        if (!fd && (errno != EEXIST || n >= 100))
            throw Failure("Cannot create a file in " + folder.string() + ": " + reason_of(errno));
    }
    struct Removed {
        const std::filesystem::path& path;
        ~Removed() { ::unlink(path.c_str()); }
    } removed{temp};
    if (group_mode) {
        // The group first, then its rights: the clerks read through the folder's group.
        if (::fchown(fd.get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Not a member of the folder's group: the file keeps the writer's.
        }
        ::fchmod(fd.get(), *group_mode);
    }
    const std::string stem_text(stem);
    auto failed = [&](int err) {
        return Failure("Cannot write " + (folder / (stem_text + ".pdf")).string() + ": " +
                       reason_of(err));
    };
    if (int err = fileop::write_all(fd.get(), pdf, temp)) throw failed(err);
    if (int err = fileop::flush(fd.get(), temp)) throw failed(err);
    if (int err = fd.reset()) throw failed(err);
    // link() never replaces what is there, whatever it is: a name taken
    // since the last look is only the next name tried.
    for (int n = 1; n <= most_names; ++n) {
        std::string name = stem_text;
        if (n > 1) name += '_' + std::to_string(n);
        name += ".pdf";
        const std::filesystem::path target = folder / name;
        int err = ::link(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
        // A file system without hard links (FAT) renames, still never over a file.
        if (err == EPERM || err == EOPNOTSUPP || err == ENOTSUP)
            err =
                ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0
                    ? 0
                    : errno;
        if (err == EEXIST) continue;
        if (err != 0) throw Failure("Cannot write " + target.string() + ": " + reason_of(err));
        if (int flush_err = fileop::flush_folder(folder)) {
            ::unlink(target.c_str());
            throw Failure("Cannot write " + target.string() + ": " + reason_of(flush_err));
        }
        return target;
    }
    throw NoFreePdfName("The PDF folder " + folder.string() + " has " + std::to_string(most_names) +
                        " files named " + stem_text);
}

}  // namespace px
