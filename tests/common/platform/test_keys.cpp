#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "platform/platform.h"

// Last: curses macros clash with other names.
#include <curses.h>

namespace px {
namespace {

using Kind = TerminalKey::Kind;

TerminalKey deliver(std::string text) {
    return {Kind::deliver, std::move(text)};
}
TerminalKey kept(Kind kind) {
    return {kind, {}};
}

TEST(TypedChars, DecodeIntoPcForms) {
    struct Case {
        char32_t ch;
        TerminalKey want;
    } cases[] = {
        {U'a', deliver("a")},
        {U'Z', deliver("Z")},
        {U'7', deliver("7")},
        {U'\r', deliver("\r")},
        {U'\n', deliver("\r")},
        {8, deliver("\b")},
        {127, deliver("\b")},
        {27, deliver("\x1b")},
        {U'\t', deliver("\t")},
        {1, deliver("\x01")},        // Ctrl+A as the PC gives it
        {U'é', deliver("\x82")},     // CP437 130
        {U'½', deliver("\xab")},     // CP437 171
        {U'€', kept(Kind::refuse)},  // not in CP437
        {U'\u4e2d', kept(Kind::refuse)},
        {3, kept(Kind::interrupt)},      // Ctrl+C
        {16, kept(Kind::print_screen)},  // Ctrl+P
        {0, kept(Kind::ignore)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_typed_char(c.ch, Letters::pc, false), c.want) << "U+" << std::hex << +c.ch;
}

// Capitals: whatever made the letter (Shift, the keyboard's Caps Lock, or
// neither) and whatever the program's lock, it arrives as a capital. The PC
// way: the program's Caps Lock turns the case of what is typed.
TEST(TypedChars, LettersAreCapitalsOrThePcWay) {
    struct Case {
        char32_t ch;
        std::string capitals, pc_lock_on, pc_lock_off;
    } cases[] = {
        {U'h', "H", "H", "h"},
        {U'H', "H", "h", "H"},  // Shift+H, or the keyboard's Caps Lock on
        {U'z', "Z", "Z", "z"},
        {U'A', "A", "a", "A"},
        {U'5', "5", "5", "5"},
        {U'@', "@", "@", "@"},
        {U'[', "[", "[", "["},
        {U'é', "\x82", "\x82", "\x82"},  // only the 26 letters change
        {U'É', "\x90", "\x90", "\x90"},
        {U'\r', "\r", "\r", "\r"},
        {1, "\x01", "\x01", "\x01"},  // Ctrl+A is no letter
    };
    for (const auto& c : cases) {
        for (bool lock : {true, false})
            EXPECT_EQ(decode_typed_char(c.ch, Letters::capitals, lock), deliver(c.capitals))
                << "U+" << std::hex << +c.ch << " lock " << lock;
        EXPECT_EQ(decode_typed_char(c.ch, Letters::pc, true), deliver(c.pc_lock_on))
            << "U+" << std::hex << +c.ch;
        EXPECT_EQ(decode_typed_char(c.ch, Letters::pc, false), deliver(c.pc_lock_off))
            << "U+" << std::hex << +c.ch;
    }
}

TEST(KeypadCodes, DecodeIntoExtendedKeys) {
    struct Case {
        int code;
        TerminalKey want;
    } cases[] = {
        {KEY_UP, deliver(key::up)},
        {KEY_DOWN, deliver(key::down)},
        {KEY_LEFT, deliver(key::left)},
        {KEY_RIGHT, deliver(key::right)},
        {KEY_HOME, deliver(key::home)},
        {KEY_END, deliver(key::end)},
        {KEY_IC, deliver(key::insert)},
        {KEY_DC, deliver(key::del)},
        {KEY_PPAGE, deliver(key::extended(73))},
        {KEY_NPAGE, deliver(key::extended(81))},
        {KEY_F(1), deliver(key::extended(59))},
        {KEY_F(10), deliver(key::extended(68))},
        {KEY_F(11), deliver(key::extended(133))},
        {KEY_BTAB, deliver(key::extended(15))},  // Shift+Tab
        {KEY_B2, deliver(key::extended(76))},    // keypad 5
        {KEY_A1, deliver(key::home)},
        // A VT220's Find and Select keys, where a PC has Home and End.
        {KEY_FIND, deliver(key::home)},
        {KEY_SELECT, deliver(key::end)},
        {KEY_BEG, deliver(key::home)},
        {KEY_C3, deliver(key::extended(81))},
        {KEY_ENTER, deliver("\r")},
        {KEY_BACKSPACE, deliver("\b")},
        {KEY_F(12), kept(Kind::print_screen)},
        {KEY_RESIZE, kept(Kind::resize)},
        {KEY_MOUSE, kept(Kind::ignore)},
        // Keys the PC keyboard lacks: Shift+F1 of xterm, a modified arrow.
        {KEY_F(13), kept(Kind::refuse)},
        {KEY_SLEFT, kept(Kind::refuse)},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_keypad_code(c.code), c.want) << "code " << c.code;
}

// The table above compares with the key constants, so it would miss a wrong constant; this looks
// at the bytes themselves. They are checked by index because the leading zero would end a C
// string.
TEST(KeypadCodes, ArrowsAreCharacterZeroThenScanCode) {
    auto up = decode_keypad_code(KEY_UP).text;
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], '\0');
    EXPECT_EQ(static_cast<unsigned char>(up[1]), 72);
}

// The sequences the keys of a PC keyboard send on xterm, vt100, vt220, the
// Linux console, screen and tmux, when the terminal description in TERM
// does not name them (curses then hands over their characters): each is
// read whole and decoded; any other is refused whole (a beep).
TEST(EscapeSequences, KnownOnesAreKeysTheRestRefusedWhole) {
    const TerminalKey refused = kept(Kind::refuse);
    struct Case {
        const char* seq;
        TerminalKey want;
    } cases[] = {
        // Cursor keys: normal (CSI) and application (SS3) mode, all terminals.
        {"\x1b[A", deliver(key::up)},
        {"\x1b[B", deliver(key::down)},
        {"\x1b[C", deliver(key::right)},
        {"\x1b[D", deliver(key::left)},
        {"\x1bOA", deliver(key::up)},
        {"\x1bOD", deliver(key::left)},
        // Home and End: xterm (CSI H, SS3 H), vt220/screen/tmux (1~ 4~), rxvt (7~ 8~).
        {"\x1b[H", deliver(key::home)},
        {"\x1b[F", deliver(key::end)},
        {"\x1bOH", deliver(key::home)},
        {"\x1bOF", deliver(key::end)},
        {"\x1b[1~", deliver(key::home)},
        {"\x1b[4~", deliver(key::end)},
        {"\x1b[7~", deliver(key::home)},
        {"\x1b[8~", deliver(key::end)},
        {"\x1b[2~", deliver(key::insert)},
        {"\x1b[3~", deliver(key::del)},
        {"\x1b[5~", deliver(key::page_up)},
        {"\x1b[6~", deliver(key::page_down)},
        // Keypad 5: xterm (CSI E), the Linux console (CSI G), SS3 E.
        {"\x1b[E", deliver(key::centre)},
        {"\x1b[G", deliver(key::centre)},
        {"\x1bOE", deliver(key::centre)},
        {"\x1b[Z", deliver(key::back_tab)},
        // F1-F4: vt100/xterm/tmux (SS3 P-S), vt220/rxvt/PuTTY (11~-14~),
        // the Linux console (CSI [ A-E for F1-F5).
        {"\x1bOP", deliver(key::f(1))},
        {"\x1bOS", deliver(key::f(4))},
        {"\x1b[11~", deliver(key::f(1))},
        {"\x1b[14~", deliver(key::f(4))},
        {"\x1b[[A", deliver(key::f(1))},
        {"\x1b[[E", deliver(key::f(5))},
        // F5-F12 of xterm, screen, tmux and the Linux console.
        {"\x1b[15~", deliver(key::f(5))},
        {"\x1b[17~", deliver(key::f(6))},
        {"\x1b[21~", deliver(key::f(10))},
        {"\x1b[23~", deliver(key::f11)},
        {"\x1b[24~", kept(Kind::print_screen)},
        // The keypad in application mode, read as with Num Lock on.
        {"\x1bOp", deliver("0")},
        {"\x1bOy", deliver("9")},
        {"\x1bOn", deliver(".")},
        {"\x1bOk", deliver("+")},
        {"\x1bOM", deliver(key::enter)},
        // What a PC keyboard has no key for, or sends otherwise: refused.
        {"\x1b[1;5C", refused},   // Ctrl+Right (xterm)
        {"\x1b[1;2P", refused},   // Shift+F1 (xterm)
        {"\x1b[15;2~", refused},  // Shift+F5
        {"\x1bO2P", refused},     // Shift+F1 (old xterm)
        {"\x1b[25~", refused},    // F13 of a vt220
        {"\x1b[29~", refused},    // Help (vt220)
        {"\x1b[200~", refused},   // start of a paste
        {"\x1b[?1;2c", refused},  // a terminal's answer
        {"\x1b[I", refused},      // focus in
        {"\x1b[[Z", refused},
        {"\x1bOz", refused},
        {"\x1b[1;2Z", refused},
    };
    for (const auto& c : cases) {
        const std::string seq = c.seq;
        // Every character before the last leaves it open; the last ends it.
        for (std::size_t n = 1; n < seq.size(); ++n)
            EXPECT_EQ(escape_sequence_state(seq.substr(0, n)), EscapeSequence::partial)
                << seq.substr(1) << " cut to " << n;
        EXPECT_EQ(escape_sequence_state(seq), EscapeSequence::whole) << seq.substr(1);
        EXPECT_EQ(decode_escape_sequence(seq), c.want) << seq.substr(1);
    }
}

TEST(EscapeSequences, EscapeBeforeAnyOtherKeyIsTheEscapeKey) {
    EXPECT_EQ(escape_sequence_state("\x1b"), EscapeSequence::partial);
    EXPECT_EQ(escape_sequence_state("\x1bx"), EscapeSequence::none);
    EXPECT_EQ(escape_sequence_state("\x1b\x1b"), EscapeSequence::none);
    EXPECT_EQ(escape_sequence_state("\x1b\r"), EscapeSequence::none);
    // A character that cannot be in a sequence ends it (it is dropped with it).
    EXPECT_EQ(escape_sequence_state("\x1b[1\r"), EscapeSequence::whole);
    EXPECT_EQ(decode_escape_sequence("\x1b[1\r"), kept(Kind::refuse));
    // A runaway sequence ends at a bound.
    EXPECT_EQ(escape_sequence_state("\x1b[" + std::string(40, '1')), EscapeSequence::whole);
    EXPECT_EQ(decode_escape_sequence("\x1b[" + std::string(40, '1')), kept(Kind::refuse));
}

}  // namespace
}  // namespace px
