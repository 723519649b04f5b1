// The repair on its files: MASTER.OLD, CORRECT.DAT and the new MASTER.DAT
// byte for byte; runs killed at every file operation and runs whose file
// operations fail; folders that refuse the work.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "store/data_folder.h"
#include "store/files.h"
#include "store/journal.h"
#include "support/crash.h"
#include "support/fake_platform.h"
#include "text/failure.h"
#include "transaction_bytes.h"
#include "verifax/verifax.h"

namespace px {
namespace {

// One account record's length of 'N', put in the folder as NAMES.DAT. The repair has no business
// with that file, so the tests compare it afterwards to see that it still holds these bytes.
const std::string names_dat = std::string(AccountRecord::size, 'N');

// A row holding a centred text, as utf8() gives it (trailing blanks gone).
std::string centred(const std::string& text) {
    // Half the free columns, less one: "NO FILE WAS WRITTEN" has 19 characters, so (80 - 19) / 2 -
    // 1 = 29 blanks and the text starts at column 30. The text may be at most 78 characters long;
    // at 79 the unsigned subtraction would wrap.
    std::string row = std::string((80 - text.size()) / 2 - 1, ' ') + text;
    // A trailing blank counts for the centring above and is cut here. "PRESS ANY KEY TO START
    // PETALYX " has 31 characters and gets 23 blanks, where 30 would get 24, so callers must keep
    // that blank in their text.
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

// A whole run started by hand: Enter at the notice, a key for the last
// screen (the count, or a failure). The rows of the last key wait are kept,
// since the screen is cleared before PETALYX starts.
struct RepairRun {
    RunResult result;
    std::vector<std::string> waited_rows;  // rows 1-25 at the last key wait
    std::string final_rows;                // rows 1 and 2 when the run ended
    // Both start as true so that a check for locks turned off cannot pass on a RepairRun that no
    // run has filled in.
    bool caps = true, num = true;
};

// Runs the program from the notice to its end with the given keys. Pass a platform to set it up
// beforehand or to look at it afterwards; otherwise one is made here on the folder.
RepairRun run_verifax(const TempDir& dir, FakePlatform* given = nullptr,
                      std::string_view keys = "\r ") {
    std::optional<FakePlatform> own;
    // The platform of its own is built only when none is given. It lives in the optional, so the
    // reference stays good until this function returns.
    FakePlatform& fake = given ? *given : own.emplace(dir.path());
    fake.type(keys);
    RepairRun run;
    fake.on_wait = [&](int) {
        // Emptied at each wait, so an earlier screen such as the notice is not left in front of
        // the last one. Index 0 is row 1, which is why the tests look for row 11 at [10].
        run.waited_rows.clear();
        for (int r = 1; r <= Console::rows; ++r) run.waited_rows.push_back(fake.row(r));
    };
    Verifax ctx(fake);
    run.result = run_program(ctx, fake, show_repair_notice);
    // The two rows are joined with a bar so that one comparison covers both.
    run.final_rows = fake.row(1) + "|" + fake.row(2);
    run.caps = fake.caps_lock();
    run.num = fake.num_lock();
    return run;
}

// The ten whole records and the 66-byte fragment of a damaged file: four
// records fail the test (a blank, "*", a digit, a zero byte), the last passes.
const std::vector<TransactionFields> damaged = {
    named("JOHN"),
    named("mary", "jones"),
    named(""),
    named("\x82MILE", "DUPR\x90"),
    named("*JOHN"),
    named("ANNA", "LEE"),
    named("7UP", "BOTTLER"),
    named(std::string("\0ZED", 4), "ZERO"),
    named("ZOE", "PARK"),
    named("\xFFVE", "HIGH"),
};
// Half of a 132-byte record. Its name would pass the test, so it is left out for being incomplete
// and not for what it holds.
const std::string fragment = transaction_record(named("FRED", "HALF")).substr(0, 66);

// Ten records of 132 bytes and the 66 of the fragment: 1386 bytes.
std::string damaged_master() {
    return record_file(damaged) + fragment;
}
// Written out slot by slot, not worked out with the record test, so that a wrong test cannot agree
// with itself. Records 3, 5, 7 and 8 become empty slots, which keeps the later records at their
// numbers. The fragment is gone, leaving 10 x 132 = 1320 bytes.
std::string repaired_master() {
    const auto& d = damaged;
    return transaction_record(d[0]) + transaction_record(d[1]) + empty_slot() +
           transaction_record(d[3]) + empty_slot() + transaction_record(d[5]) + empty_slot() +
           empty_slot() + transaction_record(d[8]) + transaction_record(d[9]);
}

TEST(VerifaxRepair, DamagedFileWithAFragmentIsRepairedToItsWholeRecords) {
    TempDir dir;
    dir.write("MASTER.DAT", damaged_master());
    dir.write("NAMES.DAT", names_dat);
    ASSERT_EQ(damaged_master().size(), 1386u);

    RepairRun run = run_verifax(dir);

    EXPECT_EQ(run.result.end, RunResult::End::chained);
    EXPECT_EQ(run.result.chained_to, "petalyx");
    EXPECT_EQ(dir.read("MASTER.OLD"), damaged_master());
    EXPECT_EQ(dir.read("MASTER.DAT").size(), 1320u);
    EXPECT_EQ(dir.read("MASTER.DAT"), repaired_master());
    EXPECT_EQ(dir.read("CORRECT.DAT"), repaired_master());
    EXPECT_EQ(dir.read("NAMES.DAT"), names_dat);
    // The fragment is a record corrected too.
    EXPECT_EQ(run.final_rows, "Records corrected  5|End of function");
    EXPECT_FALSE(run.caps || run.num);
}

// What the shop can read afterwards: every record dropped, with its number,
// code and what it held, the fragment cut off with what it held, and the
// count in PETALYX.LOG; the count on the screen until a key.
TEST(VerifaxRepair, DroppedRecordsAndTheCountGoToTheLogAndStayOnTheScreen) {
    TempDir dir;
    dir.write("MASTER.DAT", damaged_master());
    RepairRun run = run_verifax(dir, nullptr, "\r");

    EXPECT_EQ(run.result.end, RunResult::End::script_used_up);  // waiting for the key
    ASSERT_GE(run.waited_rows.size(), 4u);
    EXPECT_EQ(run.waited_rows[0], "Records corrected  5");
    EXPECT_EQ(run.waited_rows[1], "End of function");
    EXPECT_EQ(run.waited_rows[3], "PRESS ANY KEY TO START PETALYX");
    EXPECT_EQ(dir.read("MASTER.DAT"), repaired_master());  // done before the key

    const std::string log = dir.read("PETALYX.LOG");
    const std::string stamp = "03-15-1994 14:05:09 ";
    std::string expected;
    const std::string order = ", 03-01-1994, charge 24.95, payment 0, \"ROSES\"\n";
    for (auto [record, code, names] : {std::tuple{3, 32, " / SMITH"},
                                       {5, 42, "*JOHN / SMITH"},
                                       {7, 55, "7UP / BOTTLER"},
                                       {8, 0, "?ZED / ZERO"}})
        expected += "MASTER.DAT record " + std::to_string(record) +
                    " fails the record test (first character code " + std::to_string(code) +
                    "): left out of the repair: " + names + order;
    expected +=
        "MASTER.DAT ends in 66 bytes that are not a whole record (record 11): left out of the "
        "repair: FRED / HALF, charge 24.95\n";
    expected += "MASTER.DAT repaired: Records corrected 5\n";
    std::string without_stamps;
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at + 1);
        EXPECT_EQ(line.substr(0, stamp.size()), stamp) << line;
        // The program's name follows the stamp.
        const std::size_t text = line.find(' ', stamp.size()) + 1;
        without_stamps += line.substr(text);
        at = end + 1;
    }
    EXPECT_EQ(without_stamps, expected);
}

TEST(VerifaxRepair, FilesTableNothingComesBackFromAnEarlierRun) {
    const TransactionFields a = named("ANNA"), b = named("BEN"), c = named("CARL");
    const TransactionFields blank = named(""), star = named("*DORA");
    const std::string earlier =
        record_file({named("OLD1"), named("OLD2"), named("OLD3"), named("OLD4"), named("OLD5")});
    struct Case {
        const char* what;
        std::string master, correct_before, want_master;
        int corrected;
    };
    const Case cases[] = {
        {"a failed middle slot holds zeros, not the earlier record", record_file({a, blank, c}),
         earlier, transaction_record(a) + empty_slot() + transaction_record(c), 1},
        {"failed last records end the file early", record_file({a, b, blank, star}), earlier,
         record_file({a, b}), 2},
        {"no failure: the same file", record_file({a, b, c}), earlier, record_file({a, b, c}), 0},
        {"every record fails", record_file({blank, star}), earlier, "", 2},
        {"empty", "", "", "", 0},
        {"empty, with an earlier CORRECT.DAT", "", earlier, "", 0},
        {"only a fragment", transaction_record(a).substr(0, 100), "", "", 1},
        // A repaired file again: its slot is no new damage.
        {"the slot of an earlier repair",
         transaction_record(a) + empty_slot() + transaction_record(c), earlier,
         transaction_record(a) + empty_slot() + transaction_record(c), 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("MASTER.DAT", c.master);
        dir.write("MASTER.OLD", "an earlier run's copy");
        if (!c.correct_before.empty()) dir.write("CORRECT.DAT", c.correct_before);
        RepairRun run = run_verifax(dir);
        EXPECT_EQ(run.result.chained_to, "petalyx") << c.what;
        EXPECT_EQ(dir.read("MASTER.DAT"), c.want_master) << c.what;
        EXPECT_EQ(dir.read("CORRECT.DAT"), c.want_master) << c.what;
        EXPECT_EQ(dir.read("MASTER.OLD"), c.master) << c.what;
        EXPECT_EQ(run.final_rows,
                  "Records corrected  " + std::to_string(c.corrected) + "|End of function")
            << c.what;
    }
}

// The shop whose card showed 50.50 of O'NEIL's 92.57: the repair counts
// the records the card named (2) and logs both with what they held, the
// overwritten record's escapes made safe, the cut-off DAFFODILS order by
// its names and charge.
TEST(VerifaxRepair, TheOverwrittenRecordAndTheCutOffOrderAreLoggedWithWhatTheyHeld) {
    TempDir dir;
    const DamagedShop shop = damaged_oneil_shop();
    dir.write("NAMES.DAT", shop.names);
    dir.write("MASTER.DAT", shop.master);
    RepairRun run = run_verifax(dir);
    EXPECT_EQ(run.final_rows, "Records corrected  2|End of function");
    EXPECT_EQ(dir.read("MASTER.DAT"), shop.master.substr(0, 21 * 132));

    const std::string log = dir.read("PETALYX.LOG");
    EXPECT_NE(log.find("MASTER.DAT record 22 fails the record test (first character code 32): "
                       "left out of the repair:  / , \"?[2J CALL BACK RE TULIPS\"\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("MASTER.DAT ends in 62 bytes that are not a whole record (record 23): "
                       "left out of the repair: PATRICK / O'NEIL, charge 12.75\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_NE(log.find("MASTER.DAT repaired: Records corrected 2\n"), std::string::npos);
}

TEST(VerifaxRepair, FilesAreFoundWhateverTheCaseOfTheirNames) {
    TempDir dir;
    // " BAD" starts with a blank, code 32, and fails. As the last record it is cut off and leaves
    // no empty slot, so one record remains.
    dir.write("master.dat", record_file({named("ANNA"), named(" BAD")}));
    dir.write("Correct.Dat", record_file({named("OLD1"), named("OLD2")}));
    run_verifax(dir);
    EXPECT_EQ(dir.read("master.dat"), transaction_record(named("ANNA")));
    EXPECT_EQ(dir.read("Correct.Dat"), transaction_record(named("ANNA")));
    // No file of this name was there in any spelling, so the new one gets the upper-case name.
    EXPECT_EQ(dir.read("MASTER.OLD"), record_file({named("ANNA"), named(" BAD")}));
    // The files keep the spelling they had, with no second file beside them under the upper-case
    // name. This check needs a file system that tells upper case from lower.
    EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "CORRECT.DAT"));
}

TEST(VerifaxRepair, MissingMasterFileIsSaidAndNothingIsWritten) {
    TempDir dir;
    dir.write("NAMES.DAT", names_dat);
    RepairRun run = run_verifax(dir);
    ASSERT_GE(run.waited_rows.size(), 15u);
    EXPECT_EQ(run.waited_rows[10],
              centred("THERE IS NO MASTER.DAT IN THIS FOLDER - NOTHING TO REPAIR"));
    EXPECT_EQ(run.waited_rows[12], centred("NO FILE WAS WRITTEN"));
    EXPECT_EQ(run.waited_rows[14], centred("PRESS ANY KEY TO START PETALYX "));
    EXPECT_EQ(run.result.chained_to, "petalyx");
    std::vector<std::string> files;
    // Listing the folder catches a file of any name, including a PETALYX.LOG or a half-written
    // temporary file.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"NAMES.DAT"});
}

// The job of the crash and fault runs: a damaged file, an earlier MASTER.OLD
// and CORRECT.DAT.
void prepare(const TempDir& dir) {
    // Each run below starts from this same folder, so operation n is the same operation every
    // time. The earlier files differ from what the repair writes, which lets a check tell an old
    // file from a new one.
    dir.write("MASTER.DAT", damaged_master());
    dir.write("MASTER.OLD", "an earlier run's copy");
    dir.write("CORRECT.DAT", record_file({named("OLD1"), named("OLD2")}));
    dir.write("NAMES.DAT", names_dat);
}

TEST(VerifaxCrash, KilledAtEveryFileOperationLeavesWholeFiles) {
    auto job = [](const TempDir& dir) {
        return [&dir] {
            FakePlatform fake(dir.path());
            run_verifax(dir, &fake);
        };
    };
    TempDir probe;
    prepare(probe);
    const int steps = count_file_operations(job(probe));
    // MASTER.OLD a second name for MASTER.DAT, CORRECT.DAT and MASTER.DAT
    // written; the three flushed; the journal written and flushed with its
    // folder; three renames, the folder flushed, the journal removed.
    EXPECT_EQ(steps, 14);
    bool saw_old = false, saw_new = false;
    for (int n = 1; n <= steps + 1; ++n) {
        TempDir dir;
        prepare(dir);
        CrashRun run = run_killed_at(n, job(dir));
        EXPECT_EQ(run.killed, n <= steps) << n;
        const std::string master = dir.read("MASTER.DAT"), old = dir.read("MASTER.OLD");
        EXPECT_TRUE(master == damaged_master() || master == repaired_master())
            << "MASTER.DAT after a kill at " << n << ": " << master.size() << " bytes";
        EXPECT_TRUE(old == "an earlier run's copy" || old == damaged_master())
            << "MASTER.OLD after a kill at " << n << ": " << old.size() << " bytes";
        // MASTER.DAT is only replaced once MASTER.OLD holds it.
        if (master == repaired_master()) {
            EXPECT_EQ(old, damaged_master()) << n;
        }
        EXPECT_EQ(dir.read("NAMES.DAT"), names_dat) << n;
        saw_old |= master == damaged_master();
        saw_new |= master == repaired_master();
    }
    EXPECT_TRUE(saw_old && saw_new);
}

// The same job read and written in small blocks, so each file is many
// writes: killed at each of them, every file is its old self or its new
// one, and MASTER.DAT is replaced only after MASTER.OLD holds it; failing
// each of them stops the run with the file it stopped at named.
TEST(VerifaxCrash, EveryBlockWrittenIsAPointToBeKilledOrFailedAt) {
    for (std::size_t block : {132u, 264u, 500u}) {
        set_stream_block_bytes(block);
        auto job = [](const TempDir& dir) {
            return [&dir] {
                FakePlatform fake(dir.path());
                run_verifax(dir, &fake);
            };
        };
        TempDir probe;
        prepare(probe);
        std::vector<SeenOp> ops;
        record_file_operations(ops, job(probe));
        std::vector<SeenOp> changes;
        for (const SeenOp& op : ops)
            if (op.op != FileOp::read) changes.push_back(op);
        // The files' renames, in the order the job makes them.
        std::vector<int> renames;
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (changes[i].op == FileOp::rename) renames.push_back(static_cast<int>(i) + 1);
        ASSERT_EQ(renames.size(), 3u) << block;
        EXPECT_EQ(changes[renames[0] - 1].file, "MASTER.OLD");
        EXPECT_EQ(changes[renames[1] - 1].file, "CORRECT.DAT");
        EXPECT_EQ(changes[renames[2] - 1].file, "MASTER.DAT");
        const int writes =
            static_cast<int>(std::count_if(changes.begin(), changes.end(), [](const SeenOp& op) {
                return op.op == FileOp::write;
            }));
        EXPECT_GT(writes, 3 * 2) << block << ": the small blocks make many writes";
        const int steps = static_cast<int>(changes.size());

        const std::string old_before = "an earlier run's copy";
        const std::string correct_before = record_file({named("OLD1"), named("OLD2")});
        for (int n = 1; n <= steps + 1; ++n) {
            TempDir dir;
            prepare(dir);
            CrashRun run = run_killed_at(n, job(dir));
            EXPECT_EQ(run.killed, n <= steps) << block << " " << n;
            const std::string at =
                std::to_string(block) + "-byte blocks, killed at " + std::to_string(n);
            EXPECT_EQ(dir.read("MASTER.OLD"), n > renames[0] ? damaged_master() : old_before) << at;
            EXPECT_EQ(dir.read("CORRECT.DAT"), n > renames[1] ? repaired_master() : correct_before)
                << at;
            EXPECT_EQ(dir.read("MASTER.DAT"), n > renames[2] ? repaired_master() : damaged_master())
                << at;
        }
        for (int n = 1; n <= steps; ++n) {
            TempDir dir;
            prepare(dir);
            RepairRun run;
            run_failing_at(n, EIO, [&] { run = run_verifax(dir); });
            const std::string at =
                std::to_string(block) + "-byte blocks, failing at " + std::to_string(n);
            ASSERT_GE(run.waited_rows.size(), 15u) << at;
            // The journal's removal comes once all is in place: the repair is done.
            if (n == steps) {
                EXPECT_EQ(run.final_rows.substr(0, 17), "Records corrected") << at;
                EXPECT_EQ(dir.read("MASTER.DAT"), repaired_master()) << at;
                continue;
            }
            // What failed is named: the file of the operation, or the first
            // of the three when their folder could not be flushed.
            const std::string& op_file = changes[n - 1].file;
            const std::string file =
                !op_file.starts_with("petalyx-test")
                    ? op_file.substr(0, op_file.find('.', op_file.find('.') + 1))
                : n < renames[0] ? "PETALYX.JNL"
                                 : "MASTER.OLD";
            EXPECT_NE(run.waited_rows[10].find(file), std::string::npos)
                << at << ": " << run.waited_rows[10];
            EXPECT_NE(run.waited_rows[10].find("INPUT/OUTPUT ERROR"), std::string::npos) << at;
            EXPECT_EQ(dir.read("MASTER.DAT"), n > renames[2] ? repaired_master() : damaged_master())
                << at;
            EXPECT_EQ(run.result.chained_to, "petalyx") << at;
        }
    }
    set_stream_block_bytes(0);
}

// The three files go in place as one: killed at any operation, the folder
// as the next start leaves it (the journal completed or dropped, cut-off
// temporaries gone) holds all three new or all three as they were, never
// a new MASTER.OLD beside the old CORRECT.DAT.
TEST(VerifaxCrash, NextStartFindsTheThreeFilesAllNewOrAllAsTheyWere) {
    auto job = [](const TempDir& dir) {
        return [&dir] {
            FakePlatform fake(dir.path());
            run_verifax(dir, &fake);
        };
    };
    TempDir probe;
    prepare(probe);
    const int steps = count_file_operations(job(probe));
    const std::vector<std::string> before = {
        "an earlier run's copy", record_file({named("OLD1"), named("OLD2")}), damaged_master()};
    const std::vector<std::string> after = {damaged_master(), repaired_master(), repaired_master()};
    int saw_before = 0, saw_after = 0;
    for (int n = 1; n <= steps; ++n) {
        TempDir dir;
        prepare(dir);
        EXPECT_TRUE(run_killed_at(n, job(dir)).killed) << n;
        replay_journal(dir.path());
        remove_stale_temporaries(dir.path());
        const std::vector<std::string> now = {dir.read("MASTER.OLD"), dir.read("CORRECT.DAT"),
                                              dir.read("MASTER.DAT")};
        EXPECT_TRUE(now == before || now == after)
            << "killed at " << n << ": MASTER.OLD " << now[0].size() << " bytes, CORRECT.DAT "
            << now[1].size() << ", MASTER.DAT " << now[2].size();
        saw_before += now == before;
        saw_after += now == after;
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename() != "PETALYX.LOG") files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"CORRECT.DAT", "MASTER.DAT", "MASTER.OLD",
                                                   "NAMES.DAT"}))
            << "killed at " << n;
    }
    EXPECT_GT(saw_before, 0);
    EXPECT_GT(saw_after, 0);
}

