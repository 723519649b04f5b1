// The utilities: the backup to drive A, the new-year and repair gates,
// deleting and listing accounts, and the launchers of the satellites.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "petalyx/menus.h"
#include "petalyx/utilities.h"
#include "platform/data_folder.h"
#include "screen/textio.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "support/crash.h"
#include "support/odd_targets.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

// An account record of these tests: flagged paid, in SPRINGFIELD IL 60003.
std::string account(std::string last, std::string first, std::string balance = " 0",
                    std::string street = "12 MAPLE DR", std::string phone = "217 555 0103") {
    return account_record({std::move(last), std::move(first), std::move(street), "SPRINGFIELD IL",
                           "60003", std::move(phone), "P", std::move(balance)});
}

// The same account as the deletion leaves it: "*" before the old first
// name field, cut to 18; the street "DELETE".
std::string deleted(std::string last, std::string_view first_field_18, std::string balance = " 0") {
    std::string starred(1, '*');
    // The name is padded to 18 before the star goes in front, so cutting the 19 characters back to
    // 18 drops a blank from a short name and the last letter from a full one.
    starred += text_field(first_field_18, 18);
    return account(std::move(last), starred.substr(0, 18), std::move(balance), "DELETE");
}

// A platform on which no program can be started, as on a machine where the
// satellite is not installed: the chaining comes back as a failure.
class NoSatellites : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    // The failure gives the reason first and the program after it. The launchers' screen turns
    // this round: TALLIX.EXE is shown as CANNOT START TALLIX: FILE NOT FOUND.
    void chain(std::string_view program) override {
        tried.emplace_back(program);
        throw Failure("File not found: " + std::string(program));
    }
    std::vector<std::string> tried;
};

// The runs of a test share one data folder but nothing else: each gets a new platform and a new
// context, so files carry over from one run to the next, while the screen, the keys and the beep
// count start afresh.
class Utilities : public ::testing::Test {
protected:
    Utilities() { dir.write("CONFIG.DAT", config_dat()); }

    // The outcome of a run together with the platform it ran on, kept alive so that its screen can
    // be read afterwards. The arrow reaches the platform and the dot the outcome, as in r->row(1)
    // and r.result.end.
    struct Scripted {
        std::unique_ptr<FakePlatform> platform;
        RunResult result;
        FakePlatform* operator->() const { return platform.get(); }
    };
    // Runs `step` with the keys ("\r" is Enter) until the script is used up,
    // a chaining, or the main menu is next.
    template <class P = FakePlatform>
    Scripted run(Step step, std::string_view keys) const {
        // The platform lives on the heap because cx is built over it and the caller reads its
        // screen later: returning the pointer moves no platform, and cx is gone by then. Another
        // class, such as NoSatellites, can be given as P.
        auto p = std::make_unique<P>(dir.path());
        p->type(keys);
        Petalyx cx(*p);
        RunResult result = run_petalyx(cx, *p, step, enter_main_menu);
        return {std::move(p), result};
    }

    TempDir dir;
};

// ---------------------------------------------------------------- backup

TEST_F(Utilities, BackupScreen) {
    auto r = run(run_backup, "");
    EXPECT_EQ(r->screen().at(2, 1).fg, 7);
    EXPECT_EQ(r->screen().at(20, 1).fg, 7);
    EXPECT_TRUE(same_screen(r->screen(), "backup_notice"));

    std::filesystem::create_directory(dir / "A");
    auto quit = run(run_backup, "X");
    EXPECT_EQ(quit.result.end, RunResult::End::stopped);
    EXPECT_EQ(quit->beeps, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "A"));
}

// The data folder of a shop that has been at work for a while.
void write_shop(const TempDir& dir) {
    // The backup has to tell two kinds of entries apart: the .DAT files, in either case, are
    // copied, while PETALYX.INI, PRINTER.TXT and the folder named FOLDER.DAT are not.
    dir.write("NAMES.DAT", account("SMITH", "JOHN", " 26"));
    dir.write("MASTER.DAT", std::string(132 * 3, 'M'));
    dir.write("INVDATE.DAT", "03-01-1994\r\n");
    dir.write("names2.dat", std::string(129, 'n'));
    dir.write("PETALYX.INI", "");
    dir.write("PRINTER.TXT", "printed\r\n");
    std::filesystem::create_directory(dir / "FOLDER.DAT");
}

// Maps the names directly inside a folder to the bytes of the files. A folder shows as a marker
// and is not entered, so the data folder compares equal whatever changes inside its A.
std::map<std::string, std::string> contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // This check follows links, so a link to a regular file is read through and shows the
        // bytes of its target.
        if (!entry.is_regular_file()) {
            files[name] = "<folder>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST_F(Utilities, BackupCopiesEveryDatFileOverTheOldOnes) {
    write_shop(dir);
    std::filesystem::create_directory(dir / "A");
    // The old copy is spelled in lower case: MASTER.DAT must replace it under that name and not
    // land beside it.
    dir.write("A/master.dat", "an older backup");
    // The shop has no file of this name, and the backup must leave such a file on the drive alone.
    dir.write("A/OTHER.DAT", "kept");
    const auto data_before = contents(dir.path());

    // Any key but a capital X starts the copy, a lower-case x too.
    auto r = run(run_backup, "x");
    EXPECT_EQ(r.result.end, RunResult::End::stopped);
    EXPECT_EQ(contents(dir.path()), data_before);
    EXPECT_EQ(contents(dir / "A"), (std::map<std::string, std::string>{
                                       {"CONFIG.DAT", config_dat()},
                                       {"INVDATE.DAT", "03-01-1994\r\n"},
                                       {"NAMES.DAT", account("SMITH", "JOHN", " 26")},
                                       {"OTHER.DAT", "kept"},
                                       {"master.dat", std::string(132 * 3, 'M')},
                                       {"names2.dat", std::string(129, 'n')},
                                   }));
    // The screen lists the names in capitals and in alphabetical order, even names2.dat, which
    // keeps its lower-case name on the drive.
    EXPECT_EQ(r->row(1), "CONFIG.DAT");
    EXPECT_EQ(r->row(2), "INVDATE.DAT");
    EXPECT_EQ(r->row(3), "MASTER.DAT");
    EXPECT_EQ(r->row(4), "NAMES.DAT");
    EXPECT_EQ(r->row(5), "NAMES2.DAT");
    EXPECT_EQ(r->row(6), "        5 file(s) copied");
    EXPECT_EQ(r->beeps, 0);
    EXPECT_EQ(r->key_waits, 1);  // no key asked after a copy that went well
    // A timed pause holds the finished list on the screen in place of a key.
    EXPECT_GT(r->paused_ms, 0);
}

// The backup folder is absolute or relative to the data folder.
TEST_F(Utilities, BackupFolderOfTheSettings) {
    TempDir usb;
    dir.write("NAMES.DAT", account("SMITH", "JOHN"));
    for (const std::string& setting : {usb.path().string(), std::string("backup/disk")}) {
        const auto folder = setting.starts_with("/") ? usb.path() : dir / "backup/disk";
        std::filesystem::create_directories(folder);
        dir.write("PETALYX.INI", "drive_a = " + setting + "\n");
        run(run_backup, "\r");
        // A missing copy reads as an empty string through operator[], so it fails the comparison
        // instead of throwing.
        EXPECT_EQ(contents(folder)["NAMES.DAT"], account("SMITH", "JOHN")) << setting;
    }
}

