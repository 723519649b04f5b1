// The real terminal: the screen model copied to ncursesw, keys decoded into
// the PC forms, the system clock, the printer of PETALYX.INI, print screen
// and chaining to the sibling programs. One file past 500 lines because the
// curses state it keeps is its own; what can be checked without a terminal
// lives in keys.cpp and colour_map.cpp.
#include "platform/terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/chaining.h"
#include "platform/key_decoder.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_glyphs.h"
#include "platform/terminal_window.h"
#include "screen/colour_map.h"
#include "store/failure_log.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "text/clock_text.h"
#include "text/cp437.h"

// Last: curses defines macros (border, clear, ...) that clash with our names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace px {

namespace {

// How long one key poll waits: short enough for a running clock, long
// enough that a waiting menu costs next to no CPU.
constexpr int poll_ms = 40;
// How often a wait that watches for something else (a folder lock) looks.
constexpr int watch_ms = 200;
// Polls that found input the terminal layer could not read, in a row,
// before the terminal counts as gone.
constexpr int unreadable_polls_for_hang_up = 3;
constexpr int escape_delay_ms = 25;
// How long the rest of an escape sequence may take to arrive, once it has
// begun: a slow line splits it.
constexpr int sequence_gap_ms = 100;
constexpr double clock_ticks_per_second = 18.2;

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

constexpr std::array<int, 3> ending_signals = {SIGINT, SIGTERM, SIGHUP};

// The colour map's terminal colours are curses' own numbers.
static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 &&
              COLOR_BLUE == 4 && COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7);

bool locale_is_utf8() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Descriptors a program leaves open would leak into the next one; marking
// them close-on-exec (instead of closing) keeps them usable if exec fails.
// Only what is meant for the next program (the folder lock) stays open.
void mark_descriptors_close_on_exec() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
        if (inherited_across_chaining(static_cast<int>(fd))) continue;
        int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(dir);
}

}  // namespace

struct TerminalPlatform::Impl {
    explicit Impl(TerminalPlatform& o) : owner(o) {}

    TerminalPlatform& owner;
    SCREEN* term = nullptr;
    bool utf8 = true;
    Letters letters = Letters::capitals;
    ColourDepth depth = ColourDepth::none;
    std::array<struct sigaction, ending_signals.size()> old_actions{};

    // What the terminal shows now, so only changed cells are sent.
    std::array<Cell, Console::rows * Console::cols> shown{};
    bool repaint_all = true;
    std::uint64_t shown_version = 0;
    int shown_cursor_row = -1, shown_cursor_col = -1;
    int cursor_mode = -1;  // what curs_set was last given
    bool showing_request = false;
    int request_lines = 0, request_cols = 0;

