// Account lookup: the name questions, the account search and the balance
// verification over the transactions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "screen/line_input.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

// A fixture file of one record per text line, as the record file bytes.
std::string records_fixture(const std::string& name) {
    std::ifstream in(std::string(PETALYX_FIXTURES) + "/card/" + name);
    EXPECT_TRUE(in) << name;
    std::string bytes, line;
    while (std::getline(in, line)) bytes += line;
    return bytes;
}

// A shop whose lookups the tests run; one per case of a table.
struct LookupShop : Shop {
    void smith_shop() {
        dir.write("NAMES.DAT", records_fixture("smith_names.txt"));
        dir.write("MASTER.DAT", records_fixture("smith_master.txt"));
    }
    RunResult lookup(std::string_view last, std::string_view first, Step stop_before) {
        fake.line(last).line(first);
        return run(lookup_account, stop_before);
    }
};

struct LookupTest : ::testing::Test, LookupShop {};

constexpr auto stopped = RunResult::End::stopped;
constexpr auto used_up = RunResult::End::script_used_up;

// The account card's lines of an account and its verified totals; the last
// description as the card shows it (30 characters, or none at all).
void expect_card(const Shop& shop, std::string_view names, std::string_view charges,
                 std::string_view payments, std::string_view balance, std::string_view date,
                 std::string_view description) {
    EXPECT_EQ(shop.at(3, 27, 36), names);
    EXPECT_EQ(shop.at(18, 35, 40), "TO DATE ACCT. CHARGES -----   $" + std::string(charges));
    EXPECT_EQ(shop.at(20, 35, 40), "TO DATE PAYMENTS ----------   $" + std::string(payments));
    EXPECT_EQ(shop.at(22, 35, 40), "TO DATE BALANCE OF ACCT. --   $" + std::string(balance));
    EXPECT_EQ(shop.at(16, 35, 40), "LAST TRANSACTION  ---------   " + text_field(date, 10));
    EXPECT_EQ(shop.at(12, 44, 34), text_field("[ " + std::string(description) + " ]", 34));
}

TEST_F(LookupTest, ShortNamesBeepAndThreeCharactersAreEnough) {
    smith_shop();
    // Names of 1 and 2 characters (a blank counts) are asked again.
    fake.line("A").line("AB").line("SMI").line("J").line(" ").line("JO").line("JOH");
    // SMI and JOH begin SMITH JOHN and SMITHSON JOHNNY: the first line.
    fake.line("1");
    EXPECT_EQ(run(lookup_account).end, used_up);  // waits at the card

    EXPECT_EQ(fake.beeps, 5);
    // SMITH JOHN's own records are added up, not those of SMITHERS JOAN or
    // SMITHSON JOHNNY.
    expect_card(*this, "SMITH             JOHN              ", "    28.25", "    10.00",
                "    18.25", "01-06-1994", text_field("LILIES", 30));
}

// Esc at either name question is the way back to the main menu: nothing is
// searched, no file is opened or made, whatever was typed before it.
TEST(LookupLeaving, EscAtEitherNameQuestionReturnsToTheMainMenu) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // whole answers before the Esc
        std::string typed;               // typed into the question Esc leaves
        int beeps;
    };
    const Case cases[] = {
        {"last name, nothing typed", {}, "", 0},
        {"last name, half typed", {}, "SMI", 0},
        {"after a short last name", {"SM"}, "", 1},
        {"first name", {"SMITH"}, "JO", 0},
        {"after a short first name", {"SMITH", "J"}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LookupShop shop;
        for (const std::string& l : c.lines) shop.fake.line(l);
        shop.fake.type(c.typed).press(key::escape);
        EXPECT_EQ(shop.run(lookup_account, enter_main_menu).end, stopped);
        EXPECT_EQ(shop.fake.keys_left(), 0u);
        EXPECT_EQ(shop.fake.beeps, c.beeps);
        EXPECT_FALSE(std::filesystem::exists(shop.dir / "NAMES.DAT"));
        EXPECT_FALSE(std::filesystem::exists(shop.dir / "MASTER.DAT"));
        EXPECT_FALSE(shop.ctx.master.file.is_open());
    }
}

// Esc inside other answers still clears the line typed so far.
TEST(LookupLeaving, EscElsewhereStillClearsTheLine) {
    TempDir dir;
    FakePlatform fake(dir.path());
    fake.type("ROSES").press(key::escape).line("LILIES");
    EXPECT_EQ(line_input(fake, ""), "LILIES");
}

