// The request screen of the balance clearing: its texts and colours, the
// ways out with "X", the empty names, the clear-all keyword and its
// question, and the name PETALYX is started by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clearing_shop.h"
#include "support/screen_check.h"

namespace px {
namespace {

const std::string shop_master = record_file(shop_transactions());
const std::string shop_names = record_file(shop_accounts());

TEST(Request, TextsAndColours) {
    ClearingRun r;
    r.shop();
    r.fake.type("SM");  // stops while the last name is being typed
    EXPECT_EQ(r.run().end, RunResult::End::script_used_up);
    EXPECT_TRUE(r.fake.caps_lock());
    EXPECT_TRUE(r.fake.num_lock());

    // The texts are the golden screen's; the colours of every cell of
    // them, blanks included, are these.
    EXPECT_TRUE(same_screen(r.fake.screen(), "zerobal_request"));
    struct Case {
        int row, col, length;
        int fg, bg;
    };
    const Case cases[] = {
        {1, 2, 25, 15, 0}, {3, 2, 63, 15, 0}, {4, 2, 62, 15, 0}, {6, 2, 25, 15, 0},
        {8, 2, 41, 0, 7},  {8, 43, 1, 2, 0},  {8, 44, 2, 2, 0},  // the answer's echo
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.length; ++i) {
            const Cell& cell = r.fake.screen().at(c.row, c.col + i);
            EXPECT_EQ(cell.fg, c.fg) << c.row << "," << c.col + i;
            EXPECT_EQ(cell.bg, c.bg) << c.row << "," << c.col + i;
        }
    }
    EXPECT_EQ(r.fake.row(2), "");
    EXPECT_EQ(r.fake.row(5), "");
    EXPECT_EQ(r.fake.row(10), "");
    EXPECT_EQ(r.fake.screen().row(), 8);
    EXPECT_EQ(r.fake.screen().col(), 46);