    void open() {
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

    void close() {
        if (!term) return;
        g_curses_on = 0;
        endwin();
        delscreen(term);
        term = nullptr;
        for (size_t i = 0; i < ending_signals.size(); ++i)
            ::sigaction(ending_signals[i], &old_actions[i], nullptr);
        std::set_terminate(previous_terminate);
    }

    // A terminal without cursor addressing (TERM=dumb, a printing
    // terminal) would draw every screen as one long line.
    static bool can_place_cursor() {
        const char* cup = tigetstr(const_cast<char*>("cup"));
        return cup != nullptr && cup != reinterpret_cast<char*>(-1);
    }

    // Which CP437 characters the locale's character set has: asked once,
    // the 256 of them.
    std::array<bool, 256> shown_as_is{};
    void learn_character_set() {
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

    // The line-drawing character standing in for a glyph the set lacks.
    static const cchar_t* line_drawing(LineGlyph g) {
        switch (g) {
            case LineGlyph::horizontal:
                return WACS_HLINE;
            case LineGlyph::vertical:
                return WACS_VLINE;
            case LineGlyph::upper_left:
                return WACS_ULCORNER;
            case LineGlyph::upper_right:
                return WACS_URCORNER;
            case LineGlyph::lower_left:
                return WACS_LLCORNER;
            case LineGlyph::lower_right:
                return WACS_LRCORNER;
            case LineGlyph::tee_right:
                return WACS_LTEE;
            case LineGlyph::tee_left:
                return WACS_RTEE;
            case LineGlyph::tee_down:
                return WACS_TTEE;
            case LineGlyph::tee_up:
                return WACS_BTEE;
            case LineGlyph::cross:
                return WACS_PLUS;
            case LineGlyph::shade:
                return WACS_CKBOARD;
            case LineGlyph::block:
                return WACS_BLOCK;
            case LineGlyph::bullet:
                return WACS_BULLET;
            case LineGlyph::degree:
                return WACS_DEGREE;
            case LineGlyph::plus_minus:
                return WACS_PLMINUS;
            case LineGlyph::less_equal:
                return WACS_LEQUAL;
            case LineGlyph::greater_equal:
                return WACS_GEQUAL;
            case LineGlyph::pi:
                return WACS_PI;
            case LineGlyph::pound:
                return WACS_STERLING;
            case LineGlyph::diamond:
                return WACS_DIAMOND;
            case LineGlyph::arrow_up:
                return WACS_UARROW;
            case LineGlyph::arrow_down:
                return WACS_DARROW;
            case LineGlyph::arrow_left:
                return WACS_LARROW;
            case LineGlyph::arrow_right:
                return WACS_RARROW;
        }
        return nullptr;
    }

    void set_up_colours() {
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

    void draw_cell(int row, int col, const Cell& cell) {
        const CellLook look = cell_look(cell.fg, cell.bg, depth);
        attr_t attr = A_NORMAL;
        if (look.bold) attr |= A_BOLD;
        if (look.blink) attr |= A_BLINK;
        if (look.reverse) attr |= A_REVERSE;
        const short pair = static_cast<short>(look.pair);
        char32_t glyph = cp437_glyph(cell.ch);
        wchar_t text[CCHARW_MAX] = {static_cast<wchar_t>(glyph), L'\0'};
        if (!shown_as_is[cell.ch]) {
            text[0] = static_cast<wchar_t>(ascii_stand_in(glyph));
            if (const auto g = line_drawing_fallback(glyph)) {
                attr_t acs = A_NORMAL;
                short unused = 0;
                getcchar(line_drawing(*g), text, &acs, &unused, nullptr);
                attr |= acs;
            }
        }
        cchar_t cc;
        setcchar(&cc, text, attr, pair, nullptr);
        mvadd_wch(row, col, &cc);
    }

    void set_cursor_mode(int mode) {
        if (cursor_mode == mode) return;
        curs_set(mode);
        cursor_mode = mode;
    }

    // An 80x24 terminal shows the screen through a window of 24 rows.
    bool too_small() const { return LINES < fewest_terminal_rows || COLS < Console::cols; }
    // The first screen row on the terminal's first row.
    int shown_top = 1;

    void show_enlarge_request() {
        if (showing_request && request_lines == LINES && request_cols == COLS) return;
        showing_request = true;
        request_lines = LINES;
        request_cols = COLS;
        std::string text = "Please enlarge this terminal to at least 80 x " +
                           std::to_string(fewest_terminal_rows) + " (now " + std::to_string(COLS) +
                           "x" + std::to_string(LINES) + ")";
        attrset(A_NORMAL);
        erase();
        int col =
            COLS > static_cast<int>(text.size()) ? (COLS - static_cast<int>(text.size())) / 2 : 0;
        mvaddnstr(LINES / 2, col, text.c_str(), COLS);
        set_cursor_mode(0);
        refresh();
    }

    // Copies the screen model out when it (or the terminal) changed.
    void render() {
        if (too_small()) {
            show_enlarge_request();
            return;
        }
        if (showing_request) {
            showing_request = false;
            repaint_all = true;
        }
        const Console& screen = owner.screen();
        // `shown` holds what each terminal row shows, so a window that
        // moves by one redraws only the cells that differ.
        const int top = first_row_shown(screen, LINES);
        const int rows_shown = std::min(LINES, Console::rows);
        bool changed = repaint_all || screen.version() != shown_version || top != shown_top;
        if (changed) {
            if (repaint_all) erase();
            for (int t = 0; t < rows_shown; ++t)
                for (int c = 1; c <= Console::cols; ++c) {
                    const Cell& cell = screen.at(top + t, c);
                    Cell& was = shown[t * Console::cols + (c - 1)];
                    if (!repaint_all && cell == was) continue;
                    draw_cell(t, c - 1, cell);
                    was = cell;
                }
            repaint_all = false;
            shown_version = screen.version();
            shown_top = top;
        }
        if (draw_status_row(changed)) changed = true;
        // A cursor above the window (hidden: a waiting one keeps row 1 in
        // view) stays on the first row.
        int row = std::max(screen.row() - top, 0);
        int col = std::min(screen.col(), Console::cols) - 1;
        int mode = screen.cursor_visible() ? 1 : 0;
        if (changed || row != shown_cursor_row || col != shown_cursor_col || mode != cursor_mode) {
            move(row, col);
            set_cursor_mode(mode);
            shown_cursor_row = row;
            shown_cursor_col = col;
            refresh();
        }
    }

    // Below the frame on a taller terminal; an 80x25 one shows only the
    // frame. True when the row was drawn anew.
    std::string shown_status;
    // Who else is in is looked up about once a second, not at every poll.
    int others_in = 0;
    std::chrono::steady_clock::time_point others_looked_at{};
    bool draw_status_row(bool repainted) {
        if (LINES <= Console::rows) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - others_looked_at >= std::chrono::seconds(1)) {
            others_in = other_terminals_in();
            others_looked_at = now;
        }
        const std::string text = status_row_text(
            letters, owner.caps_lock(), owner.data_dir().string(), others_in, Console::cols);
        if (!repainted && text == shown_status) return false;
        shown_status = text;
        attrset(A_NORMAL);
        move(Console::rows, 0);
        clrtoeol();
        mvaddnstr(Console::rows, 0, text.c_str(), Console::cols);
        return true;
    }

    void print_screen() {
        std::string page;
        for (int r = 1; r <= Console::rows; ++r) {
            std::string line = owner.screen().text(r);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            page += line + "\r\n";
        }
        try {
            auto job = owner.open_print_job("PETALYX screen copy");
            job->write(page);
            job->finish();
        } catch (const std::exception& e) {
            log_failure(owner, e.what());
            ::beep();
        }
    }

    [[noreturn]] void interrupt() {
        close();
        std::exit(130);
    }

    // The terminal is gone (its line hung up, or reading it fails): end as
    // a hang-up signal does, never spin on a terminal that gives nothing.
    [[noreturn]] void hang_up() {
        close();
        std::exit(128 + SIGHUP);
    }

    int unreadable_polls = 0;

    // After a read that gave nothing: a terminal that hung up or whose
    // reads fail ends the program.
    void check_terminal_still_there() {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&in, 1, 0);
        if (ready < 0) return;
        if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) hang_up();
        // Input waiting that curses cannot read means end of file or an error.
        if (ready > 0 && (in.revents & POLLIN)) {
            if (++unreadable_polls >= unreadable_polls_for_hang_up) hang_up();
        } else {
            unreadable_polls = 0;
        }
    }

