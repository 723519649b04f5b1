// The account editor: the search by the names (whole names first, one
// account whose names begin so, a pick among several), the account screen,
// item edits kept in memory, the one write in place and the two endings; a
// name change refused when it is another account's, and carried into the
// account's own transactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "support/petalyx_harness.h"
#include "support/petalyx_jobs.h"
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

TEST_F(AccountEditor, FindsTheAccountTheNamesStandFor) {
    struct Case {
        std::vector<std::string> answers;  // the names, then a line of the list when one is shown
        const char* record_line;
        const AccountFields& found;
    };
    const Case cases[] = {
        // Whole names, and the one account whose names begin so.
        {{"SMITH", "JOHN"}, "RECORD #  2 ", smith},
        {{"SMITHE", ""}, "RECORD #  3 ", smithers},
        {{"BRO", "AL"}, "RECORD #  1 ", brown},
        // Several accounts begin so: the line picked.
        {{"", "", "1"}, "RECORD #  1 ", brown},
        {{"SMI", "JO", "2"}, "RECORD #  3 ", smithers},
        {{"SMI", "JO", "7", "N", "1"}, "RECORD #  2 ", smith},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record_line);
        type_all(c.answers);
        EXPECT_EQ(run().end, RunResult::End::script_used_up);  // at the item question
        EXPECT_EQ(at(2, 5, 12), c.record_line);
        // The stored names are shown with their trailing blanks.
        EXPECT_EQ(at(4, 5, 62), "NAME --------------   A) " + text_field(c.found.last, 18) + " " +
                                    text_field(c.found.first, 18));
        EXPECT_EQ(fake.screen().at(4, 5).fg, 2);
        EXPECT_EQ(fake.screen().at(4, 27).fg, 10);
    }
}