TEST_F(LookupTest, NameQuestionsAndRatesOnTheOpeningScreen) {
    smith_shop();
    fake.line("AB");  // the script ends at the repeated last-name question
    EXPECT_EQ(run(lookup_account, show_account_card).end, used_up);

    EXPECT_EQ(fake.beeps, 1);
    // The rates stand in the print zone at column 43.
    EXPECT_EQ(at(5, 23, 24), "SALES TAX       = %  5  ");
    EXPECT_EQ(at(7, 23, 25), "FTD DISCOUNT    = %  20  ");
    EXPECT_EQ(at(5, 43, 3), " 5 ");
    EXPECT_EQ(at(11, 20, 30), "ENTER (ENTIRE) LASTNAME NOW - ");
    // After the beep the prompt keeps the answer's light green.
    EXPECT_EQ(fg(11, 20), 10);
    EXPECT_EQ(fg(1, 2), 10);  // outer frame
    EXPECT_EQ(fg(3, 18), 2);  // rates box
}

TEST_F(LookupTest, FoundDisplayAndVerificationSums) {
    struct Case {
        const char* last;
        const char* first;
        const char* names;  // as the card shows them
        const char* charges;
        const char* payments;
        const char* balance;
        const char* description;
        const char* date;
        const char* unverified;
    };
    // Each sums its own transactions: SMITHSON JOHNNY's names begin with
    // SMITH JOHN's, but his records are not SMITH JOHN's.
    const Case cases[] = {
        {"SMITH", "JOHN", "SMITH             JOHN              ", "    28.25", "    10.00",
         "    18.25", "LILIES", "01-06-1994", "    30.00"},
        {"SMITHSON", "JOHNNY", "SMITHSON          JOHNNY            ", "    12.50", "     2.50",
         "    10.00", "PAY ON ACCT.", "01-05-1994", "    12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        LookupShop shop;
        shop.smith_shop();
        ASSERT_EQ(shop.lookup(c.last, c.first, show_account_card).end, stopped);

        // The found account while its balance is verified.
        const std::string first = text_field(c.first, 18), last = text_field(c.last, 18);
        EXPECT_EQ(shop.at(6, 33, 17), "--- F O U N D ---");
        EXPECT_EQ(shop.at(10, 29, 36), first + last);
        EXPECT_EQ(shop.at(13, 20, 46), std::string(45, '-') + " ");
        EXPECT_EQ(shop.at(15, 27, 31), std::string("Unverified Balance = $") + c.unverified);
        EXPECT_EQ(shop.at(20, 26, 35), " Verifying the actual balance now! ");
        EXPECT_EQ(shop.at(18, 38, 11), "Working....");
        EXPECT_EQ(shop.fg(18, 38), 26);
        EXPECT_EQ(shop.fg(15, 27), 10);

        // The card then shows the verified totals and the last transaction.
        EXPECT_EQ(shop.run(show_account_card).end, used_up);
        expect_card(shop, c.names, c.charges, c.payments, c.balance, c.date,
                    text_field(c.description, 30));
    }
}

TEST_F(LookupTest, NamesThatFindNoAccountGoToTheNewAccountForm) {
    struct Case {
        const char* last;
        const char* first;
    };
    const Case cases[] = {
        {"smith", "john"},   // exact case
        {"GREEN", "PETE"},   // deleted: the stored first name is *PETE
        {"SMITH", "JOHNS"},  // longer than the stored name
        {"NOBODY", "ATALL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last) + " " + c.first);
        LookupShop shop;
        shop.smith_shop();
        ASSERT_EQ(shop.lookup(c.last, c.first, new_account_form).end, stopped);
        EXPECT_EQ(shop.fake.dump().find("F O U N D"), std::string::npos) << shop.fake.dump();
    }
}

TEST_F(LookupTest, DeletedAccountIsFoundByItsMarkedName) {
    smith_shop();
    ASSERT_EQ(lookup("GREEN", "*PETE", enter_main_menu).end, used_up);  // at the card
    // Its old transactions carry PETER, which *PETE does not begin.
    expect_card(*this, "GREEN             *PETE             ", "     0.00", "     0.00",
                "     0.00", "", "");
}

TEST_F(LookupTest, EmptyTransactionFileGoesToTheNewAccountForm) {
    dir.write("NAMES.DAT", records_fixture("smith_names.txt"));
    ASSERT_EQ(lookup("SMITH", "JOHN", new_account_form).end, stopped);
    // Found, but there is nothing to verify against.
    EXPECT_EQ(at(6, 33, 17), "--- F O U N D ---");
    EXPECT_EQ(at(15, 27, 31), "Unverified Balance = $    30.00");
}

TEST_F(LookupTest, MissingFilesAreCreatedEmpty) {
    ASSERT_EQ(lookup("SMITH", "JOHN", new_account_form).end, stopped);
    EXPECT_TRUE(std::filesystem::exists(dir / "MASTER.DAT"));
    EXPECT_TRUE(std::filesystem::exists(dir / "NAMES.DAT"));
    EXPECT_EQ(std::filesystem::file_size(dir / "NAMES.DAT"), 0u);
}

TEST_F(LookupTest, AccountWithoutTransactionsHasEmptyLastTransaction) {
    smith_shop();
    // An earlier lookup in the same run leaves SMITH JOHN's totals behind;
    // BROWN ALICE has no transactions of her own.
    ASSERT_EQ(lookup("SMITH", "JOHN", enter_main_menu).end, used_up);
    ASSERT_EQ(lookup("BROWN", "ALICE", enter_main_menu).end, used_up);
    expect_card(*this, "BROWN             ALICE             ", "     0.00", "     0.00",
                "     0.00", "", "");
    EXPECT_EQ(at(11, 44, 34), "LAST TRANSACTION WAS :            ");
}

TEST_F(LookupTest, DamagedTransactionFileIsScannedToItsLastWholeRecord) {
    dir.write("NAMES.DAT", records_fixture("smith_names.txt"));
    // Two whole records of BROWN ALICE, then the first 60 bytes of a third.
    std::string master = records_fixture("smith_master.txt").substr(0, 132);
    for (const char* charge : {" 4", " 6", " 500"})
        master += transaction_record({"ALICE", "BROWN", charge, "", "", "", "", "", "", "", ""});
    master.resize(3 * 132 + 60);
    dir.write("MASTER.DAT", master);

    ASSERT_EQ(lookup("BROWN", "ALICE", enter_main_menu).end, used_up);
    expect_card(*this, "BROWN             ALICE             ", "    10.00", "     0.00",
                "    10.00", "", std::string(30, ' '));
}

// A record whose number is out of range stops the lookup with its file and
// record number on the screen, then the main menu; nothing is written.
TEST_F(LookupTest, ARecordThatCannotBeReadIsNamed) {
    struct Case {
        const char* what;
        std::string names, master;
        const char* shown;
    };
    const std::string account = records_fixture("smith_names.txt").substr(0, 129);
    std::string bad_balance = account;
    bad_balance.replace(119, 10, "9E+999999 ");
    std::string order = "MARY              JONES             9E+999999 ";
    order.resize(132, ' ');
    const std::vector<Case> cases = {
        {"the account's balance", bad_balance, order,
         "CANNOT READ NAMES.DAT RECORD 1: BALANCE 9E+999999 OUT OF RANGE"},
        {"an order's charge", account, std::string(132, ' ') + order,
         "CANNOT READ MASTER.DAT RECORD 2: CHARGE 9E+999999 OUT OF RANGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop shop;
        shop.dir.write("NAMES.DAT", c.names);
        shop.dir.write("MASTER.DAT", c.master);
        shop.fake.line(AccountRecord::decode(c.names).last_name.substr(0, 5));
        shop.fake.line(AccountRecord::decode(c.names).first_name.substr(0, 5)).type("k");
        std::string shown;
        shop.fake.on_wait = [&](int) { shown += shop.fake.row(11); };
        EXPECT_EQ(run_petalyx(shop.ctx, shop.fake, lookup_account, enter_main_menu).end, stopped);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), c.names);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), c.master);
    }
}

