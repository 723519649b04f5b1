// The keys: read from curses within a wait, an escape sequence curses did
// not know read whole, decoded into the PC forms (key_decoder.h), the keys
// this layer keeps for itself done here, and a terminal that is gone noticed.
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/key_decoder.h"
#include "platform/terminal_state.h"
#include "store/folder_lock.h"

// Last: curses defines macros (border, clear, ...) that clash with our names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace px {

namespace {

// Polls that found input the terminal layer could not read, in a row,
// before the terminal counts as gone.
constexpr int unreadable_polls_for_hang_up = 3;
// How long the rest of an escape sequence may take to arrive, once it has
// begun: a slow line splits it.
constexpr int sequence_gap_ms = 100;

// RawKey's `got` before anything was read is curses' ERR.
static_assert(ERR == -1);

}  // namespace

// After a read that gave nothing: a terminal that hung up or whose
// reads fail ends the program.
void TerminalPlatform::Impl::check_terminal_still_there() {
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

TerminalKey TerminalPlatform::Impl::decode(const RawKey& raw) const {
    return raw.got == KEY_CODE_YES
               ? decode_keypad_code(static_cast<int>(raw.code))
               : decode_typed_char(static_cast<char32_t>(raw.code), letters, owner.caps_lock());
}

// The next key: one held back first, else one from the terminal within
// `wait_ms`.
auto TerminalPlatform::Impl::next_raw(int wait_ms) -> RawKey {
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
TerminalKey TerminalPlatform::Impl::read_escape_sequence(const RawKey& first) {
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

TerminalKey TerminalPlatform::Impl::decode_key(const RawKey& raw) {
    if (raw.got != KEY_CODE_YES && (raw.code == 0x1b || raw.code == 0x9b || raw.code == 0x8f))
        return read_escape_sequence(raw);
    return decode(raw);
}

bool TerminalPlatform::Impl::interrupt_typed() {
    timeout(0);
    for (;;) {
        RawKey raw;
        raw.got = get_wch(&raw.code);
        if (raw.got == ERR) return false;
        if (decode(raw).kind == TerminalKey::Kind::interrupt) return true;
        held.push_back(raw);
    }
}

std::optional<std::string> TerminalPlatform::Impl::take_key(int wait_ms) {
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

}  // namespace px
