// The PC character set: every byte to its Unicode character and back, on
// the screen, from the keyboard and in printer text.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "text/cp437.h"

namespace px {
namespace {

// The code points of a UTF-8 text.
std::vector<char32_t> code_points(const std::string& utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(ch);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

TEST(Cp437, GlyphsOfKnownBytes) {
    struct Case {
        unsigned char byte;
        char32_t glyph;
    } cases[] = {
        {0, U' '},        {1, U'\u263A'},   {13, U'\u266A'},  {32, U' '},       {65, U'A'},
        {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'}, {154, U'\u00DC'},
        {171, U'\u00BD'}, {179, U'\u2502'}, {185, U'\u2563'}, {186, U'\u2551'}, {187, U'\u2557'},
        {188, U'\u255D'}, {200, U'\u255A'}, {201, U'\u2554'}, {204, U'\u2560'}, {205, U'\u2550'},
        {225, U'\u00DF'}, {251, U'\u221A'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, NoTwoBytesShowAlike) {
    // Byte 0 shows as a blank, like byte 32; every other byte has a
    // character of its own.
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b)
        EXPECT_TRUE(seen.insert(cp437_glyph(static_cast<unsigned char>(b))).second)
            << "byte " << b << " shows as another byte's character";
}

TEST(Cp437, TypedCharactersComeBackAsTheirBytes) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::optional<unsigned char> typed = unicode_to_cp437(cp437_glyph(byte));
        // The control glyphs (and the blank of byte 0) are not keys.
        if (b < 32 || b == 127) {
            if (b == 0) {
                EXPECT_EQ(typed, std::optional<unsigned char>(32));
            } else {
                EXPECT_EQ(typed, std::nullopt) << "byte " << b;
            }
        } else {
            EXPECT_EQ(typed, std::optional<unsigned char>(byte)) << "byte " << b;
        }
    }
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), std::nullopt);  // the euro sign is not in CP437
}

TEST(Cp437, PrinterTextRoundTripsEveryByte) {
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
    const std::vector<char32_t> printed = code_points(cp437_to_utf8(all));
    ASSERT_EQ(printed.size(), 256u);
    std::string back;
    for (int b = 0; b < 256; ++b) {
        const char32_t ch = printed[static_cast<std::size_t>(b)];
        // Line ends, form feeds and the rest of the lower half pass as they are.
        if (b < 128) {
            EXPECT_EQ(ch, static_cast<char32_t>(b));
            back += static_cast<char>(ch);
            continue;
        }
        EXPECT_EQ(ch, cp437_glyph(static_cast<unsigned char>(b))) << "byte " << b;
        const auto byte = unicode_to_cp437(ch);
        ASSERT_TRUE(byte) << "byte " << b;
        back += static_cast<char>(*byte);
    }
    EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace px
