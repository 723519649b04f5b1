// A shop folder shared by a group of clerks, where any of them can put a
// file under a shop file's name: what another clerk planted is not used,
// and the terminal says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "petalyx/menus.h"
#include "platform/pdf_pages.h"
#include "platform/printer.h"
#include "store/file_set.h"
#include "store/files.h"
#include "support/petalyx_harness.h"
#include "support/petalyx_jobs.h"
#include "support/shop_users.h"
#include "text/text_case.h"

namespace px {
namespace {

// A row as the notice centres its text (from column (80 - length) / 2),
// as the screen model gives it back: no blanks at its end.
std::string centred(std::string_view text) {
    if (text.empty()) return "";
    return std::string((80 - text.size()) / 2 - 1, ' ') + std::string(text);
}

// PETALYX.INI planted by another clerk: at start-up, once for the chain,
// the screen says that no setting of it is used and why, PETALYX.LOG keeps
// the reason, and the program goes on with the delivered settings.
TEST(SharedShop, SettingsFileNotUsedIsSaidOnceAndLogged) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
    ::unsetenv("PETALYX_SETTINGS_NOT_USED_TOLD");
    TempDir dir;
    write_small_shop(dir);
    dir.write("PETALYX.INI", "printer = file:/elsewhere/OUT.TXT\n");
    // A user without a name: the reason reads the same on every machine.
    ASSERT_EQ(::chown((dir / "PETALYX.INI").c_str(), 2000000001, 0), 0);
    const std::string reason =
        "PETALYX.INI belongs to user 2000000001; only a settings file of yours, of root or of the "
        "folder's owner is used";
    std::vector<std::vector<std::string>> notices;
    for (int start = 0; start < 2; ++start) {
        FakePlatform fake(dir.path());
        Petalyx ctx(fake);
        fake.type("kk8Y");
        std::vector<std::string> notice;
        fake.on_wait = [&](int) {
            if (fake.row(8).find("SETTINGS FILE") == std::string::npos) return;
            for (int r = 8; r <= 15; ++r) notice.push_back(fake.row(r));
        };
        run_petalyx(ctx, fake, start_petalyx);
        notices.push_back(notice);
    }
    ASSERT_EQ(notices[0].size(), 8u);
    const std::vector<std::string> want = {
        centred("THE SETTINGS FILE IS NOT USED: EVERY SETTING HAS ITS DELIVERED VALUE"),
        "",
        centred("PETALYX.INI BELONGS TO USER 2000000001; ONLY A SETTINGS FILE OF YOURS, OF ROOT"),
        centred("OR OF THE FOLDER'S OWNER IS USED"),
        "",
        "",
        "",
        centred("THE REASON IS IN PETALYX.LOG FOR WHOEVER LOOKS AFTER THE MACHINE"),
    };
    EXPECT_EQ(notices[0], want);
    EXPECT_TRUE(notices[1].empty()) << "said twice";
    const std::string log = dir.read("PETALYX.LOG");
    EXPECT_NE(log.find(" PETALYX " + reason + "; every setting has its delivered value\n"),
              std::string::npos)
        << log;
    ::unsetenv("PETALYX_SETTINGS_NOT_USED_TOLD");
}

// The README's shared shop with two clerks, and a private folder of the
// first (her home, say) and one of root's that only root can write.
struct PlantedLinks : ::testing::Test {
    void SetUp() override {
        if (!users.skip_reason.empty()) GTEST_SKIP() << users.skip_reason;
        users.share(shop.path());
        write_small_shop(shop);
        for (const char* name : {"CONFIG.DAT", "NAMES.DAT", "MASTER.DAT", "INVDATE.DAT"}) {
            ASSERT_EQ(::chown((shop / name).c_str(), 0, users.group), 0);
            ASSERT_EQ(::chmod((shop / name).c_str(), 0660), 0);
        }
        ASSERT_EQ(::chmod(root_only.path().c_str(), 0755), 0);
        root_only.write("passwd", "root's own file\n");
        ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(home.path().c_str(), users.alice, users.group), 0);
        home.write(".bashrc", "alias ls='ls -F'\n");
        ASSERT_EQ(::chown((home / ".bashrc").c_str(), users.alice, users.group), 0);
    }
    // A link made by `by` at `name` in the shop, to `to`.
    void plant(const std::string& name, const std::filesystem::path& to, uid_t by) {
        std::filesystem::remove(shop / name);
        ASSERT_EQ(::symlink(to.c_str(), (shop / name).c_str()), 0);
        ASSERT_EQ(::lchown((shop / name).c_str(), by, users.group), 0);
    }

    ShopUsers users;
    TempDir shop, root_only, home;
};

// The reproducer: a clerk replaces NAMES.DAT by a link to a file only root
// can write; root's statement run refuses it, with the reason, and writes
// nothing there.
TEST_F(PlantedLinks, RootsStatementRunDoesNotRewriteAFileThroughAClerksLink) {
    const std::string names = shop.read("NAMES.DAT");
    root_only.write("passwd", names);
    plant("NAMES.DAT", root_only / "passwd", users.bob);
    const std::string screens = run_petalyx_with_keys(shop, "k2|N", true);
    EXPECT_NE(screens.find("A LINK MADE BY ANOTHER USER (" + upper(users.bob_name) + ")"),
              std::string::npos)
        << screens;
    EXPECT_EQ(root_only.read("passwd"), names);
    EXPECT_EQ(shop.read("PRTNDX.DAT"), "");
    EXPECT_EQ(std::filesystem::read_symlink(shop / "NAMES.DAT"), root_only / "passwd");
}