// NAMES.DAT as a statement run leaves it, sorted on the first two letters
// only: each longer name stands before the one it begins with.
const std::vector<AccountFields> sorted_accounts = {
    {"LEE", "ANNA", "5 ELM ST", "SALEM OR", "97301", "503 555 0101", " ", " 40"},
    {"LEE", "ANN", "9 ASH ST", "SALEM OR", "97301", "503 555 0102", " ", " 15.5"},
    {"SMITHSON", "JOHNNY", "77 BIRCH RD", "DOVER DE", "19901", "302 555 0142", " ", " 12.5"},
    {"SMITH", "JOHN", "12 MAIN ST", "SPRINGFIELD IL", "62701", "217 555 0100", " ", " 49.63"},
};
const std::vector<TransactionFields> sorted_transactions = {
    {"ANNA", "LEE", " 40", "0", "0", "0", " 1", "LILIES", " ", "01-04-1994", " 40"},
    {"ANN", "LEE", " 15.5", "0", "0", "0", " 1", "TULIPS", " ", "01-05-1994", " 15.5"},
    {"JOHNNY", "SMITHSON", " 12.5", "0", "0", "0", " 1", "FERNS", " ", "01-06-1994", " 12.5"},
    {"JOHN", "SMITH", " 49.63", "0", "0", "0", " 3", "ROSES", " ", "01-07-1994", " 49.63"},
};