int drive_hook_error = 0;
std::filesystem::path drive_hook_folder;
// Refuses the writes of files in the drive folder.
int refuse_drive_writes(FileOp op, const std::filesystem::path& path) {
    // Only the parent folder is compared, so files under a temporary name on the drive are refused
    // too, while the data folder, with the log in it, stays writable. With the error at 0 nothing
    // is refused.
    return op == FileOp::write && path.parent_path() == drive_hook_folder ? drive_hook_error : 0;
}

TEST_F(Utilities, BackupFailuresAreShownAndLoseNothing) {
    write_shop(dir);
    // The two disk errors come from the hook; the other two cases leave the error at 0 and fail
    // through the drive_a setting.
    struct Case {
        const char* what;
        std::string ini;
        int error;
        std::vector<std::string> lines;  // from row 1
        std::string logged;              // what PETALYX.LOG says after "failed: "
    };
    const std::string drive = (dir / "A").string();
    const std::vector<Case> cases = {
        {"a full disk",
         "",
         ENOSPC,
         {"CONFIG.DAT", "Cannot copy CONFIG.DAT - No space left on device",
          "        0 file(s) copied"},
         "Cannot write CONFIG.DAT: No space left on device"},
        {"a read-only disk",
         "",
         EROFS,
         {"CONFIG.DAT", "Cannot copy CONFIG.DAT - Read-only file system",
          "        0 file(s) copied"},
         "Cannot write CONFIG.DAT: Read-only file system"},
        {"no disk: the folder is not there",
         "drive_a = NOFOLDER\n",
         0,
         {"Not ready error writing drive A",
          "Drive A: is the folder " + (dir / "NOFOLDER").string() + ", which is not there",
          "        0 file(s) copied"},
         "Not ready: the folder " + (dir / "NOFOLDER").string() + " is not there"},
        {"the data folder itself",
         "drive_a = .\n",
         0,
         {"CONFIG.DAT", "File cannot be copied onto itself", "        0 file(s) copied"},
         "File cannot be copied onto itself: drive A is the data folder"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "A");
        std::filesystem::create_directory(dir / "A");
        dir.write("A/CONFIG.DAT", "the old backup");
        dir.write("PETALYX.INI", c.ini);
        // Taken once the drive and the settings of this case are in place, so that a difference
        // after the run is the run's own doing.
        const auto data_before = contents(dir.path());
        drive_hook_folder = dir / "A";
        drive_hook_error = c.error;
        set_file_hook(refuse_drive_writes);
        auto r = run(run_backup, "\r");
        set_file_hook(nullptr);

        // The failure screen waits for a key, which the script does not have.
        EXPECT_EQ(r.result.end, RunResult::End::script_used_up) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(r->row(static_cast<int>(i) + 1), c.lines[i]) << c.what << "\n" << r->dump();
        // One empty row stands between the last line and the prompt: three lines put the prompt in
        // row 5.
        EXPECT_EQ(r->row(static_cast<int>(c.lines.size()) + 2), "PRESS ANY KEY TO RETURN TO MENU")
            << c.what;
        EXPECT_EQ(r->beeps, 1) << c.what;
        // The failure is in the log, and nothing else changed.
        EXPECT_EQ(dir.read("PETALYX.LOG"),
                  "03-15-1994 14:05:09 PETALYX Backup to drive A failed: " + c.logged + "\n")
            << c.what;
        // The log was not there when data_before was taken, so it goes before the folders are
        // compared. The next case also expects a log with a single entry.
        std::filesystem::remove(dir / "PETALYX.LOG");
        EXPECT_EQ(contents(dir.path()), data_before) << c.what;
        EXPECT_EQ(contents(dir / "A"),
                  (std::map<std::string, std::string>{{"CONFIG.DAT", "the old backup"}}))
            << c.what;
    }
    // PETALYX goes on to the main menu after the key.
    dir.write("PETALYX.INI", "drive_a = NOFOLDER\n");
    EXPECT_EQ(run(run_backup, "\r ").result.end, RunResult::End::stopped);
}

TEST_F(Utilities, BackupWithoutDataFilesSaysSo) {
    // The fixture's own folder holds CONFIG.DAT, so a folder without any .DAT file has to be a
    // separate one, and the run is put together by hand because run works on the fixture's folder.
    TempDir empty;
    std::filesystem::create_directory(empty / "A");
    FakePlatform p(empty.path());
    Petalyx cx(p);
    p.type("\r");
    run_petalyx(cx, p, run_backup, enter_main_menu);
    EXPECT_EQ(p.row(1), "File not found");
    EXPECT_EQ(p.row(2), "        0 file(s) copied");
}

TEST_F(Utilities, SettingsThatCannotBeReadAfterTheBackupStopWithTheGeneralError) {
    std::filesystem::create_directory(dir / "A");
    dir.write("CONFIG.DAT", " .05 \r\nSHORT\r\n");
    auto r = run(run_backup, "\r");
    EXPECT_EQ(r.result.end, RunResult::End::stopped);
    EXPECT_EQ(r->row(11), std::string(19, ' ') + "Problem with printer??  OR   End of file!");
    EXPECT_EQ(r->beeps, 1);
    EXPECT_EQ(contents(dir / "A")["CONFIG.DAT"], " .05 \r\nSHORT\r\n");
    // The backup itself is whole, and the screen says so above the failure.
    EXPECT_EQ(r->row(9), std::string(24, ' ') + "THE BACKUP IS WHOLE ON DRIVE A");
}

// What the next start of any program does first, the folder let go after.
void next_start(const TempDir& dir) {
    // The folder is let go again at once so that the next backup or start in the same test can
    // take it. A failing ASSERT leaves just this helper, not the test that called it.
    FakePlatform fake(dir.path());
    ASSERT_TRUE(open_data_folder(fake, "PETALYX"));
    release_data_folder();
}

