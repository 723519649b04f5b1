// PETALYX's failure handlers, all of them: what is noted about a failure on
// its way to the handler, the configuration handler in force from start-up
// on, and the handlers the functions name for what they expect to fail.
// Each ends in a fixed place: the main menu, the start of the same screen,
// the dialogue, or the end of the program.
#include "petalyx/handlers.h"

#include <string>
#include <utility>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "screen/folder_screens.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "store/journal.h"
#include "text/text_case.h"

namespace px {

void Petalyx::note_failure(const Failure& failure) {
    transaction_pending = dynamic_cast<const TransactionPending*>(&failure) != nullptr;
    if (dynamic_cast<const SettingsUnreadable*>(&failure))
        last_failure_kind = FailureKind::settings_unreadable;
    else if (dynamic_cast<const SettingsMissing*>(&failure))
        last_failure_kind = FailureKind::settings_missing;
    else if (dynamic_cast<const FileFailure*>(&failure))
        last_failure_kind = FailureKind::file;
    else
        last_failure_kind = FailureKind::other;
}

Next show_failure(Petalyx& ctx) {
    ctx.last_failure_kind = FailureKind::none;
    // The files of the failed function are closed first: nothing more of it
    // is written.
    try {
        ctx.close_files();
    } catch (const Failure&) {
        // Closed anyway; the failure on the screen is the one that counts.
    }
    if (ctx.done_to_say()) {
        show_stored_then_failed(ctx);
    } else if (ctx.transaction_pending) {
        // Its journal stays: the next start writes it, so nobody may enter it again.
        ctx.transaction_pending = false;
        show_transaction_left(ctx.platform, upper(ctx.last_failure));
    } else {
        show_file_failure(ctx.platform, upper(ctx.last_failure));
    }
    return Next::to(enter_main_menu);
}

void show_stored_then_failed(Petalyx& ctx) {
    Console& screen = ctx.screen;
    const std::string stored = ctx.stored_transaction.empty()
                                   ? std::exchange(ctx.done_line, {})
                                   : "THE " + std::exchange(ctx.stored_transaction, {}) +
                                         " IS STORED; DO NOT ENTER IT AGAIN";
    ctx.done_line.clear();
    screen.colour(ink::normal, 0);
    screen.cls();
    ctx.platform.beep();
    screen.colour(ink::warning, 0);
    print_centred(screen, 9, stored);
    screen.colour(ink::normal, 0);
    print_centred(screen, 11, upper(ctx.last_failure).substr(0, 78));
    ctx.platform.wait_key([&] { print_centred(screen, 16, "PRESS ANY KEY TO RETURN TO MENU "); });
    screen.cls();
}

namespace {

// A CONFIG.DAT that is there but cannot be read is not a missing one: the
// dialogue would only fail to replace it. Its reason stays on the screen
// until it can be read, or the user quits.
Next settings_unreadable(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.colour(2, 0);
    screen.cls();
    ctx.platform.beep();
    screen.colour(26, 0);
    print_centred(screen, 11, upper(ctx.last_failure).substr(0, 78));
    screen.colour(2, 0);
    auto prompt = [&] { print_centred(screen, 13, "PRESS ANY KEY TO TRY AGAIN OR X TO QUIT"); };
    prompt();
    const std::string key = ctx.platform.wait_key(prompt);
    if (key != "X" && key != "x") return Next::to(enter_main_menu);
    ctx.platform.set_keyboard_locks(false, false);
    screen.cls();
    return Next::exit(1);
}

}  // namespace

Next run_configuration(Petalyx& ctx) {
    // The dialogue is for a missing or unusable CONFIG.DAT only; any other
    // failure that reaches this handler is shown with its reason. Just after
    // a transaction was stored, the screen says so first, whatever failed.
    if (ctx.done_to_say() && ctx.last_failure_kind != FailureKind::none)
        return Next::to(show_failure);
    switch (std::exchange(ctx.last_failure_kind, FailureKind::none)) {
        case FailureKind::none:
        case FailureKind::settings_missing:
            break;
        case FailureKind::settings_unreadable:
            return Next::to(settings_unreadable);
        case FailureKind::file:
        case FailureKind::other:
            return Next::to(show_failure);
    }
    return configuration_dialogue(ctx);
}

Next quiet_return(Petalyx& ctx) {
    // A data file that cannot be read is named; only a missing or short
    // file returns without a word.
    if (ctx.last_failure_kind == FailureKind::file) return Next::to(show_failure);
    ctx.last_failure_kind = FailureKind::none;
    ctx.screen.cls();
    // Slots 4 and 1 are read whole and never held open; slot 2 is.
    close_file(ctx.master);
    return Next::to(enter_main_menu);
}

Next printer_problem(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.cls();
    screen.locate(11, 22);
    ctx.platform.beep();
    screen.colour(ink::warning, 0);
    screen.print_at(11, 22, "PLEASE CHECK YOUR PRINTER AND RETRY ");
    screen.colour(ink::normal, 0);
    auto prompt = [&] { screen.print_at(13, 24, "PRESS ANY KEY TO RETURN TO MENU "); };
    screen.show_cursor(true);
    ctx.platform.wait_key(prompt);
    screen.show_cursor(false);
    // The failed output is abandoned.
    close_file(ctx.master);
    return Next::to(enter_main_menu);
}

namespace {

// The short pauses of the stops (busy counts of 3000 and 1500).
constexpr int general_stop_ms = 2000;
constexpr int drive_stop_ms = 1000;

// A stop: its message on a cleared screen with a beep, the failure's own
// words under it so the shop sees why, and a short pause.
void show_stop(Petalyx& ctx, int col, std::string_view message, int pause_ms) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    ctx.platform.beep();
    // A job that had done its work before the failure says so above it.
    if (!ctx.done_line.empty()) {
        screen.colour(ink::warning, 0);
        print_centred(screen, 9, std::exchange(ctx.done_line, {}));
        screen.colour(ink::normal, 0);
    }
    screen.print_at(11, col, message);
    if (!ctx.last_failure.empty()) print_centred(screen, 13, upper(ctx.last_failure.substr(0, 78)));
    ctx.platform.pause(pause_ms);
}

}  // namespace

