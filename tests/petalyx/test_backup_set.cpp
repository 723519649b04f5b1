// The backup on a drive as the stored-account viewer reads it: a backup
// killed between its renames, the disk taken out before any program could
// complete it, is refused with a clear line, never listed as a whole set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "petalyx/accounts.h"
#include "store/file_set.h"
#include "support/crash.h"
#include "support/job_checks.h"
#include "support/petalyx_harness.h"
#include "support/petalyx_jobs.h"

namespace px {
namespace {

const std::vector<std::string> drive_files = {"A/CONFIG.DAT", "A/INVDATE.DAT", "A/MASTER.DAT",
                                              "A/NAMES.DAT"};
const std::string refusal = "DRIVE A: ITS BACKUP WAS CUT OFF BEFORE IT WAS WHOLE - BACK UP AGAIN";

// A shop whose drive A holds an older backup of two files.
void shop_with_an_old_backup(const TempDir& dir) {
    write_small_shop(dir);
    std::filesystem::create_directory(dir / "A");
    dir.write("A/NAMES.DAT", "the old backup's names");
    dir.write("A/MASTER.DAT", "the old backup's transactions");
}

// A platform that keeps the screen at every pause too, where a stop shows
// its message without waiting for a key.
class PausedScreens : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    void pause(int milliseconds) override {
        FakePlatform::pause(milliseconds);
        at_pause += dump();
    }
    std::string at_pause;
};

// The viewer on drive A, reached with the disk put back after a start that
// did not find it: every screen it showed.
std::string viewer_screens(const TempDir& dir) {
    PausedScreens fake(dir.path());
    Petalyx ctx(fake);
    fake.type("NA\rSMITH\rJOHN\r");
    const std::string screens =
        screens_of(fake, [&] { run_petalyx(ctx, fake, view_stored_account); });
    return fake.at_pause + screens;
}

TEST(BackupSet, ViewerRefusesABackupKilledBetweenItsRenames) {
    const std::string keys = "k4\r";
    TempDir probe;
    shop_with_an_old_backup(probe);
    const FolderState old_set = state_of(probe, drive_files);
    const int changes = count_file_operations([&] { run_petalyx_with_keys(probe, keys); });
    TempDir done;
    shop_with_an_old_backup(done);
    run_petalyx_with_keys(done, keys);
    const FolderState new_set = state_of(done, drive_files);
    ASSERT_NE(old_set, new_set);

    int mixed = 0;
    for (int n = 1; n <= changes; ++n) {
        TempDir dir;
        shop_with_an_old_backup(dir);
        ASSERT_TRUE(run_killed_at(n, [&] { run_petalyx_with_keys(dir, keys); }).killed) << n;
        const FolderState now = state_of(dir, drive_files);
        const bool whole = now == old_set || now == new_set;
        const std::string screens = viewer_screens(dir);
        const bool refused = screens.find(refusal) != std::string::npos;
        EXPECT_EQ(refused, !whole) << "killed at " << n << ": " << describe(now);
        EXPECT_EQ(file_set_incomplete(dir / "A"), !whole) << "killed at " << n;
        if (refused) {
            ++mixed;
            EXPECT_NE(screens.find("ERROR WITH THE DRIVE.....TRY AGAIN"), std::string::npos);
            EXPECT_EQ(screens.find("ENTER LASTNAME"), std::string::npos) << "listed at " << n;
            // The refusal reads; the set stays for the next start or backup.
            EXPECT_EQ(state_of(dir, drive_files), now) << n;
        } else {
            EXPECT_NE(screens.find("ENTER LASTNAME"), std::string::npos) << "refused at " << n;
        }
    }
    // The kills between the renames are the ones refused.
    EXPECT_GT(mixed, 0);
}

// Only a record of ours with one copy in place and another still waiting
// makes a set cut off: before the first rename and after the last the
// files are one set, and a foreign file of that name is no record.
TEST(BackupSet, WhatMakesASetCutOff) {
    const std::string record =
        "PETALYX FILE SET\nNAMES.DAT.4242-1.tmp\nMASTER.DAT.4242-2.tmp\nEND\n";
    struct Case {
        const char* what;
        std::string record;                // "" for none
        std::vector<std::string> waiting;  // copies still under their temporary names
        bool incomplete;
    };
    const Case cases[] = {
        {"no record", "", {"NAMES.DAT.4242-1.tmp"}, false},
        {"before the first rename",
         record,
         {"NAMES.DAT.4242-1.tmp", "MASTER.DAT.4242-2.tmp"},
         false},
        {"between the renames", record, {"MASTER.DAT.4242-2.tmp"}, true},
        {"after the last rename", record, {}, false},
        {"a foreign file", "my own notes\n", {"MASTER.DAT.4242-2.tmp"}, false},
        {"a record naming a path",
         "PETALYX FILE SET\nNAMES.DAT.4242-1.tmp\n../MASTER.DAT.4242-2.tmp\nEND\n",
         {"MASTER.DAT.4242-2.tmp"},
         false},
    };
    for (const Case& c : cases) {
        TempDir drive;
        drive.write("NAMES.DAT", "old");
        for (const std::string& name : c.waiting) drive.write(name, "new");
        if (!c.record.empty()) drive.write("PETALYX.SET", c.record);
        EXPECT_EQ(file_set_incomplete(drive.path()), c.incomplete) << c.what;
    }
}

}  // namespace
}  // namespace px