// Killed at any write, flush or rename, the drive holds the old backup or
// the new one, whole, once PETALYX has started again; the data folder is as
// it was. (The backup among PETALYX's jobs is killed the same way.)
TEST_F(Utilities, BackupKilledAtEveryStep) {
    write_shop(dir);
    // new_backup below is the data folder less three names, so a folder ending in .DAT, which is
    // not copied, must not be among its entries.
    std::filesystem::remove_all(dir / "FOLDER.DAT");
    auto reset_drive = [&] {
        std::filesystem::remove_all(dir / "A");
        std::filesystem::create_directory(dir / "A");
        dir.write("A/NAMES.DAT", "old names");
        dir.write("A/MASTER.DAT", "old master");
    };
    // The drive has to exist before data_before is taken, because A is itself an entry of the data
    // folder.
    reset_drive();
    const auto data_before = contents(dir.path());
    const auto old_backup = contents(dir / "A");
    auto job = [&] {
        FakePlatform p(dir.path());
        Petalyx cx(p);
        p.type("\r");
        run_petalyx(cx, p, run_backup, enter_main_menu);
    };
    reset_drive();
    const int steps = count_file_operations(job);
    // Five copies written and flushed, the folder flushed, the set's record
    // replaced (4), five renames, the folder flushed, the record removed and
    // the folder flushed.
    EXPECT_EQ(steps, 5 * 2 + 1 + 4 + 5 + 1 + 2);
    // What a finished backup holds: the data folder without the settings, the printed text and the
    // drive itself. The two old copies have names among the five .DAT files, so nothing of the old
    // set remains.
    const auto new_backup = [&] {
        auto all = data_before;
        all.erase("PETALYX.INI");
        all.erase("PRINTER.TXT");
        all.erase("A");
        return all;
    }();
    // Counts the kills that leave a recorded set which the start then finishes; the sum after the
    // loop, 1 + 5 + 1 + 1, makes that eight of the 23 steps.
    int completed = 0;
    // Steps 1 to 23 are each killed once. The 24th run is not interrupted and leaves the finished
    // backup for the check after the loop.
    for (int n = 1; n <= steps + 1; ++n) {
        reset_drive();
        CrashRun crash = run_killed_at(n, job);
        EXPECT_EQ(crash.killed, n <= steps) << n;
        EXPECT_EQ(contents(dir.path()), data_before) << "killed at " << n;
        // This must be read before the start, which puts the recorded set in place and removes the
        // record.
        const bool record_there = std::filesystem::exists(dir / "A/PETALYX.SET");
        next_start(dir);
        const auto now = contents(dir / "A");
        // Comparing whole folders also catches a temporary copy or a record left lying on the
        // drive, which would match neither set.
        EXPECT_TRUE(now == old_backup || now == new_backup) << "killed at " << n;
        if (record_there && now == new_backup) ++completed;
        // What the start itself leaves: its lock file, the log's note.
        std::filesystem::remove(dir / "PETALYX.LOG");
        // Left in place, the lock file and the log would make the data folder differ from
        // data_before in the next pass.
        std::filesystem::remove(dir / "PETALYX.LCK");
    }
    EXPECT_EQ(contents(dir / "A"), new_backup);
    // Killed after the record and before its removal: put in place at start.
    EXPECT_EQ(completed, 1 + 5 + 1 + 1);
}

