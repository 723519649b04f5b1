// PETALYX.INI: keys before any section or in [petalyx], delivered values
// for what is missing, and a file that is not one read as no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/printer.h"
#include "platform/settings.h"
#include "store/files.h"
#include "support/fake_platform.h"
#include "support/shop_users.h"

namespace px {
namespace {

TEST(InstallSettings, KeysAnywhereOrInTheirSectionAndDeliveredValuesOtherwise) {
    struct Case {
        const char* text;
        std::string printer, repair_code, drive_a;
    };
    const Case cases[] = {
        {"", "file:PRINTER.TXT", "3816", "A"},
        {"printer = command:lp -d FRONT\n", "command:lp -d FRONT", "3816", "A"},
        {"[petalyx]\nrepair_access_code = 7777\ndrive_a = /media/usb\n", "file:PRINTER.TXT", "7777",
         "/media/usb"},
        {"[other]\nprinter = file:X.TXT\n", "file:PRINTER.TXT", "3816", "A"},
        {"printer =\n", "file:PRINTER.TXT", "3816", "A"},  // empty: delivered
        {"not an ini file at all\n[[[\n", "file:PRINTER.TXT", "3816", "A"},
    };
    for (const Case& c : cases) {
        const InstallSettings s = parse_install_settings(c.text);
        EXPECT_EQ(s.printer, c.printer) << c.text;
        EXPECT_EQ(s.repair_access_code, c.repair_code) << c.text;
        EXPECT_EQ(s.drive_a, c.drive_a) << c.text;
    }
}

TEST(InstallSettings, AFileThatIsNotOneIsNoFileAndNeverBlocks) {
    TempDir dir;
    EXPECT_EQ(load_install_settings(dir.path()).printer, "file:PRINTER.TXT");
    ASSERT_EQ(::mkfifo((dir / "PETALYX.INI").c_str(), 0644), 0);
    EXPECT_EQ(load_install_settings(dir.path()).printer, "file:PRINTER.TXT");

    TempDir other;
    other.write("petalyx.ini", "printer = file:OUT.TXT\n");  // found whatever its case
    EXPECT_EQ(load_install_settings(other.path()).printer, "file:OUT.TXT");
}

// A settings file larger than any the dialogue writes is damaged: refused
// before it is read (a sparse 5 GB file takes no time and no memory), with
// its name, and every setting has its delivered value.
TEST(InstallSettings, AFileLargerThanASettingsFileIsRefusedAsDamaged) {
    TempDir dir;
    dir.write("PETALYX.INI", "printer = file:OUT.TXT\n");
    ASSERT_EQ(::truncate((dir / "PETALYX.INI").c_str(), 5LL << 30), 0);
    const InstallSettings s = load_install_settings(dir.path());
    EXPECT_EQ(s.printer, "file:PRINTER.TXT");
    EXPECT_EQ(s.refused, "PETALYX.INI: damaged: 5368709120 bytes, not a settings file");

    dir.write("CONFIG.DAT", std::string(settings_file_largest, 'x'));
    EXPECT_TRUE(read_settings_file(dir / "CONFIG.DAT").ok());
    dir.write("CONFIG.DAT", std::string(settings_file_largest + 1, 'x'));
    const FileRead over = read_settings_file(dir / "CONFIG.DAT");
    EXPECT_EQ(over.state, FileRead::State::unreadable);
    EXPECT_TRUE(over.too_large);
    EXPECT_TRUE(over.bytes.empty());
}

// The README's shared shop: a 2770 folder of root's, clerks in one group.
// Any clerk can put a file of their own under the name PETALYX.INI (the
// folder is theirs to write), so only one of the user running, of root or
// of the folder's owner, writable by its owner alone and not behind
// another clerk's link, is used; otherwise every setting is delivered.
TEST(InstallSettings, InASharedShopOnlyAFileNoOtherClerkCouldPlantIsUsed) {
    ShopUsers users;
    if (!users.skip_reason.empty()) GTEST_SKIP() << users.skip_reason;
    struct Case {
        const char* name;
        const char* owner;  // "root", "alice", "bob"
        mode_t mode;
        const char* link_by;  // "": the file itself; else a link to it, made by
        const char* folder_owner;
        const char* refused;  // part of the reason, "" when used
    } cases[] = {
        {"root's, 0644", "root", 0644, "", "root", ""},
        {"root's, 0640", "root", 0640, "", "root", ""},
        {"the clerk's own", "alice", 0600, "", "root", ""},
        {"another clerk's", "bob", 0644, "", "root", "PETALYX.INI belongs to pxbob"},
        {"another clerk's, who owns the folder", "bob", 0644, "", "bob", ""},
        {"root's, writable by the group", "root", 0664, "", "root", "can be changed by others"},
        {"the clerk's own, writable by all", "alice", 0646, "", "root", "can be changed by others"},
        {"root's behind another clerk's link", "root", 0644, "bob", "root",
         "PETALYX.INI is a link made by pxbob"},
        {"root's behind the clerk's own link", "root", 0644, "alice", "root", ""},
        {"root's behind the folder owner's link", "root", 0644, "bob", "bob", ""},
    };
    auto uid_of = [&](std::string_view who) {
        return who == "alice" ? users.alice : who == "bob" ? users.bob : uid_t{0};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        users.share(dir.path(), uid_of(c.folder_owner));
        const auto ini = dir / "PETALYX.INI";
        const auto target = c.link_by[0] ? dir / "kept.ini" : ini;
        { std::ofstream(target) << "printer = command:/bin/true\ndrive_a = /elsewhere\n"; }
        ASSERT_EQ(::chown(target.c_str(), uid_of(c.owner), users.group), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        if (c.link_by[0]) {
            ASSERT_EQ(::symlink("kept.ini", ini.c_str()), 0);
            ASSERT_EQ(::lchown(ini.c_str(), uid_of(c.link_by), users.group), 0);
        }
        const bool used = c.refused[0] == 0;
        // 0: as expected; 1: used when it should not be, or not used.
        const int status = users.as(users.alice, [&] {
            const InstallSettings s = load_install_settings(dir.path());
            if (used)
                return s.refused.empty() && s.printer == "command:/bin/true" &&
                               s.drive_a == "/elsewhere"
                           ? 0
                           : 1;
            return s.refused.find(c.refused) != std::string::npos &&
                           s.printer == "file:PRINTER.TXT" && s.drive_a == "A"
                       ? 0
                       : 1;
        });
        EXPECT_EQ(status, 0) << (used ? "not used" : "used, or another reason");
    }
}

// The reproducer: a clerk moves the shop's PETALYX.INI aside and writes one
// of her own, mode 0644, with a printer command; another clerk, and root,
// print. The command never runs; the prints go to the delivered file.
TEST(InstallSettings, APlantedPrinterCommandNeverRuns) {
    ShopUsers users;
    if (!users.skip_reason.empty()) GTEST_SKIP() << users.skip_reason;
    TempDir dir;
    users.share(dir.path());
    dir.write("PETALYX.INI", "umask = 0007\n");
    ASSERT_EQ(::chown((dir / "PETALYX.INI").c_str(), 0, users.group), 0);
    ASSERT_EQ(::chmod((dir / "PETALYX.INI").c_str(), 0640), 0);
    const auto evil = dir / "evil.sh";
    const auto ran = dir / "evil-ran";
    ASSERT_EQ(users.as(users.bob,
                       [&] {
                           std::filesystem::rename(dir / "PETALYX.INI", dir / "old.ini");
                           std::ofstream(evil) << "#!/bin/sh\nid -u > " << ran.string() << "\n";
                           ::chmod(evil.c_str(), 0755);
                           std::ofstream(dir / "PETALYX.INI")
                               << "printer = command:" << evil.string() << "\n";
                           return ::chmod((dir / "PETALYX.INI").c_str(), 0644) == 0 ? 0 : 1;
                       }),
              0);
    auto print = [&] {
        const InstallSettings s = load_install_settings(dir.path());
        if (s.refused.find("belongs to " + users.bob_name) == std::string::npos) return 1;
        try {
            auto job = open_printer_destination(s, dir.path());
            job->write("X\r\n");
            job->finish();
        } catch (const std::exception&) {
            return 2;
        }
        return 0;
    };
    EXPECT_EQ(users.as(users.alice, print), 0);
    EXPECT_EQ(print(), 0);  // root
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the planted command ran";
    EXPECT_EQ(dir.read("PRINTER.TXT"), "X\r\nX\r\n");
}

}  // namespace
}  // namespace px
