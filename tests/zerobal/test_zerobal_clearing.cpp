// The clearing: the records ZEROBAL leaves in both files, byte for byte,
// for one account by the start of its names, for all accounts, and for
// names that match nothing; damaged, empty and missing files; and the
// files found whole after a kill or a failure at every file operation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "clearing_shop.h"
#include "platform/data_folder.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "store/kept_history.h"
#include "support/crash.h"
#include "support/job_checks.h"
#include "support/screen_check.h"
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

// What CLEARED.DAT keeps of a record: its file, its number, its bytes as
// they were, and the day of the clearing.
std::string kept(char kind, std::int64_t number, const std::string& record) {
    std::string out;
    append_cleared_record(out, kind, number, record, "03-15-1994");
    return out;
}
std::string kept(std::int64_t number, const TransactionFields& t) {
    return kept('T', number, record_file(std::vector<TransactionFields>{t}));
}
std::string kept(std::int64_t number, const AccountFields& a) {
    return kept('A', number, record_file(std::vector<AccountFields>{a}));
}
// SMI / J keeps the three transactions and two accounts it changed.
const std::string smi_j_kept = kept(2, john_roses) + kept(5, joan_wreath) + kept(6, john_payment) +
                               kept(2, smith) + kept(4, smithers);

// CLEARED.DAT as an earlier clearing left it.
const std::string earlier_kept = kept(9, mary_lilies);

std::string all_kept() {
    std::string out;
    std::int64_t n = 0;
    for (const auto& t : shop_transactions()) out += kept(++n, t);
    n = 0;
    for (const auto& a : shop_accounts()) out += kept(++n, a);
    return out;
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
    r.lines({"SMI", "J"}).fake.type("Y ");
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
    EXPECT_EQ(files_in(r.dir), (std::set<std::string>{"CLEARED.DAT", "MASTER.DAT", "NAMES.DAT"}));
    // What was cleared, kept as it stood: JOHN SMITH's roses field by field.
    EXPECT_EQ(r.dir.read("CLEARED.DAT"), smi_j_kept);
    EXPECT_EQ(r.dir.read("CLEARED.DAT").substr(0, 153),
              "T         2"
              "JOHN              "
              "SMITH             " +
                  record_file(std::vector<TransactionFields>{john_roses}).substr(36) +
                  "03-15-1994");
}

// The kept history only grows: a second clearing adds what it changed
// after what the first kept (a damaged last record filled out with
// blanks), and a record that is cleared already changes nothing and adds
// nothing.
TEST(Clearing, KeptHistoryGrowsAndHoldsOnlyWhatChanged) {
    struct Case {
        const char* name;
        std::string earlier, expected;
    };
    const std::string earlier = kept(9, mary_lilies);
    const Case cases[] = {
        {"none before", "", smi_j_kept},
        {"one before", earlier, earlier + smi_j_kept},
        {"a torn one before", earlier.substr(0, 100),
         earlier.substr(0, 100) + std::string(53, ' ') + smi_j_kept},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        r.shop();
        if (!c.earlier.empty()) r.dir.write("CLEARED.DAT", c.earlier);
        r.lines({"SMI", "J"}).fake.type("Y ");
        r.run();
        EXPECT_EQ(r.dir.read("CLEARED.DAT"), c.expected) << c.name;
        // The same names again: nothing left to change, nothing kept.
        ClearingRun again;
        again.dir.write("MASTER.DAT", r.dir.read("MASTER.DAT"));
        again.dir.write("NAMES.DAT", r.dir.read("NAMES.DAT"));
        again.dir.write("CLEARED.DAT", r.dir.read("CLEARED.DAT"));
        again.lines({"SMI", "J"}).fake.type("Y ");
        again.run();
        EXPECT_EQ(again.dir.read("CLEARED.DAT"), c.expected) << c.name;
        EXPECT_EQ(again.dir.read("MASTER.DAT"), smi_j_master) << c.name;
    }
}

