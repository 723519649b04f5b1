// Before one account is cleared: every account the typed names match is
// shown with its stored balance, with how many transaction records go, and
// one question; nothing changes until it is answered "Y".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clearing_shop.h"
#include "support/screen_check.h"

namespace px {
namespace {

// Two accounts whose names share a start: SMITH / JOHN matches both.
const AccountFields john{"SMITH", "JOHN",         "1 OAK ST", "SPRINGFIELD IL",
                         "60000", "217 555 0100", " ",        " 63"};
const AccountFields johnny{"SMITHSON", "JOHNNY",       "9 ELM ST", "SPRINGFIELD IL",
                           "60000",    "217 555 0199", " ",        " 12.5"};
const TransactionFields john_order{"JOHN", "SMITH", " 63", " 3",         "         0", " 0",
                                   " 1",   "ROSES", " ",   "03-01-1994", " 63"};
const TransactionFields johnny_order{"JOHNNY",     "SMITHSON",   " 12.5", " .5",
                                     "         0", " 0",         " 1",    "VASE",
                                     " ",          "03-02-1994", " 12.5"};
const std::string two_master =
    record_file(std::vector<TransactionFields>{john_order, johnny_order, john_order});
const std::string two_names = record_file(std::vector<AccountFields>{john, johnny});

ClearingRun& two_smiths(ClearingRun& r) {
    r.dir.write("MASTER.DAT", two_master);
    r.dir.write("NAMES.DAT", two_names);
    return r;
}

TEST(Matches, ClearingOneOfTwoAccountsThatShareAStartShowsBothAndAsks) {
    ClearingRun r;
    two_smiths(r).lines({"SMITH", "JOHN"});  // the script ends at the question
    EXPECT_EQ(r.run().end, RunResult::End::script_used_up);
    EXPECT_EQ(r.fake.row(1), " ACCOUNTS WHOSE NAMES BEGIN WITH  SMITH / JOHN");
    EXPECT_EQ(r.fake.row(5), " SMITH               JOHN                    63.00");
    EXPECT_EQ(r.fake.row(6), " SMITHSON            JOHNNY                  12.50");
    EXPECT_EQ(r.fake.row(7), "");
    EXPECT_EQ(r.fake.row(21), " 2 ACCOUNTS AND 3 TRANSACTION RECORDS WILL BE CLEARED");
    EXPECT_EQ(r.fake.row(23), " CLEAR THEM (Y/N) ?");
    EXPECT_TRUE(r.fake.screen().cursor_visible());
    EXPECT_TRUE(same_screen(r.fake.screen(), "zerobal_matches_question"));
    EXPECT_EQ(r.dir.read("MASTER.DAT"), two_master) << "changed before the answer";
    EXPECT_EQ(r.dir.read("NAMES.DAT"), two_names) << "changed before the answer";
}

// "Y" clears what was shown; "N" changes nothing and asks for the names
// again on a clean screen, where the name with its blank after it ("SMITH ")
// is that account alone. Other keys are not an answer.
TEST(Matches, TheAnswerDecides) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<TransactionFields> master_after;
        std::vector<AccountFields> names_after;
    };
    const Case cases[] = {
        {"yes",
         "SMITH\rJOHN\rY ",
         {cleared(john_order), cleared(johnny_order), cleared(john_order)},
         {cleared(john), cleared(johnny)}},
        {"lower-case yes",
         "SMITH\rJOHN\ry ",
         {cleared(john_order), cleared(johnny_order), cleared(john_order)},
         {cleared(john), cleared(johnny)}},
        {"no, then X", "SMITH\rJOHN\rNX\r", {john_order, johnny_order, john_order}, {john, johnny}},
        {"other keys, then no",
         "SMITH\rJOHN\rQ\r 1NX\r",
         {john_order, johnny_order, john_order},
         {john, johnny}},
        {"no, then the exact name",
         "SMITH\rJOHN\rNSMITH \rJOHN \rY ",
         {cleared(john_order), johnny_order, cleared(john_order)},
         {cleared(john), johnny}},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        two_smiths(r).fake.type(c.keys);
        const RunResult result = r.run();
        EXPECT_EQ(result.chained_to, "PETALYX.EXE") << c.what;
        EXPECT_EQ(r.dir.read("MASTER.DAT"), record_file(c.master_after)) << c.what;
        EXPECT_EQ(r.dir.read("NAMES.DAT"), record_file(c.names_after)) << c.what;
    }

