/*
 * Reads typed lines key by key and echoes them on the screen model. The line functions first put
 * the prompt and then build a LineEditor, which takes the cursor position left by the prompt as
 * the place of its first character, so that order matters. Its run loop waits for a key, changes
 * the line and redraws it until Enter, or until Esc where the question may be left. item_input
 * splits the finished line at commas and asks again on a mismatch, while hidden_input reads keys
 * directly without the editor.
 */
#include "screen/line_input.h"

#include <algorithm>

#include "screen/keys.h"

namespace px {

namespace {

// Also bounds the echo: even from column 81 the position after 255 characters is only four rows
// below the start, so scrolling it into view cannot push the start off the screen.
constexpr std::size_t max_line_length = 255;

// The line being typed, echoed from where the prompt ended and wrapping
// onto the rows below; the screen scrolls when it reaches the bottom.
class LineEditor {
public:
    // `shown_as`: the character echoed for each typed one (0: the typed one).
    explicit LineEditor(ScreenIo& platform, char shown_as = 0)
        : platform_(platform),
          shown_as_(shown_as),
          screen_(platform.screen()),
          start_row_(screen_.row()),
          start_col_(screen_.col()) {}

    // Both ways out pass through finish, so the cursor is hidden and on a new row afterwards.
    // After a leaving Esc the typed text is still returned; only left_ tells the two apart.
    std::string run() {
        show();
        for (;;) {
            const std::string k = platform_.wait_key();
            if (k == key::enter) break;
            if (k == key::escape && escape_leaves_) {
                left_ = true;
                break;
            }
            handle(k);
            show();
        }
        finish();
        return line_;
    }

private:
    // Counts cells from column 1 of the start row. A prompt that ended in column 80 leaves
    // start_col_ at 81, so index 0 gives 80, which is column 1 of the next row.
    int linear(std::size_t index) const { return start_col_ - 1 + static_cast<int>(index); }
    int row_of(std::size_t index) const { return start_row_ + linear(index) / Console::cols; }
    int col_of(std::size_t index) const { return linear(index) % Console::cols + 1; }

    // Scrolls until the position of `index` is on the screen.
    void keep_visible(std::size_t index) {
        while (row_of(index) > Console::rows) {
            // end_line scrolls only from row 25, hence the move there first.
            screen_.locate(Console::rows, 1);
            screen_.end_line();
            // The text has moved up with the screen; without this step later positions would be a
            // row too low.
            --start_row_;
        }
    }

    void handle(const std::string& k) {
        if (k == key::left) {
            if (cursor_ > 0) --cursor_;
        } else if (k == key::right) {
            if (cursor_ < line_.size()) ++cursor_;
        } else if (k == key::home) {
            cursor_ = 0;
        } else if (k == key::end) {
            cursor_ = line_.size();
        } else if (k == key::insert) {
            insert_ = !insert_;
        } else if (k == key::del) {
            if (cursor_ < line_.size()) line_.erase(cursor_, 1);
        } else if (k == key::backspace) {
            if (cursor_ > 0) line_.erase(--cursor_, 1);
        } else if (k == key::escape) {
            // Reached only when escape_leaves_ is off, as run takes the key first otherwise.
            line_.clear();
            cursor_ = 0;
        } else if (k.size() == 1 && static_cast<unsigned char>(k[0]) >= 32) {
            // The cast in the test lets CP437 characters above 127 through where char is signed;
            // extended keys have two characters and fail the size test.
            type(k[0]);
        }
        // other extended keys and control characters do nothing
    }

    void type(char c) {
        // Overtyping does not lengthen the line, so it works even at the limit. At the end of the
        // line there is nothing to replace and the character is appended.
        if (!insert_ && cursor_ < line_.size()) {
            line_[cursor_++] = c;
            return;
        }
        if (line_.size() >= max_line_length) {
            platform_.beep();
            return;
        }
        line_.insert(cursor_++, 1, c);
    }

