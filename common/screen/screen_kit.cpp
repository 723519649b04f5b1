#include "screen/screen_kit.h"

#include <algorithm>

#include "screen/keys.h"
#include "screen/palette.h"
#include "text/masks.h"
#include "text/numbers.h"
#include "text/text_case.h"

namespace px {

namespace {
constexpr char corner_top_left = '\xC9';      // 201
constexpr char corner_top_right = '\xBB';     // 187
constexpr char corner_bottom_left = '\xC8';   // 200
constexpr char corner_bottom_right = '\xBC';  // 188
constexpr char double_line = '\xCD';          // 205
constexpr char double_side = '\xBA';          // 186
constexpr char tee_left = '\xCC';             // 204
constexpr char tee_right = '\xB9';            // 185
constexpr char check_mark = '\xFB';           // 251

// One horizontal line of the frame: its two ends and the double line between.
void frame_line(Console& screen, int row, int col, int inner, char first, char last) {
    std::string line(1, first);
    line.append(static_cast<std::size_t>(std::max(inner, 0)), double_line);
    line += last;
    screen.print_at(row, col, line);
}

int centred_column(std::string_view text) {
    // Rounded down, also for texts wider than the screen (which then fail to
    // be placed).
    int room = Console::cols - static_cast<int>(text.size());
    return room >= 0 ? room / 2 : -((-room + 1) / 2);
}

// A menu key: the code of the last character of its text, so an extended
// key counts by its scan code.
int key_code(const std::string& k) {
    return k.empty() ? 0 : static_cast<unsigned char>(k.back());
}
}  // namespace

const std::string revision_label = std::string(1, check_mark) + " rv794 " + check_mark;

void draw_box(Console& screen, int top, int left, int bottom, int right, int dividers) {
    const int inner = right - left - 1;
    frame_line(screen, top, left, inner, corner_top_left, corner_top_right);
    for (int row = top + 1; row <= bottom - 1; ++row) {
        screen.print_at(row, left, std::string(1, double_side));
        screen.print_at(row, right, std::string(1, double_side));
    }
    frame_line(screen, bottom, left, inner, corner_bottom_left, corner_bottom_right);
    if (dividers > 0) {
        frame_line(screen, top + 3, left, inner, tee_left, tee_right);
        frame_line(screen, bottom - 2, left, inner, tee_left, tee_right);
    }
}

void print_centred(Console& screen, int row, std::string_view text) {
    screen.print_at(row, centred_column(text), text);
}

void show_message_line(Console& screen, int row, std::string_view text) {
    const int col = centred_column(text);
    screen.print_at(row, 2, std::string(77, ' '));
    screen.print_at(row, col, text);
}

int run_menu(ScreenIo& platform, int ink, int paper, int border,
             const std::vector<std::string>& items, std::string_view notice) {
    Console& screen = platform.screen();
    const int n = static_cast<int>(items.size());

    // The menu's own colours replace ink on paper at once; only the border
    // setting stays visible.
    screen.colour(ink, paper, border);
    auto normal = [&] { screen.colour(paper, 0); };
    auto highlight = [&] { screen.colour(ink::highlight, paper); };

    normal();
    screen.print_at(20, 20, "Use <ARROWS> to select <ENTER> to Choose");
    screen.end_line();

    // Keys typed before the menu was on the screen must not choose anything.
    for (int i = 0; i < 16; ++i) platform.read_key_now();

    int width = 2;
    for (const auto& item : items) width = std::max(width, static_cast<int>(item.size()));
    const std::string mask =
        "##  \\" + std::string(static_cast<std::size_t>(width - 1), ' ') + "\\";
    const int col = round_half_even(40.0 - (width + 5) / 2.0);

    auto show_item = [&](int k) {
        screen.print_at(7 + k, col, format_mask(mask, {k, items[static_cast<std::size_t>(k - 1)]}));
        screen.end_line();
    };
    for (int k = 1; k <= n; ++k) show_item(k);

    // Date, time and label are redrawn on every pass of the key wait, so the
    // clock runs while the menu waits.
    auto redraw_clock = [&] {
        normal();
        screen.print_at(3, 6, platform.date_text());
        screen.end_line();
        screen.print_at(3, 65, platform.time_text());
        screen.end_line();
        screen.print_at(17, 35, revision_label);
        screen.end_line();
    };

    int chosen = 1;
    int prev = 0;
    auto mark_chosen = [&] {
        highlight();
        show_item(chosen);
        normal();
        prev = chosen;
    };
    mark_chosen();
    constexpr int notice_row = 23;
    if (!notice.empty()) show_message_line(screen, notice_row, notice.substr(0, 77));
    for (;;) {
        const std::string k = platform.wait_key(redraw_clock);
        if (!notice.empty()) {
            screen.print_at(notice_row, 2, std::string(77, ' '));
            notice = {};
        }
        // Keys are told apart by the code of their last character, so the
        // letters H and P move the highlight as Up and Down do.
        const int code = key_code(k);
        if (code == key_code(key::up)) {
            chosen = chosen - 1 < 1 ? n : chosen - 1;
        } else if (code == key_code(key::down)) {
            chosen = chosen + 1 > n ? 1 : chosen + 1;
        } else if (k.size() == 1 && k[0] >= '1' && k[0] <= '9' && k[0] - '0' <= n) {
            chosen = k[0] - '0';
            break;
        } else if (code == key_code(key::enter)) {
            break;
        } else if (code - '0' < 1 || code - '0' > n) {
            platform.beep();
            continue;
        } else {
            // Only an extended key whose scan code stands for an item number
            // gets here: it moves the highlight without choosing.
            chosen = code - '0';
        }
        if (chosen != prev) {
            show_item(prev);
            mark_chosen();
        }
    }

    normal();
    screen.cls();
    return chosen;
}

std::string wait_yes_no(ScreenIo& platform) {
    for (;;) {
        const std::string k = platform.wait_key();
        if (k == "Y" || k == "y") return "Y";
        if (k == "N" || k == "n") return "N";
    }
}

std::string file_failure_message(std::string_view what, std::string_view file,
                                 std::string_view reason) {
    return upper(std::string(what) + std::string(file) + ": " + std::string(reason));
}

void show_file_failure(ScreenIo& platform, std::string_view message, std::string_view done) {
    Console& screen = platform.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    platform.beep();
    message = message.substr(0, 78);
    screen.colour(ink::warning, 0);
    if (!done.empty()) {
        done = done.substr(0, 78);
        screen.print_at(9, 40 - static_cast<int>(done.size()) / 2, done);
    }
    screen.print_at(11, 40 - static_cast<int>(message.size()) / 2, message);
    screen.colour(ink::normal, 0);
    platform.wait_key([&] { screen.print_at(13, 24, "PRESS ANY KEY TO RETURN TO MENU "); });
}

}  // namespace px
