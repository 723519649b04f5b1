// Reading back the PDF files a printer destination made, with poppler's
// pdftotext and pdfinfo (Debian's poppler-utils), so a test sees what a
// person opening the file sees.
#pragma once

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

}  // namespace px