    // After "N" the request stands again, alone on the screen.
    ClearingRun again;
    two_smiths(again).fake.type("SMITH\rJOHN\rN");
    again.run();
    EXPECT_EQ(again.fake.row(1), " CLEAR AN ACCOUNT BALANCE:");
    EXPECT_EQ(again.fake.row(5), "");
    EXPECT_EQ(again.fake.row(10), "");
    EXPECT_EQ(again.fake.screen().row(), 8);
}

// Many accounts: every one is shown, a page at a time, before the one question.
TEST(Matches, ManyAccountsArePagedBeforeTheQuestion) {
    std::vector<AccountFields> many;
    std::vector<TransactionFields> orders;
    for (int i = 0; i < 20; ++i) {
        AccountFields a = john;
        a.first = "JOHN" + std::to_string(i);
        a.balance = std::to_string(i);  // text-to-number reads it as well
        many.push_back(a);
        TransactionFields t = john_order;
        t.first = a.first;
        orders.push_back(t);
    }
    ClearingRun r;
    r.dir.write("NAMES.DAT", record_file(many));
    r.dir.write("MASTER.DAT", record_file(orders));
    std::vector<std::string> first_page;
    r.fake.on_wait = [&](int) {
        if (r.fake.row(21).starts_with(" PAGE 1 OF 2")) {
            for (int row = 5; row <= 19; ++row) first_page.push_back(r.fake.row(row));
            EXPECT_EQ(r.dir.read("NAMES.DAT"), record_file(many));
        }
    };
    r.lines({"SMITH", "JOHN"}).fake.type(" ");  // a key for the second page
    EXPECT_EQ(r.run().end, RunResult::End::script_used_up);
    ASSERT_EQ(first_page.size(), 15u);
    EXPECT_EQ(first_page[0], " SMITH               JOHN0                    0.00");
    EXPECT_EQ(first_page[14], " SMITH               JOHN14                  14.00");
    EXPECT_EQ(r.fake.row(5), " SMITH               JOHN15                  15.00");
    EXPECT_EQ(r.fake.row(9), " SMITH               JOHN19                  19.00");
    EXPECT_EQ(r.fake.row(10), "");
    EXPECT_EQ(r.fake.row(21), " 20 ACCOUNTS AND 20 TRANSACTION RECORDS WILL BE CLEARED");
    EXPECT_EQ(r.fake.row(23), " CLEAR THEM (Y/N) ?");
}

// Transactions whose account is gone (renamed in the editor) are still
// found by their names: the list says there is no account.
TEST(Matches, TransactionsWithoutAnAccount) {
    ClearingRun r;
    r.dir.write("MASTER.DAT", two_master);
    r.dir.write("NAMES.DAT", record_file(std::vector<AccountFields>{johnny}));
    r.lines({"SMITH", "JOHN "});
    r.run();
    EXPECT_EQ(r.fake.row(5), " NO ACCOUNT");
    EXPECT_EQ(r.fake.row(21), " 0 ACCOUNTS AND 2 TRANSACTION RECORDS WILL BE CLEARED");
}

// Names that match nothing say so and change nothing; the closing prompt's
// key starts PETALYX.
TEST(Matches, NamesThatMatchNothingSaySo) {
    ClearingRun r;
    two_smiths(r).lines({"SMYTH", "JOHN"}).fake.type(" ");
    EXPECT_EQ(r.run().chained_to, "PETALYX.EXE");
    EXPECT_EQ(r.dir.read("MASTER.DAT"), two_master);
    EXPECT_EQ(r.dir.read("NAMES.DAT"), two_names);
    EXPECT_EQ(r.fake.beeps, 0);

    ClearingRun shown;
    two_smiths(shown).lines({"SMYTH", "JOHN"});
    shown.run();
    EXPECT_EQ(shown.fake.row(10), " NO ACCOUNT AND NO TRANSACTION MATCHES  SMYTH / JOHN");
    EXPECT_EQ(shown.fake.row(12), " NOTHING WAS CLEARED");
    EXPECT_EQ(shown.fake.row(22), " END OF DATABASE....PRESS ANY KEY NOW >");
}

}  // namespace
}  // namespace px