// MASTER.OLD is the old file itself under its new name, not a third copy:
// only CORRECT.DAT and the new MASTER.DAT are written. Through a link
// MASTER.DAT is kept elsewhere, and MASTER.OLD is a copy of the file there.
TEST(VerifaxRepair, MasterOldIsTheOldFileItselfWhereTheFolderAllows) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "MASTER.DAT a link to a file elsewhere" : "MASTER.DAT a file");
        TempDir dir, elsewhere;
        prepare(dir);
        if (linked) {
            elsewhere.write("MASTER.DAT", damaged_master());
            std::filesystem::remove(dir / "MASTER.DAT");
            std::filesystem::create_symlink(elsewhere / "MASTER.DAT", dir / "MASTER.DAT");
        }
        struct stat old_master {};
        ASSERT_EQ(::stat((dir / "MASTER.DAT").c_str(), &old_master), 0);
        std::vector<SeenOp> ops;
        set_stream_block_bytes(TransactionRecord::size);
        record_file_operations(ops, [&] { run_verifax(dir); });
        set_stream_block_bytes(0);
        struct stat kept {};
        ASSERT_EQ(::stat((dir / "MASTER.OLD").c_str(), &kept), 0);
        EXPECT_EQ(kept.st_ino == old_master.st_ino, !linked);
        EXPECT_EQ(dir.read("MASTER.OLD"), damaged_master());
        EXPECT_EQ(dir.read("MASTER.DAT"), repaired_master());
        EXPECT_EQ(dir.read("CORRECT.DAT"), repaired_master());
        EXPECT_EQ(std::filesystem::is_symlink(dir / "MASTER.DAT"), linked);
        if (linked) {
            EXPECT_EQ(elsewhere.read("MASTER.DAT"), repaired_master());
        }
        // In blocks of one record a copy is a write per record; the second
        // name is one.
        int old_writes = 0;
        for (const SeenOp& op : ops)
            old_writes += op.op == FileOp::write && op.file.starts_with("MASTER.OLD.");
        if (linked) {
            EXPECT_GT(old_writes, 10);
        } else {
            EXPECT_EQ(old_writes, 1);
        }
        EXPECT_EQ(kept.st_nlink, 1u);
    }
}

