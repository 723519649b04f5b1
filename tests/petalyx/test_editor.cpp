// The account editor: search by the start of the names, the account screen,
// item edits kept in memory, the one write in place and the two endings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

const AccountFields brown{"BROWN", "ALICE",        "9 OAK AVE", "SALEM OR",
                          "97301", "503 555 0199", "X",         " 12.5"};
const AccountFields smith{"SMITH", "JOHN",         "1 MAIN ST", "SPRINGFIELD IL",
                          "62701", "217 555 0100", " ",         " 26"};
const AccountFields smithers{"SMITHERS", "JOAN",         "77 RIVER RD", "DOVER DE",
                             "19901",    "302 555 0142", " ",           "-3"};

// An order of JOHN SMITH, so that a name change can be seen to leave it alone.
const std::string smith_order =
    transaction_record({"JOHN", "SMITH", "        26", "         1", "         5", "         0",
                        "2", "ROSES", " ", "03-01-1994", " 26"});

class AccountEditor : public ShopFixture {
protected:
    AccountEditor() {
        dir.write("NAMES.DAT", record_file({brown, smith, smithers}));
        dir.write("MASTER.DAT", smith_order);
    }

    void type_all(const std::vector<std::string>& answers) { lines(answers); }
    RunResult run() { return Shop::run(edit_account, enter_main_menu); }

    std::string names_with_smith(const AccountFields& edited) const {
        return record_file({brown, edited, smithers});
    }
};

TEST_F(AccountEditor, SearchScreen) {
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_TRUE(same_screen(fake.screen(), "editor_search"));
}

TEST_F(AccountEditor, FindsTheFirstAccountWhoseNamesBeginSo) {
    struct Case {
        const char* last;
        const char* first;
        const char* record_line;
        const AccountFields& found;
    };
    const Case cases[] = {
        {"", "", "RECORD #  1 ", brown},
        {"SMI", "JO", "RECORD #  2 ", smith},
        {"SMITHE", "", "RECORD #  3 ", smithers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record_line);
        type_all({c.last, c.first});
        EXPECT_EQ(run().end, RunResult::End::script_used_up);  // at the item question
        EXPECT_EQ(at(2, 5, 12), c.record_line);
        // The stored names are shown with their trailing blanks.
        EXPECT_EQ(at(4, 5, 62), "NAME --------------   A) " + text_field(c.found.last, 18) + " " +
                                    text_field(c.found.first, 18));
        EXPECT_EQ(fake.screen().at(4, 5).fg, 2);
        EXPECT_EQ(fake.screen().at(4, 27).fg, 10);
    }
}

TEST_F(AccountEditor, AccountScreen) {
    type_all({"SMITH", "JOHN"});
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_TRUE(same_screen(fake.screen(), "editor_account"));
}

TEST_F(AccountEditor, NotFoundReturnsToTheMenuSilently) {
    type_all({"JONES", ""});
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(at(11, 10, 18), "FIRSTNAME       : ");  // no account screen
    EXPECT_EQ(dir.read("NAMES.DAT"), record_file({brown, smith, smithers}));
}

TEST_F(AccountEditor, ItemEditsAreWrittenInPlace) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // after the search
        AccountFields stored;
    };
    AccountFields renamed = smith, moved = smith, rephoned = smith, flagged = smith,
                  unflagged = brown;
    renamed.last = "SMYTHE";
    renamed.first = "JANE";
    moved.street = "22 BIRCH LANE, APT 4";
    moved.city_state = "PEORIA IL";
    moved.zip = "61602";
    rephoned.phone = "309 555 0111";
    flagged.flag = "X";
    unflagged.flag = " ";
    const std::vector<Case> cases = {
        {"names", {"A", "SMYTHE", "JANE", "X"}, renamed},
        {"street and city",
         {"B", "\"22 BIRCH LANE, APT 4\"", "C", "PEORIA IL", "61602", "X"},
         moved},
        {"phone cut to 12", {"D", "309 555 0111 EXT 9", "X"}, rephoned},
        {"flag keeps its first character", {"E", "XYZ", "X"}, flagged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("NAMES.DAT", record_file({brown, smith, smithers}));
        type_all({"SMITH", "JOHN"});
        type_all(c.answers);
        EXPECT_EQ(run().end, RunResult::End::stopped);
        EXPECT_FALSE(ctx.names.is_open());
        EXPECT_EQ(dir.read("NAMES.DAT"), names_with_smith(c.stored));
        EXPECT_EQ(dir.read("MASTER.DAT"), smith_order);
    }

    // An empty flag answer clears the flag.
    dir.write("NAMES.DAT", record_file({brown, smith, smithers}));
    type_all({"BROWN", "ALICE", "E", "", "X"});
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(dir.read("NAMES.DAT"), record_file({unflagged, smith, smithers}));
}

TEST_F(AccountEditor, ScreenShowsAnswersUncut) {
    type_all({"SMITH", "JOHN", "D", "309 555 0111 EXT 9", "E", "XYZ"});
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_EQ(at(10, 27, 21), "D) 309 555 0111 EXT 9");
    EXPECT_EQ(at(12, 27, 6), "E) XYZ");
    // Nothing reaches the file before the item question is left.
    EXPECT_EQ(dir.read("NAMES.DAT"), record_file({brown, smith, smithers}));
}

TEST_F(AccountEditor, AnswerOtherThanCapitalXEndsTheProgramAfterWriting) {
    AccountFields renamed = smith;
    renamed.last = "SMYTHE";
    renamed.first = "JANE";
    for (const char* answer : {"x", "F", "XX"}) {
        SCOPED_TRACE(answer);
        dir.write("NAMES.DAT", record_file({brown, smith, smithers}));
        type_all({"SMITH", "JOHN", "A", "SMYTHE", "JANE", answer});
        RunResult result = run();
        EXPECT_EQ(result.end, RunResult::End::exited);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(dir.read("NAMES.DAT"), names_with_smith(renamed));
    }
}

TEST_F(AccountEditor, EmptyItemAnswerAsksAgain) {
    type_all({"SMITH", "JOHN", "", "", "X"});
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(dir.read("NAMES.DAT"), record_file({brown, smith, smithers}));
}

TEST_F(AccountEditor, CommaInANameIsRedoneFromStart) {
    AccountFields renamed = smith;
    renamed.last = "SMYTHE";
    type_all({"SMITH", "JOHN", "A", "SMYTHE, JR"});
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    std::string shown;
    for (int r = 16; r <= 25; ++r) shown += fake.row(r) + "\n";
    EXPECT_NE(shown.find("Redo from start"), std::string::npos) << fake.dump();

    type_all({"SMITH", "JOHN", "A", "SMYTHE, JR", "SMYTHE", "JOHN", "X"});
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(dir.read("NAMES.DAT"), names_with_smith(renamed));
}

}  // namespace
}  // namespace px
