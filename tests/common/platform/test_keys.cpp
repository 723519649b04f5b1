/*
 * Checks the two decoders that turn terminal input into a TerminalKey: decode_typed_char takes a
 * Unicode character and the Caps Lock state, decode_keypad_code a curses key code. A key meant for
 * the program comes back as Kind::deliver with its PC bytes, either one CP437 byte or a zero and a
 * scan code. Other kinds, such as resize or interrupt, carry no text.
 */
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
    // The unary plus makes the char32_t an integer, because C++20 streams refuse to print that
    // type.
    for (const auto& c : cases)
        EXPECT_EQ(decode_typed_char(c.ch, false), c.want) << "U+" << std::hex << +c.ch;
}

TEST(TypedChars, CapsLockSwapsTheCaseOfLettersOnly) {
    EXPECT_EQ(decode_typed_char(U'h', true), deliver("H"));
    EXPECT_EQ(decode_typed_char(U'P', true), deliver("p"));  // Shift+P with Caps Lock on
    EXPECT_EQ(decode_typed_char(U'5', true), deliver("5"));
    // Caps Lock leaves accented letters alone: é keeps its CP437 byte 130 and does not become É.
    EXPECT_EQ(decode_typed_char(U'é', true), deliver("\x82"));
    EXPECT_EQ(decode_typed_char(U'\r', true), deliver("\r"));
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
    };
    // F1 to F10 follow 58 plus the number, so F10 gives 68, but F11 jumps to 133 and F12 is the
    // print-screen key. KEY_A1 and KEY_C3 are keypad corners, giving Home and Page Down.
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

}  // namespace
}  // namespace px
