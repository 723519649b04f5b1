/*
 * Draws the full-screen notices about the data folder, the settings and an interrupted
 * transaction, and turns the clerk's key into an answer for the caller. A notice blanks the
 * screen, draws its text at fixed rows and waits through ScreenIo. The show functions pass only
 * the prompt line as the drawing callback, while the in-use screen passes the whole picture. No
 * transaction is retried and no shop is made here: the caller acts on the returned answer. The
 * folder lock differs, as wait_while_folder_busy runs the caller's try_again itself.
 */
#include "screen/folder_screens.h"

#include <algorithm>
#include <string>
#include <vector>

#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "text/text_case.h"

namespace px {

namespace {

// Up to `rows` pieces of at most `width` characters.
std::vector<std::string> wrapped(std::string_view text, std::size_t width, std::size_t rows) {
    // Text left over after the last row is dropped, and empty text gives no pieces.
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < rows) {
        std::size_t cut = std::min(width, text.size());
        if (cut < text.size()) {
            // A blank is used as the break only in the second half of the piece, so one early
            // blank does not leave a nearly empty row. With width 60, 70 characters and the last
            // usable blank at index 40 give pieces of 41 and 29 characters; with that blank at
            // index 20 the first piece is cut hard at 60.
            std::size_t blank = text.substr(0, cut).rfind(' ');
            if (blank != std::string_view::npos && blank > width / 2) cut = blank + 1;
        }
        lines.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return lines;
}

// Who is in, a few rows of `width` at most: each line wrapped, and the
// count of those that do not fit.
std::vector<std::string> holder_rows(const LockAttempt& attempt, std::size_t width,
                                     std::size_t rows) {
    // A holder is added with all its wrapped lines or not at all, so the count below stays a count
    // of whole holders.
    std::vector<std::string> out;
    std::size_t shown = 0;
    for (const auto& holder : attempt.holders) {
        auto lines = wrapped(holder, width, rows);
        const bool last = shown + 1 == attempt.holders.size();
        // Until the last holder, one row is kept back for the "AND n MORE" line. With 3 rows and
        // five one-line holders, two are listed and the third row says "AND 3 MORE"; with exactly
        // three holders the last may use the reserved row and all are listed.
        if (out.size() + lines.size() > rows - (last ? 0 : 1)) break;
        out.insert(out.end(), lines.begin(), lines.end());
        ++shown;
    }
    if (shown < attempt.holders.size())
        out.push_back("AND " + std::to_string(attempt.holders.size() - shown) + " MORE");
    if (out.empty()) out.emplace_back("nothing known");
    return out;
}

// States other than in_use and others_in get the layout with the reason. The attempt is read
// afresh at each drawing, so a redraw shows its current state and holders.
void draw_in_use_screen(Console& screen, const std::filesystem::path& dir,
                        const LockAttempt& attempt) {
    const bool in_use = attempt.state == LockAttempt::State::in_use;
    const bool others_in = attempt.state == LockAttempt::State::others_in;
    screen.colour(ink::normal, 0);
    screen.cls();
    draw_box(screen, 5, 4, 19, 77, 0);
    screen.colour(ink::warning, 0);
    print_centred(screen, 7,
                  in_use      ? "THE SHOP'S DATA FOLDER IS IN USE ON ANOTHER TERMINAL"
                  : others_in ? "THIS JOB NEEDS THE SHOP TO ITSELF"
                              : "THE SHOP'S DATA FOLDER CANNOT BE LOCKED");
    screen.colour(ink::normal, 0);
    screen.print_at(9, 7, "FOLDER:");
    int row = 9;
    for (const auto& line : wrapped(printable_text(dir.string()), 60, 2))
        screen.print_at(row++, 16, line);
    // The folder path takes rows 9 and 10 at most, so the second block can start at a fixed row
    // whatever the path's length.
    row = 12;
    if (in_use || others_in) {
        screen.print_at(12, 7, in_use ? "HELD BY:" : "STILL IN:");
        // Three rows at most fill rows 12 to 14, clear of the text on row 16; a full piece of 60
        // characters from column 17 ends at column 76.
        for (const auto& line : holder_rows(attempt, 60, 3)) screen.print_at(row++, 17, line);
        screen.print_at(16, 7, "STATEMENTS, BACKUP, NEW YEAR, REPAIR AND CLEARING NEED THE SHOP");
        screen.print_at(17, 7,
                        in_use ? "ALONE: ONE IS RUNNING OR WAITING. THIS SCREEN GOES ON BY ITSELF"
                               : "ALONE: THE OTHER TERMINALS MUST QUIT. THIS SCREEN GOES ON BY");
        screen.print_at(18, 7,
                        in_use ? "ONCE IT HAS ENDED; THE OTHER WORK GOES ON AT SEVERAL TERMINALS."
                               : "ITSELF ONCE THEY HAVE LEFT; NO NEW TERMINAL GETS IN MEANWHILE.");
    } else {
        screen.print_at(12, 7, "REASON:");
        for (const auto& line : wrapped(attempt.reason, 60, 3)) screen.print_at(row++, 16, line);
    }
    print_centred(screen, 22, "PRESS ANY KEY TO TRY AGAIN OR X TO QUIT");
}

}  // namespace

// True means only that the clerk did not quit, not that the lock is held: after an ordinary key
// the result of the last try is not passed on, so the caller has to look at the attempt. The
// screen is blanked here only on quitting.
bool wait_while_folder_busy(ScreenIo& io, const std::filesystem::path& dir,
                            const LockAttempt& attempt, const std::function<bool()>& try_again) {
    Console& screen = io.screen();
    const std::string key =
        io.wait_key_until(try_again, [&] { draw_in_use_screen(screen, dir, attempt); });
    // The state is tested before the key, so a lock gained during the wait counts even if the key
    // returned is an X.
    if (attempt.state == LockAttempt::State::held) return true;
    if (key == "X" || key == "x") {
        screen.cls();
        return false;
    }
    // The key asked for another try, so one is made at once instead of leaving it to the next
    // wait.
    try_again();
    return true;
}

void show_transaction_completed(ScreenIo& io, std::string_view what) {
    Console& screen = io.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    screen.colour(ink::warning, 0);
    print_centred(screen, 9, "THE LAST TRANSACTION WAS CUT OFF AND IS NOW COMPLETED");
    screen.colour(ink::normal, 0);
    // The text has a single row, so it is cut at 78 characters to fit the 80 columns and cannot
    // wrap onto the next row.
    print_centred(screen, 11, upper(what).substr(0, 78));
    print_centred(screen, 13, "IT IS IN THE FILES: DO NOT ENTER IT AGAIN");
    io.wait_key([&] { print_centred(screen, 16, "PRESS ANY KEY TO CONTINUE"); });
    screen.cls();
}

void show_settings_not_used(ScreenIo& io, std::string_view reason) {
    Console& screen = io.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    io.beep();
    screen.colour(ink::warning, 0);
    print_centred(screen, 8,
                  "THE SETTINGS FILE IS NOT USED: EVERY SETTING HAS ITS DELIVERED VALUE");
    screen.colour(ink::normal, 0);
    // The reason over as many rows as it takes, cut at a blank.
    std::string_view left = reason;
    // Four rows are the limit, 10 to 13; what is still left after them is not shown, and row 15
    // stays free for the pointer to the log.
    for (int row = 10; row <= 13 && !left.empty(); ++row) {
        std::size_t cut = left.size();
        if (cut > 78) {
            // The search starts at index 78, one past the longest piece, because the blank itself
            // is not printed: a blank at index 78 still allows a full 78 characters. The blanks at
            // the cut are then skipped, so the next row starts with a word.
            cut = left.rfind(' ', 78);
            // Without a blank, or with one only at the very start, the piece is cut hard; a cut of
            // 0 would spend a row on nothing.
            if (cut == std::string_view::npos || cut == 0) cut = 78;
        }
        print_centred(screen, row, upper(left.substr(0, cut)));
        left.remove_prefix(cut);
        while (left.starts_with(' ')) left.remove_prefix(1);
    }
    print_centred(screen, 15, "THE REASON IS IN PETALYX.LOG FOR WHOEVER LOOKS AFTER THE MACHINE");
    io.wait_key([&] { print_centred(screen, 17, "PRESS ANY KEY TO CONTINUE"); });
    screen.cls();
}

// Same rows and prompt as show_transaction_completed; only the heading differs, as here nothing
// had to be completed.
void show_transaction_stored(ScreenIo& io, std::string_view what) {
    Console& screen = io.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    screen.colour(ink::warning, 0);
    print_centred(screen, 9, "THE LAST TRANSACTION IS STORED");
    screen.colour(ink::normal, 0);
    print_centred(screen, 11, upper(what).substr(0, 78));
    print_centred(screen, 13, "IT IS IN THE FILES: DO NOT ENTER IT AGAIN");
    io.wait_key([&] { print_centred(screen, 16, "PRESS ANY KEY TO CONTINUE"); });
    screen.cls();
}

// The caller's message is itself the heading, shown in the warning colour and in the case it
// arrives in, unlike the upper-cased reasons of the other notices.
void show_transaction_left(ScreenIo& io, std::string_view message) {
    Console& screen = io.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    io.beep();
    screen.colour(ink::warning, 0);
    print_centred(screen, 9, message.substr(0, 78));
    screen.colour(ink::normal, 0);
    print_centred(screen, 11, "THE TRANSACTION WILL BE COMPLETED WHEN PETALYX STARTS AGAIN");
    print_centred(screen, 13, "DO NOT ENTER IT AGAIN");
    io.wait_key([&] { print_centred(screen, 16, "PRESS ANY KEY TO RETURN TO MENU "); });
    screen.cls();
}

// Any key but X, in either case, returns true; the new try is the caller's to make.
bool show_transaction_not_completed(ScreenIo& io, std::string_view reason) {
    Console& screen = io.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    io.beep();
    screen.colour(ink::warning, 0);
    print_centred(screen, 9, "THE LAST TRANSACTION CANNOT BE COMPLETED");
    screen.colour(ink::normal, 0);
    print_centred(screen, 11, upper(reason).substr(0, 78));
    print_centred(screen, 13, "NOTHING ELSE IS DONE UNTIL IT IS");
    const std::string key =
        io.wait_key([&] { print_centred(screen, 16, "PRESS ANY KEY TO TRY AGAIN OR X TO QUIT"); });
    screen.cls();
    return !(key == "X" || key == "x");
}

bool ask_to_start_a_shop(ScreenIo& io, const std::filesystem::path& dir) {
    Console& screen = io.screen();
    screen.colour(ink::normal, 0);
    screen.cls();
    draw_box(screen, 5, 4, 19, 77, 0);
    screen.colour(ink::warning, 0);
    print_centred(screen, 7, "NO SHOP IS KEPT IN THIS FOLDER");
    screen.colour(ink::normal, 0);
    screen.print_at(9, 7, "FOLDER:");
    // The path may take three rows here, 9 to 11, since the text below starts only at row 13.
    int row = 9;
    for (const auto& line : wrapped(printable_text(dir.string()), 60, 3))
        screen.print_at(row++, 16, line);
    screen.print_at(13, 7, "A NEW SHOP KEEPS ITS FILES HERE. TO WORK ON A SHOP KEPT");
    screen.print_at(14, 7, "ELSEWHERE, START IN ITS FOLDER OR NAME IT WITH --data FOLDER.");
    print_centred(screen, 17, "START A NEW SHOP IN THIS FOLDER? (Y/N)");
    // The screen is blanked for both answers, so the caller starts on an empty one.
    const bool yes = wait_yes_no(io) == "Y";
    screen.cls();
    return yes;
}

}  // namespace px