    // What get_wch gave: a typed character or a keypad code.
    struct RawKey {
        int got = ERR;
        wint_t code = 0;
    };
    // Keys read while a print job waited for its spooler, for the program.
    std::deque<RawKey> held;

    TerminalKey decode(const RawKey& raw) const {
        return raw.got == KEY_CODE_YES
                   ? decode_keypad_code(static_cast<int>(raw.code))
                   : decode_typed_char(static_cast<char32_t>(raw.code), letters, owner.caps_lock());
    }

    // The next key: one held back first, else one from the terminal within
    // `wait_ms`.
    RawKey next_raw(int wait_ms) {
        RawKey raw;
        if (!held.empty()) {
            raw = held.front();
            held.pop_front();
            return raw;
        }
        timeout(wait_ms);
        raw.got = get_wch(&raw.code);
        return raw;
    }

    // Escape as a typed character begins a sequence curses did not know
    // (or is the Escape key): the rest is read, so the sequence is decoded
    // or dropped whole. A character that starts no sequence is kept for
    // the next read.
    TerminalKey read_escape_sequence(const RawKey& first) {
        std::string seq(1, '\x1b');
        // The 8-bit forms of CSI and SS3.
        if (first.code == 0x9b) seq += '[';
        if (first.code == 0x8f) seq += 'O';
        for (;;) {
            const EscapeSequence state = escape_sequence_state(seq);
            if (state == EscapeSequence::whole) return decode_escape_sequence(seq);
            if (state == EscapeSequence::none) {
                held.push_front(
                    RawKey{OK, static_cast<wint_t>(static_cast<unsigned char>(seq.back()))});
                return TerminalKey{TerminalKey::Kind::deliver, key::escape};
            }
            RawKey next = next_raw(seq.size() == 1 ? escape_delay_ms : sequence_gap_ms);
            if (next.got == ERR) break;
            if (next.got == KEY_CODE_YES || next.code >= 0x80) {
                held.push_front(next);
                break;
            }
            seq += static_cast<char>(next.code);
        }
        // Escape alone is the Escape key; a sequence cut short is no key.
        if (seq.size() == 1) return TerminalKey{TerminalKey::Kind::deliver, key::escape};
        return TerminalKey{TerminalKey::Kind::refuse, {}};
    }