// Every way the programs write a file, through a link another clerk made:
// refused before a byte is written, with the reason; through the clerk's
// own link, or one of the folder's owner, the file is written as before.
TEST_F(PlantedLinks, NoWriteGoesThroughAnotherClerksLink) {
    const auto bashrc = home / ".bashrc";
    const std::string before = home.read(".bashrc");
    struct Case {
        const char* name;
        std::function<void()> write;  // throws Failure when refused
    };
    const std::vector<Case> cases = {
        {"PRINTER.TXT",
         [&] {
             auto job = open_printer_destination("file:PRINTER.TXT", shop.path());
             job->write("touch /tmp/x;#\r\n");
             job->finish();
         }},
        {"names.csv",
         [&] {
             const Streams run =
                 run_petalyx_caught({"--export", "csv-accounts", "--data", shop.path().string(),
                                     "--output", (shop / "names.csv").string()});
             if (run.status != 0) throw Failure(run.err);
         }},
        {"MASTER.DAT",
         [&] {
             UniqueFd fd = open_regular_file(shop / "MASTER.DAT", O_RDWR);
             (void)!::write(fd.get(), "x", 1);
         }},
        {"CONFIG.DAT", [&] { replace_file(shop / "CONFIG.DAT", "new settings\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string saved = shop.read(c.name);
        for (uid_t by : {users.bob, users.alice}) {
            const bool refused = by == users.bob;
            home.write(".bashrc", before);
            ASSERT_EQ(::chown(bashrc.c_str(), users.alice, users.group), 0);
            ASSERT_EQ(::chmod(bashrc.c_str(), 0644), 0);
            plant(c.name, bashrc, by);
            // 0: refused with the reason; 1: written; 2: refused otherwise.
            const int status = users.as(users.alice, [&] {
                try {
                    c.write();
                    return 1;
                } catch (const Failure& failure) {
                    return std::string(failure.what())
                                       .find("a link made by another user (" + users.bob_name +
                                             ")") != std::string::npos
                               ? 0
                               : 2;
                }
            });
            if (refused) {
                EXPECT_EQ(status, 0) << "through " << users.bob_name << "'s link";
                EXPECT_EQ(home.read(".bashrc"), before);
            } else {
                EXPECT_EQ(status, 1) << "through the clerk's own link";
                EXPECT_NE(home.read(".bashrc"), before);
            }
        }
        std::filesystem::remove(shop / c.name);
        if (!saved.empty()) shop.write(c.name, saved);
    }
}

// A PDF folder that another clerk replaced by a link to a private folder.
TEST_F(PlantedLinks, NoPdfGoesThroughAnotherClerksFolderLink) {
    plant("pdf", home.path(), users.bob);
    const int status = users.as(users.alice, [&] {
        try {
            save_new_pdf(shop / "pdf", "SMITH_JOHN", "%PDF-1.4\n", std::nullopt);
            return 1;
        } catch (const Failure& failure) {
            return std::string(failure.what()).find("a link made by another user") !=
                           std::string::npos
                       ? 0
                       : 2;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(home / "SMITH_JOHN.pdf"));
}

// A backup into a sticky folder shared by all (as /tmp is) where another
// clerk put a link under one of the backup's names: the kernel lets no one
// else replace it, so the backup refuses before it writes anything, names
// the file, and leaves no copy of the shop's data behind.
TEST_F(PlantedLinks, ABackupIntoAStickyFolderWithAnotherClerksNameStopsBeforeWriting) {
    TempDir drive;
    ASSERT_EQ(::chmod(drive.path().c_str(), 01777), 0);
    ASSERT_EQ(::symlink((home / ".bashrc").c_str(), (drive / "MASTER.DAT").c_str()), 0);
    ASSERT_EQ(::lchown((drive / "MASTER.DAT").c_str(), users.bob, users.group), 0);
    const int status = users.as(users.alice, [&] {
        const SetCopy done = copy_files_together({{shop / "NAMES.DAT", drive / "NAMES.DAT"},
                                                  {shop / "MASTER.DAT", drive / "MASTER.DAT"}});
        if (done.ok) return 1;
        return done.failed == "MASTER.DAT" &&
                       done.failure ==
                           "Cannot replace MASTER.DAT: it belongs to another user in a "
                           "folder where only its owner may replace it"
                   ? 0
                   : 2;
    });
    EXPECT_EQ(status, 0);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(drive.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"MASTER.DAT"});
    EXPECT_TRUE(std::filesystem::is_symlink(drive / "MASTER.DAT"));
}

// A FIFO under PRINTER.TXT: refused at once, never a terminal that hangs
// (the child is given two seconds).
TEST(SharedShop, APrinterFileThatIsAFifoIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "PRINTER.TXT").c_str(), 0666), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(2);
        try {
            auto job = open_printer_destination("file:PRINTER.TXT", dir.path());
            job->write("X\r\n");
            job->finish();
            ::_exit(1);
        } catch (const Failure& failure) {
            ::_exit(std::string(failure.what()) == "Device unavailable: printer file " +
                                                       (dir / "PRINTER.TXT").string() +
                                                       ": a FIFO, not a file"
                        ? 0
                        : 2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "it waited on the FIFO";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

}  // namespace
}  // namespace px
