// The new-year rebuild: the date and its confirmation, one brought-forward
// record per account at its record number, the erase notice, and the
// account files that give nothing or too little to rebuild from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "annuvo/annuvo.h"
#include "annuvo_shop.h"
#include "support/fake_platform.h"
#include "support/screen_check.h"

namespace px {
namespace {

// Gathers the bare file names of the folder into a set, so a comparison doesn't depend on the
// order the directory is listed in, and a leftover or extra file makes it fail just as a missing
// one does.
std::set<std::string> names_in(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// One run of the rebuild over a test folder. Keys are queued on fake before run(), because the job
// goes through all its screens inside that one call; the screen, beeps and remaining keys are read
// from fake afterwards.
struct Session {
    explicit Session(const TempDir& dir) : fake(dir.path()) {}
    RunResult run() { return run_program(ctx, fake, rebuild_for_new_year); }
    // Must stay declared before ctx: members are initialised in declaration order, and ctx is
    // built from fake.
    FakePlatform fake;
    Annuvo ctx{fake};
};

TEST(NewYearRebuild, ThreeAccountsGiveThreeBroughtForwardRecords) {
    TempDir dir;
    const std::string names = record_file(three_accounts());
    dir.write("NAMES.DAT", names);
    dir.write("MASTER.DAT", year_of_transactions());
    Session s(dir);
    s.fake.line("01-05-1995").type("Y");

    RunResult result = s.run();

    EXPECT_EQ(result.end, RunResult::End::chained);
    EXPECT_EQ(result.chained_to, "petalyx");
    const std::string master = dir.read("MASTER.DAT");
    EXPECT_EQ(master.size(), 396u);
    EXPECT_EQ(master, brought_forward_file_of(three_accounts(), "01-05-1995"));
    // Record 2 field by field: the credit carried as a negative charge.
    const std::string r2 = master.substr(132, 132);
    EXPECT_EQ(r2.substr(0, 36), text_field("J\x99RG", 18) + text_field("M\x9aLLER", 18));
    EXPECT_EQ(r2.substr(36, 10), "-12.5     ");
    EXPECT_EQ(r2.substr(46, 20), std::string(20, '\0'));
    EXPECT_EQ(r2.substr(66, 15), "0         0    ");
    EXPECT_EQ(r2.substr(81, 31), text_field("Bal. Brougt. Fwd.", 30) + std::string(1, '\0'));
    EXPECT_EQ(r2.substr(112, 20), "01-05-1995-12.5     ");
    EXPECT_EQ(dir.read("NAMES.DAT"), names);
    // The old year is kept whole, named for the year of its last record.
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"MASTER.1994", "MASTER.DAT", "NAMES.DAT"}));
    EXPECT_EQ(dir.read("MASTER.1994"), year_of_transactions());
    EXPECT_TRUE(s.fake.caps_lock() && s.fake.num_lock());
    EXPECT_EQ(s.fake.row(4), "         standby....I'm working");
    EXPECT_EQ(s.fake.row(5), "");  // the old file was there to erase
    EXPECT_EQ(s.fake.beeps, 0);
}

// Only the length of the date matters: 9 characters or none beep and ask again, 12 are cut to the
// first 10, and slashes or bytes above 127 are stored as typed. At the confirmation only a capital
// Y goes on; other keys lead back to the date question without a beep, and the first date is
// dropped.
TEST(NewYearRebuild, DateEntryAndConfirmation) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // lines end with "\r"; single keys as they are
        std::string stored;
        int beeps;
    } cases[] = {
        {"as shown", {"01-05-1995\r", "Y"}, "01-05-1995", 0},
        {"9 characters", {"01-05-199\r", "01-05-1995\r", "Y"}, "01-05-1995", 1},
        {"empty", {"\r", "01-05-1995\r", "Y"}, "01-05-1995", 1},
        {"slashes", {"01/05/1995\r", "Y"}, "01/05/1995", 0},
        {"12 characters cut", {"01-05-1995XY\r", "Y"}, "01-05-1995", 0},
        {"bytes above 127", {"\x9a\x99-05-1995\r", "Y"}, "\x9a\x99-05-1995", 0},
        {"lower-case y", {"12-31-1994\r", "y", "01-05-1995\r", "Y"}, "01-05-1995", 0},
        {"N", {"12-31-1994\r", "N", "01-05-1995\r", "Y"}, "01-05-1995", 0},
        {"Enter", {"12-31-1994\r", "\r", "01-05-1995\r", "Y"}, "01-05-1995", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("NAMES.DAT", record_file(three_accounts()));
        Session s(dir);
        for (const std::string& k : c.keys)
            if (k.size() > 1 || k == "\r")
                s.fake.type(k);
            else
                s.fake.press(k);
        RunResult result = s.run();
        // Reaching the chaining shows that the queued keys were enough to carry the job to its
        // end.
        EXPECT_EQ(result.chained_to, "petalyx") << c.name;
        EXPECT_EQ(dir.read("MASTER.DAT"), brought_forward_file_of(three_accounts(), c.stored))
            << c.name;
        EXPECT_EQ(s.fake.beeps, c.beeps) << c.name;
    }
}

