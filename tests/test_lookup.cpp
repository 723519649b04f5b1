// Account lookup: the name questions, the account search and the balance
// verification over the transactions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "petalyx/petalyx.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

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
struct Shop {
    TempDir dir;
    FakePlatform fake{dir.path()};
    Petalyx ctx{fake};

    Shop() {
        ctx.shop.sales_tax_rate = 0.05f;
        ctx.shop.ftd_discount_rate = 0.2f;
        ctx.handler = run_configuration;
    }
    void smith_shop() {
        dir.write("NAMES.DAT", records_fixture("smith_names.txt"));
        dir.write("MASTER.DAT", records_fixture("smith_master.txt"));
    }
    RunResult lookup(std::string_view last, std::string_view first, Step stop_before) {
        fake.line(last).line(first);
        return run_petalyx(ctx, fake, lookup_account, stop_before);
    }
    // CP437 text of the screen at a place.
    std::string at(int row, int col, std::size_t length) const {
        return fake.screen().text(row).substr(col - 1, length);
    }
};

struct LookupTest : ::testing::Test, Shop {};

constexpr auto stopped = RunResult::End::stopped;

TEST_F(LookupTest, ShortNamesBeepAndThreeCharactersAreEnough) {
    smith_shop();
    // Names of 1 and 2 characters (a blank counts) are asked again.
    fake.line("A").line("AB").line("SMI").line("J").line(" ").line("JO").line("JOH");
    EXPECT_EQ(run_petalyx(ctx, fake, lookup_account, show_account_card).end, stopped);

    EXPECT_EQ(fake.beeps, 5);
    EXPECT_EQ(ctx.session.typed_last, "SMI");
    EXPECT_EQ(ctx.session.typed_first, "JOH");
    EXPECT_EQ(ctx.session.account_record_number, 3);  // SMITH JOHN
}

TEST_F(LookupTest, NameQuestionsAndRatesOnTheOpeningScreen) {
    smith_shop();
    fake.line("AB");  // the script ends at the repeated last-name question
    EXPECT_EQ(run_petalyx(ctx, fake, lookup_account, show_account_card).end,
              RunResult::End::script_used_up);

    EXPECT_EQ(fake.beeps, 1);
    // The rates stand in the print zone at column 43.
    EXPECT_EQ(at(5, 23, 24), "SALES TAX       = %  5  ");
    EXPECT_EQ(at(7, 23, 25), "FTD DISCOUNT    = %  20  ");
    EXPECT_EQ(at(5, 43, 3), " 5 ");
    EXPECT_EQ(at(11, 20, 30), "ENTER (ENTIRE) LASTNAME NOW - ");
    // After the beep the prompt keeps the answer's light green.
    EXPECT_EQ(fake.screen().at(11, 20).fg, 10);
    EXPECT_EQ(fake.screen().at(1, 2).fg, 10);  // outer frame
    EXPECT_EQ(fake.screen().at(3, 18).fg, 2);  // rates box
}

