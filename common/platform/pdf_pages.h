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
#pragma once

#include <string>
#include <string_view>

#include "platform/settings.h"

namespace px {

// The PDF of one document's printer text (CP437, CR LF, form feeds), with
// `title` (UTF-8; control characters shown as blanks) as its title. Text
// with no character but blanks gives a PDF of no page: the callers write
// no file for it (printer_text_has_ink). Failure "Device fault: PDF not
// made: ..." when cairo cannot make it.
std::string pdf_of_printer_text(std::string_view cp437, Paper paper, std::string_view title);

// True when the text has something to print (not only blanks, line ends
// and form feeds).
bool printer_text_has_ink(std::string_view cp437);

// A name as a file name (without ".pdf"): letters, digits and "-" kept,
// every run of anything else one "_", none at either end, at most 120
// bytes; "DOCUMENT" when nothing is left. So never "/", "..", a leading
// dot or a control byte, whatever the name came from.
std::string pdf_file_stem(std::string_view name);

}  // namespace px
