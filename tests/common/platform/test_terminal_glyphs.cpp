// What an 8-bit terminal shows for the CP437 characters its set lacks, and
// the status row of a terminal taller than the frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/terminal_glyphs.h"
#include "text/cp437.h"

namespace px {
namespace {

// Double and single lines share one glyph, so a double frame loses its weight but keeps its shape.
// A tee is named for the side its arm points to: ╠ is tee_right. Characters that are not part of a
// frame or shading may have no fallback, as √ and é show.
TEST(LineDrawingFallback, FramesOfEitherWeightBecomeTheSingleLineSet) {
    struct Case {
        char32_t glyph;
        std::optional<LineGlyph> want;
    } cases[] = {
        {U'═', LineGlyph::horizontal},  {U'─', LineGlyph::horizontal},
        {U'║', LineGlyph::vertical},    {U'│', LineGlyph::vertical},
        {U'╔', LineGlyph::upper_left},  {U'┌', LineGlyph::upper_left},
        {U'╗', LineGlyph::upper_right}, {U'╚', LineGlyph::lower_left},
        {U'╝', LineGlyph::lower_right}, {U'╠', LineGlyph::tee_right},
        {U'╣', LineGlyph::tee_left},    {U'╦', LineGlyph::tee_down},
        {U'╩', LineGlyph::tee_up},      {U'╬', LineGlyph::cross},
        {U'▒', LineGlyph::shade},       {U'█', LineGlyph::block},
        {U'°', LineGlyph::degree},      {U'±', LineGlyph::plus_minus},
        {U'√', std::nullopt},           {U'é', std::nullopt},
        {U'A', std::nullopt},
    };
    // The cast prints the code point as a number, since a char32_t cannot be streamed as a
    // character in C++20.
    for (const auto& c : cases)
        EXPECT_EQ(line_drawing_fallback(c.glyph), c.want) << static_cast<unsigned>(c.glyph);
}

// Every box character of the character set has a stand-in, so no frame of
// any screen breaks on an 8-bit terminal.
TEST(LineDrawingFallback, EveryBoxCharacterOfTheSetHasOne) {
    // 0xB0 to 0xDF, both included, are the 48 shades, lines and blocks of CP437.
    for (int byte = 0xB0; byte <= 0xDF; ++byte) {
        const char32_t glyph = cp437_glyph(static_cast<unsigned char>(byte));
        EXPECT_TRUE(line_drawing_fallback(glyph).has_value()) << "CP437 byte " << byte;
    }
}

// The snowman U+2603 is not in CP437 and stands for any character without a letter of its own.
TEST(AsciiStandIn, LettersForWhatNoSetHasAndAQuestionMarkForTheRest) {
    EXPECT_EQ(ascii_stand_in(U'√'), 'v');
    EXPECT_EQ(ascii_stand_in(U'α'), 'a');
    EXPECT_EQ(ascii_stand_in(U'≈'), '~');
    EXPECT_EQ(ascii_stand_in(U'\u2603'), '?');
}

TEST(StatusRow, ShowsTheLettersTheScreenCopyKeyAndTheFolderWithinTheWidth) {
    const Letters capitals = Letters::capitals, pc = Letters::pc;
    // Capitals whatever the program's Caps Lock; the PC way says whether it is on.
    EXPECT_EQ(status_row_text(capitals, true, "/srv/shop", 0, 80),
              "Capitals  F12/Ctrl+P: screen copy  Folder: /srv/shop");
    EXPECT_EQ(status_row_text(capitals, false, "/srv/shop", 0, 80),
              "Capitals  F12/Ctrl+P: screen copy  Folder: /srv/shop");
    EXPECT_EQ(status_row_text(pc, true, "/srv/shop", 1, 80),
              "PC Caps Lock  F12/Ctrl+P: screen copy  1 other terminal in  Folder: "
              "/srv/shop");
    EXPECT_EQ(status_row_text(pc, false, "/srv/shop", 3, 80),
              "PC  F12/Ctrl+P: screen copy  3 other terminals in  Folder: /srv/shop");
    const std::string deep = "/home/clerk/shops/" + std::string(80, 'x') + "/FLOWERS";
    for (Letters letters : {capitals, pc}) {
        const std::string cut = status_row_text(letters, true, deep, 2, 80);
        EXPECT_EQ(cut.size(), 80u);
        EXPECT_TRUE(cut.ends_with("/FLOWERS")) << cut;
        EXPECT_NE(cut.find("Folder: ..."), std::string::npos) << cut;
    }
    EXPECT_EQ(status_row_text(capitals, false, "/a\x1b[2Jb", 0, 80).find('\x1b'),
              std::string::npos);
}

}  // namespace
}  // namespace px