TEST_F(LookupTest, FoundDisplayAndVerificationSums) {
    struct Case {
        const char* last;
        const char* first;
        double record;
        float charges, payments;
        const char* description;
        const char* date;
        const char* unverified;
    };
    // SMITH JOHN also takes in the transactions of SMITHSON JOHNNY.
    const Case cases[] = {
        {"SMITH", "JOHN", 3, 40.75f, 12.5f, "LILIES", "01-06-1994", "    30.00"},
        {"SMITHSON", "JOHNNY", 7, 12.5f, 2.5f, "PAY ON ACCT.", "01-05-1994", "    12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        Shop shop;
        shop.smith_shop();
        ASSERT_EQ(shop.lookup(c.last, c.first, show_account_card).end, stopped);
        const Petalyx& p = shop.ctx;

        const AccountSession& s = p.session;
        EXPECT_TRUE(s.account_found);
        EXPECT_TRUE(s.transactions_found);
        EXPECT_EQ(s.account_record_number, c.record);
        EXPECT_EQ(s.account_count, 7);
        EXPECT_EQ(s.transaction_count, 7);
        EXPECT_FLOAT_EQ(s.charges_total, c.charges);
        EXPECT_FLOAT_EQ(s.payments_total, c.payments);
        std::string description(c.description);
        description.resize(30, ' ');
        EXPECT_EQ(s.last_description, description);
        EXPECT_EQ(s.last_date, c.date);

        std::string last(c.last), first(c.first);
        last.resize(18, ' ');
        first.resize(18, ' ');
        EXPECT_EQ(p.names.image.last_name, last);
        EXPECT_EQ(p.names.image.first_name, first);
        EXPECT_TRUE(p.master.is_open());
        EXPECT_TRUE(p.names.is_open());

        const Console& screen = shop.fake.screen();
        EXPECT_EQ(screen.text(6).substr(32, 17), "--- F O U N D ---");
        EXPECT_EQ(screen.text(10).substr(28, 36), first + last);
        EXPECT_EQ(screen.text(13).substr(19, 46), std::string(45, '-') + " ");
        EXPECT_EQ(screen.text(15).substr(26, 31),
                  std::string("Unverified Balance = $") + c.unverified);
        EXPECT_EQ(screen.text(20).substr(25, 35), " Verifying the actual balance now! ");
        EXPECT_EQ(screen.text(18).substr(37, 11), "Working....");
        EXPECT_EQ(screen.at(18, 38).fg, 26);
        EXPECT_EQ(screen.at(15, 27).fg, 10);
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
        Shop shop;
        shop.smith_shop();
        ASSERT_EQ(shop.lookup(c.last, c.first, new_account_form).end, stopped);
        const Petalyx& p = shop.ctx;
        EXPECT_FALSE(p.session.account_found);
        // The image holds the last account record read.
        EXPECT_EQ(p.names.image.last_name, "SMITHSON          ");
        EXPECT_EQ(p.session.transaction_count, 7);
        EXPECT_EQ(p.session.account_count, 7);
    }
}

TEST_F(LookupTest, DeletedAccountIsFoundByItsMarkedName) {
    smith_shop();
    ASSERT_EQ(lookup("GREEN", "*PETE", show_account_card).end, stopped);
    EXPECT_EQ(ctx.session.account_record_number, 6);
    // Its old transactions carry PETER, which *PETE does not begin.
    EXPECT_FALSE(ctx.session.transactions_found);
}

TEST_F(LookupTest, EmptyTransactionFileGoesToTheNewAccountForm) {
    dir.write("NAMES.DAT", records_fixture("smith_names.txt"));
    ASSERT_EQ(lookup("SMITH", "JOHN", new_account_form).end, stopped);
    EXPECT_TRUE(ctx.session.account_found);  // found, but nothing to verify against
    EXPECT_EQ(ctx.session.transaction_count, 0);
}

TEST_F(LookupTest, MissingFilesAreCreatedEmpty) {
    ASSERT_EQ(lookup("SMITH", "JOHN", new_account_form).end, stopped);
    EXPECT_FALSE(ctx.session.account_found);
    EXPECT_EQ(ctx.session.account_count, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "MASTER.DAT"));
    EXPECT_TRUE(std::filesystem::exists(dir / "NAMES.DAT"));
    EXPECT_EQ(std::filesystem::file_size(dir / "NAMES.DAT"), 0u);
}

TEST_F(LookupTest, AccountWithoutTransactionsHasEmptyLastTransaction) {
    smith_shop();
    // Left over from an earlier lookup; this account has nothing of its own.
    ctx.session.last_description = "ROSES";
    ctx.session.last_date = "01-01-1994";
    ctx.session.charges_total = 99;
    ASSERT_EQ(lookup("BROWN", "ALICE", show_account_card).end, stopped);
    EXPECT_TRUE(ctx.session.account_found);
    EXPECT_FALSE(ctx.session.transactions_found);
    EXPECT_EQ(ctx.session.charges_total, 0);
    EXPECT_EQ(ctx.session.payments_total, 0);
    EXPECT_EQ(ctx.session.last_description, "");
    EXPECT_EQ(ctx.session.last_date, "");
}

TEST_F(LookupTest, DamagedTransactionFileIsScannedToItsLastWholeRecord) {
    dir.write("NAMES.DAT", records_fixture("smith_names.txt"));
    // Two whole records of BROWN ALICE, then the first 60 bytes of a third.
    std::string master = records_fixture("smith_master.txt").substr(0, 132);
    for (const char* charge : {" 4        ", " 6        ", " 500      "}) {
        std::string r = "ALICE             BROWN             ";
        r += charge;
        r.resize(132, ' ');
        master += r;
    }
    master.resize(3 * 132 + 60);
    dir.write("MASTER.DAT", master);

    ASSERT_EQ(lookup("BROWN", "ALICE", show_account_card).end, stopped);
    EXPECT_DOUBLE_EQ(ctx.session.transaction_count, 3 + 60.0 / 132);
    EXPECT_FLOAT_EQ(ctx.session.charges_total, 10);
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

}  // namespace
}  // namespace px
