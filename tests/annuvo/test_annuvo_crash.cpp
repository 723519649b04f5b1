// The rebuild killed or failing at each of its file operations: MASTER.DAT is
// the old year's file or the new one, whole, and NAMES.DAT is untouched.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "annuvo/annuvo.h"
#include "annuvo_shop.h"
#include "platform/open_shop.h"
#include "store/files.h"
#include "support/crash.h"
#include "support/fake_platform.h"
#include "text/text_case.h"

namespace px {
namespace {

const std::string date = "01-05-1995";

void write_old_files(const TempDir& dir) {
    dir.write("NAMES.DAT", record_file(three_accounts()));
    dir.write("MASTER.DAT", year_of_transactions());
}

// The whole job as a user does it, with a key for a failure screen.
RunResult rebuild(FakePlatform& fake, Annuvo& ctx) {
    fake.line(date).type("Y").type(" ");
    return run_program(ctx, fake, rebuild_for_new_year);
}

std::function<void()> job_in(const TempDir& dir) {
    return [&dir] {
        FakePlatform fake(dir.path());
        Annuvo ctx(fake);
        if (rebuild(fake, ctx).chained_to != "petalyx") throw 1;
    };
}

// What the next start of any program does first: the journal completed.
void next_start(const TempDir& dir) {
    FakePlatform fake(dir.path());
    fake.type(" ");  // the notice of a completed rebuild, when there is one
    ASSERT_TRUE(open_data_folder(fake, "PETALYX"));
    release_data_folder();
}

// The folder a rebuild leaves: the old year's files, or the new ones with
// the old year kept whole, and nothing of the job's own behind.
enum class Year { old, rebuilt, neither };
Year year_of(const TempDir& dir, const std::string& old_master, const std::string& new_master,
             const std::string& cleared) {
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files.insert(e.path().filename().string());
    files.erase("PETALYX.LOG");
    files.erase("PETALYX.LCK");
    std::set<std::string> old_files{"MASTER.DAT", "NAMES.DAT"},
        new_files{"MASTER.DAT", "MASTER.1994", "NAMES.DAT"};
    if (!cleared.empty()) {
        old_files.insert("CLEARED.DAT");
        new_files.insert({"CLEARED.DAT", "CLEARED.1994"});
    }
    const std::string master = dir.read("MASTER.DAT");
    if (files == old_files && master == old_master &&
        (cleared.empty() || dir.read("CLEARED.DAT") == cleared))
        return Year::old;
    if (files == new_files && master == new_master && dir.read("MASTER.1994") == old_master &&
        (cleared.empty() ||
         (dir.read("CLEARED.1994") == cleared && dir.read("CLEARED.DAT").empty())))
        return Year::rebuilt;
    return Year::neither;
}

// A year with and without clearings kept in CLEARED.DAT.
struct YearCase {
    const char* name;
    std::string cleared;
};
const YearCase year_cases[] = {{"no clearings", ""}, {"clearings", std::string(153 * 2, 'C')}};

// Killed at each file operation, the next start finds the old year's files
// or the new year's with the old year kept beside them, never one without
// the other.
TEST(NewYearRebuildCrash, KilledAtEveryFileOperation) {
    const std::string old_master = year_of_transactions();
    const std::string new_master = brought_forward_file_of(three_accounts(), date);
    const std::string names = record_file(three_accounts());
    for (const YearCase& c : year_cases) {
        auto prepare = [&](const TempDir& dir) {
            write_old_files(dir);
            if (!c.cleared.empty()) dir.write("CLEARED.DAT", c.cleared);
        };
        TempDir probe;
        prepare(probe);
        const int operations = count_file_operations(job_in(probe));
        // Each new file written and flushed, the journal, the renames, the
        // folder, the journal removed.
        EXPECT_EQ(operations, c.cleared.empty() ? 11 : 17) << c.name;
        bool saw_old = false, saw_new = false;
        for (int n = 1; n <= operations + 1; ++n) {
            TempDir dir;
            prepare(dir);
            CrashRun run = run_killed_at(n, job_in(dir));
            EXPECT_EQ(run.killed, n <= operations) << c.name << " " << n;
            if (!run.killed) {
                EXPECT_EQ(run.exit_status, 0) << n;
            }
            next_start(dir);
            const Year year = year_of(dir, old_master, new_master, c.cleared);
            EXPECT_NE(year, Year::neither) << c.name << ", killed at " << n;
            EXPECT_EQ(dir.read("NAMES.DAT"), names) << "killed at " << n;
            saw_old |= year == Year::old;
            saw_new |= year == Year::rebuilt;
        }
        EXPECT_TRUE(saw_old && saw_new) << c.name;
    }
}

// A full disk, a write error or a read-only folder at any operation: the
// reason on the screen, which says truly where MASTER.DAT stands; after
// the next start the old year's files or the new ones with the old year
// kept, no temporary file left, the failure in the log, and PETALYX.
TEST(NewYearRebuildCrash, FailingAtEveryFileOperation) {
    const std::string old_master = year_of_transactions();
    const std::string new_master = brought_forward_file_of(three_accounts(), date);
    const std::string names = record_file(three_accounts());
    for (const YearCase& c : year_cases) {
        auto prepare = [&](const TempDir& dir) {
            write_old_files(dir);
            if (!c.cleared.empty()) dir.write("CLEARED.DAT", c.cleared);
        };
        TempDir probe;
        prepare(probe);
        const int operations = count_file_operations(job_in(probe));
        for (int err : {ENOSPC, EIO, EROFS}) {
            for (int n = 1; n <= operations; ++n) {
                TempDir dir;
                prepare(dir);
                FakePlatform fake(dir.path());
                Annuvo ctx(fake);
                RunResult result;
                run_failing_at(n, err, [&] { result = rebuild(fake, ctx); });
                const std::string at =
                    std::string(c.name) + " " + std::to_string(n) + " " + std::strerror(err);

                EXPECT_EQ(result.chained_to, "petalyx") << at;
                const std::string row6 = fake.row(6), row7 = fake.row(7);
                const bool quiet = n == operations;  // the journal's removal: done all the same
                if (!quiet) {
                    EXPECT_EQ(fake.row(4), "         error in execution .. returning to Petalyx")
                        << at;
                    EXPECT_TRUE(row6.starts_with("         CANNOT ")) << at << row6;
                    EXPECT_TRUE(row6.ends_with(": " + upper(std::strerror(err)))) << at << row6;
                    EXPECT_NE(dir.read("PETALYX.LOG").find(std::strerror(err)), std::string::npos)
                        << at;
                }
                next_start(dir);
                const Year year = year_of(dir, old_master, new_master, c.cleared);
                EXPECT_NE(year, Year::neither) << at;
                if (!quiet) {
                    EXPECT_EQ(row7 == "         MASTER.DAT IS UNCHANGED", year == Year::old)
                        << at << row7;
                }
                EXPECT_EQ(dir.read("NAMES.DAT"), names) << at;
                EXPECT_EQ(fake.keys_left(), quiet ? 1u : 0u) << at;  // no failure screen
            }
        }
    }
}

// An archive of that year there already is never written over: the next
// free name takes the old year.
TEST(NewYearRebuild, OldYearNeverWrittenOverAnEarlierArchive) {
    TempDir dir;
    write_old_files(dir);
    dir.write("MASTER.1994", "an earlier archive");
    dir.write("cleared.1994.2", "and one more");
    FakePlatform fake(dir.path());
    Annuvo ctx(fake);
    EXPECT_EQ(rebuild(fake, ctx).chained_to, "petalyx");
    EXPECT_EQ(dir.read("MASTER.1994"), "an earlier archive");
    EXPECT_EQ(dir.read("cleared.1994.2"), "and one more");
    EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.1994.2"));
    EXPECT_EQ(dir.read("MASTER.1994.3"), year_of_transactions());
}

// Seven accounts read and written a few at a time, and the old year kept
// by a second name for its file (one operation), so the new files are many
// writes: killed or failing at each, the next start finds the old year's
// files until the journal is written and the new ones (with the old year
// kept) after it.
TEST(NewYearRebuildCrash, EveryBlockWrittenIsAPointToBeKilledOrFailedAt) {
    std::vector<AccountFields> accounts;
    for (int i = 0; i < 7; ++i) {
        AccountFields a = three_accounts()[static_cast<std::size_t>(i % 3)];
        a.last += std::to_string(i);
        accounts.push_back(a);
    }
    const std::string names = record_file(accounts);
    // Each account's year gives its stored balance, so each carries it.
    std::vector<TransactionFields> year;
    for (const AccountFields& a : accounts) {
        if (a.balance.empty()) continue;  // deleted: carried as stored
        TransactionFields t{a.first, a.last};
        (a.balance.starts_with("-") ? t.payment : t.charge) = " " + a.balance.substr(1);
        year.push_back(t);
    }
    const std::string old_master = record_file(year);
    const std::string new_master = brought_forward_file_of(accounts, date);
    auto prepare = [&](const TempDir& dir) {
        dir.write("NAMES.DAT", names);
        dir.write("MASTER.DAT", old_master);
    };
    for (std::size_t block : {132u, 300u}) {
        set_stream_block_bytes(block);
        TempDir probe;
        prepare(probe);
        const auto ops = file_operations_of(job_in(probe));
        std::vector<SeenOp> changes;
        for (const SeenOp& op : ops)
            if (op.op != FileOp::read) changes.push_back(op);
        // One or two records a block for the new file, then the old year's
        // second name.
        const std::size_t writes = (block == 132u ? 7 : 4) + 1;
        ASSERT_EQ(changes.size(), writes + 9) << block;
        for (std::size_t i = 0; i < writes; ++i) EXPECT_EQ(changes[i].op, FileOp::write) << block;
        const int journal_at = static_cast<int>(writes) + 3;
        EXPECT_EQ(changes[static_cast<std::size_t>(journal_at) - 1].file, "PETALYX.JNL");
        EXPECT_EQ(probe.read("MASTER.DAT"), new_master) << block;
        EXPECT_EQ(probe.read("MASTER.1994"), old_master) << block;

        const int steps = static_cast<int>(changes.size());
        for (int n = 1; n <= steps + 1; ++n) {
            TempDir dir;
            prepare(dir);
            CrashRun run = run_killed_at(n, job_in(dir));
            EXPECT_EQ(run.killed, n <= steps) << block << " " << n;
            next_start(dir);
            EXPECT_EQ(year_of(dir, old_master, new_master, ""),
                      n > journal_at ? Year::rebuilt : Year::old)
                << block << "-byte blocks, killed at " << n;
            EXPECT_EQ(dir.read("NAMES.DAT"), names);
        }
        for (int n = 1; n <= steps; ++n) {
            TempDir dir;
            prepare(dir);
            FakePlatform fake(dir.path());
            Annuvo ctx(fake);
            RunResult result;
            run_failing_at(n, ENOSPC, [&] { result = rebuild(fake, ctx); });
            const std::string at =
                std::to_string(block) + "-byte blocks, failing at " + std::to_string(n);
            EXPECT_EQ(result.chained_to, "petalyx") << at;
            next_start(dir);
            const Year year = year_of(dir, old_master, new_master, "");
            EXPECT_NE(year, Year::neither) << at;
            if (n < steps) {
                EXPECT_TRUE(fake.row(6).ends_with(": NO SPACE LEFT ON DEVICE")) << at;
                EXPECT_EQ(fake.row(7) == "         MASTER.DAT IS UNCHANGED", year == Year::old)
                    << at;
            }
        }
    }
    set_stream_block_bytes(0);
}

}  // namespace
}  // namespace px