TEST(VerifaxFault, FailingFileOperationStopsWithMasterStateOnTheScreen) {
    TempDir probe;
    prepare(probe);
    const int steps = count_file_operations([&] { run_verifax(probe); });
    ASSERT_GT(steps, 0);
    for (int err : {ENOSPC, EIO}) {
        const std::string reason = err == ENOSPC ? "NO SPACE LEFT ON DEVICE" : "INPUT/OUTPUT ERROR";
        for (int n = 1; n <= steps; ++n) {
            TempDir dir;
            prepare(dir);
            RepairRun run;
            run_failing_at(n, err, [&] { run = run_verifax(dir); });
            const std::string at = "failing op " + std::to_string(n) + " with " + reason;
            // The journal's removal comes once all is in place: the repair is done.
            if (n == steps) {
                EXPECT_EQ(run.final_rows.substr(0, 17), "Records corrected") << at;
                EXPECT_EQ(dir.read("MASTER.DAT"), repaired_master()) << at;
                continue;
            }
            const std::string master = dir.read("MASTER.DAT"), old = dir.read("MASTER.OLD");
            EXPECT_EQ(run.result.chained_to, "petalyx") << at;
            EXPECT_TRUE(old == "an earlier run's copy" || old == damaged_master()) << at;
            ASSERT_GE(run.waited_rows.size(), 15u) << at;
            const std::string& message = run.waited_rows[10];
            EXPECT_NE(message.find(": " + reason), std::string::npos) << at << ": " << message;
            EXPECT_NE(run.waited_rows[14].find("PRESS ANY KEY TO START PETALYX"), std::string::npos)
                << at;
            // Past the journal the new files go in place as PETALYX starts;
            // only the flush of their folder comes after the last rename.
            const bool journal_left = std::filesystem::exists(dir / "PETALYX.JNL");
            if (master == damaged_master() && !journal_left) {
                EXPECT_NE(run.waited_rows[12].find("MASTER.DAT WAS NOT CHANGED"), std::string::npos)
                    << at;
            } else if (master == damaged_master()) {
                EXPECT_GE(n, 11) << at;
                EXPECT_NE(run.waited_rows[12].find("MASTER.DAT IS REPAIRED AS PETALYX STARTS"),
                          std::string::npos)
                    << at;
            } else {
                EXPECT_EQ(n, steps - 1) << at;
                EXPECT_EQ(master, repaired_master()) << at;
                EXPECT_NE(run.waited_rows[12].find("MASTER.DAT IS REPAIRED - "), std::string::npos)
                    << at;
            }
            // What stopped the run names the file it stopped at.
            const char* file = n <= 2    ? "MASTER.OLD"
                               : n == 3  ? "CORRECT.DAT"
                               : n == 4  ? "MASTER.DAT"
                               : n == 5  ? "CORRECT.DAT"
                               : n == 6  ? "MASTER.DAT"
                               : n <= 9  ? "PETALYX.JNL"
                               : n == 10 ? "MASTER.OLD"
                               : n == 11 ? "CORRECT.DAT"
                               : n == 12 ? "MASTER.DAT"
                                         : "MASTER.OLD";
            EXPECT_NE(message.find(file), std::string::npos) << at << ": " << message;
            EXPECT_FALSE(run.caps || run.num) << at;
        }
    }
}

