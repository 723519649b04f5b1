// PETALYX.INI: keys before any section or in [petalyx], delivered values
// for what is missing, and a file that is not one read as no file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/settings.h"
#include "support/fake_platform.h"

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

}  // namespace
}  // namespace px
