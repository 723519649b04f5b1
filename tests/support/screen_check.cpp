/*
 * Compares a console screen with stored golden files, first the text of its rows and then, where a
 * colours file exists, the colours of its marked cells. same_screen_in leads the way: in update
 * mode it writes the files from the screen and compares nothing, otherwise it reads them and
 * reports the differing rows. Marks stand for pairs of foreground and background, and the writer
 * and the reader share one default legend, so a change to it alters the meaning of stored files.
 */
#include "support/screen_check.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace px {
namespace {

std::string fixture_folder() {
    return std::string(PETALYX_FIXTURES) + "/screens";
}

// The lines of a fixture file without their line ends and trailing blanks;
// nothing when the file is not there.
std::optional<std::vector<std::string>> file_lines(const std::string& path) {
    // Binary mode leaves any carriage return in the line, and the loop below strips it with the
    // blanks.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// An empty value or "0" counts as off, and anything else turns the update mode on.
bool updating_goldens() {
    const char* update = std::getenv("PX_UPDATE_GOLDEN");
    return update && *update && std::string(update) != "0";
}

using Ink = std::pair<int, int>;  // foreground 0-31 (16 and up blink), background 0-7

// The marks every colours file knows without a legend.
const std::vector<std::pair<char, Ink>>& default_legend() {
    static const std::vector<std::pair<char, Ink>> legend = {
        {'g', {2, 0}}, {'G', {10, 0}}, {'B', {26, 0}}, {'w', {7, 0}}, {'h', {0, 7}}};
    return legend;
}

std::string ink_text(Ink ink) {
    // Blinking is the 16 in the foreground: 26 gives "10 on 0, blinking".
    std::string text = std::to_string(ink.first & 15) + " on " + std::to_string(ink.second);
    if (ink.first >= 16) text += ", blinking";
    return text;
}

// A colours file: legend lines "= MARK FOREGROUND BACKGROUND" (foreground
// 16 and up blinking), then the 25 rows of marks.
struct Colours {
    std::map<char, Ink> legend;
    std::vector<std::string> marks;
};

std::optional<Colours> read_colours(const std::vector<std::string>& lines, std::string& error) {
    Colours colours;
    // The defaults go in first, so a legend line in the file can give one of their marks another
    // meaning.
    for (const auto& [mark, ink] : default_legend()) colours.legend[mark] = ink;
    for (const std::string& line : lines) {
        // Legend lines count only before the first row of marks. Any other line, even an empty
        // one, starts the rows, and from then on "= " is read as marks.
        if (colours.marks.empty() && line.starts_with("= ")) {
            std::istringstream in(line.substr(2));
            char mark = 0;
            int fg = -1, bg = -1;
            // fg and bg start at -1 and the ranges are checked here, so a bad number is reported
            // as a legend error instead of turning up later as a colour mismatch.
            if (!(in >> mark >> fg >> bg) || fg < 0 || fg > 31 || bg < 0 || bg > 7) {
                error = "a legend line reads [" + line + "]";
                return std::nullopt;
            }
            colours.legend[mark] = {fg, bg};
            continue;
        }
        colours.marks.push_back(line);
    }
    return colours;
}

::testing::AssertionResult same_colours(const Console& screen, const std::string& name,
                                        const Colours& colours) {
    // Fewer rows than the screen has are accepted; cells beyond the given rows, or beyond the end
    // of a row, are not compared.
    if (colours.marks.size() > static_cast<std::size_t>(Console::rows))
        return ::testing::AssertionFailure() << name << ".colours.txt has " << colours.marks.size()
                                             << " rows of marks, the screen 25 rows";
    std::ostringstream differences;
    int count = 0;
    for (std::size_t r = 0; r < colours.marks.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        for (std::size_t c = 0; c < colours.marks[r].size(); ++c) {
            const char mark = colours.marks[r][c];
            // A blank mark means that the cell's colours don't matter.
            if (mark == ' ') continue;
            const auto ink = colours.legend.find(mark);
            if (ink == colours.legend.end())
                return ::testing::AssertionFailure()
                       << name << ".colours.txt: unknown mark '" << mark << "' on row " << row;
            const int col = static_cast<int>(c) + 1;
            const Cell& cell = screen.at(row, col);
            // The count goes up only for a mismatch, and it goes on past ten: with 14 wrong cells
            // the message gives 14, lists the first ten and ends in "...".
            if (Ink{cell.fg, cell.bg} != ink->second && ++count <= 10)
                differences << "\n  row " << row << ", column " << col << ": shown "
                            << ink_text({cell.fg, cell.bg}) << ", expected "
                            << ink_text(ink->second) << " ('" << mark << "')";
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << count << " cells of another colour"
                                         << differences.str() << (count > 10 ? "\n  ..." : "");
}

// The first column (from 1) where two rows differ, counted in characters.
std::size_t first_difference(std::string a, std::string b) {
    // Trailing blanks are not kept: a shorter row is blank to its end.
    a.resize(std::max(a.size(), b.size()), ' ');
    b.resize(a.size(), ' ');
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so leaving them out
    // counts characters, not bytes.
    auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t column = 0;
    // Byte i is included, which makes the column count from 1. Two rows that share a three-byte
    // character and then differ have i = 3 and give column 2; if they differ inside that first
    // character, the result is column 1.
    for (std::size_t k = 0; k <= i && k < a.size(); ++k)
        if (starts_character(a[k])) ++column;
    if (i >= a.size()) ++column;  // the shown row ends before the expected one
    return column;
}

// The marks of a screen for the update mode: every cell that shows
// something (a character, or a background), marked by its colours; the
// legend names each mark that is not one of the defaults.
std::string colours_file(const Console& screen) {
    std::map<Ink, char> mark_of;
    // The default legend turned round, from colours to mark, so the usual colours need no legend
    // line.
    for (const auto& [mark, ink] : default_legend()) mark_of[ink] = mark;
    std::string legend, rows;
    // Leaves out g, G, B, w and h, which the default legend already uses.
    const std::string spare = "abcdefijklmnopqrstuvxyzACDEFHIJKLMNOPQRSTUVWXYZ0123456789";
    std::size_t next = 0;
    for (int row = 1; row <= Console::rows; ++row) {
        std::string line;
        for (int col = 1; col <= Console::cols; ++col) {
            const Cell& cell = screen.at(row, col);
            // A blank on background 0 looks the same in any foreground, so it is left unmarked and
            // same_colours will skip it.
            if (cell.ch == ' ' && cell.bg == 0) {
                line += ' ';
                continue;
            }
            const Ink ink{cell.fg, cell.bg};
            auto found = mark_of.find(ink);
            if (found == mark_of.end()) {
                const char mark = next < spare.size() ? spare[next++] : '?';
                found = mark_of.emplace(ink, mark).first;
                // Written once, when the colours first appear; later cells find the mark in
                // mark_of.
                legend += "= " + std::string(1, mark) + " " + std::to_string(ink.first) + " " +
                          std::to_string(ink.second) + "\n";
            }
            line += found->second;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rows += line + "\n";
    }
    // The legend must come before the rows, since read_colours stops taking legend lines at the
    // first row.
    return legend + rows;
}

::testing::AssertionResult write_goldens(const Console& screen, const std::string& folder,
                                         const std::string& name, bool with_colours) {
    std::ofstream text(folder + "/" + name + ".txt", std::ios::binary | std::ios::trunc);
    for (int row = 1; row <= Console::rows; ++row) text << screen.utf8(row) << "\n";
    if (with_colours) {
        std::ofstream colours(folder + "/" + name + ".colours.txt",
                              std::ios::binary | std::ios::trunc);
        colours << colours_file(screen);
    }
    if (!text) return ::testing::AssertionFailure() << "cannot write " << folder << "/" << name;
    return ::testing::AssertionSuccess() << "wrote " << folder << "/" << name;
}

}  // namespace

std::string cells(const Console& screen, int row, int col, std::size_t length) {
    // Columns count from 1, so column 5 starts at offset 4. The result is shorter than `length`
    // when the row's text ends first, and substr throws when the text ends before that offset.
    return screen.text(row).substr(static_cast<std::size_t>(col - 1), length);
}

std::string placed(std::initializer_list<std::pair<int, std::string_view>> parts) {
    std::string row;
    for (const auto& [col, text] : parts) {
        // Fills up to the part's column: {3, "AB"} and {8, "C"} give two blanks, AB, three blanks
        // and C. resize also cuts, so parts belong in column order; one that starts inside the row
        // so far drops the rest of it.
        row.resize(static_cast<std::size_t>(col - 1), ' ');
        row += text;
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

::testing::AssertionResult same_screen_in(const std::string& folder, const Console& screen,
                                          const std::string& name) {
    const std::string path = folder + "/" + name;
    // Comes before the golden file is read, so that a screen without one can get its first.
    if (updating_goldens()) return write_goldens(screen, folder, name, true);
    const auto expected = file_lines(path + ".txt");
    if (!expected)
        return ::testing::AssertionFailure()
               << "no golden screen " << path << ".txt (PX_UPDATE_GOLDEN=1 writes it)";
    // Exactly one line per row is required, which also keeps the index into `expected` below
    // within range.
    if (expected->size() != static_cast<std::size_t>(Console::rows))
        return ::testing::AssertionFailure()
               << name << ".txt has " << expected->size() << " lines, the screen 25 rows";
    std::ostringstream diff;
    int differing = 0;
    for (int row = 1; row <= Console::rows; ++row) {
        const std::string shown = screen.utf8(row);
        const std::string& want = (*expected)[static_cast<std::size_t>(row - 1)];
        if (shown == want) {
            // Matching rows are listed too, so a failure shows the whole screen around the
            // differences.
            diff << "    " << (row < 10 ? " " : "") << row << " |" << shown << "\n";
            continue;
        }
        ++differing;
        diff << "  - " << (row < 10 ? " " : "") << row << " |" << want << "   (expected)\n"
             << "  + " << (row < 10 ? " " : "") << row << " |" << shown << "   (shown, from column "
             << first_difference(shown, want) << ")\n";
    }
    if (differing > 0)
        return ::testing::AssertionFailure()
               << name << ": " << differing << (differing == 1 ? " row differs" : " rows differ")
               << " (- expected, + shown; PX_UPDATE_GOLDEN=1 writes the shown screen):\n"
               << diff.str();
    // Reached only when all the text matches. Without a colours file the screen passes on its text
    // alone.
    if (const auto lines = file_lines(path + ".colours.txt")) {
        std::string error;
        const auto colours = read_colours(*lines, error);
        if (!colours) return ::testing::AssertionFailure() << name << ".colours.txt: " << error;
        return same_colours(screen, name, *colours);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult same_screen(const Console& screen, const std::string& name) {
    return same_screen_in(fixture_folder(), screen, name);
}

}  // namespace px