// Acts as a user who may not write in a read-only folder (root may write
// anywhere, so it gives that right up for the while).
class Unprivileged {
public:
    Unprivileged() : was_root_(::geteuid() == 0) {
        // Stops the whole test program when the right cannot be given up: root would write in the
        // read-only folder and the case would prove nothing.
        if (was_root_ && ::seteuid(65534) != 0) std::abort();
    }
    ~Unprivileged() {
        // The effective user belongs to the whole process, so going on without getting root back
        // would upset the tests that follow.
        if (was_root_ && ::seteuid(0) != 0) std::abort();
    }

private:
    // Kept from the start because the effective user is no longer 0 by the time of the destructor.
    // For a user who was never root, both ends do nothing.
    bool was_root_;
};

TEST(VerifaxFault, FoldersAndFilesThatRefuseTheWorkLeaveMasterUnchanged) {
    struct Case {
        const char* what;
        std::string message;  // row 11
        std::string state;    // row 13
    };
    // The cases stop at different steps: three at the copy to MASTER.OLD, the last one after it,
    // at CORRECT.DAT. MASTER.DAT is replaced after both, so the state is the same in all four.
    const Case cases[] = {
        {"read-only folder", "CANNOT COPY MASTER.DAT TO MASTER.OLD: PERMISSION DENIED",
         "MASTER.DAT WAS NOT CHANGED - NO RECORD WAS REMOVED"},
        {"MASTER.DAT is a folder", "CANNOT COPY MASTER.DAT TO MASTER.OLD: IS A DIRECTORY",
         "MASTER.DAT WAS NOT CHANGED - NO RECORD WAS REMOVED"},
        {"MASTER.OLD is a folder", "CANNOT COPY MASTER.DAT TO MASTER.OLD: IS A DIRECTORY",
         "MASTER.DAT WAS NOT CHANGED - NO RECORD WAS REMOVED"},
        {"CORRECT.DAT is a folder", "CANNOT REPLACE CORRECT.DAT: IS A DIRECTORY",
         "MASTER.DAT WAS NOT CHANGED - NO RECORD WAS REMOVED"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string what = c.what;
        if (what == "MASTER.DAT is a folder") {
            std::filesystem::create_directory(dir / "MASTER.DAT");
        } else {
            dir.write("MASTER.DAT", damaged_master());
        }
        if (what == "MASTER.OLD is a folder") std::filesystem::create_directory(dir / "MASTER.OLD");
        if (what == "CORRECT.DAT is a folder")
            std::filesystem::create_directory(dir / "CORRECT.DAT");
        RepairRun run;
        if (what == "read-only folder") {
            ::chmod(dir.path().c_str(), 0555);
            // Made after the folder's mode is changed and gone at the end of this block, since
            // changing the mode back needs the folder's owner again.
            Unprivileged user;
            run = run_verifax(dir);
        } else {
            run = run_verifax(dir);
        }
        ::chmod(dir.path().c_str(), 0700);
        ASSERT_GE(run.waited_rows.size(), 15u) << c.what;
        EXPECT_EQ(run.waited_rows[10], centred(c.message)) << c.what;
        EXPECT_EQ(run.waited_rows[12], centred(c.state)) << c.what;
        EXPECT_EQ(run.result.chained_to, "petalyx") << c.what;
        // In that case MASTER.DAT is a folder and has no contents to compare.
        if (what != "MASTER.DAT is a folder") {
            EXPECT_EQ(dir.read("MASTER.DAT"), damaged_master()) << c.what;
        }
    }
}

TEST(VerifaxFault, PetalyxThatCannotBeStartedEndsVerifaxAfterSayingSo) {
    TempDir dir;
    dir.write("MASTER.DAT", damaged_master());
    FakePlatform fake(dir.path());
    fake.chaining_fails = true;
    // A key for the count, one for the failure.
    RepairRun run = run_verifax(dir, &fake, "\r  ");
    // Ends with exit code 1 instead of chaining, though the attempt is still recorded in
    // fake.chained.
    EXPECT_EQ(run.result.end, RunResult::End::exited);
    EXPECT_EQ(run.result.exit_code, 1);
    EXPECT_EQ(fake.chained, std::vector<std::string>{"petalyx"});
    ASSERT_GE(run.waited_rows.size(), 15u);
    EXPECT_NE(run.waited_rows[10].find("CANNOT START PETALYX - FILE NOT FOUND: PETALYX"),
              std::string::npos);
    // The repair was finished before the attempt to start PETALYX, so the failure screen must not
    // say that the file is unchanged.
    EXPECT_NE(run.waited_rows[12].find("MASTER.DAT IS REPAIRED"), std::string::npos);
    EXPECT_NE(run.waited_rows[14].find("PRESS ANY KEY TO END VERIFAX"), std::string::npos);
    EXPECT_EQ(dir.read("MASTER.DAT"), repaired_master());
}

}  // namespace
}  // namespace px