// What the clearing says as it goes and at its end: which pass cleared
// something, how many accounts and transaction records were cleared, or
// that the names matched nothing.
TEST(Clearing, ScreenOfTheClearingAndTheClosingPrompt) {
    struct Case {
        std::vector<std::string> typed;
        std::string keys;
        const char* golden;
    };
    const Case cases[] = {
        {{"SMI", "J"}, "Y", "zerobal_cleared_one"},
        {{"M\x9aL", "J\x99"}, "Y", "zerobal_cleared_cp437"},
        {{"WIPE UP", "", ""}, "", "zerobal_cleared_all"},
        {{"SMI", "K"}, "", "zerobal_nothing_matches"},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        r.shop();
        r.lines(c.typed).fake.type(c.keys);  // the script ends at the closing prompt
        EXPECT_EQ(r.run().end, RunResult::End::script_used_up);
        EXPECT_TRUE(same_screen(r.fake.screen(), c.golden)) << c.typed[0];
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
    r.lines({"M\x9aL", "J\x99"}).fake.type("Y ");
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
    r.lines({"SMI", "J"}).fake.type("Y ");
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
    struct Case {
        std::vector<std::string> typed;
        std::string keys;
    };
    for (const Case& c :
         {Case{{"SMI", "J"}, "Y "}, Case{{"SMI", "J"}, "N"}, Case{{"WIPE UP", "", ""}, " "},
          Case{{"NOBODY", "J"}, " "}, Case{{"X"}, ""}}) {
        ClearingRun r;
        r.dir.write("MASTER.DAT", record_file(five));
        r.dir.write("NAMES.DAT", shop_names);
        r.lines(c.typed).fake.type(c.keys);
        r.run();
        EXPECT_EQ(r.dir.read("MASTER.DAT").size(), 660u) << c.typed[0] << c.keys;
        EXPECT_EQ(r.fake.keys_left(), 0u) << c.typed[0] << c.keys;
    }
}

// A shop of many records cleared while the old file's pages are let go
// behind the pass (sixteen small blocks at a time, on another thread): the
// new files hold every byte as a single pass would have left them, and
// when nothing is cleared the old file stays whole.
TEST(Clearing, ManyRecordsClearedWhileTheOldFileIsLetGoBehindThePass) {
    std::vector<TransactionFields> many, smi_j, wiped_all;
    for (int i = 0; i < 60; ++i)
        for (const TransactionFields& t : shop_transactions()) {
            many.push_back(t);
            const bool smi_j_own = t.last.starts_with("SMI") && t.first.starts_with("J");
            smi_j.push_back(smi_j_own ? cleared(t) : t);
            wiped_all.push_back(wiped(t));
        }
    struct Case {
        std::vector<std::string> typed;
        std::string keys, master_after, names_after;
    };
    const Case cases[] = {
        {{"SMI", "J"}, "Y ", record_file(smi_j), smi_j_names},
        {{"WIPE UP", "", ""}, " ", record_file(wiped_all), all_cleared_names()},
        {{"NOBODY", "J"}, " ", record_file(many), shop_names},
    };
    set_stream_block_bytes(TransactionRecord::size);
    for (const Case& c : cases) {
        ClearingRun r;
        r.dir.write("MASTER.DAT", record_file(many));
        r.dir.write("NAMES.DAT", shop_names);
        r.lines(c.typed).fake.type(c.keys);
        EXPECT_EQ(r.run().chained_to, "PETALYX.EXE") << c.typed[0];
        EXPECT_EQ(r.dir.read("MASTER.DAT"), c.master_after) << c.typed[0];
        EXPECT_EQ(r.dir.read("NAMES.DAT"), c.names_after) << c.typed[0];
    }
    set_stream_block_bytes(0);
}

// A missing file is created empty by its opening and nothing is changed;
// an empty file has nothing to change.
TEST(Clearing, EmptyOrMissingDataFiles) {
    struct Case {
        const char* what;
        const char* master;  // nullptr: missing
        const char* names;
        std::vector<std::string> typed;
        std::string keys;  // after the lines: the question's answer, the closing key
        std::string master_after, names_after;
    };
    const Case cases[] = {
        {"both missing", nullptr, nullptr, {"SMI", "J"}, " ", "", ""},
        {"both missing, clear all", nullptr, nullptr, {"WIPE UP", "", ""}, " ", "", ""},
        {"both empty", "", "", {"SMI", "J"}, " ", "", ""},
        {"no transactions", "", "names", {"SMI", "J"}, "Y ", "", smi_j_names},
        // Transactions whose account is gone are still cleared by their names.
        {"no accounts", "master", nullptr, {"SMI", "J"}, "Y ", smi_j_master, ""},
        {"no accounts, clear all", "master", "", {"WIPE UP", "", ""}, " ", all_wiped_master(), ""},
    };
    for (const Case& c : cases) {
        ClearingRun r;
        if (c.master)
            r.dir.write("MASTER.DAT", c.master == std::string("master") ? shop_master : "");
        if (c.names) r.dir.write("NAMES.DAT", c.names == std::string("names") ? shop_names : "");
        r.lines(c.typed).fake.type(c.keys);
        RunResult result = r.run();
        EXPECT_EQ(result.chained_to, "PETALYX.EXE") << c.what;
        EXPECT_TRUE(std::filesystem::is_regular_file(r.dir / "MASTER.DAT")) << c.what;
        EXPECT_TRUE(std::filesystem::is_regular_file(r.dir / "NAMES.DAT")) << c.what;
        EXPECT_EQ(r.dir.read("MASTER.DAT"), c.master_after) << c.what;
        EXPECT_EQ(r.dir.read("NAMES.DAT"), c.names_after) << c.what;
        EXPECT_EQ(r.fake.keys_left(), 0u) << "the closing prompt took its key: " << c.what;
    }
}

// MASTER.DAT put in another order while the question waits: the clearing
// clears the records that match when it runs, not the places they had.
TEST(Clearing, TransactionsMovedWhileTheQuestionWaits) {
    const std::vector<TransactionFields> moved = {john_payment, joan_wreath,    smirnoff_vase,
                                                  mary_lilies,  muller_forward, john_roses};
    ClearingRun r;
    r.shop();
    r.fake.on_wait = [&](int) {
        if (r.fake.row(23).starts_with(" CLEAR THEM"))
            r.dir.write("MASTER.DAT", record_file(moved));
    };
    r.lines({"SMI", "J"}).fake.type("Y ");
    EXPECT_EQ(r.run().chained_to, "PETALYX.EXE");
    EXPECT_EQ(r.dir.read("MASTER.DAT"),
              record_file(std::vector<TransactionFields>{
                  cleared(john_payment), cleared(joan_wreath), smirnoff_vase, mary_lilies,
                  muller_forward, cleared(john_roses)}));
    EXPECT_EQ(r.dir.read("NAMES.DAT"), smi_j_names);
}

TEST(Clearing, FilesAreFoundWhateverTheCaseOfTheirNames) {
    ClearingRun r;
    r.dir.write("master.dat", shop_master);
    r.dir.write("Names.Dat", shop_names);
    r.lines({"SMI", "J"}).fake.type("Y ");
    r.run();
    EXPECT_EQ(r.dir.read("master.dat"), smi_j_master);
    EXPECT_EQ(r.dir.read("Names.Dat"), smi_j_names);
    EXPECT_EQ(files_in(r.dir), (std::set<std::string>{"CLEARED.DAT", "Names.Dat", "master.dat"}));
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
        if (!c.file) r.fake.type("Y");  // the folder refuses the new files
        EXPECT_EQ(r.run().end, RunResult::End::script_used_up) << c.what;
        std::filesystem::permissions(locked, perms::owner_write,
                                     std::filesystem::perm_options::add);
        expect_failure_message(r, {c.what, shop_master, shop_names, c.message,
                                   "MASTER.DAT AND NAMES.DAT ARE AS THEY WERE"});
        EXPECT_EQ(r.dir.read("MASTER.DAT"), shop_master) << c.what;
        EXPECT_EQ(r.dir.read("NAMES.DAT"), shop_names) << c.what;
    }
}