struct SortedShop : LookupShop {
    SortedShop() {
        dir.write("NAMES.DAT", record_file(sorted_accounts));
        dir.write("MASTER.DAT", record_file(sorted_transactions));
    }
};

// Typed names that are an account's whole names find that account wherever
// it stands, not the first one whose names begin with them.
TEST(FindingAnAccount, WholeNamesFindTheirAccountWhereverItStands) {
    struct Case {
        const char* last;
        const char* first;
        const char* unverified;
        const char* balance;
        const char* description;
    };
    const Case cases[] = {
        {"SMITH", "JOHN", "    49.63", "    49.63", "ROSES"},
        {"LEE", "ANN", "    15.50", "    15.50", "TULIPS"},
        {"SMITHSON", "JOHNNY", "    12.50", "    12.50", "FERNS"},
        {"LEE", "ANNA", "    40.00", "    40.00", "LILIES"},
        // Trailing blanks are the field's own.
        {"SMITH ", "JOHN  ", "    49.63", "    49.63", "ROSES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last) + "/" + c.first);
        SortedShop shop;
        ASSERT_EQ(shop.lookup(c.last, c.first, show_account_card).end, stopped);
        const std::string last = text_field(c.last, 18), first = text_field(c.first, 18);
        EXPECT_EQ(shop.at(6, 33, 17), "--- F O U N D ---");
        EXPECT_EQ(shop.at(10, 29, 36), first + last);
        EXPECT_EQ(shop.at(15, 27, 31), std::string("Unverified Balance = $") + c.unverified);
        EXPECT_EQ(shop.run(show_account_card).end, used_up);
        expect_card(shop, last + first, c.balance, "     0.00", c.balance, shop.at(16, 65, 10),
                    text_field(c.description, 30));
    }
}

// Names that begin several accounts' names, none whole: the accounts are
// listed with street and stored balance, and the clerk takes one by its
// line, opens a new account under the typed names, or goes back.
TEST(FindingAnAccount, SeveralAccountsBeginningSoAreListedToPick) {
    {
        SortedShop shop;
        shop.fake.line("SMI").line("JOH");
        EXPECT_EQ(shop.run(lookup_account).end, used_up);  // at the question
        EXPECT_TRUE(same_screen(shop.fake.screen(), "lookup_matches"));
    }
    struct Case {
        const char* answers;  // after the names
        Step next;
        const char* found;  // the found display's names, or none
        int beeps;
    };
    const Case cases[] = {
        {"2\r", show_account_card, "JOHN              SMITH             ", 0},
        {"1\r", show_account_card, "JOHNNY            SMITHSON          ", 0},
        {"3\r0\rQ\r1\r", show_account_card, "JOHNNY            SMITHSON          ", 3},
        {"N\r", new_account_form, nullptr, 0},
        {"X\r", enter_main_menu, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        SortedShop shop;
        shop.fake.line("SMI").line("JOH").type(c.answers);
        ASSERT_EQ(shop.run(lookup_account, c.next).end, stopped);
        EXPECT_EQ(shop.fake.beeps, c.beeps);
        if (c.found == nullptr) {
            EXPECT_EQ(shop.fake.dump().find("F O U N D"), std::string::npos) << shop.fake.dump();
            continue;
        }
        EXPECT_EQ(shop.at(6, 33, 17), "--- F O U N D ---");
        EXPECT_EQ(shop.at(10, 29, 36), c.found);
        EXPECT_EQ(shop.at(18, 38, 11), "Working....");
    }
}

// With SMITHSON JOHNNY alone, SMITH / JOHN is still a customer of its own:
// the one account whose names begin so is offered, and a new account can be
// opened under the typed names beside it.
TEST(FindingAnAccount, SmithJohnCanBeOpenedBesideSmithson) {
    Shop shop;
    const std::vector<AccountFields> smithson = {sorted_accounts[2]};
    const std::vector<TransactionFields> smithson_order = {sorted_transactions[2]};
    shop.dir.write("NAMES.DAT", record_file(smithson));
    shop.dir.write("MASTER.DAT", record_file(smithson_order));
    shop.fake.type("1SMITH\rJOHN\r");
    std::string list;
    shop.fake.on_wait = [&](int) {
        if (list.empty() && shop.fake.row(22).find("WHICH LINE?") != std::string::npos)
            list = shop.fake.row(5);
    };
    shop.fake.type("N\rY\r12 MAIN ST\rSPRINGFIELD IL\r62701\r217 555 0100\r");
    shop.fake.type("3\rROSES\rN\r15\r2.38\r0\rY\r");
    EXPECT_EQ(shop.run(enter_main_menu).end, used_up);
    EXPECT_EQ(list,
              "   1) SMITHSON          JOHNNY             77 BIRCH RD                  12.50");

    const std::string names = shop.dir.read("NAMES.DAT");
    ASSERT_EQ(names.size(), 2 * AccountRecord::size);
    EXPECT_EQ(names.substr(0, AccountRecord::size), account_record(sorted_accounts[2]));
    EXPECT_EQ(names.substr(AccountRecord::size, 36),
              text_field("SMITH", 18) + text_field("JOHN", 18));
    const std::string master = shop.dir.read("MASTER.DAT");
    ASSERT_EQ(master.size(), 2 * TransactionRecord::size);
    EXPECT_EQ(master.substr(0, TransactionRecord::size),
              transaction_record(sorted_transactions[2]));
    EXPECT_EQ(master.substr(TransactionRecord::size, 36),
              text_field("JOHN", 18) + text_field("SMITH", 18));
}

// One account per name: typed names too long for the fields, that would be
// stored as another account's names, are refused and asked again.
TEST(FindingAnAccount, NamesStoredAsAnotherAccountsAreRefused) {
    Shop shop;
    const std::vector<AccountFields> accounts = {{"ABCDEFGHIJKLMNOPQR", "JOHN"}};
    shop.dir.write("NAMES.DAT", record_file(accounts));
    shop.dir.write("MASTER.DAT", transaction_record({"JOHN", "ABCDEFGHIJKLMNOPQR", " 10"}));
    shop.fake.line("ABCDEFGHIJKLMNOPQRS").line("JOHN");
    std::string refused;
    shop.fake.on_wait = [&](int) {
        if (refused.empty() && shop.fake.row(14).find("PRESS ANY KEY") != std::string::npos)
            refused = shop.fake.row(11) + "|" + shop.fake.row(14);
    };
    shop.fake.type("k");
    EXPECT_EQ(shop.run(lookup_account).end, used_up);  // at the last-name question again
    EXPECT_EQ(refused, std::string(16, ' ') + "AN ACCOUNT OF THIS NAME EXISTS: ADD AN INITIAL|" +
                           std::string(23, ' ') + "PRESS ANY KEY TO ENTER THE NAMES");
    EXPECT_EQ(shop.fake.beeps, 1);
    EXPECT_EQ(shop.at(11, 20, 30), "ENTER (ENTIRE) LASTNAME NOW - ");
    EXPECT_EQ(shop.dir.read("NAMES.DAT"), record_file(accounts));
}

// One record of MASTER.DAT overwritten and the file cut 70 bytes short:
// the card adds what is left (50.50 of 92.57) and says, in the warning's
// colour, how many records the repair would drop; the count is the
// repair's own (a place a repair left is no damage, a partial last record
// is one).
TEST_F(LookupTest, CardNamesTheDamagedRecordsOfTheTransactionFile) {
    const DamagedShop damaged = damaged_oneil_shop();
    const std::string notice = "MASTER.DAT HAS 2 DAMAGED RECORDS: RUN UTILITIES 7";
    struct Case {
        const char* what;
        std::string master, notice;
    };
    const std::string whole = damaged.master.substr(0, 21 * 132);
    const Case cases[] = {
        {"the damaged shop", damaged.master, notice},
        {"a partial last record only", whole + damaged.master.substr(22 * 132),
         "MASTER.DAT HAS 1 DAMAGED RECORD: RUN UTILITIES 7"},
        {"the place a repair left", whole + std::string(132, '\0'), ""},
        {"whole records", whole, ""},
    };
    for (const Case& c : cases) {
        LookupShop shop;
        shop.dir.write("NAMES.DAT", damaged.names);
        shop.dir.write("MASTER.DAT", c.master);
        ASSERT_EQ(shop.lookup("O'NEIL", "PATRICK", enter_main_menu).end, used_up) << c.what;
        EXPECT_EQ(shop.at(22, 35, 40), "TO DATE BALANCE OF ACCT. --   $    50.50") << c.what;
        EXPECT_EQ(shop.at(2, 5, 54), text_field(c.notice, 54)) << c.what;
        if (!c.notice.empty()) {
            EXPECT_EQ(shop.fg(2, 5), 26) << c.what;
        }
    }
}

// SMITH JOHN and SMITHSON JOHNNY, whose names begin with his: the card, the
// balance an order stores and his statement hold his own transactions only,
// all three the same figure.
TEST(OwnTransactions, SmithIsNotBilledForSmithson) {
    Shop shop;
    shop.dir.write("NAMES.DAT", records_fixture("smith_names.txt"));
    shop.dir.write("MASTER.DAT", records_fixture("smith_master.txt"));
    shop.dir.write("INVDATE.DAT", "02-10-1994\r\n");
    const std::string smithson_account = records_fixture("smith_names.txt").substr(6 * 129, 129);

    // The lookup, an order of 3 ROSES at 10 with 4 delivery (35.50), back to
    // the menu; then the statement run, printed at once.
    shop.fake.type("1SMITH\rJOHN\rTO3\rROSES\rN\r10\r0\r4\rYN");
    shop.fake.type("2Y");
    std::string card;
    shop.fake.on_wait = [&](int) {
        if (card.empty() && shop.fake.row(22).find("TO DATE BALANCE OF ACCT.") != std::string::npos)
            card = shop.fake.dump();
    };
    EXPECT_EQ(shop.run(enter_main_menu).end, used_up);

    // 20 + 8.25 charged, 10 paid: SMITHSON's 12.50 and 2.50 are not his.
    ASSERT_FALSE(card.empty());
    EXPECT_NE(card.find("TO DATE ACCT. CHARGES -----   $    28.25"), std::string::npos) << card;
    EXPECT_NE(card.find("TO DATE PAYMENTS ----------   $    10.00"), std::string::npos) << card;
    EXPECT_NE(card.find("TO DATE BALANCE OF ACCT. --   $    18.25"), std::string::npos) << card;
    EXPECT_NE(card.find("LAST TRANSACTION WAS :01-06-1994"), std::string::npos) << card;

    // 18.25 + 35.50 stored in the order and in his account.
    const std::string names = shop.dir.read("NAMES.DAT");
    const std::size_t smith = names.find("SMITH             JOHN");
    ASSERT_NE(smith, std::string::npos);
    EXPECT_EQ(names.substr(smith + 119, 10), text_field(" 53.75", 10));
    const std::string master = shop.dir.read("MASTER.DAT");
    EXPECT_EQ(master.substr(master.size() - 132, 36),
              text_field("JOHN", 18) + text_field("SMITH", 18));
    EXPECT_EQ(master.substr(master.size() - 10), text_field(" 53.75", 10));
    // SMITHSON JOHNNY's account is as it was.
    EXPECT_NE(names.find(smithson_account), std::string::npos);

    // His statement comes to the balance stored.
    const std::string& printed = shop.fake.printed;
    const std::size_t statement = printed.find("JOHN              SMITH             ");
    ASSERT_NE(statement, std::string::npos) << printed;
    const std::size_t foot = printed.find("BALANCE ** DUE ** TO DATE IS", statement);
    ASSERT_NE(foot, std::string::npos);
    EXPECT_EQ(printed.substr(foot, 50), "BALANCE ** DUE ** TO DATE IS    *** $   53.75 ***\r");
}

}  // namespace
}  // namespace px
