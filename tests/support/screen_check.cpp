#include "support/screen_check.h"

#include <fstream>
#include <optional>
#include <vector>

namespace px {
namespace {

std::string fixture_path(const std::string& file) {
    return std::string(PETALYX_FIXTURES) + "/screens/" + file;
}

// The lines of a fixture file without their line ends and trailing blanks;
// nothing when the file is not there.
std::optional<std::vector<std::string>> fixture_lines(const std::string& file) {
    std::ifstream in(fixture_path(file), std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

struct Ink {
    char mark;
    int fg, bg;
};
constexpr Ink inks[] = {{'g', 2, 0}, {'G', 10, 0}, {'B', 26, 0}, {'w', 7, 0}, {'h', 0, 7}};

std::string colour_text(int fg, int bg) {
    return std::to_string(fg) + " on " + std::to_string(bg);
}

::testing::AssertionResult same_colours(const Console& screen, const std::string& name,
                                        const std::vector<std::string>& marks) {
    if (marks.size() > static_cast<std::size_t>(Console::rows))
        return ::testing::AssertionFailure()
               << name << ".colours.txt has " << marks.size() << " lines, the screen 25 rows";
    for (std::size_t r = 0; r < marks.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        for (std::size_t c = 0; c < marks[r].size(); ++c) {
            const char mark = marks[r][c];
            if (mark == ' ') continue;
            const Ink* ink = nullptr;
            for (const Ink& i : inks)
                if (i.mark == mark) ink = &i;
            if (!ink)
                return ::testing::AssertionFailure()
                       << name << ".colours.txt: unknown mark '" << mark << "' on line " << row;
            const int col = static_cast<int>(c) + 1;
            const Cell& cell = screen.at(row, col);
            if (cell.fg != ink->fg || cell.bg != ink->bg)
                return ::testing::AssertionFailure()
                       << name << ": row " << row << ", column " << col << " is "
                       << colour_text(cell.fg, cell.bg) << ", expected "
                       << colour_text(ink->fg, ink->bg) << " ('" << mark << "')";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

std::string cells(const Console& screen, int row, int col, std::size_t length) {
    return screen.text(row).substr(static_cast<std::size_t>(col - 1), length);
}

std::string placed(std::initializer_list<std::pair<int, std::string_view>> parts) {
    std::string row;
    for (const auto& [col, text] : parts) {
        row.resize(static_cast<std::size_t>(col - 1), ' ');
        row += text;
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

::testing::AssertionResult same_screen(const Console& screen, const std::string& name) {
    const auto expected = fixture_lines(name + ".txt");
    if (!expected)
        return ::testing::AssertionFailure() << "no fixture " << fixture_path(name + ".txt");
    if (expected->size() != static_cast<std::size_t>(Console::rows))
        return ::testing::AssertionFailure()
               << name << ".txt has " << expected->size() << " lines, the screen 25 rows";
    for (int row = 1; row <= Console::rows; ++row) {
        const std::string shown = screen.utf8(row);
        const std::string& want = (*expected)[static_cast<std::size_t>(row - 1)];
        if (shown != want)
            return ::testing::AssertionFailure()
                   << name << ": row " << row << " differs\n  shown    [" << shown
                   << "]\n  expected [" << want << "]";
    }
    if (const auto marks = fixture_lines(name + ".colours.txt"))
        return same_colours(screen, name, *marks);
    return ::testing::AssertionSuccess();
}

}  // namespace px