// The two clearings as jobs of the crash and fault checks: the names (or
// the keyword), the answer that confirms, and both files changing as one.
struct ClearingJob {
    std::string name, keys;  // '|' after the confirmation
    std::string master_after, names_after, kept_after;
};
const ClearingJob clearing_jobs[] = {
    {"one account", "SMI\rJ\rY|", smi_j_master, smi_j_names, smi_j_kept},
    {"all accounts", "WIPE UP\r\r\r|", all_wiped_master(), all_cleared_names(), all_kept()},
};

// What the next start of any program does first.
void next_start(const TempDir& dir) {
    FakePlatform fake(dir.path());
    fake.type(" ");  // the notice of a completed clearing, when there is one
    ASSERT_TRUE(open_data_folder(fake, "PETALYX"));
    release_data_folder();
}

std::string run_zerobal_with_keys(const TempDir& dir, const std::string& keys) {
    FakePlatform fake(dir.path());
    Zerobal ctx(fake);
    fake.type(keys);
    return screens_of(fake, [&] { run_program(ctx, fake, start_zerobal); });
}

Job clearing_check(const ClearingJob& c) {
    Job job;
    job.name = c.name;
    job.setup = [](const TempDir& dir) {
        dir.write("MASTER.DAT", shop_master);
        dir.write("NAMES.DAT", shop_names);
        dir.write("CLEARED.DAT", earlier_kept);
    };
    job.keys = c.keys;
    job.run = run_zerobal_with_keys;
    job.files = {"MASTER.DAT", "NAMES.DAT", "CLEARED.DAT"};
    job.joint = true;
    job.restart = next_start;
    // Started again on the folder, ZEROBAL asks as ever and leaves by "X".
    job.restart_works = [](const TempDir& dir, std::size_t) {
        FakePlatform fake(dir.path());
        Zerobal ctx(fake);
        fake.line("X");
        EXPECT_EQ(run_program(ctx, fake, start_zerobal).chained_to, "PETALYX.EXE");
    };
    return job;
}