// The drive's copies take their data file's mode and group: customer data
// kept 0600 is not readable by all on the drive, whatever the old copy's
// mode was.
TEST_F(Utilities, BackupCopiesTakeTheModeAndGroupOfTheirDataFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file any group needs the superuser";
    // The number need not belong to a known group, since the superuser can give a file to a group
    // that has no entry on the machine.
    const gid_t group = 4242;
    dir.write("NAMES.DAT", account("SMITH", "JOHN"));
    dir.write("MASTER.DAT", std::string(132, 'M'));
    ASSERT_EQ(::chmod((dir / "NAMES.DAT").c_str(), 0600), 0);
    // An owner of -1 leaves the owner as it is and changes the group alone.
    ASSERT_EQ(::chown((dir / "MASTER.DAT").c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod((dir / "MASTER.DAT").c_str(), 0640), 0);
    std::filesystem::create_directory(dir / "A");
    dir.write("A/NAMES.DAT", "an older backup");
    // The new copy must not take over this wider mode from the file it replaces.
    ASSERT_EQ(::chmod((dir / "A/NAMES.DAT").c_str(), 0644), 0);
    run(run_backup, "\r");
    struct stat names {
    }, master{};
    ASSERT_EQ(::stat((dir / "A/NAMES.DAT").c_str(), &names), 0);
    ASSERT_EQ(::stat((dir / "A/MASTER.DAT").c_str(), &master), 0);
    // The mask keeps the permission bits, with setuid, setgid and sticky, and drops the file type
    // that st_mode carries as well.
    EXPECT_EQ(names.st_mode & 07777, 0600u);
    EXPECT_EQ(master.st_mode & 07777, 0640u);
    EXPECT_EQ(master.st_gid, group);
    EXPECT_EQ(dir.read("A/NAMES.DAT"), account("SMITH", "JOHN"));
}

// Links planted in the drive folder, to a file elsewhere or to anything
// else: the backup replaces the link and never writes where it points.
TEST_F(Utilities, BackupReplacesLinksOnTheDriveWithoutFollowingThem) {
    for (const OddTargetCase& c : odd_targets()) {
        TempDir elsewhere, other;
        std::filesystem::remove_all(dir / "A");
        std::filesystem::create_directory(dir / "A");
        dir.write("NAMES.DAT", account("SMITH", "JOHN"));
        dir.write("MASTER.DAT", std::string(132, 'M'));
        other.write("victim", "keep me");
        // One link leads to an ordinary file elsewhere, the other to the odd target of this pass.
        // The second is spelled in lower case, so it is met as the old copy of MASTER.DAT although
        // the names differ in case.
        std::filesystem::create_symlink(other / "victim", dir / "A/NAMES.DAT");
        ASSERT_TRUE(plant_link_to(c.kind, dir / "A/master.dat", elsewhere.path())) << c.what;
        auto r = run(run_backup, "\r");
        EXPECT_EQ(r->beeps, 0) << c.what << r->dump();
        EXPECT_EQ(other.read("victim"), "keep me") << c.what;
        EXPECT_TRUE(target_untouched(c.kind, elsewhere.path())) << c.what;
        // contents reads through links, so a link still standing at NAMES.DAT would show the bytes
        // of the victim. With the two checks above, this shows that the links were replaced and
        // not written through.
        EXPECT_EQ(contents(dir / "A"), (std::map<std::string, std::string>{
                                           {"CONFIG.DAT", config_dat()},
                                           {"NAMES.DAT", account("SMITH", "JOHN")},
                                           {"master.dat", std::string(132, 'M')},
                                       }))
            << c.what;
    }
}

// A process that has ended, for the name of a temporary file it left.
pid_t ended_process() {
    // The child ends at once with _exit, which skips the exit handlers inherited from the test
    // program. The wait matters: until it is collected, an ended child still counts as an existing
    // process, and its copies would not look stale.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Copies cut off on the drive by a kill go at the next backup and at the
// next start; those of a process still running (another shop's backup to
// the same drive) stay.
TEST_F(Utilities, StaleCopiesOnTheDriveAreRemovedByTheNextBackupAndTheNextStart) {
    dir.write("NAMES.DAT", account("SMITH", "JOHN"));
    // The name is made of the data file's name, the number of the process that wrote it and a
    // further number. The process decides whether the copy is stale.
    const std::string stale = "NAMES.DAT." + std::to_string(ended_process()) + "-1.tmp";
    const std::string running = "NAMES.DAT.1-1.tmp";  // process 1 runs as long as the machine
    for (bool by_backup : {true, false}) {
        std::filesystem::remove_all(dir / "A");
        std::filesystem::create_directory(dir / "A");
        dir.write("A/" + stale, "half a cop");
        dir.write("A/" + running, "being written");
        if (by_backup) {
            run(run_backup, "\r");
        } else {
            next_start(dir);
        }
        const auto left = contents(dir / "A");
        EXPECT_FALSE(left.contains(stale)) << by_backup;
        EXPECT_TRUE(left.contains(running)) << by_backup;
    }
}

int drive_rename_error = 0;
// Refuses the first rename of a file into the drive folder.
int refuse_first_drive_rename(FileOp op, const std::filesystem::path& path) {
    // Other operations, and renames outside the drive folder, pass without using up the error.
    if (op != FileOp::rename || path.parent_path() != drive_hook_folder) return 0;
    // The record of the set has to get into place, because the next start finishes the backup from
    // it; the failure is meant to fall after that, among the data files.
    if (path.filename() == "PETALYX.SET") return 0;
    // Hands out the error and clears it in one step, so the first rename of a data file fails and
    // any later one goes through.
    return std::exchange(drive_rename_error, 0);
}

// Fails every write of the backup's set file on the drive (its temporary).
int refuse_set_file_writes(FileOp op, const std::filesystem::path& path) {
    if (op != FileOp::write || path.parent_path() != drive_hook_folder) return 0;
    return path.filename().string().starts_with("PETALYX.SET") ? ENOSPC : 0;
}

// The set file that names the copies cannot be written: the line names it,
// as a copy that fails names its file, and nothing of the backup stays.
TEST_F(Utilities, BackupFailingOnItsSetFileNamesIt) {
    dir.write("NAMES.DAT", account("SMITH", "JOHN"));
    dir.write("MASTER.DAT", std::string(132, 'M'));
    std::filesystem::create_directory(dir / "A");
    dir.write("A/MASTER.DAT", "the old backup");
    drive_hook_folder = dir / "A";
    set_file_hook(refuse_set_file_writes);
    auto r = run(run_backup, "\r");
    set_file_hook(nullptr);
    EXPECT_EQ(r->row(3), "NAMES.DAT");
    EXPECT_EQ(r->row(4), "Cannot copy - Cannot write PETALYX.SET: No space left on device");
    EXPECT_EQ(r->row(5), "        0 file(s) copied");
    EXPECT_EQ(contents(dir / "A"),
              (std::map<std::string, std::string>{{"MASTER.DAT", "the old backup"}}));
}

// A rename that fails once every copy is whole: the screen and the log say
// so, and the next start puts the rest in place, so the drive holds the new
// backup whole.
TEST_F(Utilities, BackupCutOffAmongItsRenamesIsCompletedAtTheNextStart) {
    dir.write("NAMES.DAT", account("SMITH", "JOHN"));
    dir.write("MASTER.DAT", std::string(132, 'M'));
    std::filesystem::create_directory(dir / "A");
    dir.write("A/MASTER.DAT", "the old backup");
    drive_hook_folder = dir / "A";
    drive_rename_error = EIO;
    set_file_hook(refuse_first_drive_rename);
    auto r = run(run_backup, "\r");
    set_file_hook(nullptr);
    EXPECT_EQ(r->row(4), "THE BACKUP IS STORED ON DRIVE A; THE NEXT START PUTS IT IN PLACE");
    EXPECT_EQ(r->row(5), "Cannot copy CONFIG.DAT - Input/output error");
    EXPECT_EQ(r->row(6), "The copy is completed at the next start");
    EXPECT_EQ(r->row(7), "        0 file(s) copied");
    EXPECT_TRUE(std::filesystem::exists(dir / "A/PETALYX.SET"));
    next_start(dir);
    EXPECT_EQ(contents(dir / "A"), (std::map<std::string, std::string>{
                                       {"CONFIG.DAT", config_dat()},
                                       {"MASTER.DAT", std::string(132, 'M')},
                                       {"NAMES.DAT", account("SMITH", "JOHN")},
                                   }));
    const std::string log = dir.read("PETALYX.LOG");
    EXPECT_NE(log.find("PETALYX Backup to drive A failed: Cannot replace CONFIG.DAT: "
                       "Input/output error; the copy is completed at the next start"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("A backup to drive A cut off by the last run was completed"),
              std::string::npos)
        << log;
}

// ---------------------------------------------------------------- new year

TEST_F(Utilities, NewYearWarningScreen) {
    auto r = run(new_year_gate, "");
    const Console& s = r->screen();
    EXPECT_EQ(s.at(1, 1).ch, 0xC9);
    EXPECT_EQ(s.at(24, 79).ch, 0xBC);
    EXPECT_EQ(s.at(4, 1).ch, 0xBA);  // no divider lines
    EXPECT_EQ(s.at(2, 5).fg, 2);
    EXPECT_TRUE(same_screen(s, "new_year_warning"));

    EXPECT_EQ(run(new_year_gate, "X").result.end, RunResult::End::stopped);
    auto on = run(new_year_gate, "x");  // only a capital X leaves
    EXPECT_EQ(on->screen().at(5, 8).ch, 0xC9);
    EXPECT_EQ(on->screen().at(14, 72).ch, 0xBC);
    EXPECT_TRUE(same_screen(on->screen(), "new_year_code"));
}

TEST_F(Utilities, NewYearCode) {
    // The outcomes of typing a code: the next question, a return to the warning, or a field that
    // still waits for presses.
    enum Shown { question, warning, still_reading };
    struct Case {
        const char* ini;
        std::string typed;
        Shown shown;
    };
    // The gate takes 12 presses and compares after the last one. The first six entries are 12
    // presses long, right or wrong, while SHUT and Enter are 5, so that run ends still waiting.
    // Case counts, and the two blanks inside the setting have to be typed as two.
    const std::vector<Case> cases = {
        {"", "CLOSE LEDGER", question},
        {"", "close ledger", warning},
        {"", "CLOSE LEDGE\r", warning},  // 11 characters and Enter are 12 presses
        {"", "CLOSE  LEDGE", warning},
        {"new_year_code = OPEN  LEDGER\n", "CLOSE LEDGER", warning},
        {"new_year_code = OPEN  LEDGER\n", "OPEN  LEDGER", question},
        // Always 12 presses, whatever the length of the setting.
        {"new_year_code = SHUT\n", "SHUT\r", still_reading},
    };
    for (const Case& c : cases) {
        dir.write("PETALYX.INI", c.ini);
        // The Enter in front passes the warning screen and is not part of the code.
        auto r = run(new_year_gate, "\r" + c.typed);
        const std::string screen = r->dump();
        const std::string asked = "ARE YOU SURE YOU WANT TO PROCEED ? ";
        // Both sides are yes-or-no values: the text must be there when the case expects it and
        // must be absent otherwise. For still_reading neither this text nor the warning may be on
        // the screen.
        EXPECT_EQ(r->screen().text(11).substr(21, asked.size()) == asked, c.shown == question)
            << c.typed << "\n"
            << screen;
        EXPECT_EQ(r->screen().text(2).substr(4, 13) == "WARNING !!!!!", c.shown == warning)
            << c.typed << "\n"
            << screen;
        // The code is never shown.
        EXPECT_EQ(screen.find("LEDGE"), std::string::npos) << c.typed;
        EXPECT_EQ(screen.find("SHUT"), std::string::npos) << c.typed;
        // A wrong code goes back to the warning silently.
        EXPECT_EQ(r->beeps, 0);
    }
    // After a wrong code the warning screen's X leaves.
    EXPECT_EQ(run(new_year_gate, "\rCLOSE LEDGE\rX").result.end, RunResult::End::stopped);
}

TEST_F(Utilities, NewYearConfirmation) {
    struct Case {
        const char* keys;
        RunResult::End end;
        int beeps;
    };
    // N leaves in either case, but Y must be a capital: in yQY the y and the Q beep and are passed
    // over before the Y goes on. Enter is no answer either, so the question beeps and keeps
    // waiting.
    for (const Case& c :
         {Case{"Y", RunResult::End::chained, 0}, Case{"N", RunResult::End::stopped, 0},
          Case{"n", RunResult::End::stopped, 0}, Case{"yQY", RunResult::End::chained, 2},
          Case{"\r", RunResult::End::script_used_up, 1}}) {
        auto r = run(new_year_gate, std::string("\rCLOSE LEDGER") + c.keys);
        EXPECT_EQ(r.result.end, c.end) << c.keys;
        EXPECT_EQ(r->beeps, c.beeps) << c.keys;
        if (c.end == RunResult::End::chained) {
            EXPECT_EQ(r.result.chained_to, "ANNUVO");
            // The screen is cleared before ANNUVO takes over.
            EXPECT_EQ(r->row(11), "");
        }
    }
}

// ---------------------------------------------------------------- launchers

TEST_F(Utilities, Launchers) {
    // Holds the keys that bring a step to the point of starting its program, the name it asks for
    // and the message when that fails. The message drops .EXE and is in capitals, so verifax is
    // shown as VERIFAX.
    struct Case {
        Step step;
        std::string keys, program, message;
    };
    const std::vector<Case> cases = {
        {start_month_report, "", "TALLIX.EXE", "CANNOT START TALLIX: FILE NOT FOUND"},
        {start_balance_clearing, "", "ZEROBAL.EXE", "CANNOT START ZEROBAL: FILE NOT FOUND"},
        {repair_gate, "3816\r", "verifax", "CANNOT START VERIFAX: FILE NOT FOUND"},
        {new_year_gate, "\rCLOSE LEDGERY", "ANNUVO", "CANNOT START ANNUVO: FILE NOT FOUND"},
    };
    for (const Case& c : cases) {
        auto started = run(c.step, c.keys);
        EXPECT_EQ(started.result.end, RunResult::End::chained) << c.program;
        EXPECT_EQ(started.result.chained_to, c.program);
        // Nothing of the gates' screens may be left over when the other program takes the screen.
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(started->row(row), "") << c.program;

        // Where it cannot be started: the reason, a key, the main menu, and
        // CONFIG.DAT as it was.
        auto refused = run<NoSatellites>(c.step, c.keys);
        EXPECT_EQ(refused.result.end, RunResult::End::script_used_up) << c.program;
        EXPECT_NE(refused->row(11).find(c.message), std::string::npos) << refused->dump();
        // The message is centred on column 40: the 35 characters of the one about TALLIX begin in
        // column 40 - 17 = 23.
        EXPECT_EQ(refused->screen().at(11, 40 - static_cast<int>(c.message.size()) / 2).fg, 26);
        EXPECT_EQ(refused->row(13), std::string(23, ' ') + "PRESS ANY KEY TO RETURN TO MENU");
        EXPECT_EQ(refused->beeps, 1);
        // One key more than in the run before answers the prompt and brings the main menu.
        auto back = run<NoSatellites>(c.step, c.keys + " ");
        EXPECT_EQ(back.result.end, RunResult::End::stopped) << c.program;
        EXPECT_EQ(dir.read("CONFIG.DAT"), config_dat());
    }
}

// ---------------------------------------------------------------- repair gate

TEST_F(Utilities, RepairGateScreen) {
    // What is typed shows as stars.
    auto r = run(repair_gate, "38");
    EXPECT_EQ(r->screen().at(8, 1).fg, 7);
    EXPECT_TRUE(same_screen(r->screen(), "repair_gate"));
}

TEST_F(Utilities, RepairCode) {
    struct Case {
        const char* ini;
        std::string typed;
        bool accepted;
    };
    // The answer is read as a number from its start, past leading blanks: 3816ABC counts as 3816
    // and ABC3816 does not. A lower-case x is therefore a wrong code and no way out. When the
    // setting is not a number, even 0 and an empty answer are refused, although they might seem to
    // equal it.
    const std::vector<Case> cases = {
        {"", "3816", true},
        {"", "3816   ", true},  // only the leading number counts
        {"", "3816ABC", true},
        {"", "  3816", true},
        {"", "38\b\b3816", true},  // corrected with Backspace
        {"", "381", false},
        {"", "38160", false},
        {"", "x", false},  // reads as 0
        {"", "", false},
        {"", "ABC3816", false},
        {"repair_access_code = 1234\n", "3816", false},
        {"repair_access_code = 1234\n", "1234", true},
        {"repair_access_code = none\n", "0", false},
        {"repair_access_code = none\n", "", false},
    };
    for (const Case& c : cases) {
        // Written for every case, even with nothing in it, so that no setting lasts into the next
        // one.
        dir.write("PETALYX.INI", c.ini);
        auto r = run(repair_gate, c.typed + "\r");
        // An accepted code goes on to the program. A refused one returns to the same question,
        // where the script runs out.
        EXPECT_EQ(r.result.end,
                  c.accepted ? RunResult::End::chained : RunResult::End::script_used_up)
            << "[" << c.typed << "] " << c.ini;
        EXPECT_EQ(r->beeps, c.accepted ? 0 : 1) << c.typed;
        if (!c.accepted) {
            // Asked again, the code never shown.
            EXPECT_EQ(r->row(8), "Enter your assigned code now (OR 'X' TO EXIT)") << c.typed;
        }
    }
    EXPECT_EQ(run(repair_gate, "X\r").result.end, RunResult::End::stopped);
}

// ---------------------------------------------------------------- deletion

TEST_F(Utilities, DeletionScreen) {
    auto r = run(delete_account, "");
    EXPECT_TRUE(same_screen(r->screen(), "deletion_question"));
    EXPECT_EQ(r->screen().at(3, 5).fg, 26);
    EXPECT_EQ(r->screen().at(1, 4).fg, 2);
    EXPECT_EQ(r->screen().row(), 5);
    EXPECT_EQ(r->screen().col(), 42);

    auto asking = run(delete_account, "SMITH\rJOHN");
    EXPECT_EQ(asking->row(7), "   ENTER FIRSTNAME OF ACCOUNT TO DELETE >JOHN");
    // Names that match nothing say so and change nothing.
    auto none = run(delete_account, "SMITH\rJOHN\r");
    EXPECT_EQ(none->row(10), " NO ACCOUNT MATCHES  SMITH / JOHN");
    EXPECT_EQ(none->row(12), " NOTHING WAS DELETED");
    EXPECT_EQ(none.result.end, RunResult::End::script_used_up);

    // Matched accounts are listed with their stored balances before the
    // one question.
    dir.write("NAMES.DAT", account("SMITH", "JOHN", " 26") + account("SMITHERS", "JOAN", "-3"));
    auto listed = run(delete_account, "SMITH\rJO\r");
    EXPECT_EQ(listed->row(1), " ACCOUNTS WHOSE NAMES BEGIN WITH  SMITH / JO");
    EXPECT_NE(listed->row(5).find("SMITH"), std::string::npos) << listed->dump();
    EXPECT_NE(listed->row(5).find("26.00"), std::string::npos) << listed->dump();
    EXPECT_NE(listed->row(6).find("SMITHERS"), std::string::npos);
    EXPECT_NE(listed->row(6).find("-3.00"), std::string::npos);
    EXPECT_EQ(listed->row(21), " 2 ACCOUNTS WILL BE DELETED");
    EXPECT_EQ(listed->row(22), " AN ACCOUNT WITH A BALANCE IS ASKED FOR AGAIN, ON ITS OWN");
    EXPECT_EQ(listed->row(23), " DELETE THEM (Y/N) ?");
    // Each balance other than 0 is marked after it, a credit as such.
    EXPECT_EQ(listed->screen().text(5).substr(52, 17), "BALANCE DUE 26.00");
    EXPECT_EQ(listed->screen().at(5, 53).fg, 26);
    EXPECT_EQ(listed->screen().text(6).substr(52, 17), "CREDIT 3.00      ");

    // Without a balance the list marks nothing and says nothing of it.
    dir.write("NAMES.DAT", account("SMITH", "JOHN") + account("SMITHERS", "JOAN"));
    auto clear = run(delete_account, "SMITH\rJO\r");
    EXPECT_EQ(clear->screen().text(5).substr(50), std::string(30, ' '));
    EXPECT_EQ(clear->row(22), "");
}

// WILSON KAREN owes 15.94: the list marks it, the one question for the
// list is not enough, and a second one names her and the amount; only Y
// there deletes her. An account without a balance beside her is deleted
// with the first answer.
TEST_F(Utilities, DeletionWithABalanceIsAskedAgainNamingTheAmount) {
    const std::string before = account("WILSON", "KAREN", " 15.94") + account("WILSON", "KATE");
    struct Case {
        const char* answers;  // the list's question, then Karen's
        std::string after;
        const char* counted;  // rows 10 and 12 of the end; nothing: the menu at once
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"YYk", deleted("WILSON", "KAREN", " 15.94") + deleted("WILSON", "KATE"),
         " 2 ACCOUNTS DELETED", ""},
        {"YNk", account("WILSON", "KAREN", " 15.94") + deleted("WILSON", "KATE"),
         " 1 ACCOUNT DELETED", " 1 ACCOUNT WITH A BALANCE KEPT"},
        // Other keys are no answer to the second question either.
        {"YnQ\rk", account("WILSON", "KAREN", " 15.94") + deleted("WILSON", "KATE"),
         " 1 ACCOUNT DELETED", " 1 ACCOUNT WITH A BALANCE KEPT"},
        {"N", before, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        dir.write("NAMES.DAT", before);
        auto r = run(delete_account, std::string("WILSON\rKA\r") + c.answers);
        EXPECT_EQ(r.result.end, RunResult::End::stopped) << c.answers;
        EXPECT_EQ(dir.read("NAMES.DAT"), c.after) << c.answers;
        if (!c.counted) continue;
        EXPECT_EQ(r->row(10), c.counted) << c.answers;
        EXPECT_EQ(r->row(12), c.kept) << c.answers;
    }

    // The second question, as the clerk sees it.
    dir.write("NAMES.DAT", before);
    auto asked = run(delete_account, "WILSON\rKA\rY");
    EXPECT_EQ(asked->row(10), " WILSON KAREN");
    EXPECT_EQ(asked->row(12), " HAS A BALANCE DUE 15.94");
    EXPECT_EQ(asked->screen().at(12, 2).fg, 26);
    EXPECT_EQ(asked->row(14), " DELETE IT WITH ITS BALANCE DUE 15.94 (Y/N) ?");
    EXPECT_EQ(dir.read("NAMES.DAT"), before);
}

// A balance that changed at another terminal after the list was shown is
// not the one the clerk answered for: that account is not deleted.
TEST_F(Utilities, DeletionLeavesAnAccountWhoseBalanceChangedMeanwhile) {
    const std::string before = account("WILSON", "KATE") + account("WILSON", "KAREN");
    dir.write("NAMES.DAT", before);
    auto p = std::make_unique<FakePlatform>(dir.path());
    p->type("WILSON\rKA\rYk");
    bool written = false;
    p->on_wait = [&](int) {
        if (written || p->row(23) != " DELETE THEM (Y/N) ?") return;
        // An order of 12 for KATE at another terminal.
        dir.write("NAMES.DAT", account("WILSON", "KATE", " 12") + account("WILSON", "KAREN"));
        written = true;
    };
    Petalyx cx(*p);
    EXPECT_EQ(run_petalyx(cx, *p, delete_account, enter_main_menu).end, RunResult::End::stopped);
    EXPECT_EQ(dir.read("NAMES.DAT"), account("WILSON", "KATE", " 12") + deleted("WILSON", "KAREN"));
    EXPECT_EQ(p->row(10), " 1 ACCOUNT DELETED");
    EXPECT_EQ(p->row(13), " 1 ACCOUNT KEPT: THE BALANCE CHANGED AT ANOTHER TERMINAL");
}

TEST_F(Utilities, DeletionMarksEveryMatchingAccount) {
    const std::string long_first = "ABCDEFGHIJKLMNOPQR";  // 18 characters
    const std::string before = account("SMITH", "JOHN") + account("SMITHERS", "JOAN", "-5") +
                               account("SMALL", "TOM") + account("SMYTHE", long_first) +
                               account("JONES", "JOHN");
    struct Case {
        const char* keys;  // then "Y" at the question and a key after the count
        std::string after;
    };
    const std::vector<Case> cases = {
        {"SMITH\rJOHN\r", deleted("SMITH", "JOHN") + account("SMITHERS", "JOAN", "-5") +
                              account("SMALL", "TOM") + account("SMYTHE", long_first) +
                              account("JONES", "JOHN")},
        // SMITHERS's credit is asked for again: Y.
        {"SM\rJ\rY", deleted("SMITH", "JOHN") + deleted("SMITHERS", "JOAN", "-5") +
                         account("SMALL", "TOM") + account("SMYTHE", long_first) +
                         account("JONES", "JOHN")},
        // The last character of a full first name is lost.
        {"SMYTHE\rABC\r", account("SMITH", "JOHN") + account("SMITHERS", "JOAN", "-5") +
                              account("SMALL", "TOM") + deleted("SMYTHE", long_first) +
                              account("JONES", "JOHN")},
        {"SMITH\rX\r", before},
        {"X\r", before},
        {"SMITH\rJOHNNY\r", before},
    };
    for (const Case& c : cases) {
        dir.write("NAMES.DAT", before);
        auto r = run(delete_account, std::string(c.keys) + "Yk");
        EXPECT_EQ(r.result.end, RunResult::End::stopped) << c.keys;
        EXPECT_EQ(dir.read("NAMES.DAT"), c.after) << c.keys;
        EXPECT_EQ(r->beeps, std::string(c.keys).find('X') != std::string::npos ? 1 : 0);
    }
    // The starred record for the 18-character name, written out.
    EXPECT_EQ(deleted("SMYTHE", long_first).substr(18, 48),
              "*ABCDEFGHIJKLMNOPQ" + std::string("DELETE") + std::string(24, ' '));

    // A second deletion with the same names finds nothing.
    dir.write("NAMES.DAT", before);
    auto first = run(delete_account, "SMITH\rJOHN\rYk");
    EXPECT_EQ(first->row(10), " 1 ACCOUNT DELETED");
    const std::string once = dir.read("NAMES.DAT");
    auto second = run(delete_account, "SMITH\rJOHN\rYk");
    EXPECT_EQ(second->row(10), " NO ACCOUNT MATCHES  SMITH / JOHN");
    EXPECT_EQ(dir.read("NAMES.DAT"), once);
    EXPECT_NE(once, before);
}

TEST_F(Utilities, DeletionEmptyAnswersStartAgain) {
    dir.write("NAMES.DAT", account("SMITH", "JOHN"));
    // The first Enter is an empty last name and beeps. SMITH is then taken, but the empty first
    // name beeps too and goes back to the last name, with SMITH gone from its field.
    auto r = run(delete_account, "\rSMITH\r\r");
    EXPECT_EQ(r->beeps, 2);
    EXPECT_EQ(r->row(5), "   ENTER LASTNAME OF ACCOUNT TO DELETE >>");
    EXPECT_EQ(r->row(7), "");
    EXPECT_EQ(dir.read("NAMES.DAT"), account("SMITH", "JOHN"));
}

// One question for every matched account, then one more for each that
// has a balance; only Y deletes, and the count of the accounts changed is
// said.
TEST_F(Utilities, DeletionAsksOnceForAllTheMatchedAccounts) {
    const std::string two = account("SMITH", "JOHN", " 26") + account("SMITHERS", "JOAN", " 4");
    const std::string both = deleted("SMITH", "JOHN", " 26") + deleted("SMITHERS", "JOAN", " 4");
    struct Case {
        const char* answers;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"YYYk", both},
        {"yyyk", both},
        {"Q\rYYYk", both},  // other keys are not answers
        {"YNYk", account("SMITH", "JOHN", " 26") + deleted("SMITHERS", "JOAN", " 4")},
        {"YYNk", deleted("SMITH", "JOHN", " 26") + account("SMITHERS", "JOAN", " 4")},
        {"YNNk", two},
        {"N", two},
        {"n", two},
    };
    for (const Case& c : cases) {
        dir.write("NAMES.DAT", two);
        auto r = run(delete_account, std::string("SMITH\rJO\r") + c.answers);
        EXPECT_EQ(r.result.end, RunResult::End::stopped) << c.answers;
        EXPECT_EQ(dir.read("NAMES.DAT"), c.after) << c.answers;
        EXPECT_EQ(r->beeps, 0) << c.answers;
    }
    // The count as the shop sees it.
    dir.write("NAMES.DAT", two);
    auto counted = run(delete_account, "SMITH\rJO\rYYY");
    EXPECT_EQ(counted->row(10), " 2 ACCOUNTS DELETED");
    EXPECT_EQ(dir.read("NAMES.DAT"), both);
}

TEST_F(Utilities, DeletionKeepsAPartialLastRecordAsItIs) {
    // The tail is 22 characters of a 129-byte record. Its names match the ones typed, so a
    // deletion that took it for an account would show.
    const std::string file = account("SMITH", "JOHN") + "SMITH             JOHN";
    dir.write("NAMES.DAT", file);
    run(delete_account, "SMITH\rJOHN\rYk");
    EXPECT_EQ(dir.read("NAMES.DAT"), deleted("SMITH", "JOHN") + "SMITH             JOHN");
}

int names_write_error = 0;
int refuse_names_writes(FileOp op, const std::filesystem::path& path) {
    // The mark is written into the data file itself, so comparing the plain file name is enough.
    return op == FileOp::write && path.filename() == "NAMES.DAT" ? names_write_error : 0;
}

TEST_F(Utilities, DeletionThatCannotWriteSaysSoAndKeepsTheRecord) {
    for (const auto& [error, message] : std::vector<std::pair<int, std::string>>{
             {ENOSPC, "NO SPACE LEFT ON DEVICE"}, {EIO, "INPUT/OUTPUT ERROR"}}) {
        const std::string before = account("SMITH", "JOHN");
        dir.write("NAMES.DAT", before);
        names_write_error = error;
        set_file_hook(refuse_names_writes);
        // The script ends with the Y, so the failure stays on the screen for the checks.
        auto r = run(delete_account, "SMITH\rJOHN\rY");
        set_file_hook(nullptr);
        EXPECT_NE(r->row(11).find("CANNOT WRITE NAMES.DAT: " + message), std::string::npos)
            << r->dump();
        EXPECT_EQ(r->beeps, 1);
        EXPECT_EQ(dir.read("NAMES.DAT"), before);
    }
    // A folder under the file's name fails as soon as the accounts are looked up, before there is
    // a question, so the keys below have no Y.
    std::filesystem::remove(dir / "NAMES.DAT");
    std::filesystem::create_directory(dir / "NAMES.DAT");
    auto r = run(delete_account, "SMITH\rJOHN\r");
    EXPECT_NE(r->row(11).find("CANNOT OPEN NAMES.DAT: IS A DIRECTORY"), std::string::npos)
        << r->dump();
}

// Killed at any of its writes, each account record is as it was or marked.
TEST_F(Utilities, DeletionKilledAtEveryStep) {
    // JONES stands between the two matching accounts and has to come through every kill unchanged.
    const std::string before =
        account("SMITH", "JOHN") + account("JONES", "ANN") + account("SMITHERS", "JOAN");
    const std::string after =
        deleted("SMITH", "JOHN") + account("JONES", "ANN") + deleted("SMITHERS", "JOAN");
    auto job = [&] {
        FakePlatform p(dir.path());
        Petalyx cx(p);
        p.type("SMITH\rJO\rYk");
        run_petalyx(cx, p, delete_account, enter_main_menu);
    };
    dir.write("NAMES.DAT", before);
    const int steps = count_file_operations(job);
    // Each mark through the journal: its write, flush and folder flush, the
    // record, its flush, the journal's removal; two records marked.
    EXPECT_EQ(steps, 12);
    // The 13th run is not interrupted and leaves both marks for the check after the loop.
    for (int n = 1; n <= steps + 1; ++n) {
        dir.write("NAMES.DAT", before);
        CrashRun crash = run_killed_at(n, job);
        EXPECT_EQ(crash.killed, n <= steps);
        // What the next start does first: a mark cut off is completed or dropped.
        replay_journal(dir.path());
        const std::string now = dir.read("NAMES.DAT");
        // Stops on a file of another length, since substr throws when it is asked to start past
        // the end.
        ASSERT_EQ(now.size(), before.size()) << n;
        // Each mark goes through the journal on its own, so a kill between the two leaves the
        // first account deleted and the third not. The records are therefore judged one by one
        // against both states, not the file as a whole.
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string record = now.substr(i * 129, 129);
            EXPECT_TRUE(record == before.substr(i * 129, 129) ||
                        record == after.substr(i * 129, 129))
                << "record " << i + 1 << " after a kill at " << n;
        }
    }
    EXPECT_EQ(dir.read("NAMES.DAT"), after);
}

// ---------------------------------------------------------------- list

const std::string list_heading =
    "FIRSTNAME                   LASTNAME            PHONE#               BAL.";
const std::string list_rule(76, '-');

std::string listed(std::string_view first, std::string_view last, std::string_view phone,
                   std::string_view balance) {
    // Puts the fields at their screen columns, counted from 1. The balance is given as printed,
    // with its leading blanks, because they decide where the digits stand.
    return placed({{1, first}, {29, last}, {48, phone}, {65, balance}});
}

TEST_F(Utilities, AccountList) {
    dir.write("NAMES.DAT", account("SMITH", "JOHN", " 26.5") + deleted("JONES", "ANN", " 4") +
                               account("BLANC", "REN\x82", "ABC") +  // é in code page 437
                               account("RICH", "ROB", " 1E+10") + account("OWES", "OLD", "-5") +
                               account("HUGE", "HAL", " 9E+99") + "PARTIAL RECORD");
    auto r = run(list_accounts, "");
    const std::vector<std::string> rows = {
        list_heading,
        list_rule,
        listed("JOHN", "SMITH", "217 555 0103", "    26.50"),
        listed("*ANN", "JONES", "217 555 0103", "     4.00"),
        "",  // code page 437 bytes, checked below
        listed("ROB", "RICH", "217 555 0103", "% 1E+10"),
        listed("OLD", "OWES", "217 555 0103", "    -5.00"),
        listed("HAL", "HUGE", "217 555 0103", "    9E+99"),
        "",
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 4) continue;
        EXPECT_EQ(r->row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1 << "\n" << r->dump();
    }
    EXPECT_EQ(r->screen().text(5),
              fit_left(listed("REN\x82", "BLANC", "217 555 0103", "     0.00"), 80));
    EXPECT_EQ(r->screen().at(3, 1).fg, 2);
    EXPECT_TRUE(same_screen(r->screen(), "account_list"));
    EXPECT_EQ(run(list_accounts, " ").result.end, RunResult::End::stopped);
}

TEST_F(Utilities, AccountListPages) {
    // The names carry the account's number, counted from 1, so a row tells which account it shows;
    // first_of builds the line expected for one of them.
    auto many = [](int n) {
        std::string file;
        for (int i = 1; i <= n; ++i)
            file += account("LAST" + std::to_string(i), "FIRST" + std::to_string(i));
        return file;
    };
    auto first_of = [](int i) {
        return listed("FIRST" + std::to_string(i), "LAST" + std::to_string(i), "217 555 0103",
                      "     0.00");
    };
    // The two legends differ by one blank before the equals sign, so a match also tells a page
    // with more to come from the closing one.
    const std::string paging_legend = placed({{25, "(* firstname )= deleted account"}});
    const std::string paging_prompt =
        placed({{13, "<< Press any key to continue 'T' FOR TOP OR X TO QUIT >>"}});
    const std::string end_legend = placed({{25, "(* firstname ) = deleted account"}});
    const std::string end_prompt = placed({{29, " Press any key for menu"}});
    // rows names the screen rows worth checking for a case. The one that leaves with X has none,
    // so its outcome alone is checked.
    struct Case {
        const char* what;
        int accounts;
        std::string keys;
        RunResult::End end;
        std::vector<std::pair<int, std::string>> rows;
    };
    // A page holds 18 accounts in rows 3 to 20, so account i stands in row 3 + (i - 1) % 18:
    // number 40 is in row 6 of page 3. A full page ends with the paging prompt even when no
    // account follows, so after exactly 18 the next key brings a page without accounts.
    const std::vector<Case> cases = {
        {"empty file: the heading, the legend and the prompt",
         0,
         "",
         RunResult::End::script_used_up,
         {{1, list_heading}, {2, list_rule}, {3, ""}, {22, end_legend}, {23, end_prompt}}},
        {"exactly 18: the paging prompt after the 18th line",
         18,
         "",
         RunResult::End::script_used_up,
         {{3, first_of(1)},
          {20, first_of(18)},
          {21, ""},
          {22, paging_legend},
          {23, paging_prompt}}},
        {"exactly 18: then an empty page and the closing prompt",
         18,
         " ",
         RunResult::End::script_used_up,
         {{1, list_heading}, {2, list_rule}, {3, ""}, {22, end_legend}, {23, end_prompt}}},
        {"page 2",
         40,
         " ",
         RunResult::End::script_used_up,
         {{3, first_of(19)}, {20, first_of(36)}, {23, paging_prompt}}},
        {"T after page 3 starts from the first account",
         60,
         "  T",
         RunResult::End::script_used_up,
         {{1, list_heading}, {3, first_of(1)}, {20, first_of(18)}, {23, paging_prompt}}},
        {"lower-case t only continues",
         60,
         "t",
         RunResult::End::script_used_up,
         {{3, first_of(19)}}},
        {"X leaves", 60, " X", RunResult::End::stopped, {}},
        {"the last page ends with the closing prompt",
         40,
         "  ",
         RunResult::End::script_used_up,
         {{3, first_of(37)}, {6, first_of(40)}, {7, ""}, {22, end_legend}, {23, end_prompt}}},
    };
    // Of 60 accounts, two blanks bring up numbers 37 to 54, and the T goes back from there to
    // number 1. A lower-case t is like any other key and shows page 2, which begins with number
    // 19.
    for (const Case& c : cases) {
        dir.write("NAMES.DAT", many(c.accounts));
        auto r = run(list_accounts, c.keys);
        EXPECT_EQ(r.result.end, c.end) << c.what;
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(r->row(row), text) << c.what << ", row " << row << "\n" << r->dump();
    }
}

TEST_F(Utilities, AccountListOfAnUnreadableFile) {
    // The failure takes the place of the list and waits for a key, which leads to the menu as the
    // list's own prompt does.
    std::filesystem::create_directory(dir / "NAMES.DAT");
    auto r = run(list_accounts, "");
    EXPECT_NE(r->row(11).find("CANNOT OPEN NAMES.DAT: IS A DIRECTORY"), std::string::npos)
        << r->dump();
    EXPECT_EQ(run(list_accounts, " ").result.end, RunResult::End::stopped);
}

}  // namespace
}  // namespace px
