// Printer text laid out as PDF pages, for every destination that makes PDF
// files (the pdf: folder, the CUPS queue's PDF backend): exactly the lines a
// printer gets, 80 columns in a monospace font with half-inch margins on
// the sheet of `paper`, six lines to the inch. A form feed starts a new
// page and so does a page that is full; a page with no text is no page, so
// the form feed that ends the last statement leaves no blank page after it.
// The text stays text (cairo embeds the font with its Unicode map), so it
// can be found and copied.
//
//   pdf_of_printer_text("TOTAL\r\n\f\x99LLER\r\n\f", Paper::letter, "RUN")
//       // two Letter pages, "TOTAL" and "ÖLLER"
//   pdf_file_stem("O'Neil, Mary Ann")   // "O_Neil_Mary_Ann"
//   PageMarks marks{"ROSEWOOD FLOWERS", "JOHN SMITH", read_logo("LOGO.PNG")};
//   pdf_of_printer_text(statement, Paper::letter, "SMITH_JOHN", &marks)
//       // every page headed "ROSEWOOD FLOWERS  JOHN SMITH  PAGE 1 OF 3"
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "text/failure.h"

namespace px {

// What a document to be mailed (a statement) shows beyond its printer
// text: in the top margin of every page `left` (the shop), `centre` (the
// customer), both CP437, and "PAGE n OF m" at the right; on its first page
// the logo, a PNG, in the top left corner beside the centred head (rows 1
// to 9, 20 columns wide, its proportions kept). No logo when empty.
struct PageMarks {
    std::string left, centre;
    std::string logo_png;
};

// The PDF of one document's printer text (CP437, CR LF, form feeds), with
// `title` (UTF-8; control characters shown as blanks) as its title, and
// the marks when given. Text with no character but blanks gives a PDF of
// no page: the callers write no file for it (printer_text_has_ink).
// Failure "Device fault: PDF not made: ..." when cairo cannot make it.
std::string pdf_of_printer_text(std::string_view cp437, Paper paper, std::string_view title,
                                const PageMarks* marks = nullptr);

// A logo's bytes read from its file: Failure "Device unavailable: logo
// FILE: ..." with the reason when it cannot be read or is not a PNG that
// cairo can draw (a FIFO or a device is no file).
std::string read_logo(const std::filesystem::path& file);

// True when the text has something to print (not only blanks, line ends
// and form feeds).
bool printer_text_has_ink(std::string_view cp437);

// A name as a file name (without ".pdf"): letters, digits and "-" kept,
// every run of anything else one "_", none at either end, at most 120
// bytes; "DOCUMENT" when nothing is left. So never "/", "..", a leading
// dot or a control byte, whatever the name came from.
std::string pdf_file_stem(std::string_view name);

// The file name of a named document (a customer's statement): its
// pdf_file_stem, and when that had to change the name, a key of what it
// changed, so customers whose names make the same stem are told apart the
// same way in every run, whichever prints first.
//   document_file_stem("SMITH_JOHN_03-15-1994")   // "SMITH_JOHN_03-15-1994"
//   document_file_stem("O'NEIL_MARY_03-15-1994")  // "O_NEIL_MARY_03-15-1994_6339cc"
//   document_file_stem("O NEIL_MARY_03-15-1994")  // the same stem, another key
std::string document_file_stem(std::string_view name);

// Puts `pdf` into `folder` as STEM.pdf, or STEM_2.pdf and on when that name
// is taken by anything (a file, a link, a folder, a FIFO): written and
// flushed under a hidden name of its own (".petalyx-pdf-PID-N.tmp"), then
// linked to the free name (renamed, never over a file, where the file
// system has no links), so nothing there is opened, written over or written
// through, and a file is whole or not there. The file takes 0666 less the
// umask, as every file the shop makes, or, with `group_mode`, the folder's
// group and that mode. Returns the file's path; Failure with the reason
// when the folder is missing, is not a folder or cannot take the file,
// and nothing is left behind then.
// The failure when every name STEM.pdf to STEM_N.pdf is taken: a fault of
// that document alone (its title), not of the folder.
struct NoFreePdfName : Failure {
    using Failure::Failure;
};
std::filesystem::path save_new_pdf(const std::filesystem::path& folder, std::string_view stem,
                                   std::string_view pdf,
                                   std::optional<mode_t> group_mode = std::nullopt);

}  // namespace px