TEST_F(AccountEditor, ListOfSeveralAccountsOffersNoNewAccount) {
    type_all({"SMI", "JO"});
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_EQ(fake.row(5),
              "   1) SMITH             JOHN               1 MAIN ST                    26.00");
    EXPECT_EQ(fake.row(6),
              "   2) SMITHERS          JOAN               77 RIVER RD                  -3.00");
    EXPECT_EQ(fake.row(22), " WHICH LINE? (X = BACK) >");
    // Back: the main menu, nothing written.
    type_all({"SMI", "JO", "X"});
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(dir.read("NAMES.DAT"), record_file({brown, smith, smithers}));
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
    AccountFields moved = smith, rephoned = smith, flagged = smith, unflagged = brown;
    moved.street = "22 BIRCH LANE, APT 4";
    moved.city_state = "PEORIA IL";
    moved.zip = "61602";
    rephoned.phone = "309 555 0111";
    flagged.flag = "X";
    unflagged.flag = " ";
    const std::vector<Case> cases = {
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
    fake.type("k");  // the count of transactions moved
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(dir.read("NAMES.DAT"), names_with_smith(renamed));
}

// New names that are another account's whole names are refused and asked
// again: GARCIA MARIAX renamed GARCIA MARIA beside GARCIA MARIA would bill
// each Maria for both.
TEST(EditorNames, AnotherAccountsNamesAreRefused) {
    Shop shop;
    const AccountFields maria{"GARCIA", "MARIA",        "4 PINE ST", "SALEM OR",
                              "97301",  "503 555 0110", " ",         " 21.84"};
    const AccountFields mariax{"GARCIA", "MARIAX",       "8 ELM ST", "SALEM OR",
                               "97301",  "503 555 0111", " ",        " 48.5"};
    AccountFields renamed = mariax;
    renamed.first = "MARIA L";
    const TransactionFields maria_order{"MARIA", "GARCIA", " 21.84"};
    const TransactionFields mariax_order{"MARIAX", "GARCIA", " 48.5"};
    TransactionFields moved_order = mariax_order;
    moved_order.first = "MARIA L";
    shop.dir.write("NAMES.DAT", record_file({maria, mariax}));
    shop.dir.write("MASTER.DAT", record_file({maria_order, mariax_order}));

    shop.lines({"GARCIA", "MARIAX", "A", "GARCIA", "MARIA"});
    std::string refused;
    shop.fake.on_wait = [&](int) {
        if (refused.empty() && shop.at(19, 5, 46).find("EXISTS") != std::string::npos)
            refused = shop.at(19, 1, 52) + "|" + shop.at(16, 1, 25);
    };
    EXPECT_EQ(shop.run(edit_account).end, RunResult::End::script_used_up);
    // The line under the prompt, and the names asked again.
    EXPECT_EQ(
        refused,
        "\xBA   AN ACCOUNT OF THIS NAME EXISTS: ADD AN INITIAL  |\xBA   ENTER NEW LASTNAME ? ");
    EXPECT_EQ(shop.fake.screen().at(19, 5).fg, 26);
    EXPECT_EQ(shop.fake.beeps, 1);
    EXPECT_EQ(shop.dir.read("NAMES.DAT"), record_file({maria, mariax}));

    // An initial added: written, and the order of 48.50 goes with it.
    shop.lines({"GARCIA", "MARIAX", "A", "GARCIA", "MARIA", "GARCIA", "MARIA L", "X"});
    shop.fake.type("k");
    EXPECT_EQ(shop.run(edit_account, enter_main_menu).end, RunResult::End::stopped);
    EXPECT_EQ(shop.dir.read("NAMES.DAT"), record_file({maria, renamed}));
    EXPECT_EQ(shop.dir.read("MASTER.DAT"), record_file({maria_order, moved_order}));
}

// A name change carries the account's own transactions (its whole names)
// to the new names, in both files at once; SMITHSON JOHNNY, whose names
// begin with SMITH JOHN's, keeps his.
TEST(EditorNames, ANameChangeCarriesTheAccountsOwnTransactions) {
    Shop shop;
    const AccountFields smithson{"SMITHSON", "JOHNNY",       "77 BIRCH RD", "DOVER DE",
                                 "19901",    "302 555 0142", " ",           " 12.5"};
    AccountFields smith_now = smith, renamed = smith;
    smith_now.balance = " 45.5";
    renamed.last = "SMYTHE";
    renamed.balance = " 45.5";
    const std::vector<TransactionFields> before = {
        {"JOHN", "SMITH", " 26", "0", "0", "0", " 2", "ROSES", " ", "03-01-1994", " 26"},
        {"JOHNNY", "SMITHSON", " 12.5", "0", "0", "0", " 1", "FERNS", " ", "03-02-1994", " 12.5"},
        {"JOHN", "SMITH", " 29.5", "0", "0", "0", " 1", "LILIES", " ", "03-03-1994", " 55.5"},
        {"JOHN", "SMITH", "0", "0", "0", " 10", "0", "PAY ON ACCT.", "P", "03-04-1994", " 45.5"},
    };
    std::vector<TransactionFields> after = before;
    for (std::size_t i : {0u, 2u, 3u}) after[i].last = "SMYTHE";
    shop.dir.write("NAMES.DAT", record_file({brown, smith_now, smithson}));
    shop.dir.write("MASTER.DAT", record_file(before) + "PARTIAL");

    shop.lines({"SMITH", "JOHN", "A", "SMYTHE", "JOHN", "X"});
    std::string shown;
    shop.fake.on_wait = [&](int) {
        if (shown.empty() && shop.at(22, 5, 13) == "PRESS ANY KEY")
            shown = shop.at(20, 1, 79) + "|" + shop.at(21, 1, 79) + "|" + shop.at(22, 1, 79);
    };
    shop.fake.type("k");
    EXPECT_EQ(shop.run(edit_account, enter_main_menu).end, RunResult::End::stopped);
    // The count where the item question was, the question blanked.
    const std::string blank_row = "\xBA" + std::string(77, ' ') + "\xBA";
    EXPECT_EQ(shown, "\xBA   3 TRANSACTIONS MOVED TO THE NEW NAME" + std::string(38, ' ') +
                         "\xBA|" + blank_row + "|\xBA   PRESS ANY KEY FOR THE MAIN MENU " +
                         std::string(42, ' ') + "\xBA");
    EXPECT_EQ(shop.dir.read("NAMES.DAT"), record_file({brown, renamed, smithson}));
    // The cut-off tail stays as it was.
    EXPECT_EQ(shop.dir.read("MASTER.DAT"), record_file(after) + "PARTIAL");

    // The card under the new names shows the same balance.
    shop.fake.line("SMYTHE").line("JOHN");
    EXPECT_EQ(shop.run(lookup_account).end, RunResult::End::script_used_up);
    EXPECT_EQ(shop.at(22, 35, 40), "TO DATE BALANCE OF ACCT. --   $    45.50");
}

// Two accounts already of one name (from before names were kept apart):
// their transactions cannot be told apart, so renaming one moves none and
// says so; the other keeps them.
TEST(EditorNames, RenamingOneOfTwoAccountsOfOneNameMovesNothing) {
    Shop shop;
    AccountFields twin = smith;
    twin.street = "5 SIDE ST";
    AccountFields renamed = twin;
    renamed.first = "JOHN B";
    const std::vector<TransactionFields> orders = {{"JOHN", "SMITH", " 26"}};
    shop.dir.write("NAMES.DAT", record_file({smith, twin}));
    shop.dir.write("MASTER.DAT", record_file(orders));
    shop.lines({"SMITH", "JOHN", "2", "A", "SMITH", "JOHN B", "X"});
    std::string shown;
    shop.fake.on_wait = [&](int) {
        if (shop.at(22, 5, 13) == "PRESS ANY KEY") shown = shop.at(20, 5, 70);
    };
    shop.fake.type("k");
    EXPECT_EQ(shop.run(edit_account, enter_main_menu).end, RunResult::End::stopped);
    EXPECT_NE(shown.find("NO TRANSACTION MOVED: ANOTHER ACCOUNT HAS THE OLD NAMES TOO"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shop.dir.read("NAMES.DAT"), record_file({smith, renamed}));
    EXPECT_EQ(shop.dir.read("MASTER.DAT"), record_file(orders));
}

// The name change the crash and fault tests kill at every file operation
// does carry three transactions when it runs through: the kills are of a
// real job of both files.
TEST(EditorNames, TheKilledNameChangeJobCarriesThreeTransactions) {
    const std::vector<Job> jobs = petalyx_jobs();
    const auto job = std::find_if(jobs.begin(), jobs.end(), [](const Job& j) {
        return j.name == "name change carrying 3 transactions";
    });
    ASSERT_NE(job, jobs.end());
    TempDir dir;
    job->setup(dir);
    const std::string before = dir.read("MASTER.DAT");
    const std::string screens = job->run(dir, keys_for(*job, 1));
    EXPECT_NE(screens.find("3 TRANSACTIONS MOVED TO THE NEW NAME"), std::string::npos);
    const std::string master = dir.read("MASTER.DAT");
    ASSERT_EQ(master.size(), before.size());
    int moved = 0, left = 0;
    for (std::size_t at = 0; at < master.size(); at += TransactionRecord::size) {
        const std::string names = master.substr(at + 18, 18);
        moved += names == text_field("SMYTHE", 18);
        left += names == text_field("SMITH", 18);
    }
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(left, 0);
    EXPECT_NE(dir.read("NAMES.DAT").find(text_field("SMYTHE", 18) + text_field("JOHN", 18)),
              std::string::npos);
}

}  // namespace
}  // namespace px
