// What the real terminal keeps between calls, shared by its files: the
// curses session and its modes (terminal_session.cpp), what the terminal
// shows now (terminal_output.cpp), the keys read and not yet taken
// (terminal_input.cpp), and the platform's own calls over them
// (terminal.cpp). Only those files include it; it names no curses type, so
// it compiles without curses.
#pragma once

#include <signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <deque>
#include <optional>
#include <string>

#include "platform/key_decoder.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "screen/colour_map.h"
#include "screen/console.h"

// curses' SCREEN.
struct screen;

namespace px {

// How long Escape waits for the rest of a sequence curses knows.
inline constexpr int escape_delay_ms = 25;

// The signals that end the program with the terminal restored.
inline constexpr std::array<int, 3> ending_signals = {SIGINT, SIGTERM, SIGHUP};

struct TerminalPlatform::Impl {
    explicit Impl(TerminalPlatform& o) : owner(o) {}

    TerminalPlatform& owner;

    // ---- the session and its modes (terminal_session.cpp)
    ::screen* term = nullptr;
    bool utf8 = true;
    Letters letters = Letters::capitals;
    ColourDepth depth = ColourDepth::none;
    std::array<struct sigaction, ending_signals.size()> old_actions{};
    // Which CP437 characters the locale's character set has: asked once,
    // the 256 of them.
    std::array<bool, 256> shown_as_is{};

    void open();
    void close();
    void learn_character_set();
    void set_up_colours();
    // A terminal without cursor addressing (TERM=dumb, a printing
    // terminal) would draw every screen as one long line.
    static bool can_place_cursor();
    // Ctrl+C: the terminal restored, status 130.
    [[noreturn]] void interrupt();
    // The terminal is gone (its line hung up, or reading it fails): end as
    // a hang-up signal does, never spin on a terminal that gives nothing.
    [[noreturn]] void hang_up();
    // The next program gets a cleared screen and the shell's tty modes, but
    // the alternate screen stays, so the shell is never seen in between.
    void hand_over();
    // Back from a chaining that failed: program modes and the whole screen.
    void take_back();

    // ---- what the terminal shows (terminal_output.cpp)
    // What the terminal shows now, so only changed cells are sent.
    std::array<Cell, Console::rows * Console::cols> shown{};
    bool repaint_all = true;
    std::uint64_t shown_version = 0;
    int shown_cursor_row = -1, shown_cursor_col = -1;
    int cursor_mode = -1;  // what curs_set was last given
    bool showing_request = false;
    int request_lines = 0, request_cols = 0;
    // The first screen row on the terminal's first row.
    int shown_top = 1;
    // The row below the frame as last drawn.
    std::string shown_status;
    // Who else is in is looked up about once a second, not at every poll.
    int others_in = 0;
    std::chrono::steady_clock::time_point others_looked_at{};

    // Copies the screen model out when it (or the terminal) changed.
    void render();
    void draw_cell(int row, int col, const Cell& cell);
    void set_cursor_mode(int mode);
    // An 80x24 terminal shows the screen through a window of 24 rows.
    bool too_small() const;
    void show_enlarge_request();
    // Below the frame on a taller terminal; an 80x25 one shows only the
    // frame. True when the row was drawn anew.
    bool draw_status_row(bool repainted);

    // ---- the keys (terminal_input.cpp)
    // What get_wch gave: a typed character or a keypad code (`got` is
    // curses' OK or KEY_CODE_YES; ERR, -1, when nothing came).
    struct RawKey {
        int got = -1;
        std::wint_t code = 0;
    };
    // Keys read while a print job waited for its spooler, for the program.
    std::deque<RawKey> held;
    int unreadable_polls = 0;

    // One key from the terminal within `wait_ms`: nothing when none came,
    // an empty text for a key this layer kept for itself.
    std::optional<std::string> take_key(int wait_ms);
    // Asked while a print job waits: true when Ctrl+C was typed. Other keys
    // are kept for the program, in the order typed.
    bool interrupt_typed();
    TerminalKey decode(const RawKey& raw) const;
    TerminalKey decode_key(const RawKey& raw);
    RawKey next_raw(int wait_ms);
    TerminalKey read_escape_sequence(const RawKey& first);
    void check_terminal_still_there();

    // ---- the screen copy key (terminal.cpp)
    void print_screen();
};

}  // namespace px
