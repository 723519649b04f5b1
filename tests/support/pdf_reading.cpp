/*
 * Runs poppler's command line tools through a shell pipe and picks text, positions and properties
 * out of what they print. Every reader goes through output_of, and pdf_text then evens out the
 * blanks with words_of. Paths are put between single quotes in the command, so a path must not
 * contain one.
 */
#include "support/pdf_reading.h"

#include <array>
#include <cstdio>

namespace px {

std::string words_of(std::string_view text) {
    std::string out, line;
    // Keeps a blank only after a non-blank, so "  A   B " becomes "A B"; the ending character is
    // passed on, which keeps page breaks.
    auto end_line = [&](char end) {
        std::string words;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] != ' ' || (!words.empty() && words.back() != ' ')) words += line[i];
        while (!words.empty() && words.back() == ' ') words.pop_back();
        out += words;
        out += end;
        line.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == '\f')
            end_line(c);
        else if (c != '\r')
            line += c;
    }
    // A last line without a line feed still counts and gains one.
    if (!line.empty()) end_line('\n');
    return out;
}

std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

std::string pdf_text(const std::filesystem::path& pdf) {
    return words_of(output_of("pdftotext -layout -enc UTF-8 '" + pdf.string() + "' - 2>&1"));
}

double word_left(const std::filesystem::path& pdf, const std::string& word) {
    const std::string boxes = output_of("pdftotext -bbox '" + pdf.string() + "' - 2>&1");
    const auto at = boxes.find(">" + word + "</word>");
    if (at == std::string::npos) return -1;
    // The word's own box stands before its text, so the nearest xMin searching backwards is its
    // left edge; stod then stops at the closing quote.
    const auto x = boxes.rfind("xMin=\"", at);
    return std::stod(boxes.substr(x + 6));
}

std::string pdf_info(const std::filesystem::path& pdf, const std::string& key) {
    const std::string info = output_of("pdfinfo '" + pdf.string() + "' 2>&1");
    const auto at = info.find(key + ":");
    if (at == std::string::npos) return "";
    // For "Pages:   2" the value starts at 6, after the key and colon, and runs to the line feed.
    std::string value = info.substr(at + key.size() + 1, info.find('\n', at) - at - key.size() - 1);
    return value.substr(value.find_first_not_of(' '));
}

std::set<std::string> files_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool pdf_tools_there() {
    return !output_of("command -v pdftotext && command -v pdfinfo").empty();
}

}  // namespace px
