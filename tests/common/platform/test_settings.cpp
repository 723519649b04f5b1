/*
 * Checks how install settings are read from PETALYX.INI and that one of them, the umask, takes
 * effect on disk. Each table pairs a piece of ini text with the value it must give, and text the
 * reader cannot accept must give the delivered value, or -1 for the umask. Some tests go through a
 * file in a temporary folder, others hand the text straight to the parser. The last test opens a
 * data folder and looks at the modes of the files made there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/open_shop.h"
#include "platform/settings.h"
#include "store/data_names.h"
#include "store/folder_lock.h"
#include "store/records.h"
#include "support/fake_platform.h"

namespace px {
namespace {

// The accepted range is 1 to 3600, both ends included: 0 and 3601 give 30. The whole value must be
// a number, so "10s" is not read as 10, and a number too long for an int gives 30 as well.
TEST(InstallSettings, SpoolerTimeoutIsWholeSecondsOrTheDeliveredValue) {
    struct Case {
        std::string ini;
        int want;
    } cases[] = {
        {"", 30},
        {"spooler_timeout = 5\n", 5},
        {"[petalyx]\nspooler_timeout = 3600\n", 3600},
        {"spooler_timeout = 1\n", 1},
        {"spooler_timeout = 0\n", 30},
        {"spooler_timeout = -4\n", 30},
        {"spooler_timeout = 3601\n", 30},
        {"spooler_timeout = 2.5\n", 30},
        {"spooler_timeout = 10s\n", 30},
        {"spooler_timeout = ten\n", 30},
        {"spooler_timeout = 99999999999999999999\n", 30},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // An empty text writes no file at all, so that case covers a folder without settings.
        if (!c.ini.empty()) dir.write("PETALYX.INI", c.ini);
        EXPECT_EQ(load_install_settings(dir.path()).spooler_timeout_seconds, c.want) << c.ini;
    }
}

TEST(InstallSettings, PaperIsLetterOrA4) {
    struct Case {
        std::string ini;
        Paper want;
    } cases[] = {
        {"", Paper::letter},
        {"paper = a4\n", Paper::a4},
        {"paper = A4\n", Paper::a4},
        {"[petalyx]\npaper = letter\n", Paper::letter},
        {"paper = legal\n", Paper::letter},
        {"paper = a4 x\n", Paper::letter},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (!c.ini.empty()) dir.write("PETALYX.INI", c.ini);
        EXPECT_EQ(load_install_settings(dir.path()).paper, c.want) << c.ini;
    }
}

// The value is matched without regard to case, and an empty value counts as none given.
TEST(InstallSettings, LettersAreCapitalsUnlessThePcWayIsAsked) {
    struct Case {
        std::string ini;
        Letters want;
    } cases[] = {
        {"", Letters::capitals},
        {"letters = pc\n", Letters::pc},
        {"letters = PC\n", Letters::pc},
        {"[petalyx]\nletters = pc\n", Letters::pc},
        {"letters = capitals\n", Letters::capitals},
        {"letters = shift\n", Letters::capitals},
        {"letters =\n", Letters::capitals},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_install_settings(c.ini).letters, c.want) << c.ini;
}

// The export's write-off account: a name a journal reader takes as one
// account, or the delivered one.
TEST(InstallSettings, WriteOffAccountIsOneAccountNameOrTheDelivered) {
    // A single blank may stand inside the name. The two-blank case shows that a bad name is
    // replaced, not repaired.
    struct Case {
        std::string ini, want;
    } cases[] = {
        {"", "Expenses:Bad Debts"},
        {"write_off_account = Expenses:Written Off\n", "Expenses:Written Off"},
        {"[petalyx]\nwrite_off_account = Expenses:Doubtful\n", "Expenses:Doubtful"},
        {"write_off_account =\n", "Expenses:Bad Debts"},
        {"write_off_account = Expenses:Bad  Debts\n", "Expenses:Bad Debts"},  // two blanks
        {"write_off_account = Expenses:Bad\tDebts\n", "Expenses:Bad Debts"},  // a tab
        {"write_off_account = Expenses;Bad\n", "Expenses:Bad Debts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_install_settings(c.ini).write_off_account, c.want) << c.ini;
}

TEST(InstallSettings, UmaskIsAnOctalMaskOrNone) {
    struct Case {
        const char* text;
        // -1 stands for no mask, because 0 is a mask that can be asked for.
        int mask;
    } cases[] = {{"umask = 0002", 02},   {"umask = 022", 022}, {"umask = 0", 0},
                 {"umask = 0777", 0777}, {"umask = 1000", -1}, {"umask = 0009", -1},
                 {"umask = u=rwx", -1},  {"umask =", -1},      {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(parse_install_settings(c.text).umask, c.mask) << c.text;
}

// A folder that a group of clerks shares: with "umask = 0002" the files a
// program makes there are group-writable, from the lock on.
TEST(InstallSettings, UmaskIsInForceForEveryFileTheProgramsMake) {
    // The mask belongs to the whole process, so the old one is kept to put back. Starting from 022
    // makes the test tell: without the setting the files would come out as 0644.
    const mode_t started_with = ::umask(022);
    TempDir dir;
    // The setting has to be in the folder before open_data_folder runs, as the lock file is
    // already checked for it.
    dir.write(install_settings_file, "umask = 0002\n");
    FakePlatform fake(dir.path());
    ASSERT_TRUE(open_data_folder(fake, "PETALYX"));
    RecordFile accounts(dir / accounts_file, AccountRecord::size);
    accounts.write(1, std::string(AccountRecord::size, ' '));
    accounts.close();
    for (const char* file : {folder_lock_file, accounts_file}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / file).c_str(), &st), 0) << file;
        // 0666 less the mask 0002 is 0664; the & 0777 drops the file type bits.
        EXPECT_EQ(st.st_mode & 0777, 0664u) << file;
    }
    release_data_folder();
    ::umask(started_with);
}

}  // namespace
}  // namespace px