    TerminalKey decode_key(const RawKey& raw) {
        if (raw.got != KEY_CODE_YES && (raw.code == 0x1b || raw.code == 0x9b || raw.code == 0x8f))
            return read_escape_sequence(raw);
        return decode(raw);
    }

    // Asked while a print job waits: true when Ctrl+C was typed. Other keys
    // are kept for the program, in the order typed.
    bool interrupt_typed() {
        timeout(0);
        for (;;) {
            RawKey raw;
            raw.got = get_wch(&raw.code);
            if (raw.got == ERR) return false;
            if (decode(raw).kind == TerminalKey::Kind::interrupt) return true;
            held.push_back(raw);
        }
    }

    // One key from the terminal within `wait_ms`: nothing when none came,
    // an empty text for a key this layer kept for itself.
    std::optional<std::string> take_key(int wait_ms) {
        const RawKey raw = next_raw(wait_ms);
        if (raw.got == ERR) {
            check_terminal_still_there();
            keep_folder_held();
            return std::nullopt;
        }
        unreadable_polls = 0;
        TerminalKey k = decode_key(raw);
        switch (k.kind) {
            case TerminalKey::Kind::deliver:
                // Keys typed while the screen cannot be seen are not taken.
                if (!too_small()) return std::move(k.text);
                ::beep();
                break;
            case TerminalKey::Kind::refuse:
                ::beep();
                break;
            case TerminalKey::Kind::print_screen:
                print_screen();
                break;
            case TerminalKey::Kind::interrupt:
                interrupt();
            case TerminalKey::Kind::resize:
                repaint_all = true;
                clearok(curscr, TRUE);
                break;
            case TerminalKey::Kind::ignore:
                break;
        }
        return std::string();
    }

    // The next program gets a cleared screen and the shell's tty modes, but
    // the alternate screen stays, so the shell is never seen in between.
    void hand_over() {
        erase();
        refresh();
        reset_shell_mode();
        std::fflush(nullptr);
    }

    void take_back() {
        reset_prog_mode();
        keypad(stdscr, TRUE);
        repaint_all = true;
        clearok(curscr, TRUE);
        render();
    }
};

TerminalPlatform::TerminalPlatform(std::filesystem::path data_dir)
    : Platform(std::move(data_dir)), impl_(std::make_unique<Impl>(*this)) {
    impl_->open();
}