TEST(NewYearRebuild, DateScreens) {
    TempDir dir;
    dir.write("NAMES.DAT", record_file(three_accounts()));
    Session asked(dir);
    asked.run();
    EXPECT_TRUE(same_screen(asked.fake.screen(), "annuvo_date_question"));

    Session typed(dir);
    typed.fake.line("01-05-1995");
    typed.run();
    EXPECT_TRUE(same_screen(typed.fake.screen(), "annuvo_date_confirmation"));

    // Too short: a beep and the date screen again, cleared.
    Session short_date(dir);
    short_date.fake.line("1-5-95");
    short_date.run();
    EXPECT_EQ(short_date.fake.beeps, 1);
    EXPECT_TRUE(same_screen(short_date.fake.screen(), "annuvo_date_question"));
    EXPECT_EQ(dir.read("MASTER.DAT"), "");  // nothing written before the confirmation
    EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.DAT"));
}

TEST(NewYearRebuild, AccountFilesGivingFewOrNoRecords) {
    const std::string names = record_file(three_accounts());
    // An account record is 129 bytes. 2 * 129 + 100 = 358 bytes hold two whole accounts and a
    // piece of the third, which is left out; 128 bytes are one short of a single account and give
    // no records.
    struct Case {
        const char* name;
        std::string names_dat;
        std::string master;  // expected afterwards
    } cases[] = {
        {"empty NAMES.DAT", "", ""},
        {"a partial last account", names.substr(0, 2 * 129 + 100),
         brought_forward_file_of({three_accounts()[0], three_accounts()[1]}, "01-05-1995")},
        {"only a fragment", names.substr(0, 128), ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("NAMES.DAT", c.names_dat);
        dir.write("MASTER.DAT", year_of_transactions());
        Session s(dir);
        s.fake.line("01-05-1995").type("Y");
        EXPECT_EQ(s.run().chained_to, "petalyx") << c.name;
        EXPECT_EQ(dir.read("MASTER.DAT"), c.master) << c.name;
        // The old transactions are replaced even when no account is found: the file stays, with
        // length 0.
        EXPECT_TRUE(std::filesystem::exists(dir / "MASTER.DAT")) << c.name;
        EXPECT_EQ(dir.read("NAMES.DAT"), c.names_dat) << c.name;
    }
}

// Each account carries what its own transactions give, in cents, a credit
// included; the stored text stays where it reads as those cents. A payment
// of 100 on 46.22 once stored 0 and the rebuild carried the 0, so the
// customer's 53.78 was gone.
TEST(NewYearRebuild, TheCarriedBalanceIsWhatTheTransactionsGive) {
    struct Case {
        const char* what;
        std::string stored;
        std::vector<std::pair<std::string, std::string>> charges_and_payments;
        std::string carried;
    };
    const std::vector<Case> cases = {
        {"a credit stored as 0", "0", {{" 46.22", "0"}, {"0", " 100"}}, "-53.78"},
        {"a credit stored", "-53.78", {{" 46.22", "0"}, {"0", " 100"}}, "-53.78"},
        {"a sum drifted in single precision",
         " 1369.804",
         {{" 1000.005", "0"}, {" 369.8", "0"}},
         " 1369.81"},
        {"sub-cent charges, as their lines print",
         " 20.012",
         {{" 10.006", "0"}, {"10.006", "0"}},
         " 20.02"},
        {"exact cents kept as stored", " 123456.78", {{" 123456.78", "0"}}, " 123456.78"},
        {"a right-justified text that reads as the sum",
         "      42.5",
         {{" 42.5", "0"}},
         "      42.5"},
        {"a balance cut to 123456.8", " 123456.8", {{" 123456.78", "0"}}, " 123456.78"},
        {"no transactions, a blank balance", "", {}, ""},
        {"no transactions, a stored balance", " 15", {}, " 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccountFields smith{"SMITH", "JOHN"}, other{"SMITH", "JOHNNY"};
        smith.balance = c.stored;
        other.balance = " 5";
        std::vector<TransactionFields> year{{"JOHNNY", "SMITH", " 5"}};
        for (const auto& [charge, payment] : c.charges_and_payments) {
            TransactionFields t{"JOHN", "SMITH", charge};
            t.payment = payment;
            if (payment != "0") t.description = "PAY ON ACCT.";
            year.push_back(t);
        }
        TempDir dir;
        dir.write("NAMES.DAT", record_file({smith, other}));
        dir.write("MASTER.DAT", record_file(year));
        Session s(dir);
        s.fake.line("01-05-1995").type("Y");
        EXPECT_EQ(s.run().chained_to, "petalyx");
        AccountFields carried = smith;
        carried.balance = c.carried;
        EXPECT_EQ(dir.read("MASTER.DAT"), brought_forward_file_of({carried, other}, "01-05-1995"));
    }
}

// Two accounts of one name share their transactions: the first carries
// them and the later one 0, so the money is carried once and each card
// shows the same sum as before. A deleted account carries its stored text.
TEST(NewYearRebuild, SharedNamesCarryOnceAndADeletedAccountAsStored) {
    AccountFields first{"SMITH", "JOHN"}, second{"SMITH", "JOHN"}, deleted{"WILSON", "*KAREN"};
    first.balance = second.balance = " 30";
    deleted.street = "DELETE";
    deleted.balance = " 15.94";
    TempDir dir;
    dir.write("NAMES.DAT", record_file({first, second, deleted}));
    dir.write("MASTER.DAT", record_file(std::vector<TransactionFields>{
                                {"JOHN", "SMITH", " 10"},
                                {"JOHN", "SMITH", " 20"},
                                {"KAREN", "WILSON", " 15.94"},
                            }));
    Session s(dir);
    s.fake.line("01-05-1995").type("Y");
    EXPECT_EQ(s.run().chained_to, "petalyx");
    second.balance = " 0";
    EXPECT_EQ(dir.read("MASTER.DAT"),
              brought_forward_file_of({first, second, deleted}, "01-05-1995"));
}

// An amount that has no cents stops the rebuild before anything is
// written, naming its record (and its charge, when the payment has none
// either).
TEST(NewYearRebuild, AnAmountOutOfRangeKeepsTheOldYear) {
    TempDir dir;
    dir.write("NAMES.DAT", record_file(three_accounts()));
    TransactionFields both{"JOHN", "SMITH", "1E+20"};
    both.payment = "1E+20";
    const std::string year =
        year_of_transactions() + record_file(std::vector<TransactionFields>{both});
    dir.write("MASTER.DAT", year);
    Session s(dir);
    s.fake.line("01-05-1995").type("Y").type(" ");
    EXPECT_EQ(s.run().chained_to, "petalyx");
    EXPECT_EQ(s.fake.row(4), "         error in execution .. returning to Petalyx");
    EXPECT_NE(s.fake.row(6).find("MASTER.DAT RECORD 4: CHARGE 1E+20 OUT OF RANGE"),
              std::string::npos)
        << s.fake.row(6);
    EXPECT_EQ(s.fake.row(7), "         MASTER.DAT IS UNCHANGED");
    EXPECT_EQ(dir.read("MASTER.DAT"), year);
    // No part of a new file is left; the failure is in the log.
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"MASTER.DAT", "NAMES.DAT", "PETALYX.LOG"}));
    EXPECT_NE(dir.read("PETALYX.LOG").find("MASTER.DAT record 4"), std::string::npos);
}

