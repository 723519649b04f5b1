// The clearing: the records ZEROBAL leaves in both files, byte for byte,
// for one account by the start of its names, for all accounts, and for
// names that match nothing; damaged, empty and missing files; and the
// files found whole after a kill or a failure at every file operation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "clearing_shop.h"
#include "store/files.h"
#include "support/crash.h"
#include "text/text_case.h"

namespace px {
namespace {

const std::string shop_master = record_file(shop_transactions());
const std::string shop_names = record_file(shop_accounts());

// SMI / J: SMITH JOHN and SMITHERS JOAN, in both files.
const std::string smi_j_master = record_file(
    std::vector<TransactionFields>{muller_forward, cleared(john_roses), mary_lilies, smirnoff_vase,
                                   cleared(joan_wreath), cleared(john_payment)});
const std::string smi_j_names = record_file(
    std::vector<AccountFields>{jackson, cleared(smith), mary, cleared(smithers), muller});

std::string all_wiped_master() {
    std::vector<TransactionFields> t = shop_transactions();
    for (auto& r : t) r = wiped(r);
    return record_file(t);
}
std::string all_cleared_names() {
    std::vector<AccountFields> a = shop_accounts();
    for (auto& r : a) r = cleared(r);
    return record_file(a);
}

std::set<std::string> files_in(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(Clearing, OneAccountByTheStartOfItsNamesInBothFiles) {
    ClearingRun r;
    r.shop();
    r.lines({"SMI", "J"}).fake.type(" ");
    RunResult result = r.run();

    EXPECT_EQ(result.end, RunResult::End::chained);
    EXPECT_EQ(result.chained_to, "PETALYX.EXE");
    EXPECT_EQ(r.dir.read("MASTER.DAT"), smi_j_master);
    EXPECT_EQ(r.dir.read("NAMES.DAT"), smi_j_names);
    // The cleared order of JOHN SMITH, field by field.
    EXPECT_EQ(r.dir.read("MASTER.DAT").substr(132, 132),
              "JOHN              "
              "SMITH             "
              "0         "
              "0         "
              "0         "
              "0         "
              "0    "
              "CLEARED ACCOUNT BALANCE       "
              " "
              "03-15-1994"
              "0         ");
    EXPECT_EQ(r.dir.read("NAMES.DAT").substr(129, 129),
              "SMITH             "
              "JOHN              "
              "1 OAK ST                      "
              "SPRINGFIELD IL                "
              "60000     "
              "217 555 0100"
              "P"
              "0         ");
    EXPECT_EQ(r.fake.beeps, 2);  // one per account cleared
    EXPECT_EQ(files_in(r.dir), (std::set<std::string>{"MASTER.DAT", "NAMES.DAT"}));
}

TEST(Clearing, ScreenOfTheClearingAndTheClosingPrompt) {
    struct Case {
        std::vector<std::string> typed;
        std::string row1, row8, row12;
    };
    const Case cases[] = {
        {{"SMI", "J"}, "", "CLEARED MASTER ACCT.", "ACCOUNT FILE SAVED AND BALANCE IS CLEARED"},
        {{"WIPE UP", "", ""},
         "I AM GOING TO  CLEAR ALL BALANCES NOW",
         "",
         "ACCOUNT FILE SAVED AND BALANCE IS CLEARED"},
        {{"SMI", "K"}, "", "", ""},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        r.shop();
        r.lines(c.typed);  // the script ends at the closing prompt
        EXPECT_EQ(r.run().end, RunResult::End::script_used_up);
        auto trimmed = [&](int row, int col) {
            std::string s = r.fake.row(row);
            return s.size() < static_cast<std::size_t>(col) ? "" : s.substr(col - 1);
        };
        EXPECT_EQ(r.fake.row(1), c.row1) << c.typed[0];
        EXPECT_EQ(trimmed(8, 20), c.row8) << c.typed[0];
        EXPECT_EQ(trimmed(12, 20), c.row12) << c.typed[0];
        EXPECT_EQ(r.fake.row(22), " END OF DATABASE....PRESS ANY KEY NOW >") << c.typed[0];
        EXPECT_EQ(r.fake.screen().row(), 22);
        EXPECT_EQ(r.fake.screen().col(), 41);
        EXPECT_TRUE(r.fake.screen().cursor_visible());
    }
}

TEST(Clearing, AllAccountsAfterTheKeywordAndAnEmptyAnswer) {
    ClearingRun r;
    r.shop();
    r.lines({"WIPE UP", "ANYTHING", ""}).fake.type(" ");
    RunResult result = r.run();

    EXPECT_EQ(result.chained_to, "PETALYX.EXE");
    EXPECT_EQ(r.dir.read("MASTER.DAT"), all_wiped_master());
    EXPECT_EQ(r.dir.read("NAMES.DAT"), all_cleared_names());
    // The balance-forward record of MULLER, its bytes of value 0 gone and
    // its names above 127 kept.
    EXPECT_EQ(r.dir.read("MASTER.DAT").substr(0, 132),
              "J\x99RG              "
              "M\x9aLLER            "
              "0         "
              "0         "
              "0         "
              "0         "
              "0    "
              "                              "
              " "
              "03-15-1994"
              "0         ");
    EXPECT_EQ(r.fake.beeps, 0);
}

// Only the exact keyword, in the last name, selects all accounts; anything
// else is an ordinary name that matches nothing here and changes nothing.
TEST(Clearing, KeywordTypedWrongIsAnOrdinaryName) {
    for (const std::string wrong :
         {"wipe up", "WIPE UP ", " WIPE UP", "WIPE", "WIPEUP", "WIPE UPS"}) {
        ClearingRun r;
        r.shop();
        r.lines({wrong, "J"}).fake.type(" ");
        RunResult result = r.run();
        EXPECT_EQ(result.chained_to, "PETALYX.EXE") << wrong;
        EXPECT_EQ(r.dir.read("MASTER.DAT"), shop_master) << "[" << wrong << "]";
        EXPECT_EQ(r.dir.read("NAMES.DAT"), shop_names) << "[" << wrong << "]";
        EXPECT_EQ(r.fake.beeps, 0) << wrong;
        EXPECT_EQ(r.fake.row(1), "") << "no clear-all notice for [" << wrong << "]";
    }
}

TEST(Clearing, KeywordComesFromTheInstallationSettings) {
    struct Case {
        std::string ini, typed;
        bool clears_all;
    };
    const Case cases[] = {
        {"clear_all_keyword = TABULA RASA\n", "TABULA RASA", true},
        {"clear_all_keyword = TABULA RASA\n", "WIPE UP", false},
        {"[petalyx]\nclear_all_keyword = ALL GONE\n", "ALL GONE", true},
        {"clear_all_keyword =\n", "WIPE UP", true},  // an empty value is the delivered one
    };
    for (const Case& c : cases) {
        ClearingRun r;
        r.shop();
        r.dir.write("PETALYX.INI", c.ini);
        r.lines({c.typed, "J", ""}).fake.type(" ");
        r.run();
        EXPECT_EQ(r.dir.read("MASTER.DAT"), c.clears_all ? all_wiped_master() : shop_master)
            << c.ini << c.typed;
        EXPECT_EQ(r.dir.read("NAMES.DAT"), c.clears_all ? all_cleared_names() : shop_names)
            << c.ini << c.typed;
        EXPECT_EQ(r.dir.read("PETALYX.INI"), c.ini);
    }
}

TEST(Clearing, NamesAboveCharacter127MatchByteForByte) {
    ClearingRun r;
    r.shop();
    r.lines({"M\x9aL", "J\x99"}).fake.type(" ");
    r.run();
    EXPECT_EQ(r.dir.read("MASTER.DAT"), record_file(std::vector<TransactionFields>{
                                            cleared(muller_forward), john_roses, mary_lilies,
                                            smirnoff_vase, joan_wreath, john_payment}));
    EXPECT_EQ(r.dir.read("NAMES.DAT"), record_file(std::vector<AccountFields>{
                                           jackson, smith, mary, smithers, cleared(muller)}));
    EXPECT_EQ(r.fake.beeps, 1);
}

// A partial record at the end is no record: it is neither read nor
// cleared, and it stays as it was, so each file keeps its length.
TEST(Clearing, PartialLastRecordStaysAsItWas) {
    const std::string master_tail = transaction_record(john_roses).substr(0, 50);
    const std::string names_tail = account_record(smith).substr(0, 100);
    ClearingRun r;
    r.dir.write("MASTER.DAT",
                transaction_record(john_roses) + transaction_record(mary_lilies) + master_tail);
    r.dir.write("NAMES.DAT", account_record(smith) + names_tail);
    r.lines({"SMI", "J"}).fake.type(" ");
    r.run();
    const std::string master = r.dir.read("MASTER.DAT");
    EXPECT_EQ(master.size(), 2u * 132 + 50);
    EXPECT_EQ(master, transaction_record(cleared(john_roses)) + transaction_record(mary_lilies) +
                          master_tail);
    EXPECT_EQ(r.dir.read("NAMES.DAT"), account_record(cleared(smith)) + names_tail);
    EXPECT_EQ(r.fake.beeps, 1);
}

TEST(Clearing, FiveRecordsStayAt660Bytes) {
    const std::vector<TransactionFields> five = {john_roses, mary_lilies, joan_wreath, john_payment,
                                                 smirnoff_vase};
    for (const auto& typed : std::vector<std::vector<std::string>>{
             {"SMI", "J"}, {"WIPE UP", "", ""}, {"NOBODY", "J"}, {"X"}}) {
        ClearingRun r;
        r.dir.write("MASTER.DAT", record_file(five));
        r.dir.write("NAMES.DAT", shop_names);
        r.lines(typed).fake.type(" ");
        r.run();
        EXPECT_EQ(r.dir.read("MASTER.DAT").size(), 660u) << typed[0];
    }
}

// A missing file is created empty by its opening and nothing is changed;
// an empty file has nothing to change.
TEST(Clearing, EmptyOrMissingDataFiles) {
    struct Case {
        const char* what;
        const char* master;  // nullptr: missing
        const char* names;
        std::vector<std::string> typed;
        std::string master_after, names_after;
    };
    const Case cases[] = {
        {"both missing", nullptr, nullptr, {"SMI", "J"}, "", ""},
        {"both missing, clear all", nullptr, nullptr, {"WIPE UP", "", ""}, "", ""},
        {"both empty", "", "", {"SMI", "J"}, "", ""},
        {"no transactions", "", "names", {"SMI", "J"}, "", smi_j_names},
        {"no accounts", "master", nullptr, {"SMI", "J"}, smi_j_master, ""},
        {"no accounts, clear all", "master", "", {"WIPE UP", "", ""}, all_wiped_master(), ""},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        if (c.master)
            r.dir.write("MASTER.DAT", c.master == std::string("master") ? shop_master : "");
        if (c.names) r.dir.write("NAMES.DAT", c.names == std::string("names") ? shop_names : "");
        r.lines(c.typed).fake.type(" ");
        RunResult result = r.run();
        EXPECT_EQ(result.chained_to, "PETALYX.EXE") << c.what;
        EXPECT_TRUE(std::filesystem::is_regular_file(r.dir / "MASTER.DAT")) << c.what;
        EXPECT_TRUE(std::filesystem::is_regular_file(r.dir / "NAMES.DAT")) << c.what;
        EXPECT_EQ(r.dir.read("MASTER.DAT"), c.master_after) << c.what;
        EXPECT_EQ(r.dir.read("NAMES.DAT"), c.names_after) << c.what;
        EXPECT_EQ(r.fake.keys_left(), 0u) << "the closing prompt took its key: " << c.what;
    }
}

TEST(Clearing, FilesAreFoundWhateverTheCaseOfTheirNames) {
    ClearingRun r;
    r.dir.write("master.dat", shop_master);
    r.dir.write("Names.Dat", shop_names);
    r.lines({"SMI", "J"}).fake.type(" ");
    r.run();
    EXPECT_EQ(r.dir.read("master.dat"), smi_j_master);
    EXPECT_EQ(r.dir.read("Names.Dat"), smi_j_names);
    EXPECT_EQ(files_in(r.dir), (std::set<std::string>{"Names.Dat", "master.dat"}));
}

// ---------------------------------------------------------------------------
// Failures: the message on the screen says what failed and what state the
// two files are in, a key, then PETALYX.

struct FailureCase {
    const char* what;
    std::string master_after, names_after;
    std::string message, state;
};

void expect_failure_screen(const ClearingRun& r, const RunResult& result, const FailureCase& c) {
    EXPECT_EQ(result.end, RunResult::End::chained) << c.what;
    EXPECT_EQ(result.chained_to, "PETALYX.EXE") << c.what;
    // The last key was the failure screen's; the screen is cleared for PETALYX.
    EXPECT_EQ(r.fake.keys_left(), 0u) << c.what;
    EXPECT_EQ(r.dir.read("MASTER.DAT"), c.master_after) << c.what;
    EXPECT_EQ(r.dir.read("NAMES.DAT"), c.names_after) << c.what;
}

// The failure screen as it waits for its key.
void expect_failure_message(const ClearingRun& r, const FailureCase& c) {
    EXPECT_NE(r.fake.row(11).find(c.message), std::string::npos) << c.what << "\n" << r.fake.dump();
    EXPECT_EQ(r.fake.screen().at(11, 40).fg, 26) << c.what;
    EXPECT_NE(r.fake.row(13).find(c.state), std::string::npos) << c.what << "\n" << r.fake.dump();
    EXPECT_EQ(r.fake.row(16), "                       PRESS ANY KEY TO RETURN TO MENU") << c.what;
}

TEST(ClearingFailure, FileThatCannotBeUsedIsReportedAndNothingChanges) {
    struct Case {
        FailureCase expect;
        const char* folder;  // a folder in the way of this data file
    };
    const Case cases[] = {
        {{"MASTER.DAT a folder", "", shop_names, "CANNOT OPEN MASTER.DAT: IS A DIRECTORY",
          "MASTER.DAT AND NAMES.DAT ARE AS THEY WERE"},
         "MASTER.DAT"},
        {{"NAMES.DAT a folder", shop_master, "", "CANNOT OPEN NAMES.DAT: IS A DIRECTORY",
          "MASTER.DAT AND NAMES.DAT ARE AS THEY WERE"},
         "NAMES.DAT"},
    };
    for (const Case& c : cases) {
        for (bool wait_at_failure : {true, false}) {
            ClearingRun r;
            std::filesystem::create_directory(r.dir / c.folder);
            if (std::string(c.folder) != "MASTER.DAT") r.dir.write("MASTER.DAT", shop_master);
            if (std::string(c.folder) != "NAMES.DAT") r.dir.write("NAMES.DAT", shop_names);
            // The MASTER.DAT failure comes before any question.
            if (std::string(c.folder) == "NAMES.DAT") r.lines({"SMI", "J"});
            if (!wait_at_failure) r.fake.type(" ");
            RunResult result = r.run();
            if (wait_at_failure) {
                EXPECT_EQ(result.end, RunResult::End::script_used_up) << c.expect.what;
                expect_failure_message(r, c.expect);
                EXPECT_EQ(r.fake.beeps, 1) << c.expect.what;
            } else {
                expect_failure_screen(
                    r, result,
                    {c.expect.what, c.expect.master_after, c.expect.names_after, "", ""});
                EXPECT_TRUE(std::filesystem::is_directory(r.dir / c.folder));
            }
        }
    }
}

// A folder or file the user may not write: refused before anything
// changes. (Permissions do not bind the superuser, so it cannot run as one.)
TEST(ClearingFailure, ReadOnlyFolderOrFileIsReportedAndNothingChanges) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    using std::filesystem::perms;
    struct Case {
        const char* what;
        const char* file;  // nullptr: the folder
        std::string message;
    };
    const Case cases[] = {
        {"read-only folder", nullptr, "CANNOT CREATE MASTER.DAT: PERMISSION DENIED"},
        {"read-only MASTER.DAT", "MASTER.DAT", "CANNOT OPEN MASTER.DAT: PERMISSION DENIED"},
        {"read-only NAMES.DAT", "NAMES.DAT", "CANNOT OPEN NAMES.DAT: PERMISSION DENIED"},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        r.shop();
        const auto locked = c.file ? r.dir / c.file : r.dir.path();
        std::filesystem::permissions(locked,
                                     perms::owner_write | perms::group_write | perms::others_write,
                                     std::filesystem::perm_options::remove);
        if (!c.file || std::string(c.file) != "MASTER.DAT") r.lines({"SMI", "J"});
        EXPECT_EQ(r.run().end, RunResult::End::script_used_up) << c.what;
        std::filesystem::permissions(locked, perms::owner_write,
                                     std::filesystem::perm_options::add);
        expect_failure_message(r, {c.what, shop_master, shop_names, c.message,
                                   "MASTER.DAT AND NAMES.DAT ARE AS THEY WERE"});
        EXPECT_EQ(r.dir.read("MASTER.DAT"), shop_master) << c.what;
        EXPECT_EQ(r.dir.read("NAMES.DAT"), shop_names) << c.what;
    }
}

// Every file operation of a clearing made to fail: each file is the old
// one or the new one, whole, the screen says which, and PETALYX starts.
TEST(ClearingFailure, FailureAtEveryFileOperation) {
    struct Job {
        std::vector<std::string> typed;
        std::string master_after, names_after;
    };
    const Job jobs[] = {{{"SMI", "J"}, smi_j_master, smi_j_names},
                        {{"WIPE UP", "", ""}, all_wiped_master(), all_cleared_names()}};
    for (const Job& job : jobs) {
        auto run_job = [&](ClearingRun& r) {
            r.shop();
            r.lines(job.typed);
            return r.run();
        };
        const int operations = count_file_operations([&] {
            ClearingRun r;
            run_job(r);  // to the closing prompt, past the last write
        });
        EXPECT_EQ(operations, 8) << "write, flush, rename, folder flush for each file";
        for (int n = 1; n <= operations; ++n) {
            for (int err : {ENOSPC, EIO, EROFS}) {
                ClearingRun r;
                RunResult result;
                run_failing_at(n, err, [&] { result = run_job(r); });
                const std::string what = job.typed[0] + " failing at " + std::to_string(n);
                // A file is new once its rename is done (operation 3 of its
                // four), even when the flush of the folder after it fails.
                const bool master_new = n >= 4, names_new = n >= 8;
                const FailureCase c{what.c_str(), master_new ? job.master_after : shop_master,
                                    names_new ? job.names_after : shop_names, upper(reason_of(err)),
                                    !master_new ? "MASTER.DAT AND NAMES.DAT ARE AS THEY WERE"
                                    : names_new ? "MASTER.DAT IS CLEARED, NAMES.DAT IS CLEARED"
                                                : "MASTER.DAT IS CLEARED, NAMES.DAT IS AS IT WAS"};
                EXPECT_EQ(result.end, RunResult::End::script_used_up) << what;
                expect_failure_message(r, c);
                EXPECT_EQ(r.dir.read("MASTER.DAT"), c.master_after) << what;
                EXPECT_EQ(r.dir.read("NAMES.DAT"), c.names_after) << what;
                EXPECT_EQ(files_in(r.dir),
                          (std::set<std::string>{"MASTER.DAT", "NAMES.DAT", "PETALYX.LOG"}))
                    << what << ": a temporary file was left";
                EXPECT_NE(r.dir.read("PETALYX.LOG").find(reason_of(err)), std::string::npos)
                    << what << ": the failure is not in the log";
                // The key of the failure screen starts PETALYX.
                r.fake.type(" ");
                result = run_program(r.ctx, r.fake, report_failure);
                EXPECT_EQ(result.chained_to, "PETALYX.EXE") << what;
            }
        }
    }
}

// Killed at each file operation: MASTER.DAT and NAMES.DAT are each the old
// or the new file, whole, and the account file is never cleared before the
// transactions are.
TEST(ClearingCrash, KilledAtEveryFileOperation) {
    struct Job {
        std::vector<std::string> typed;
        std::string master_after, names_after;
    };
    const Job jobs[] = {{{"SMI", "J"}, smi_j_master, smi_j_names},
                        {{"WIPE UP", "", ""}, all_wiped_master(), all_cleared_names()}};
    for (const Job& job : jobs) {
        auto in = [&](const TempDir& dir) {
            return [&] {
                FakePlatform fake(dir.path());
                Zerobal ctx(fake);
                for (const auto& l : job.typed) fake.line(l);
                fake.type(" ");
                run_program(ctx, fake, start_zerobal);
            };
        };
        TempDir probe;
        probe.write("MASTER.DAT", shop_master);
        probe.write("NAMES.DAT", shop_names);
        const int operations = count_file_operations(in(probe));
        ASSERT_GT(operations, 0);
        bool saw_master_only = false;
        for (int n = 1; n <= operations + 1; ++n) {
            TempDir dir;
            dir.write("MASTER.DAT", shop_master);
            dir.write("NAMES.DAT", shop_names);
            CrashRun crash = run_killed_at(n, in(dir));
            EXPECT_EQ(crash.killed, n <= operations) << n;
            const std::string master = dir.read("MASTER.DAT"), names = dir.read("NAMES.DAT");
            const bool master_new = master == job.master_after;
            const bool names_new = names == job.names_after;
            EXPECT_TRUE(master_new || master == shop_master) << job.typed[0] << " killed at " << n;
            EXPECT_TRUE(names_new || names == shop_names) << job.typed[0] << " killed at " << n;
            EXPECT_TRUE(master_new || !names_new) << job.typed[0] << " killed at " << n;
            saw_master_only |= master_new && !names_new;
            if (n > operations) {
                EXPECT_TRUE(master_new && names_new);
            }
        }
        EXPECT_TRUE(saw_master_only);
    }
}

TEST(ClearingFailure, PetalyxThatCannotBeStartedEndsTheProgram) {
    TempDir dir;
    FakePlatform fake(dir.path());
    fake.chaining_fails = true;
    Zerobal ctx(fake);
    fake.line("X");
    RunResult result = run_program(ctx, fake, start_zerobal);
    EXPECT_EQ(result.end, RunResult::End::exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(ctx.last_failure, "File not found: PETALYX.EXE");
    EXPECT_EQ(fake.chained, std::vector<std::string>{"PETALYX.EXE"});
}

}  // namespace
}  // namespace px
