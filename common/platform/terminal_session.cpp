// The curses session and its modes: the terminal opened in raw, no-echo,
// keypad mode with the shop's colours, the character set of the locale
// learnt, the terminal restored on exit, on a signal and on a crash, and
// handed over to the next program and taken back.
#include <langinfo.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/printer.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_state.h"
#include "text/cp437.h"

// Last: curses defines macros (border, clear, ...) that clash with our names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace px {

namespace {

// Set while the terminal is in program mode, so a signal knows to restore it.
volatile sig_atomic_t g_curses_on = 0;

extern "C" void restore_terminal_and_end(int signo) {
    stop_running_spooler();
    if (g_curses_on) {
        g_curses_on = 0;
        endwin();
    }
    _exit(128 + signo);
}

std::terminate_handler previous_terminate = nullptr;

// A program that crashes still leaves a usable shell behind, and its
// report appears there.
[[noreturn]] void restore_terminal_and_abort() {
    if (g_curses_on) {
        g_curses_on = 0;
        endwin();
    }
    if (previous_terminate) previous_terminate();
    std::abort();
}

// Terminals disagree on what Home, End, Insert and Delete send (a terminal
// inside tmux or screen, rxvt, the Linux console); the forms that the
// terminal description does not name are taught to curses as well.
void define_common_editing_keys() {
    struct Sequence {
        const char* text;
        int code;
    };
    static constexpr Sequence sequences[] = {
        {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},
        {"\033OH", KEY_HOME},  {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
        {"\033[F", KEY_END},   {"\033OF", KEY_END},    {"\033[2~", KEY_IC},
        {"\033[3~", KEY_DC},   {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    };
    for (const Sequence& s : sequences)
        if (key_defined(s.text) == 0) define_key(s.text, s.code);
}

// The colour map's terminal colours are curses' own numbers.
static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 &&
              COLOR_BLUE == 4 && COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);

bool locale_is_utf8() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

void TerminalPlatform::Impl::open() {
    // Only the character type comes from the environment: number
    // conversion and sorting must not change with the user's language.
    // The terminal's own character set is the locale's: UTF-8, or an
    // 8-bit set whose missing characters come from the line-drawing set.
    std::setlocale(LC_CTYPE, "");
    utf8 = locale_is_utf8();
    learn_character_set();
    letters = load_install_settings(owner.data_dir()).letters;

    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw std::runtime_error("must be started in a terminal");
    // On an 8-bit terminal the frames come from the line-drawing set,
    // and a converter in between (luit) may not repeat such a character
    // for the terminal: curses reads a description without "repeat".
    std::optional<DescriptionWithoutRepeat> without_repeat;
    if (const char* type = std::getenv("TERM"); !utf8 && type) without_repeat.emplace(type);
    term = newterm(nullptr, stdout, stdin);
    without_repeat.reset();
    if (!term) {
        const char* type = std::getenv("TERM");
        throw std::runtime_error(std::string("cannot use this terminal (TERM=") +
                                 (type ? type : "") + ")");
    }
    if (!can_place_cursor()) {
        const char* type = std::getenv("TERM");
        delscreen(term);
        term = nullptr;
        throw std::runtime_error(std::string("this terminal (TERM=") + (type ? type : "") +
                                 ") cannot place the cursor");
    }
    set_escdelay(escape_delay_ms);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    define_common_editing_keys();
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    set_up_colours();
    g_curses_on = 1;
    previous_terminate = std::set_terminate(restore_terminal_and_abort);

    struct sigaction action {};
    action.sa_handler = restore_terminal_and_end;
    sigfillset(&action.sa_mask);
    for (size_t i = 0; i < ending_signals.size(); ++i)
        ::sigaction(ending_signals[i], &action, &old_actions[i]);
    // A data file that reaches the file-size limit is a refused write
    // (a Failure for the handler in force), not the end of the program.
    ::signal(SIGXFSZ, SIG_IGN);
}

void TerminalPlatform::Impl::close() {
    if (!term) return;
    g_curses_on = 0;
    endwin();
    delscreen(term);
    term = nullptr;
    for (size_t i = 0; i < ending_signals.size(); ++i)
        ::sigaction(ending_signals[i], &old_actions[i], nullptr);
    std::set_terminate(previous_terminate);
}

bool TerminalPlatform::Impl::can_place_cursor() {
    const char* cup = tigetstr(const_cast<char*>("cup"));
    return cup != nullptr && cup != reinterpret_cast<char*>(-1);
}

void TerminalPlatform::Impl::learn_character_set() {
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = cp437_glyph(static_cast<unsigned char>(byte));
        if (utf8 || glyph < 0x80) {
            shown_as_is[static_cast<std::size_t>(byte)] = true;
            continue;
        }
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        shown_as_is[static_cast<std::size_t>(byte)] =
            std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state) != static_cast<size_t>(-1);
    }
}

void TerminalPlatform::Impl::set_up_colours() {
    // NO_COLOR (set and not empty): intensities and reversed
    // backgrounds only, as on a monochrome screen.
    if (const char* no_colour = std::getenv("NO_COLOR"); no_colour && *no_colour) return;
    if (!has_colors() || start_color() == ERR) return;
    // Pair 0 is white on black, the PC's own screen colours.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    depth = (COLORS >= 16 && COLOR_PAIRS >= 128) ? ColourDepth::sixteen : ColourDepth::eight;
    for (const ColourPair& p : colour_pairs(depth))
        init_pair(static_cast<short>(p.pair), static_cast<short>(p.ink),
                  static_cast<short>(p.paper));
}

void TerminalPlatform::Impl::interrupt() {
    close();
    std::exit(130);
}

void TerminalPlatform::Impl::hang_up() {
    close();
    std::exit(128 + SIGHUP);
}

void TerminalPlatform::Impl::hand_over() {
    erase();
    refresh();
    reset_shell_mode();
    std::fflush(nullptr);
}

void TerminalPlatform::Impl::take_back() {
    reset_prog_mode();
    keypad(stdscr, TRUE);
    repaint_all = true;
    clearok(curscr, TRUE);
    render();
}

}  // namespace px