TerminalPlatform::~TerminalPlatform() {
    impl_->close();
}

std::string TerminalPlatform::read_key_now() {
    // A key the layer keeps (print screen, a refused character) must not
    // hide a real key typed behind it.
    for (;;) {
        auto k = impl_->take_key(0);
        if (!k) return "";
        if (!k->empty()) return *k;
    }
}

std::string TerminalPlatform::wait_key(const std::function<void()>& redraw) {
    for (;;) {
        if (redraw) redraw();
        impl_->render();
        auto k = impl_->take_key(poll_ms);
        if (k && !k->empty()) return *k;
    }
}

std::string TerminalPlatform::wait_key_until(const std::function<bool()>& done,
                                             const std::function<void()>& redraw) {
    for (;;) {
        if (done()) return "";
        if (redraw) redraw();
        impl_->render();
        auto k = impl_->take_key(watch_ms);
        if (k && !k->empty()) return *k;
    }
}

void TerminalPlatform::show_now() {
    impl_->render();
}

void TerminalPlatform::beep() {
    impl_->render();
    ::beep();
}

void TerminalPlatform::tone(int /*hz*/, double ticks) {
    // A terminal has no tone generator: the bell, held for the tone's length.
    impl_->render();
    ::beep();
    if (std::isfinite(ticks) && ticks > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(ticks / clock_ticks_per_second));
}

void TerminalPlatform::pause(int milliseconds) {
    // What the screen says is meant to be read during the pause.
    impl_->render();
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string TerminalPlatform::date_text() {
    return local_clock_text("%m-%d-%Y");
}
std::string TerminalPlatform::time_text() {
    return local_clock_text("%H:%M:%S");
}

namespace {

// Ctrl+C typed while a job waits for its spooler ends the program as it
// does anywhere else.
class InterruptiblePrintJob : public PrintJob {
public:
    InterruptiblePrintJob(std::unique_ptr<PrintJob> job, std::function<void()> interrupt)
        : job_(std::move(job)), interrupt_(std::move(interrupt)) {}
    void write(std::string_view cp437) override {
        try {
            job_->write(cp437);
        } catch (const PrintingInterrupted&) {
            interrupt_();
        }
    }
    void begin_document(std::string_view name) override { job_->begin_document(name); }
    bool makes_documents() const override { return job_->makes_documents(); }
    void mark_pages(std::string_view left, std::string_view centre) override {
        job_->mark_pages(left, centre);
    }
    std::string destination() const override { return job_->destination(); }
    void finish() override {
        try {
            job_->finish();
        } catch (const PrintingInterrupted&) {
            interrupt_();
        }
    }

private:
    std::unique_ptr<PrintJob> job_;
    std::function<void()> interrupt_;
};

}  // namespace

std::unique_ptr<PrintJob> TerminalPlatform::open_print_job(std::string_view title) {
    // The printer setting is read anew for every job, so a change takes
    // effect without restarting.
    impl_->render();
    const InstallSettings settings = load_install_settings(data_dir());
    SpoolerWait wait{std::chrono::seconds(settings.spooler_timeout_seconds),
                     [this] { return impl_->interrupt_typed(); },
                     [this](std::string_view what) { log_failure(*this, what); }};
    return std::make_unique<InterruptiblePrintJob>(
        open_printer_destination(settings, data_dir(), wait, title),
        [this] { impl_->interrupt(); });
}

void TerminalPlatform::chain(std::string_view program) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path target;
    if (!ec) target = find_sibling_program(program, self.parent_path());
    std::string not_found = "File not found: " + std::string(program);
    if (target.empty()) throw Failure(not_found);

    impl_->hand_over();
    mark_descriptors_close_on_exec();
    // The folder lock goes on with the next program.
    keep_inherited_open_across_exec(true);
    std::string path = target.string();
    char* argv[] = {path.data(), nullptr};
    ::execv(path.c_str(), argv);
    keep_inherited_open_across_exec(false);
    impl_->take_back();
    throw Failure(not_found);
}

}  // namespace px