    ClearingRun first;
    first.shop();
    first.lines({"SMI"}).fake.type("J");
    first.run();
    EXPECT_EQ(first.at(10, 2, 43), " NOW ENTER FIRSTNAME OF ACCOUNT TO CLEAR : ");
    EXPECT_EQ(first.fake.screen().at(10, 2).bg, 7);
    EXPECT_EQ(first.fake.screen().at(10, 44).bg, 7);
    EXPECT_EQ(first.fake.screen().at(10, 45).bg, 0);
    EXPECT_EQ(first.at(10, 45, 2), " J");
    EXPECT_EQ(first.fake.screen().at(10, 46).fg, 2);
}

// "X" alone leaves at once, unchanged; as the last name, before the first
// name is asked. A lower-case x is a name like any other.
TEST(Request, WaysOut) {
    struct Case {
        std::vector<std::string> typed;
        bool first_name_asked;
        bool reaches_closing_prompt;
    };
    const Case cases[] = {
        {{"X"}, false, false},    {{"SMI", "X"}, true, false}, {{"X ", "J"}, true, true},
        {{"x", "J"}, true, true}, {{"SMI", "x"}, true, true},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        r.shop();
        r.lines(c.typed);
        r.fake.on_wait = [&](int) {
            if (r.fake.row(10).find("FIRSTNAME") != std::string::npos) {
                EXPECT_TRUE(c.first_name_asked) << c.typed[0];
            }
        };
        RunResult result = r.run();
        const std::string what = c.typed[0] + (c.typed.size() > 1 ? "/" + c.typed[1] : "");
        if (c.reaches_closing_prompt) {
            EXPECT_EQ(r.fake.row(22), " END OF DATABASE....PRESS ANY KEY NOW >") << what;
        } else {
            EXPECT_EQ(result.end, RunResult::End::chained) << what;
            EXPECT_EQ(result.chained_to, "PETALYX.EXE") << what;
            EXPECT_EQ(r.fake.dump(), std::string(25, '\n')) << "screen cleared for " << what;
        }
        EXPECT_EQ(r.dir.read("MASTER.DAT"), shop_master) << what;
        EXPECT_EQ(r.dir.read("NAMES.DAT"), shop_names) << what;
        EXPECT_EQ(r.fake.beeps, 0) << what;
    }
}

// An empty name beeps and asks again on the same screen, not cleared: the
// earlier answers stay where they were typed.
TEST(Request, EmptyNameBeepsAndAsksAgain) {
    struct Case {
        std::string last, first;
    };
    for (const Case& c : {Case{"", "JOHN"}, Case{"SMITH", ""}, Case{"", ""}}) {
        const std::string what = "[" + c.last + "] [" + c.first + "]";
        ClearingRun r;
        r.shop();
        r.lines({c.last, c.first});
        EXPECT_EQ(r.run().end, RunResult::End::script_used_up) << what;
        EXPECT_EQ(r.fake.beeps, 1) << what;
        EXPECT_EQ(r.at(8, 44, c.last.size()), c.last) << what;
        EXPECT_EQ(r.at(10, 46, c.first.size()), c.first) << what;
        EXPECT_EQ(r.at(1, 2, 25), "CLEAR AN ACCOUNT BALANCE:") << what;
        EXPECT_EQ(r.fake.screen().row(), 8) << "the last name is asked again: " << what;
        EXPECT_EQ(r.fake.screen().col(), 44) << what;

        // Asked again, the request goes on as the first time.
        ClearingRun again;
        again.shop();
        again.lines({c.last, c.first, "SMI", "J"}).fake.type("Y ");
        EXPECT_EQ(again.run().chained_to, "PETALYX.EXE") << what;
        EXPECT_EQ(again.fake.beeps, 3) << what;  // the empty name and the two accounts cleared
        EXPECT_NE(again.dir.read("NAMES.DAT"), shop_names) << what;
    }
}

// The keyword is wiped from the screen once typed; the first name is read
// but not looked at, and the question follows it after an empty line.
TEST(Request, ClearAllQuestionNeverShowsTheKeyword) {
    ClearingRun r;
    r.shop();
    r.dir.write("PETALYX.INI", "clear_all_keyword = TABULA RASA\n");
    r.lines({"TABULA RASA", "X"});  // "X" is no way out here
    EXPECT_EQ(r.run().end, RunResult::End::script_used_up);
    EXPECT_EQ(r.fake.dump().find("TABULA"), std::string::npos) << r.fake.dump();
    EXPECT_EQ(r.fake.row(8), "  ENTER LASTNAME OF ACCOUNT TO CLEAR    :");
    EXPECT_EQ(r.at(10, 46, 1), "X");
    EXPECT_EQ(r.fake.row(11), "");
    EXPECT_EQ(r.fake.row(12), "SURE ?? YOU WANT TO CLEAR ALL YOUR ACCOUNT BALANCES (Y/N)");
    EXPECT_EQ(r.fake.screen().at(12, 1).fg, 2);
    EXPECT_EQ(r.fake.screen().at(12, 1).bg, 0);
    EXPECT_EQ(r.fake.screen().col(), 59);
    EXPECT_EQ(r.fake.beeps, 0);

    ClearingRun going_on;
    going_on.shop();
    going_on.dir.write("PETALYX.INI", "clear_all_keyword = TABULA RASA\n");
    going_on.lines({"TABULA RASA", "X", ""});  // stops at the closing prompt
    going_on.run();
    EXPECT_EQ(going_on.fake.row(1), "I AM GOING TO  CLEAR ALL BALANCES NOW");
    EXPECT_EQ(going_on.fake.dump().find("TABULA"), std::string::npos);
}

// Only "N" cancels; every other answer, the empty one and "n" included,
// clears every account. A cancel starts PETALYX by its other name.
TEST(Request, OnlyNCancelsClearingAll) {
    struct Case {
        std::string answer;
        bool clears;
    };
    const Case cases[] = {{"N", false}, {"", true},  {"Y", true},
                          {"y", true},  {"n", true}, {"NO", true}};
    for (const Case& c : cases) {
        ClearingRun r;
        r.shop();
        r.lines({"WIPE UP", "", c.answer}).fake.type(" ");
        RunResult result = r.run();
        EXPECT_EQ(result.end, RunResult::End::chained) << c.answer;
        EXPECT_EQ(result.chained_to, c.clears ? "PETALYX.EXE" : "petalyx") << c.answer;
        EXPECT_EQ(r.dir.read("MASTER.DAT") == shop_master, !c.clears) << c.answer;
        EXPECT_EQ(r.dir.read("NAMES.DAT") == shop_names, !c.clears) << c.answer;
        EXPECT_EQ(r.fake.keys_left(), c.clears ? 0u : 1u) << c.answer;
        EXPECT_EQ(r.fake.dump(), std::string(25, '\n')) << "screen cleared for " << c.answer;
    }
}

}  // namespace
}  // namespace px