// The file operations of a clearing, in order, temporary names without
// their process and counter.
std::vector<SeenOp> changes_of_clearing(const ClearingJob& c) {
    TempDir dir;
    clearing_check(c).setup(dir);
    std::vector<SeenOp> changes;
    for (SeenOp op : file_operations_of([&] { run_zerobal_with_keys(dir, c.keys); })) {
        if (op.op == FileOp::read) continue;
        if (op.file.ends_with(".tmp"))
            op.file = op.file.substr(0, op.file.find(".DAT") + 4) + ".tmp";
        if (op.file == dir.path().filename().string()) op.file = "folder";
        changes.push_back(op);
    }
    return changes;
}

// The same with the writes of one file that follow each other as one.
std::vector<SeenOp> steps_of_clearing(const ClearingJob& c) {
    std::vector<SeenOp> steps = changes_of_clearing(c);
    steps.erase(std::unique(steps.begin(), steps.end(),
                            [](const SeenOp& a, const SeenOp& b) {
                                return a == b && a.op == FileOp::write;
                            }),
                steps.end());
    return steps;
}

// Both new files and the new history (what it held, then what each pass
// changed) are written whole and flushed before the journal names them;
// the journal is on disk before the first rename and goes last.
TEST(ClearingCrash, BothNewFilesAreOnDiskBeforeTheJournalAndItBeforeTheRenames) {
    const std::vector<SeenOp> expected = {
        {FileOp::write, "CLEARED.DAT.tmp"}, {FileOp::write, "MASTER.DAT.tmp"},
        {FileOp::write, "CLEARED.DAT.tmp"}, {FileOp::write, "NAMES.DAT.tmp"},
        {FileOp::flush, "MASTER.DAT.tmp"},  {FileOp::flush, "NAMES.DAT.tmp"},
        {FileOp::flush, "CLEARED.DAT.tmp"}, {FileOp::write, "PETALYX.JNL"},
        {FileOp::flush, "PETALYX.JNL"},     {FileOp::flush, "folder"},
        {FileOp::rename, "MASTER.DAT"},     {FileOp::rename, "NAMES.DAT"},
        {FileOp::rename, "CLEARED.DAT"},    {FileOp::flush, "folder"},
        {FileOp::remove, "PETALYX.JNL"},
    };
    for (const ClearingJob& c : clearing_jobs) EXPECT_EQ(steps_of_clearing(c), expected) << c.name;
}