    void show() {
        if (!line_.empty()) keep_visible(line_.size() - 1);
        // The cursor may stand one past the last character and so need a row of its own.
        keep_visible(cursor_);
        // The span covers the previous drawing too: when a line of 5 is cleared, drawn_ is still 5
        // and five blanks wipe the old echo.
        const std::size_t span = std::max(line_.size(), drawn_);
        for (std::size_t i = 0; i < span; ++i) {
            if (row_of(i) < 1) continue;
            // Placing the cursor for each cell keeps put from wrapping, and scrolling, after a
            // character in column 80.
            screen_.locate(row_of(i), col_of(i));
            const char typed = shown_as_ ? shown_as_ : (i < line_.size() ? line_[i] : ' ');
            screen_.put(std::string(1, i < line_.size() ? typed : ' '));
        }
        drawn_ = line_.size();
        screen_.locate(row_of(cursor_), col_of(cursor_));
        screen_.show_cursor(true);
    }

    // The cursor goes to column 1 of the row after the typed text.
    void finish() {
        keep_visible(line_.size());
        screen_.locate(std::max(1, row_of(line_.size())), col_of(line_.size()));
        // Text that exactly fills a row already ends at column 1 of the next, and another line end
        // would leave an empty row. 80 characters from column 1 need none; an empty line at column
        // 1 does.
        if (linear(line_.size()) == 0 || col_of(line_.size()) != 1) screen_.end_line();
        screen_.show_cursor(false);
    }

    ScreenIo& platform_;
    char shown_as_;
    Console& screen_;
    int start_row_, start_col_;
    std::string line_;
    std::size_t cursor_ = 0;
    std::size_t drawn_ = 0;
    bool insert_ = true;

public:
    // Esc leaves the question instead of clearing the line.
    bool escape_leaves_ = false;
    bool left_ = false;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits a typed line at commas; false when text follows a closing quote.
bool split_items(std::string_view line, std::vector<std::string>& items) {
    // An empty line gives one empty item, and a comma at the end adds one: a, "b,c", gives a, then
    // b,c, then an empty item.
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i < line.size() && line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                // A quote that is not closed takes the rest of the line, commas included.
                items.emplace_back(line.substr(i + 1));
                return true;
            }
            items.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            while (i < line.size() && is_blank(line[i])) ++i;
            if (i < line.size() && line[i] != ',') return false;
        } else {
            const std::size_t comma = std::min(line.find(',', i), line.size());
            items.emplace_back(trim_blanks(line.substr(i, comma - i)));
            i = comma;
        }
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

}  // namespace

std::string line_input(ScreenIo& platform, std::string_view prompt) {
    platform.screen().put(prompt);
    return LineEditor(platform).run();
}

std::optional<std::string> line_input_or_leave(ScreenIo& platform, std::string_view prompt) {
    platform.screen().put(prompt);
    LineEditor editor(platform);
    editor.escape_leaves_ = true;
    std::string line = editor.run();
    if (editor.left_) return std::nullopt;
    return line;
}

std::string secret_line_input(ScreenIo& platform, std::string_view prompt) {
    platform.screen().put(prompt);
    return LineEditor(platform, '*').run();
}

std::vector<std::string> item_input(ScreenIo& platform, std::string_view prompt, int count) {
    // split_items yields at least one item, so a count below 1 could never match and the loop
    // would not end.
    if (count < 1) return {};
    Console& screen = platform.screen();
    for (;;) {
        screen.put(prompt);
        screen.put("? ");
        const std::string line = LineEditor(platform).run();
        std::vector<std::string> items;
        if (split_items(line, items) && static_cast<int>(items.size()) == count) return items;
        screen.end_line();
        screen.put("Redo from start");
        screen.end_line();
    }
}

// Any one-character key counts, Enter and Backspace included, so nothing can be corrected;
// extended keys are ignored. With n of 0 or less it returns at once.
std::string hidden_input(ScreenIo& platform, int n) {
    std::string typed;
    while (static_cast<int>(typed.size()) < n) {
        const std::string k = platform.wait_key();
        if (k.size() == 1) typed += k;
    }
    return typed;
}

}  // namespace px