// A year large enough to be read in ranges on threads carries what one pass
// gives, with few accounts (one table of their names for every range) and
// with more accounts than transactions (a table for each range): amounts as
// their lines print, names of no account left out, shared names carried
// once. The first amount out of range in file order is the one named.
TEST(NewYearRebuild, AYearReadInRangesCarriesWhatOnePassGives) {
    // Five records a round: 12.34 and 38.245 (3825 cents as an order) for
    // JOHN SMITH, 5 and 38.245 (3824 as a payment) paid by MARY ADAMS, 99 for
    // names of no account.
    const auto round_of_five = [] {
        TransactionFields john{"JOHN", "SMITH", " 12.34"}, mary{"MARY", "ADAMS", "0"},
            nobody{"X", "NOBODY", " 99"}, john_odd{"JOHN", "SMITH", " 38.245"},
            mary_odd{"MARY", "ADAMS", "0"};
        mary.payment = " 5";
        mary_odd.payment = " 38.245";
        return record_file(std::vector<TransactionFields>{john, mary, nobody, john_odd, mary_odd});
    }();
    struct Case {
        const char* what;
        std::int64_t rounds, fillers;            // 5 records a round; accounts of no transactions
        std::vector<std::int64_t> out_of_range;  // records (from 1) given 1E+20
    };
    const Case cases[] = {
        {"few accounts", 40'000, 0, {}},
        {"more accounts than transactions", 26'400, 140'000, {}},
        {"few accounts, two amounts out of range", 40'000, 0, {190'001, 150'001}},
        {"many accounts, two amounts out of range", 26'400, 140'000, {131'001, 70'001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccountFields john{"SMITH", "JOHN"}, mary{"ADAMS", "MARY"}, filler{"FILLER", "F"};
        john.balance = mary.balance = filler.balance = " 0";
        std::vector<AccountFields> accounts{john, mary, john};
        accounts.insert(accounts.end(), static_cast<std::size_t>(c.fillers), filler);
        std::string year;
        year.reserve(static_cast<std::size_t>(c.rounds) * round_of_five.size());
        for (std::int64_t r = 0; r < c.rounds; ++r) year += round_of_five;
        const std::string wrong = transaction_record({"JOHN", "SMITH", "1E+20"});
        for (std::int64_t n : c.out_of_range)
            year.replace(static_cast<std::size_t>(n - 1) * wrong.size(), wrong.size(), wrong);
        TempDir dir;
        dir.write("NAMES.DAT", record_file(accounts));
        dir.write("MASTER.DAT", year);
        Session s(dir);
        s.fake.line("01-05-1995").type("Y").type(" ");
        EXPECT_EQ(s.run().chained_to, "petalyx");
        if (!c.out_of_range.empty()) {
            const std::string first =
                std::to_string(*std::min_element(c.out_of_range.begin(), c.out_of_range.end()));
            EXPECT_NE(s.fake.row(6).find("MASTER.DAT RECORD " + first + ": CHARGE 1E+20"),
                      std::string::npos)
                << s.fake.row(6);
            EXPECT_TRUE(dir.read("MASTER.DAT") == year);
            continue;
        }
        std::vector<AccountFields> carried = accounts;
        carried[0].balance = std::to_string(c.rounds * (1234 + 3825) / 100);
        carried[0].balance = " " + carried[0].balance;
        carried[1].balance = "-" + std::to_string(c.rounds * (500 + 3824) / 100);
        EXPECT_TRUE(dir.read("MASTER.DAT") == brought_forward_file_of(carried, "01-05-1995"));
        EXPECT_TRUE(dir.read("MASTER.1994") == year);
    }
}

// No account file to rebuild from: the year's transactions stay.
TEST(NewYearRebuild, UnreadableAccountFileKeepsTheTransactions) {
    struct Case {
        const char* name;
        bool folder;
        const char* reason;
    } cases[] = {{"missing", false, "CANNOT READ NAMES.DAT: NO SUCH FILE OR DIRECTORY"},
                 {"a folder", true, "CANNOT READ NAMES.DAT: IS A DIRECTORY"}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("MASTER.DAT", year_of_transactions());
        if (c.folder) std::filesystem::create_directory(dir / "NAMES.DAT");
        Session s(dir);
        // The space answers the failure screen, which waits for a key before PETALYX is started.
        s.fake.line("01-05-1995").type("Y").type(" ");
        RunResult result = s.run();
        EXPECT_EQ(result.chained_to, "petalyx") << c.name;
        EXPECT_EQ(s.fake.row(4), "         error in execution .. returning to Petalyx") << c.name;
        // Row 4 begins with nine blanks, so column 10 holds the first letter of the message.
        EXPECT_EQ(s.fake.screen().at(4, 10).fg, 15) << c.name;
        EXPECT_EQ(s.fake.row(6), std::string(9, ' ') + c.reason) << c.name;
        EXPECT_EQ(s.fake.row(7), "         MASTER.DAT IS UNCHANGED") << c.name;
        EXPECT_EQ(s.fake.keys_left(), 0u) << c.name;  // the key after the message
        EXPECT_EQ(dir.read("MASTER.DAT"), year_of_transactions()) << c.name;
        EXPECT_EQ(std::filesystem::is_directory(dir / "NAMES.DAT"), c.folder) << c.name;
        // The missing account file is not created by the attempt to read it.
        EXPECT_EQ(std::filesystem::exists(dir / "NAMES.DAT"), c.folder) << c.name;
    }
}

// Without an old MASTER.DAT the notice appears in row 5, but it asks for no key and the new file
// is still written.
TEST(NewYearRebuild, MissingTransactionFileGetsTheEraseNotice) {
    TempDir dir;
    dir.write("NAMES.DAT", record_file(three_accounts()));
    Session s(dir);
    s.fake.line("01-05-1995").type("Y");
    EXPECT_EQ(s.run().chained_to, "petalyx");
    EXPECT_EQ(s.fake.row(5), "File not found");
    EXPECT_TRUE(same_screen(s.fake.screen(), "annuvo_erase_notice"));
    EXPECT_EQ(dir.read("MASTER.DAT"), brought_forward_file_of(three_accounts(), "01-05-1995"));
}

// Files named in another case are the same files, replaced where they are.
TEST(NewYearRebuild, FilesFoundWhateverTheirCase) {
    TempDir dir;
    dir.write("names.dat", record_file(three_accounts()));
    dir.write("master.dat", year_of_transactions());
    Session s(dir);
    s.fake.line("01-05-1995").type("Y");
    s.run();
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"MASTER.1994", "master.dat", "names.dat"}));
    EXPECT_EQ(dir.read("MASTER.1994"), year_of_transactions());
    EXPECT_EQ(dir.read("master.dat"), brought_forward_file_of(three_accounts(), "01-05-1995"));
}

TEST(NewYearRebuild, PetalyxThatCannotBeStartedEndsTheProgram) {
    TempDir dir;
    dir.write("NAMES.DAT", record_file(three_accounts()));
    FakePlatform fake(dir.path());
    fake.chaining_fails = true;
    Annuvo ctx(fake);
    fake.line("01-05-1995").type("Y").type(" ");
    RunResult result = run_program(ctx, fake, rebuild_for_new_year);
    EXPECT_EQ(result.end, RunResult::End::exited);
    EXPECT_EQ(result.exit_code, 1);
    // The attempt is recorded although it failed, so this proves PETALYX was tried once and not
    // again.
    EXPECT_EQ(fake.chained, std::vector<std::string>{"petalyx"});
    EXPECT_EQ(fake.row(11), "   CANNOT START PETALYX");
    EXPECT_EQ(fake.row(12), "   FILE NOT FOUND: PETALYX");
    // The new file is in place before the chaining is tried, so a failure there doesn't undo the
    // rebuild.
    EXPECT_EQ(dir.read("MASTER.DAT"), brought_forward_file_of(three_accounts(), "01-05-1995"));
}

}  // namespace
}  // namespace px
