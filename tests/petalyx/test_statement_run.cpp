/*
 * Runs the month-end statement run against a shop folder built for each test, with scripted keys
 * and a fixed date, and checks screen, files, beeps and print jobs. The run reads INVDATE.DAT
 * first and asks for confirmation if its month is today's. Past that point it sorts NAMES.DAT,
 * leaves the order in PRTNDX.DAT and asks whether to print. INVDATE.DAT gets today's date when
 * printing goes ahead, or at the start if it was missing or empty. Keys must be typed before the
 * run starts; a run that wants one more ends as script_used_up, which tests use to stop at a
 * question.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "petalyx/menus.h"
#include "petalyx/month_end.h"
#include "store/files.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"
#include "support/statement_reference.h"

namespace px {
namespace {

// An account of the shop; only the names and the street matter shop.dir.
std::string account(std::string last, std::string first, std::string street = "1 OAK ST") {
    // The last field is the balance. Tests that also write MASTER.DAT must give each such account
    // transactions that come to 10, or the data check would have more to report.
    return account_record({std::move(last), std::move(first), std::move(street), "SPRINGFIELD IL",
                           "60000", "800 555 1234", " ", " 10"});
}

// The exact bytes expected in PRTNDX.DAT: each number has a space on both sides and a CR LF after
// it, so {4, 12} gives " 4 \r\n 12 \r\n".
std::string index_lines(const std::vector<std::int64_t>& numbers) {
    std::string out;
    for (auto n : numbers) out += " " + std::to_string(n) + " \r\n";
    return out;
}

// A shop at the statement run, on 03-15-1994.
struct RunShop : Shop {
    // A month of 03 decides whether a test meets the confirmation: a stored 03-01-1994 brings it
    // up, a stored 02-10-1994 goes straight to sorting.
    RunShop() { fake.date = "03-15-1994"; }
    RunResult run() { return Shop::run(statement_run, enter_main_menu); }
    std::string row(int r) const { return fake.screen().text(r); }
};

// The fixture is itself a shop, so a test with one scenario uses dir, fake and run() directly.
// Tests that loop over cases build a RunShop in each pass instead, so that files, typed keys and
// beep counts don't carry over from one case to the next.
class StatementRun : public ::testing::Test, protected RunShop {
protected:
    // Five accounts of the example: last names SM, JO, SM, AB, JO.
    std::vector<std::string> five() const {
        // The run must put these in the order 4, 2, 5, 3, 1: ABBOT, JONES, JOHNSON, SMALL, SMITH.
        // JONES comes before JOHNSON, so this is not a full alphabetical order, and changing a
        // name or its position here changes what several tests expect.
        return {account("SMITH", "JOHN"), account("JONES", "ANN"), account("SMALL", "TOM"),
                account("ABBOT", "EVE"), account("JOHNSON", "BOB")};
    }
    // Builds the expected content of an account file from record numbers, which count from 1 as in
    // PRTNDX.DAT: {4, 2} gives the fourth record followed by the second. A number of 0 or one past
    // the last record would read outside the vector.
    static std::string joined(const std::vector<std::string>& records,
                              const std::vector<int>& numbers) {
        std::string out;
        for (int n : numbers) out += records[static_cast<std::size_t>(n - 1)];
        return out;
    }
};

TEST_F(StatementRun, MissingOrEmptyDateFileIsCreatedAndTheRunAsks) {
    // First pass without INVDATE.DAT, second with an empty one. In both the run stores today's
    // date and then compares against it, so the months are equal and the question comes up even
    // though nothing was printed before.
    for (bool present : {false, true}) {
        RunShop shop;
        shop.fake.date = "03-15-1994";
        shop.dir.write("NAMES.DAT", account("SMITH", "JOHN"));
        if (present) shop.dir.write("INVDATE.DAT", "");
        shop.fake.type("N");
        auto result = shop.run();
        EXPECT_EQ(result.end, RunResult::End::stopped);
        // The date is on disk although the answer was N: it is written before the question is
        // asked.
        EXPECT_EQ(shop.dir.read("INVDATE.DAT"), "03-15-1994\r\n");
        const std::string line = shop.row(10);
        // Offsets in the row's text count from 0 while at() counts columns from 1, so offset 18 is
        // the column 19 used with at() in the next test. The length 40 is 30 characters of text
        // plus the 10 of the date.
        EXPECT_EQ(line.substr(18, 40), "Last invoices were printed on 03-15-1994");
        EXPECT_EQ(line[8], '\xba');  // the box frame
        EXPECT_EQ(line[69], '\xba');
        EXPECT_EQ(shop.at(14, 30, 20), "<<< CONTINUE Y/N >>>");
        EXPECT_EQ(shop.fake.beeps, 0);
        // Stopping at the confirmation comes before any sorting, so there is no index and the
        // account file is untouched.
        EXPECT_FALSE(std::filesystem::exists(shop.dir / "PRTNDX.DAT"));
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), account("SMITH", "JOHN"));
    }
}

TEST_F(StatementRun, OnlyTheMonthOfTheLastRunIsCompared) {
    struct Case {
        const char* stored;
        const char* today;
        // The first pair is almost a year apart but both dates are in month 03, so the run asks.
        // The second pair is one day apart, yet 02 differs from 03 and it does not ask.
        bool asks;
    } cases[] = {{"03-28-1994", "03-02-1995", true}, {"02-28-1995", "03-01-1995", false}};
    for (const Case& c : cases) {
        RunShop shop;
        shop.fake.date = c.today;
        shop.dir.write("INVDATE.DAT", std::string(c.stored) + "\r\n");
        shop.dir.write("NAMES.DAT", account("SMITH", "JOHN"));
        shop.run();  // waits for a key
        if (c.asks) {
            EXPECT_EQ(shop.at(10, 19, 40), std::string("Last invoices were printed on ") + c.stored)
                << c.stored;
        } else {
            EXPECT_EQ(shop.at(11, 18, 43), "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N ")
                << c.stored;
        }
        // The index shows how far the run got: it exists once the sort is done and is absent while
        // the confirmation still waits.
        EXPECT_EQ(std::filesystem::exists(shop.dir / "PRTNDX.DAT"), !c.asks) << c.stored;
        EXPECT_EQ(shop.dir.read("INVDATE.DAT"), std::string(c.stored) + "\r\n");
    }
}

TEST_F(StatementRun, ConfirmationAndPrintNowScreens) {
    dir.write("INVDATE.DAT", "03-01-1994\r\n");
    dir.write("NAMES.DAT", account("SMITH", "JOHN"));
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_TRUE(same_screen(fake.screen(), "statement_confirmation"));
    // The first run printed nothing, so INVDATE.DAT still holds month 03 and the second run asks
    // again. The Y answers that question, and the script then runs out at the print question.
    fake.type("Y");
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_TRUE(same_screen(fake.screen(), "statement_print_now"));
}

TEST_F(StatementRun, ConfirmationKeys) {
    struct Case {
        const char* key;
        bool continues;
        int beeps;
    } cases[] = {{"Y", true, 0}, {"N", false, 0}, {"y", false, 1}, {"X", false, 1}};
    for (const Case& c : cases) {
        RunShop shop;
        shop.dir.write("INVDATE.DAT", "03-01-1994\r\n");
        shop.dir.write("NAMES.DAT", joined(five(), {1, 2, 3, 4, 5}));
        shop.fake.type(c.key);
        auto result = shop.run();
        EXPECT_EQ(shop.fake.beeps, c.beeps) << c.key;
        if (c.continues) {
            EXPECT_EQ(result.end, RunResult::End::script_used_up) << c.key;
            // The sorted file is already in place although the print question has not been
            // answered.
            EXPECT_EQ(shop.dir.read("NAMES.DAT"), joined(five(), {4, 2, 5, 3, 1}));
        } else {
            EXPECT_EQ(result.end, RunResult::End::stopped) << c.key;
            EXPECT_EQ(shop.dir.read("NAMES.DAT"), joined(five(), {1, 2, 3, 4, 5})) << c.key;
            EXPECT_FALSE(std::filesystem::exists(shop.dir / "PRTNDX.DAT")) << c.key;
        }
        EXPECT_EQ(shop.dir.read("INVDATE.DAT"), "03-01-1994\r\n");
    }
}

TEST_F(StatementRun, SortsIntoPrintOrderAndDropsDeletedAccounts) {
    auto records = five();
    // The last name stays SMALL, so the record sorts to the same place as before and only the
    // deletion differs from the plain five.
    records[2] = account("SMALL", "*TOM", "DELETE");
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    dir.write("NAMES.DAT", joined(records, {1, 2, 3, 4, 5}));
    fake.type("N");

    auto result = run();

    EXPECT_EQ(result.end, RunResult::End::stopped);
    // The deleted account keeps its place in the index but leaves the file.
    EXPECT_EQ(dir.read("PRTNDX.DAT"), " 4 \r\n 2 \r\n 5 \r\n 3 \r\n 1 \r\n");
    // The index has five lines but the file four records: the index numbers refer to positions
    // before the run, not to the sorted file.
    EXPECT_EQ(dir.read("NAMES.DAT"), joined(records, {4, 2, 5, 1}));
    EXPECT_FALSE(std::filesystem::exists(dir / "NAMES2.DAT"));
    EXPECT_EQ(at(11, 18, 43), "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N ");
    EXPECT_EQ(fake.beeps, 0);
    EXPECT_EQ(fake.print_jobs, 0);
    EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n");
    // The sorted copy replaces NAMES.DAT by a rename, and a handle kept open across that would
    // still refer to the removed file.
    EXPECT_FALSE(ctx.names.is_open());
    EXPECT_FALSE(ctx.master.is_open());
}

// WILSON KAREN deleted with her balance of 15.94: the run takes her out of
// NAMES.DAT and adds her, as she stood, to DELETED.DAT with the day of the
// run, after the accounts earlier runs removed; from then on --check knows
// her transactions as hers (a note, not a problem) and exits 0. A run
// that removes nothing leaves DELETED.DAT as it is.
TEST_F(StatementRun, RemovedAccountsAreAddedToDeletedDatAndCheckKnowsTheirTransactions) {
    auto records = five();
    const std::string karen = account_record(
        {"WILSON", "*KAREN", "DELETE", "SPRINGFIELD IL", "60000", "800 555 1234", " ", " 15.94"});
    records[2] = karen;
    // An entry in DELETED.DAT is the account record followed directly by the ten characters of the
    // run's date, with no line end between entries.
    const std::string earlier = account("ADAMS", "*BEN", "DELETE") + "01-31-1994";
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    dir.write("NAMES.DAT", joined(records, {1, 2, 3, 4, 5}));
    dir.write("DELETED.DAT", earlier);
    // KAREN's charge of 20.94 less her payment of 5 leaves 15.94, the balance in her record. BEN's
    // 4 belongs to the entry of the earlier run, so both entries of DELETED.DAT get used by the
    // check.
    std::vector<TransactionFields> transactions{
        {"KAREN", "WILSON", " 20.94", "0", "0", "0", " 1", "ORCHID", " ", "02-02-1994", " 20.94"},
        {"KAREN", "WILSON", "0", "0", "0", " 5", "0", "PAY ON ACCT.", "P", "02-09-1994", " 15.94"},
        {"BEN", "ADAMS", " 4", "0", "0", "0", " 1", "FERN", " ", "01-05-1994", " 4"}};
    // The others owe the 10 their accounts hold.
    for (const auto& [first, last] :
         {std::pair{"JOHN", "SMITH"}, {"ANN", "JONES"}, {"EVE", "ABBOT"}, {"BOB", "JOHNSON"}})
        transactions.push_back({first, last, " 10"});
    dir.write("MASTER.DAT", record_file(transactions));
    fake.type("N");
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(dir.read("NAMES.DAT"), joined(records, {4, 2, 5, 1}));
    EXPECT_EQ(dir.read("DELETED.DAT"), earlier + karen + "03-15-1994");
    // An account record is 129 bytes, and the date adds 10.
    ASSERT_EQ(karen.size() + 10, 139u);

    const CheckResult check = check_data_folder(dir.path());
    // Notes are listed among the findings but not counted as problems, so the count is 0 while two
    // texts follow.
    EXPECT_EQ(check.problems(), 0u);
    std::vector<std::string> lines;
    for (const Finding& f : check.findings) lines.push_back(f.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "note: MASTER.DAT record 1, WILSON KAREN: 2 transactions of an account "
                         "deleted and removed by the statement run of 03-15-1994 (DELETED.DAT "
                         "record 2), balance 15.94",
                         "note: MASTER.DAT record 3, ADAMS BEN: 1 transaction of an account "
                         "deleted and removed by the statement run of 01-31-1994 (DELETED.DAT "
                         "record 1), balance 4.00"}));

    // The next run has nobody to remove.
    RunShop next;
    // The files the first run left go into a fresh shop. The removed account is no longer in
    // NAMES.DAT, so a second entry for her would mean she was taken from somewhere else.
    next.dir.write("INVDATE.DAT", "02-10-1994\r\n");
    next.dir.write("NAMES.DAT", dir.read("NAMES.DAT"));
    next.dir.write("DELETED.DAT", dir.read("DELETED.DAT"));
    next.fake.type("N");
    EXPECT_EQ(next.run().end, RunResult::End::stopped);
    EXPECT_EQ(next.dir.read("DELETED.DAT"), earlier + karen + "03-15-1994");
    // With no DELETED.DAT to start from and nobody to remove, the run must not create an empty
    // one.
    RunShop none;
    none.dir.write("INVDATE.DAT", "02-10-1994\r\n");
    none.dir.write("NAMES.DAT", joined(five(), {1, 2}));
    none.fake.type("N");
    EXPECT_EQ(none.run().end, RunResult::End::stopped);
    EXPECT_FALSE(std::filesystem::exists(none.dir / "DELETED.DAT"));
}

TEST_F(StatementRun, EmptyAccountFileStillAsksToPrint) {
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    dir.write("NAMES.DAT", "");
    auto result = run();
    EXPECT_EQ(result.end, RunResult::End::script_used_up);
    EXPECT_TRUE(std::filesystem::exists(dir / "PRTNDX.DAT"));
    // The index is created even with no accounts, with a length of zero.
    EXPECT_EQ(dir.read("PRTNDX.DAT"), "");
    EXPECT_EQ(dir.read("NAMES.DAT"), "");
    EXPECT_EQ(at(11, 18, 43), "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N ");
}

// Record numbers past 999 are carried exactly, in the exchange order.
TEST_F(StatementRun, ThousandsOfAccountsKeepEveryRecordNumber) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> letter(0, 5);
    std::vector<std::string> records;
    std::vector<SortKey> keys;
    for (int i = 0; i < 1234; ++i) {
        // Two letters from A to F give 36 possible starts for 1234 accounts, so many names begin
        // alike and the order among them is tested too.
        std::string last{static_cast<char>('A' + letter(rng)),
                         static_cast<char>('A' + letter(rng))};
        // The number makes each record different, so a record in the wrong place shows up when the
        // files are compared byte for byte.
        last += "SON" + std::to_string(i);
        records.push_back(account(last, "ANN" + std::to_string(i)));
        keys.push_back(sort_key(last));
    }
    std::vector<int> all(records.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i + 1);
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    dir.write("NAMES.DAT", joined(records, all));

    run();

    // The expected order comes from the reference sort over the same keys, not from the files the
    // run wrote.
    const auto order = plain_exchange_order(keys);
    ASSERT_EQ(dir.read("PRTNDX.DAT"), index_lines(order));
    std::vector<int> numbers(order.begin(), order.end());
    EXPECT_EQ(dir.read("NAMES.DAT"), joined(records, numbers));
}

// A sorted copy left by an interrupted run is gone after the run: the file
// exists only while a run makes it. The files are found whatever the case
// of their names.
TEST_F(StatementRun, StaleSortedCopyIsGoneAfterTheRun) {
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    dir.write("names.dat", joined(five(), {1, 2, 3, 4, 5}));
    // Nine records' length, 1161 bytes, is more than the 645 of the five accounts. If the run
    // wrote over this file without cutting it, Q's would remain behind the last account.
    dir.write("names2.dat", std::string(129 * 9, 'Q'));
    run();
    EXPECT_EQ(dir.read("names.dat"), joined(five(), {4, 2, 5, 3, 1}));
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    // The exact set also shows that the account file kept its lower-case name and that no second
    // NAMES.DAT appeared beside it.
    EXPECT_EQ(left,
              (std::set<std::string>{"CONFIG.DAT", "INVDATE.DAT", "PRTNDX.DAT", "names.dat"}));
    EXPECT_EQ(at(11, 18, 43), "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N ");
}

// A run cut off between removing the account file and renaming its sorted
// copy left the accounts in NAMES2.DAT alone: with an empty account file
// the copy is kept, not removed with the only accounts in it.
TEST_F(StatementRun, SortedCopyBesideAnEmptyAccountFileIsKept) {
    const std::string accounts = joined(five(), {4, 2, 5, 3, 1});
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    // NAMES.DAT is deliberately not written: this is the folder as it stands between the removal
    // and the rename.
    dir.write("NAMES2.DAT", accounts);
    run();
    EXPECT_EQ(dir.read("NAMES2.DAT"), accounts);
    EXPECT_EQ(dir.read("NAMES.DAT"), "");
}

// A file that cannot be written leaves the account file whole and says
// why: a folder in the way of the index, a full disk under the account file.
int names_disk_full(FileOp op, const std::filesystem::path& path) {
    // Matching the start of the name also catches a temporary file named after NAMES.DAT with
    // something added, but not NAMES2.DAT. Returning 0 lets the operation go ahead.
    return op == FileOp::write && path.filename().string().starts_with("NAMES.DAT") ? ENOSPC : 0;
}

TEST_F(StatementRun, UnwritableFileLeavesTheAccountFileWhole) {
    struct Case {
        const char* folder_in_the_way;
        FileHook hook;
        std::string message;
    };
    for (const Case& c :
         {Case{"PRTNDX.DAT", nullptr, "CANNOT WRITE PRTNDX.DAT: IS A DIRECTORY"},
          Case{nullptr, names_disk_full, "CANNOT WRITE NAMES.DAT: NO SPACE LEFT ON DEVICE"}}) {
        RunShop shop;
        shop.dir.write("INVDATE.DAT", "02-10-1994\r\n");
        shop.dir.write("NAMES.DAT", joined(five(), {1, 2, 3, 4, 5}));
        // A folder can't be opened for writing as a file, so the index fails without help from the
        // hook.
        if (c.folder_in_the_way) std::filesystem::create_directory(shop.dir / c.folder_in_the_way);
        set_file_hook(c.hook);
        shop.fake.type(" ");

        auto result = shop.run();
        // The hook outlives the shop, so it is cleared before the checks; left set, it would make
        // later writes of NAMES.DAT fail, in other tests too.
        set_file_hook(nullptr);

        EXPECT_EQ(result.end, RunResult::End::stopped) << c.message;
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), joined(five(), {1, 2, 3, 4, 5})) << c.message;
        EXPECT_NE(shop.row(11).find(c.message), std::string::npos) << shop.fake.dump();
        EXPECT_EQ(shop.at(13, 24, 32), "PRESS ANY KEY TO RETURN TO MENU ");
        EXPECT_EQ(shop.fake.beeps, 1) << c.message;
        EXPECT_EQ(shop.fake.key_waits, 1) << c.message;
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(shop.dir.path()))
            files += entry.path().filename() != "PETALYX.LOG";
        // The files there before the run, and nothing else: the print order
        // goes in place with NAMES.DAT or not at all.
        EXPECT_EQ(files, c.folder_in_the_way ? 4u : 3u) << "a temporary file was left behind";
        if (!c.folder_in_the_way) {
            EXPECT_FALSE(std::filesystem::exists(shop.dir / "PRTNDX.DAT"));
        }
        // What the screen said stays in the failure log.
        EXPECT_NE(shop.dir.read("PETALYX.LOG").find(c.message), std::string::npos);
    }
}

TEST_F(StatementRun, DateFileThatCannotBeReadIsLeftAlone) {
    dir.write("NAMES.DAT", joined(five(), {1, 2, 3, 4, 5}));
    // Unlike a missing or empty date file, one that can't be read must not be replaced with
    // today's date. The run stops before sorting, so the accounts keep their order.
    std::filesystem::create_directory(dir / "INVDATE.DAT");
    fake.type(" ");
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_NE(row(11).find("CANNOT READ INVDATE.DAT: IS A DIRECTORY"), std::string::npos)
        << fake.dump();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "INVDATE.DAT"));
    EXPECT_EQ(dir.read("NAMES.DAT"), joined(five(), {1, 2, 3, 4, 5}));
}

TEST_F(StatementRun, PrintNowAnswers) {
    struct Case {
        const char* key;
        bool prints;
    } cases[] = {{"Y", true}, {"y", true}, {"N", false}, {"X", false}};
    // A key other than Y or y counts as no, without a beep.
    for (const Case& c : cases) {
        RunShop shop;
        shop.fake.date = "03-15-1994";
        shop.dir.write("INVDATE.DAT", "02-10-1994\r\n");
        shop.dir.write("NAMES.DAT", joined(five(), {1, 2, 3, 4, 5}));
        shop.fake.type(c.key);
        auto result = shop.run();
        EXPECT_EQ(result.end, RunResult::End::stopped) << c.key;
        EXPECT_EQ(shop.fake.print_jobs, c.prints ? 1 : 0) << c.key;
        // The date moves on only when statements are printed, so after a no the next run still
        // compares against the old month.
        EXPECT_EQ(shop.dir.read("INVDATE.DAT"), c.prints ? "03-15-1994\r\n" : "02-10-1994\r\n")
            << c.key;
        EXPECT_EQ(shop.fake.beeps, 0) << c.key;
        // The new order stays whatever the answer.
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), joined(five(), {4, 2, 5, 3, 1})) << c.key;
    }
}

}  // namespace
}  // namespace px
