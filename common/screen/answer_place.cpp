/*
 * Compares the screen before and after an input: ask records each changed cell in covered_, and
 * clear, called before the next ask, puts those cells back.
 */
#include "screen/answer_place.h"

#include "screen/textio.h"

namespace px {

void AnswerPlace::clear(Console& screen) {
    if (covered_.empty()) return;
    const int row = screen.row(), col = screen.col();
    const int fg = screen.fg(), bg = screen.bg();
    for (const Covered& c : covered_) {
        screen.colour(c.before.fg, c.before.bg);
        screen.print_at(c.row, c.col, std::string(1, static_cast<char>(c.before.ch)));
    }
    covered_.clear();
    screen.colour(fg, bg);
    // A cursor waiting past column 80 stands at column 80 of its row.
    screen.locate(row, std::min(col, Console::cols));
}

std::string AnswerPlace::ask(ScreenIo& platform) {
    // Must be a copy, since typing changes the live screen.
    const Console before = platform.screen();
    std::string answer = line_input(platform, "");
    const Console& after = platform.screen();
    // Forgets cells not yet put back.
    covered_.clear();
    for (int r = 1; r <= Console::rows; ++r)
        for (int c = 1; c <= Console::cols; ++c)
            if (!(before.at(r, c) == after.at(r, c))) covered_.push_back({r, c, before.at(r, c)});
    return answer;
}

}  // namespace px