// Killed at each file operation of either clearing, the next start finds
// MASTER.DAT and NAMES.DAT both as they were or both cleared, never the
// transactions cleared and the accounts not, and no file of the clearing left.
TEST(ClearingCrash, KilledAtEveryFileOperationBothFilesOrNeither) {
    for (const ClearingJob& c : clearing_jobs) {
        const KillFigures figures = check_every_kill_point(clearing_check(c));
        EXPECT_EQ(figures.kill_points, static_cast<int>(changes_of_clearing(c).size())) << c.name;
        EXPECT_EQ(figures.torn, 0) << c.name;
        EXPECT_EQ(figures.transactions_lost, 0) << c.name;
    }
}

// Every file change and every read failing in turn (no room, a disk
// error): afterwards both files are cleared, or both are as they were with
// the failure named on the screen.
TEST(ClearingFailure, EveryFailureNamedAndNeitherFileHalfCleared) {
    for (const ClearingJob& c : clearing_jobs) {
        for (Counted counted : {Counted::changes, Counted::reads}) {
            const FaultFigures figures = check_every_fault(
                clearing_check(c), counted, [](const std::string& screens, int err) {
                    return screens.find(upper(reason_of(err))) != std::string::npos;
                });
            EXPECT_GT(figures.faults, 0) << c.name;
            EXPECT_EQ(figures.wrong_reports, 0) << c.name;
        }
    }
}

// Each file change of a clearing failing: the failure screen names the
// reason and says truly where the two files stand; the failure is in the
// log; the next start leaves both cleared or both as they were, with no
// journal and no temporary file behind.
TEST(ClearingFailure, TheFailureScreenSaysWhereTheFilesStand) {
    for (const ClearingJob& job : clearing_jobs) {
        const std::vector<SeenOp> changes = changes_of_clearing(job);
        const auto first_rename = static_cast<int>(
            std::find(changes.begin(), changes.end(), SeenOp{FileOp::rename, "MASTER.DAT"}) -
            changes.begin() + 1);
        const int removal = static_cast<int>(changes.size());
        for (int n = 1; n <= removal; ++n) {
            for (int err : {ENOSPC, EIO, EROFS}) {
                const std::string what = job.name + " failing at " + std::to_string(n);
                ClearingRun r;
                r.shop();
                r.dir.write("CLEARED.DAT", earlier_kept);  // as the job's own setup
                r.fake.type(std::string(job.keys.substr(0, job.keys.size() - 1)));
                RunResult result;
                run_failing_at(n, err, [&] { result = r.run(); });
                EXPECT_EQ(result.end, RunResult::End::script_used_up) << what;
                // Up to the first rename (the journal dropped again there)
                // nothing changed; after it the journal stands for the rest;
                // a journal that cannot be removed names files already in place.
                const bool before = n <= first_rename, quiet = n == removal;
                if (quiet) {
                    EXPECT_EQ(r.fake.row(22), " END OF DATABASE....PRESS ANY KEY NOW >") << what;
                } else {
                    expect_failure_message(
                        r, {what.c_str(), "", "", upper(reason_of(err)),
                            before ? "MASTER.DAT AND NAMES.DAT ARE AS THEY WERE"
                                   : "MASTER.DAT AND NAMES.DAT ARE CLEARED WHEN PETALYX STARTS"});
                    EXPECT_NE(r.dir.read("PETALYX.LOG").find(reason_of(err)), std::string::npos)
                        << what << ": the failure is not in the log";
                    // The key of the failure screen starts PETALYX.
                    r.fake.type(" ");
                    EXPECT_EQ(run_program(r.ctx, r.fake, report_failure).chained_to, "PETALYX.EXE")
                        << what;
                }
                next_start(r.dir);
                EXPECT_EQ(r.dir.read("MASTER.DAT"), before ? shop_master : job.master_after)
                    << what;
                EXPECT_EQ(r.dir.read("NAMES.DAT"), before ? shop_names : job.names_after) << what;
                std::set<std::string> left = files_in(r.dir);
                left.erase("PETALYX.LOG");
                left.erase("PETALYX.LCK");
                // The history goes in with the two files, or not at all.
                EXPECT_EQ(left, (std::set<std::string>{"CLEARED.DAT", "MASTER.DAT", "NAMES.DAT"}))
                    << what;
                EXPECT_EQ(r.dir.read("CLEARED.DAT"),
                          before ? earlier_kept : earlier_kept + job.kept_after)
                    << what;
            }
        }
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
