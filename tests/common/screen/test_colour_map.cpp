// The renderer's colours: PC palette colours on a curses terminal of 16, 8
// or no colours, as colour pairs and attributes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "screen/colour_map.h"

namespace px {
namespace {

TEST(ColourMap, PcPaletteToTerminalColours) {
    // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 white.
    // Terminal: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(terminal_colour(pc), expected[pc]) << pc;
}

// What a cell shows: the colours of its pair (pair 0 is the terminal's
// white on black) and its attributes.
struct Shown {
    int ink = 7, paper = 0;
    bool bold = false, blink = false, reverse = false;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.ink << " on " << s.paper << (s.bold ? " bold" : "") << (s.blink ? " blink" : "")
               << (s.reverse ? " reverse" : "");
}

Shown shown(int fg, int bg, ColourDepth depth) {
    const CellLook look = cell_look(fg, bg, depth);
    Shown s{7, 0, look.bold, look.blink, look.reverse};
    for (const ColourPair& p : colour_pairs(depth))
        if (p.pair == look.pair) s.ink = p.ink, s.paper = p.paper;
    return s;
}

TEST(ColourMap, CellsShowTheirColoursAndAttributes) {
    using D = ColourDepth;
    struct Case {
        int fg, bg;
        ColourDepth depth;
        Shown want;
    } cases[] = {
        {2, 0, D::sixteen, {2, 0}},                 // green texts
        {10, 0, D::sixteen, {10, 0}},               // light green answers
        {26, 0, D::sixteen, {10, 0, false, true}},  // blinking warnings
        {7, 0, D::sixteen, {7, 0}},                 // grey menu items: pair 0
        {0, 7, D::sixteen, {0, 7}},                 // the menu highlight
        {4, 7, D::sixteen, {1, 7}},                 // red on grey
        {1, 0, D::sixteen, {4, 0}},                 // blue
        {14, 1, D::sixteen, {11, 4}},               // yellow on blue
        {15, 0, D::sixteen, {15, 0}},
        {2, 0, D::eight, {2, 0}},
        {10, 0, D::eight, {2, 0, true}},  // bright by bold
        {26, 0, D::eight, {2, 0, true, true}},
        {0, 7, D::eight, {0, 7}},
        {14, 1, D::eight, {3, 4, true}},
        {15, 0, D::eight, {7, 0, true}},
        {2, 0, D::none, {7, 0}},
        {10, 0, D::none, {7, 0, true}},
        {26, 0, D::none, {7, 0, true, true}},
        {0, 7, D::none, {7, 0, false, false, true}},  // a coloured background reversed
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.fg, c.bg, c.depth), c.want)
            << c.fg << " on " << c.bg << ", depth " << static_cast<int>(c.depth);
}

TEST(ColourMap, EveryCellHasADefinedPairOfItsOwnColours) {
    struct Depth {
        ColourDepth depth;
        int inks;
        int pairs;  // the terminal's pairs needed, pair 0 included
    } depths[] = {{ColourDepth::sixteen, 16, 128}, {ColourDepth::eight, 8, 64}};
    for (const Depth& d : depths) {
        const std::vector<ColourPair> pairs = colour_pairs(d.depth);
        ASSERT_EQ(pairs.size(), static_cast<std::size_t>(d.pairs - 1));
        std::map<int, ColourPair> by_number;
        std::set<std::pair<int, int>> colours;
        for (const ColourPair& p : pairs) {
            EXPECT_GT(p.pair, 0);
            EXPECT_LT(p.pair, d.pairs);
            EXPECT_TRUE(by_number.emplace(p.pair, p).second) << "pair " << p.pair << " twice";
            EXPECT_TRUE(colours.insert({p.ink, p.paper}).second) << p.ink << " on " << p.paper;
        }
        EXPECT_EQ(colours.count({7, 0}), 0u) << "white on black is pair 0";
        for (int fg = 0; fg < 32; ++fg)
            for (int bg = 0; bg < 8; ++bg) {
                const CellLook look = cell_look(fg, bg, d.depth);
                const int ink = d.inks == 16 ? fg & 15 : fg & 7;
                if (look.pair == 0) {
                    EXPECT_TRUE(ink == 7 && bg == 0) << fg << " on " << bg;
                    continue;
                }
                ASSERT_EQ(by_number.count(look.pair), 1u) << fg << " on " << bg;
                EXPECT_EQ(by_number[look.pair].ink, terminal_colour(ink)) << fg << " on " << bg;
                EXPECT_EQ(by_number[look.pair].paper, terminal_colour(bg)) << fg << " on " << bg;
                EXPECT_EQ(look.blink, fg >= 16);
                EXPECT_EQ(look.bold, d.inks == 8 && (fg & 15) >= 8);
                EXPECT_FALSE(look.reverse);
            }
    }
    EXPECT_TRUE(colour_pairs(ColourDepth::none).empty());
}

}  // namespace
}  // namespace px