Next general_error_stop(Petalyx& ctx) {
    show_stop(ctx, 20, "Problem with printer??  OR   End of file!", general_stop_ms);
    return Next::to(enter_main_menu);
}

// A failure while the stored file is read: the viewer starts over.
Next drive_error_stop(Petalyx& ctx) {
    show_stop(ctx, 22, "ERROR WITH THE DRIVE.....TRY AGAIN", drive_stop_ms);
    ctx.screen.cls();
    return Next::to(view_stored_account);
}

// Orders confirmed before the failure stay written. A data file that
// refused the order is named, so nobody takes the order for written.
Next abandon_order(Petalyx& ctx) {
    if (ctx.last_failure_kind == FailureKind::file || ctx.done_to_say())
        return Next::to(show_failure);
    ctx.last_failure_kind = FailureKind::none;
    return Next::to(enter_main_menu);
}

namespace {

// The reason under a printer failure: the failure's words without their
// kind ("Device fault: "), in lines of at most 78 columns.
std::vector<std::string> reason_lines(std::string_view failure) {
    const auto kind_end = failure.find(": ");
    if (kind_end != std::string_view::npos && failure.substr(0, kind_end).starts_with("Device"))
        failure.remove_prefix(kind_end + 2);
    std::vector<std::string> lines;
    std::string text = upper(failure);
    while (!text.empty() && lines.size() < 3) {
        std::size_t cut = text.size() <= 78 ? text.size() : text.rfind(' ', 78);
        if (cut == std::string::npos || cut == 0) cut = 78;
        lines.push_back(text.substr(0, cut));
        text.erase(0, cut == text.size() ? cut : cut + 1);
    }
    return lines;
}

}  // namespace

// The printer's own reason (a paused queue, a scheduler that is not
// running) stays on the screen until a key, so nobody takes the run for
// printed. A data file that cannot be read (a record whose amount is out of
// range) is named instead: it would stop every later printing at the same
// place.
Next printing_failed(Petalyx& ctx) {
    if (ctx.last_failure_kind == FailureKind::file) return Next::to(show_failure);
    ctx.last_failure_kind = FailureKind::none;
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    ctx.platform.beep();
    screen.colour(ink::warning, 0);
    screen.print_at(11, 22, "PLEASE CHECK YOUR PRINTER AND RETRY ");
    screen.colour(ink::normal, 0);
    int row = 13;
    for (const std::string& line : reason_lines(ctx.last_failure))
        print_centred(screen, row++, line);
    screen.print_at(row + 1, 24, "PRESS ANY KEY TO RETURN TO MENU ");
    screen.show_cursor(true);
    ctx.platform.wait_key();
    screen.show_cursor(false);
    return Next::to(enter_main_menu);
}

template <const char* program>
Next cannot_start(Petalyx& ctx) {
    std::string shown = upper(program);
    if (shown.ends_with(".EXE")) shown.resize(shown.size() - 4);
    // The chaining's words end with the name it was given.
    std::string reason = ctx.last_failure;
    const std::string named = ": " + std::string(program);
    if (reason.ends_with(named)) reason.resize(reason.size() - named.size());
    show_file_failure(ctx.platform, upper("CANNOT START " + shown + ": " + reason));
    return Next::to(enter_main_menu);
}

template Next cannot_start<tallix_program>(Petalyx&);
template Next cannot_start<zerobal_program>(Petalyx&);
template Next cannot_start<annuvo_program>(Petalyx&);
template Next cannot_start<verifax_program>(Petalyx&);

}  // namespace px
