// The whole-screen check itself: it catches a moved row and a changed
// colour and says where, and its update mode writes files it then passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "screen/console.h"
#include "support/fake_platform.h"
#include "support/screen_check.h"

namespace px {
namespace {

// Three rows with a different need each: a colour with a default mark, one that needs a legend
// entry, and CP437 bytes that the text file must hold as UTF-8.
Console sample_screen() {
    Console screen;
    screen.colour(2, 0);
    screen.print_at(3, 10, "MAIN MENU");
    screen.colour(14 + 16, 1);  // blinking yellow on blue: no default mark
    screen.print_at(5, 12, "WORKING");
    screen.colour(7, 0);
    screen.print_at(7, 1, "\xC9\xCD\xCD\xBB \xAB");  // ╔══╗ ½ in CP437
    return screen;
}

// Keep this in an inner block: the check writes files instead of comparing for as long as the
// variable is set. The destructor clears it even when an ASSERT leaves the test early.
struct UpdateMode {
    UpdateMode() { ::setenv("PX_UPDATE_GOLDEN", "1", 1); }
    ~UpdateMode() { ::unsetenv("PX_UPDATE_GOLDEN"); }
};

TEST(SameScreen, UpdateModeWritesFilesThatTheCheckThenPasses) {
    TempDir dir;
    const Console screen = sample_screen();
    {
        UpdateMode update;
        EXPECT_TRUE(same_screen_in(dir.path().string(), screen, "sample"));
    }
    EXPECT_TRUE(same_screen_in(dir.path().string(), screen, "sample"));
    std::ifstream colours(dir.path() / "sample.colours.txt");
    std::string first;
    std::getline(colours, first);
    // Blinking adds 16 to the foreground, so 14 becomes 30, on background 1.
    EXPECT_EQ(first, "= a 30 1") << "the legend of blinking yellow on blue";
}

TEST(SameScreen, AMovedRowFailsWithTheWholeScreenNamingTheRows) {
    TempDir dir;
    {
        UpdateMode update;
        ASSERT_TRUE(same_screen_in(dir.path().string(), sample_screen(), "sample"));
    }
    Console moved = sample_screen();
    // Nine blanks cover the nine letters, which leaves row 3 empty. With the text now on row 4,
    // two rows differ, not one.
    moved.print_at(3, 10, "         ");
    moved.print_at(4, 10, "MAIN MENU");
    const auto result = same_screen_in(dir.path().string(), moved, "sample");
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("2 rows differ"), std::string::npos) << message;
    EXPECT_NE(message.find("  -  3 |         MAIN MENU   (expected)"), std::string::npos)
        << message;
    // Row 4 was empty, and the blanks in columns 1 to 9 count as equal to it, so the first
    // difference is the M in column 10.
    EXPECT_NE(message.find("  +  4 |         MAIN MENU   (shown, from column 10)"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("     7 |╔══╗ ½"), std::string::npos) << "unchanged rows are shown";
}

TEST(SameScreen, AChangedColourFailsNamingTheCell) {
    TempDir dir;
    {
        UpdateMode update;
        ASSERT_TRUE(same_screen_in(dir.path().string(), sample_screen(), "sample"));
    }
    Console recoloured = sample_screen();
    recoloured.colour(14, 1);  // the same text, no longer blinking
    // Only the first letter is printed again, in its old place, so the text still matches and the
    // colours file alone can show the change. Expected foreground 30 is reported as 14, blinking.
    recoloured.print_at(5, 12, "W");
    const auto result = same_screen_in(dir.path().string(), recoloured, "sample");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message())
                  .find("row 5, column 12: shown 14 on 1, expected 14 on 1, blinking"),
              std::string::npos)
        << result.message();
}

TEST(SameScreen, AMissingGoldenSaysHowToWriteIt) {
    TempDir dir;
    // The folder is new and update mode is off, so there is no file to compare with and none gets
    // written.
    const auto result = same_screen_in(dir.path().string(), sample_screen(), "none");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("PX_UPDATE_GOLDEN=1"), std::string::npos);
}

}  // namespace
}  // namespace px
