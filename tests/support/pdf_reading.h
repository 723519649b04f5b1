// Reading back the PDF files a printer destination made, with poppler's
// pdftotext and pdfinfo (Debian's poppler-utils), so a test sees what a
// person opening the file sees.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace px {

// A text with every line's words one blank apart and no blank at either
// end; line feeds and form feeds kept, carriage returns dropped.
std::string words_of(std::string_view text);
// What a command prints on its standard output, or "" when it cannot run.
std::string output_of(const std::string& command);
// True when pdftotext and pdfinfo can be run.
bool pdf_tools_there();
// The text of a PDF, pages apart by form feeds, in words_of form (poppler
// guesses the blanks between words; where a word stands is word_left's).
std::string pdf_text(const std::filesystem::path& pdf);
// The left edge of a word, in points from the page's left edge; -1 when
// the word is not there.
double word_left(const std::filesystem::path& pdf, const std::string& word);
// One value of pdfinfo ("Pages", "Page size", "Title").
std::string pdf_info(const std::filesystem::path& pdf, const std::string& key);
// The names in a folder.
std::set<std::string> files_in(const std::filesystem::path& folder);

// A page of a PDF as poppler's pdftoppm draws it in black and white, as a
// PBM image (P4) of `dpi` dots to the inch; "" when it cannot be drawn.
std::string page_image(const std::filesystem::path& pdf, int page, int dpi);
// The dots in which two PBM images differ; -1 when either is no P4 image
// or their sizes differ.
long dots_apart(std::string_view a, std::string_view b);
// A drawn page against its approved image under tests/fixtures
// ("statements/x.pbm"): at most `most_apart` dots may differ.
// PX_UPDATE_GOLDEN=1 writes the drawn page as the approved one.
::testing::AssertionResult same_image(const std::string& drawn, std::string_view fixture,
                                      long most_apart);

}  // namespace px
