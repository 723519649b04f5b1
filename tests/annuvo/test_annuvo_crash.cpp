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

TEST(NewYearRebuildCrash, KilledAtEveryFileOperation) {
    const std::string old_master = year_of_transactions();
    const std::string new_master = brought_forward_file_of(three_accounts(), date);
    const std::string names = record_file(three_accounts());
    TempDir probe;
    write_old_files(probe);
    const int operations = count_file_operations(job_in(probe));
    EXPECT_EQ(operations, 4);  // write, flush, rename, flush of the folder
    bool saw_old = false, saw_new = false;
    for (int n = 1; n <= operations + 1; ++n) {
        TempDir dir;
        write_old_files(dir);
        CrashRun run = run_killed_at(n, job_in(dir));
        EXPECT_EQ(run.killed, n <= operations) << n;
        if (!run.killed) {
            EXPECT_EQ(run.exit_status, 0) << n;
        }
        const std::string master = dir.read("MASTER.DAT");
        EXPECT_TRUE(master == old_master || master == new_master) << "killed at " << n;
        EXPECT_EQ(dir.read("NAMES.DAT"), names) << "killed at " << n;
        saw_old |= master == old_master;
        saw_new |= master == new_master;
    }
    EXPECT_TRUE(saw_old && saw_new);
}

// A full disk, a write error or a read-only folder at any operation: the
// reason on the screen, the old files whole (the last operation comes after
// the new file is in place), no temporary file left, and PETALYX.
TEST(NewYearRebuildCrash, FailingAtEveryFileOperation) {
    const std::string old_master = year_of_transactions();
    const std::string new_master = brought_forward_file_of(three_accounts(), date);
    const std::string names = record_file(three_accounts());
    const char* what[] = {"CANNOT WRITE", "CANNOT WRITE", "CANNOT REPLACE", "CANNOT WRITE"};
    for (int err : {ENOSPC, EIO, EROFS}) {
        for (int n = 1; n <= 4; ++n) {
            TempDir dir;
            write_old_files(dir);
            FakePlatform fake(dir.path());
            Annuvo ctx(fake);
            RunResult result;
            run_failing_at(n, err, [&] { result = rebuild(fake, ctx); });
            const std::string at = std::to_string(n) + " " + std::strerror(err);

            EXPECT_EQ(result.chained_to, "petalyx") << at;
            EXPECT_EQ(fake.row(4), "         error in execution .. returning to Petalyx") << at;
            EXPECT_EQ(fake.row(6), std::string(9, ' ') + what[n - 1] +
                                       " MASTER.DAT: " + upper(std::strerror(err)))
                << at;
            const bool replaced = n == 4;
            EXPECT_EQ(fake.row(7), replaced ? "         THE NEW MASTER.DAT IS IN PLACE"
                                            : "         MASTER.DAT IS UNCHANGED")
                << at;
            EXPECT_EQ(dir.read("MASTER.DAT"), replaced ? new_master : old_master) << at;
            EXPECT_EQ(dir.read("NAMES.DAT"), names) << at;
            std::set<std::string> files;
            for (const auto& e : std::filesystem::directory_iterator(dir.path()))
                files.insert(e.path().filename().string());
            // No temporary file is left; the failure is in the log.
            EXPECT_EQ(files, (std::set<std::string>{"MASTER.DAT", "NAMES.DAT", "PETALYX.LOG"}))
                << at;
            EXPECT_NE(
                dir.read("PETALYX.LOG").find("MASTER.DAT: " + std::string(std::strerror(err))),
                std::string::npos)
                << at;
            EXPECT_EQ(fake.keys_left(), 0u) << at;
        }
    }
}

// Seven accounts read and written a few at a time, so the new file is many
// writes: killed at each, MASTER.DAT is the old year's file until the
// rename and the new one after; failing each, the old file stays and no
// temporary file is left.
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
        const std::size_t writes = block == 132u ? 7 : 4;  // one or two records a block
        ASSERT_EQ(changes.size(), writes + 3) << block;
        for (std::size_t i = 0; i < writes; ++i) EXPECT_EQ(changes[i].op, FileOp::write) << block;
        const int rename_at = static_cast<int>(writes) + 2;
        EXPECT_EQ(changes[static_cast<std::size_t>(rename_at) - 1].op, FileOp::rename);
        EXPECT_EQ(probe.read("MASTER.DAT"), new_master) << block;

        const int steps = static_cast<int>(changes.size());
        for (int n = 1; n <= steps + 1; ++n) {
            TempDir dir;
            prepare(dir);
            CrashRun run = run_killed_at(n, job_in(dir));
            EXPECT_EQ(run.killed, n <= steps) << block << " " << n;
            EXPECT_EQ(dir.read("MASTER.DAT"), n > rename_at ? new_master : old_master)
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
            EXPECT_TRUE(fake.row(6).ends_with(" MASTER.DAT: NO SPACE LEFT ON DEVICE")) << at;
            EXPECT_EQ(dir.read("MASTER.DAT"), n > rename_at ? new_master : old_master) << at;
            EXPECT_EQ(fake.row(7), n > rename_at ? "         THE NEW MASTER.DAT IS IN PLACE"
                                                 : "         MASTER.DAT IS UNCHANGED")
                << at;
            std::set<std::string> files;
            for (const auto& e : std::filesystem::directory_iterator(dir.path()))
                files.insert(e.path().filename().string());
            EXPECT_EQ(files, (std::set<std::string>{"MASTER.DAT", "NAMES.DAT", "PETALYX.LOG"}))
                << at;
        }
    }
    set_stream_block_bytes(0);
}

}  // namespace
}  // namespace px
