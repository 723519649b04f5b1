#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "store/data_names.h"
#include "support/petalyx_harness.h"
#include "support/petalyx_jobs.h"

namespace px {
namespace {

// A shop before its first run: no CONFIG.DAT yet.
struct NewShop : Shop {
    NewShop() { std::filesystem::remove(dir / "CONFIG.DAT"); }
};

class Configuration : public ::testing::Test, protected NewShop {
protected:
    RunResult run(Step first = run_configuration) { return Shop::run(first); }
    // The screen rows that begin with this text.
    std::vector<int> rows_starting(std::string_view text) const {
        std::vector<int> found;
        for (int r = 1; r <= Console::rows; ++r)
            if (fake.row(r).starts_with(text)) found.push_back(r);
        return found;
    }
};

TEST_F(Configuration, AnswersAreWrittenToConfigDatAndTheProgramStartsAfresh) {
    fake.line("6.5").line("PETAL SHOP").line("1 MAIN ST").line("SPRINGFIELD IL 60000");
    fake.line("800 999 9999").line("20");
    auto result = run();

    EXPECT_EQ(result.end, RunResult::End::chained);
    EXPECT_EQ(result.chained_to, "petalyx.exe");
    EXPECT_EQ(
        dir.read("CONFIG.DAT"),
        " .065 \r\nPETAL SHOP\r\n1 MAIN ST\r\nSPRINGFIELD IL 60000\r\n800 999 9999\r\n .2 \r\n");
    EXPECT_EQ(fake.beeps, 0);
    // Only the file itself is left in the folder, no temporary copy.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "CONFIG.DAT");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(Configuration, DialogueScreenScrollsLikeATypewriter) {
    fake.line("5").line("PETAL SHOP").line("1 MAIN ST").line("SPRINGFIELD IL 60000");
    fake.line("800 999 9999");
    EXPECT_EQ(run().end, RunResult::End::script_used_up);  // at the FTD question
    EXPECT_TRUE(same_screen(fake.screen(), "first_run"));
}

TEST_F(Configuration, AnAnswerWithoutDigitsRestartsTheWholeDialogue) {
    for (const char* answer : {"X", "", "  ", "X0", "-", "."}) {
        NewShop shop;
        shop.fake.line(answer);
        EXPECT_EQ(shop.run(run_configuration).end, RunResult::End::script_used_up);
        EXPECT_EQ(shop.fake.beeps, 1) << "[" << answer << "]";
        // The screen was cleared and the rate is asked again from the top.
        EXPECT_TRUE(same_screen(shop.fake.screen(), "configuration_tax_rate"))
            << "[" << answer << "]";
    }
}

TEST_F(Configuration, TaxRatesAreStoredInDoublePrecision) {
    struct Case {
        const char* typed;
        const char* line;
        float read_back;
    };
    const std::vector<Case> cases = {
        {"5", " .05 ", 0.05f},
        {"6.5", " .065 ", 0.065f},
        {"7", " .07000000000000001 ", 0.07f},
        {"150", " 1.5 ", 1.5f},  // the range shown is not enforced
        {"-5", "-.05 ", -0.05f},
        {"0.5", " .005 ", 0.005f},
        // A shop in a state without sales tax: a typed 0 is taken.
        {"0", " 0 ", 0.0f},
        {"0.00", " 0 ", 0.0f},
        {" 00 ", " 0 ", 0.0f},
    };
    for (const auto& c : cases) {
        NewShop shop;
        shop.fake.line(c.typed).line("N").line("S").line("C").line("P").line("20");
        ASSERT_EQ(shop.run(run_configuration).end, RunResult::End::chained) << c.typed;
        EXPECT_EQ(shop.dir.read("CONFIG.DAT"),
                  std::string(c.line) + "\r\nN\r\nS\r\nC\r\nP\r\n .2 \r\n")
            << c.typed;
        load_settings(shop.ctx);
        EXPECT_EQ(shop.ctx.shop.sales_tax_rate, c.read_back) << c.typed;
    }
}

TEST_F(Configuration, WrongAnswersBeepAndAskTheSameQuestionAgain) {
    const std::string name35(35, 'N'), name36(36, 'M');
    fake.line("7");
    fake.line(name36).line(name35);      // 36 too long, 35 taken
    fake.line("").line("  1 MAIN ST ");  // empty refused; blanks kept
    fake.line("SPRINGFIELD, IL 60000");  // a comma is refused
    fake.line("SPRINGFIELD IL 60000");
    fake.line("800 999 99999").line("800 999 9999");  // 13 too long, 12 taken
    fake.line("0").line("2.5");                       // FTD 0 refused; 2.5 taken
    auto result = run();

    EXPECT_EQ(result.end, RunResult::End::chained);
    EXPECT_EQ(fake.beeps, 5);
    EXPECT_EQ(dir.read("CONFIG.DAT"), " .07000000000000001 \r\n" + name35 +
                                          "\r\n  1 MAIN ST \r\nSPRINGFIELD IL 60000\r\n"
                                          "800 999 9999\r\n .025 \r\n");
}

// A comma in any of the four texts would end its item on reading and shift
// every later setting: a city line "SPRINGFIELD, IL 60000" made the FTD rate
// 800 (80000 %). Each is refused like a wrong length, and the file read back
// gives the answers that were taken.
TEST_F(Configuration, ACommaIsRefusedInEveryTextAnswer) {
    const std::vector<std::string> taken = {"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000",
                                            "800 999 9999"};
    for (std::size_t refused = 0; refused < taken.size(); ++refused) {
        TempDir d;
        FakePlatform p(d.path());
        Petalyx c(p);
        p.line("5");
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (i == refused) p.line("A,B");
            p.line(taken[i]);
        }
        p.line("20");
        ASSERT_EQ(run_petalyx(c, p, run_configuration).end, RunResult::End::chained) << refused;
        EXPECT_EQ(p.beeps, 1) << refused;
        // The reason stands under the refused answer, and the question is asked again.
        int said = 0;
        for (int r = 2; r <= Console::rows; ++r)
            if (p.row(r) == "NO COMMAS") {
                ++said;
                EXPECT_NE(p.row(r - 1).find("A,B"), std::string::npos) << refused;
            }
        EXPECT_EQ(said, 1) << refused << "\n" << p.dump();
        load_settings(c);
        EXPECT_EQ(c.shop.business_name, taken[0]);
        EXPECT_EQ(c.shop.business_street, taken[1]);
        EXPECT_EQ(c.shop.business_city_state_zip, taken[2]);
        EXPECT_EQ(c.shop.business_phone, taken[3]);
        EXPECT_EQ(c.shop.ftd_discount_rate, 0.2f);
    }
}

TEST_F(Configuration, ARefusedNameIsAskedAgainAfterAnEmptyLine) {
    fake.line("5").line(std::string(36, 'M'));
    run();
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(rows_starting("ENTER NAME OF BUSINESS"), (std::vector<int>{6, 8}));
    EXPECT_EQ(fake.row(7), "");
}

TEST_F(Configuration, ARefusedFtdRateAsksOnlyTheFtdQuestionAgain) {
    fake.line("5").line("N").line("S").line("C").line("P").line("0");
    run();
    EXPECT_EQ(fake.beeps, 1);
    const auto ftd = rows_starting("ENTER DISCOUNT RATE FOR FTD");
    ASSERT_EQ(ftd.size(), 2u);
    EXPECT_EQ(ftd[1], ftd[0] + 1);
    EXPECT_EQ(rows_starting("ENTER NAME OF BUSINESS").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "CONFIG.DAT"));
}

TEST_F(Configuration, AFileThatCannotBeWrittenKeepsTheAnswersUntilTheWriteWorks) {
    // A folder in the way of the file makes the write fail.
    std::filesystem::create_directory(dir / "CONFIG.DAT");
    fake.line("5").line("N").line("S").line("C").line("P").line("20");
    const int answer_keys = static_cast<int>(fake.keys_left());
    fake.type("r");  // "press any key to try again"
    fake.on_wait = [&](int wait) {
        if (wait == answer_keys + 1) {
            // The message is on the screen while the dialogue waits.
            std::string screen = fake.dump();
            EXPECT_NE(screen.find("CONFIG.DAT COULD NOT BE WRITTEN"), std::string::npos) << screen;
            EXPECT_NE(screen.find("PRESS ANY KEY TO TRY AGAIN OR X TO QUIT"), std::string::npos)
                << screen;
            EXPECT_TRUE(fake.chained.empty());
            std::filesystem::remove(dir / "CONFIG.DAT");
        }
    };
    auto result = run();

    EXPECT_EQ(fake.waits, answer_keys + 1);
    EXPECT_EQ(result.end, RunResult::End::chained);
    EXPECT_EQ(dir.read("CONFIG.DAT"), config_dat(" .05 ", "N", "S", "C", "P", " .2 "));
    EXPECT_EQ(fake.beeps, 1);
}

// A failure before the new file takes the name leaves the old one and says
// the answers could not be written; the folder's flush failing after the
// rename says they are stored, so nobody takes the settings for lost.
TEST_F(Configuration, AFailureOnceTheFileHasItsNameSaysTheAnswersAreStored) {
    fake.line("5").line("N").line("S").line("C").line("P").line("20");
    const int changes = count_file_operations([&] { run(); });
    ASSERT_GT(changes, 1);
    struct Case {
        int failing;
        bool stored;
    } cases[] = {{1, false}, {changes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        TempDir d;
        FakePlatform p(d.path());
        Petalyx cx(p);
        p.line("5").line("N").line("S").line("C").line("P").line("20").type("x");
        std::string seen;
        p.on_wait = [&](int) { seen += p.dump(); };
        run_failing_at(c.failing, EIO, [&] { run_petalyx(cx, p, run_configuration); });
        EXPECT_EQ(seen.find("YOUR ANSWERS ARE STORED IN CONFIG.DAT, BUT THE DISK DID NOT "
                            "CONFIRM IT:") != std::string::npos,
                  c.stored)
            << seen;
        EXPECT_NE(seen.find("Input/output error"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("CONFIG.DAT COULD NOT BE WRITTEN: ") == std::string::npos, c.stored)
            << seen;
        EXPECT_EQ(std::filesystem::exists(d / "CONFIG.DAT"), c.stored);
        if (c.stored) {
            EXPECT_EQ(d.read("CONFIG.DAT"), config_dat(" .05 ", "N", "S", "C", "P", " .2 "));
        }
    }
}

TEST_F(Configuration, AFileThatStaysUnwritableNeverChainsAndXQuits) {
    std::filesystem::create_directory(dir / "CONFIG.DAT");
    fake.line("5").line("N").line("S").line("C").line("P").line("20").type("abc");
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_TRUE(fake.chained.empty());
    EXPECT_EQ(fake.beeps, 4);  // one for every attempt
    EXPECT_TRUE(std::filesystem::is_directory(dir / "CONFIG.DAT"));

    // A read-only folder once looped here with no way out.
    TempDir d;
    std::filesystem::create_directory(d / "CONFIG.DAT");
    FakePlatform p(d.path());
    Petalyx c(p);
    p.line("5").line("N").line("S").line("C").line("P").line("20").type("aX");
    const RunResult quit = run_petalyx(c, p, run_configuration);
    EXPECT_EQ(quit.end, RunResult::End::exited);
    EXPECT_EQ(quit.exit_code, 1);
    EXPECT_TRUE(p.chained.empty());
    EXPECT_FALSE(p.caps_lock());
    // Both refusals are in the failure log.
    const std::string log = d.read("PETALYX.LOG");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("03-15-1994 14:05:09 PETALYX Cannot "), std::string::npos) << log;
}

TEST_F(Configuration, LoadSettingsReadsTheSixItems) {
    dir.write("CONFIG.DAT", config_dat(" .05 ", "  PETAL SHOP  ", "1 MAIN ST",
                                       "SPRINGFIELD IL 60000", "800 999 9999", " .2 "));
    load_settings(ctx);
    EXPECT_EQ(ctx.shop.sales_tax_rate, 0.05f);
    EXPECT_EQ(ctx.shop.business_name, "PETAL SHOP");  // read back without the blanks
    EXPECT_EQ(ctx.shop.business_street, "1 MAIN ST");
    EXPECT_EQ(ctx.shop.business_city_state_zip, "SPRINGFIELD IL 60000");
    EXPECT_EQ(ctx.shop.business_phone, "800 999 9999");
    EXPECT_EQ(ctx.shop.ftd_discount_rate, 0.2f);
}

// Orders are priced with the rates exactly as their text stands, never
// through single precision; the text itself is only read.
TEST_F(Configuration, TheRatesAreReadExactlyFromTheirText) {
    struct Case {
        const char* tax_line;
        const char* ftd_line;
        Rate tax, ftd;
    };
    const Case cases[] = {
        {" .05 ", " .2 ", {5, 2}, {2, 1}},
        {" .07000000000000001 ", " .15 ", {7000000000000001, 17}, {15, 2}},
        {"\t.0625\t", "20E-2", {625, 4}, {2, 1}},
        {" .065", "-.1", {65, 3}, {-1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tax_line);
        const std::string bytes =
            config_dat(c.tax_line, "PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL", "800", c.ftd_line);
        dir.write("CONFIG.DAT", bytes);
        load_settings(ctx);
        EXPECT_EQ(ctx.shop.rates.sales_tax, c.tax);
        EXPECT_EQ(ctx.shop.rates.ftd_discount, c.ftd);
        EXPECT_EQ(dir.read("CONFIG.DAT"), bytes);
    }
}

TEST_F(Configuration, ACommaInTheCityLineShiftsTheItems) {
    dir.write("config.dat", config_dat(" .05 ", "PETAL SHOP", "1 MAIN ST", "SPRINGFIELD, IL 60000",
                                       "800 999 9999", " .2 "));
    load_settings(ctx);  // the name is found without regard to case
    EXPECT_EQ(ctx.shop.business_city_state_zip, "SPRINGFIELD");
    EXPECT_EQ(ctx.shop.business_phone, "IL 60000");
    EXPECT_EQ(ctx.shop.ftd_discount_rate, 800.0f);
}

TEST_F(Configuration, UnusableFilesAreFailures) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string good = config_dat();
    const std::vector<Case> cases = {
        {"empty", ""},
        {"five items", config_dat().substr(0, good.rfind(" .2 "))},
        {"zero byte", good.substr(0, 10) + std::string(1, '\0') + good.substr(10)},
        {"control byte", good.substr(0, 10) + "\x01" + good.substr(10)},
    };
    for (const auto& c : cases) {
        dir.write("CONFIG.DAT", c.bytes);
        ShopSettings before;
        before.business_name = "KEPT";
        ctx.shop = before;
        EXPECT_THROW(load_settings(ctx), Failure) << c.what;
        EXPECT_EQ(ctx.shop.business_name, "KEPT") << c.what;
    }
    std::filesystem::remove(dir / "CONFIG.DAT");
    EXPECT_THROW(load_settings(ctx), Failure) << "missing";
    std::filesystem::create_directory(dir / "CONFIG.DAT");
    EXPECT_THROW(load_settings(ctx), Failure) << "directory";
}

TEST_F(Configuration, TabsAndAMissingLastLineEndAreFine) {
    dir.write("CONFIG.DAT", " .05 \r\nPETAL\tSHOP\r\nS\r\nC\r\nP\r\n .2");
    load_settings(ctx);
    EXPECT_EQ(ctx.shop.business_name, "PETAL\tSHOP");
    EXPECT_EQ(ctx.shop.ftd_discount_rate, 0.2f);
}

TEST_F(Configuration, StartUpWithoutUsableSettingsRunsTheDialogueFirst) {
    for (const char* bytes : {"", " .05 \r\nPETAL SHOP\r\n"}) {
        NewShop shop;
        if (*bytes) shop.dir.write("CONFIG.DAT", bytes);
        if (!*bytes) shop.fake.press("Y");  // an empty folder: yes, a new shop here
        shop.fake.line("5").line("N").line("S").line("C").line("P").line("20");
        auto result = shop.run(start_petalyx);
        EXPECT_EQ(result.end, RunResult::End::chained);
        EXPECT_EQ(result.chained_to, "petalyx.exe");
        EXPECT_EQ(shop.dir.read("CONFIG.DAT"), config_dat(" .05 ", "N", "S", "C", "P", " .2 "));
        // No notice took a key before the dialogue.
        EXPECT_EQ(shop.fake.row(1),
                  std::string(14, ' ') + "       PETALYX VER XX CONFIGURATION PROGRAM");
        EXPECT_EQ(shop.fake.keys_left(), 0u);
        EXPECT_EQ(shop.fake.beeps, 0);
    }
}

// Started in a folder that holds no shop, PETALYX says where it is and asks
// before it makes anything there; a new shop's first start logs nothing.
TEST(NewShopFolder, AskedBeforeAnythingIsMadeThere) {
    struct Case {
        const char* key;
        RunResult::End end;
    } cases[] = {{"N", RunResult::End::exited},
                 {"n", RunResult::End::exited},
                 {"Y", RunResult::End::script_used_up}};
    for (const Case& c : cases) {
        TempDir dir;
        FakePlatform fake(dir.path());
        Petalyx ctx(fake);
        fake.press(c.key);
        const RunResult result = run_petalyx(ctx, fake, start_petalyx);
        EXPECT_EQ(result.end, c.end) << c.key;
        if (std::string(c.key) == "Y") {
            // The dialogue of a new shop, and no failure in the log.
            EXPECT_EQ(fake.row(1), "                     PETALYX VER XX CONFIGURATION PROGRAM");
            EXPECT_FALSE(std::filesystem::exists(dir / failure_log_file));
        } else {
            EXPECT_EQ(result.exit_code, 1) << c.key;
            EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.key;
        }
    }
}

TEST(NewShopFolder, TheQuestionNamesTheFolder) {
    TempDir dir;
    FakePlatform fake(dir.path());
    Petalyx ctx(fake);
    run_petalyx(ctx, fake, start_petalyx);
    EXPECT_NE(fake.row(7).find("NO SHOP IS KEPT IN THIS FOLDER"), std::string::npos);
    EXPECT_NE(fake.row(17).find("START A NEW SHOP IN THIS FOLDER? (Y/N)"), std::string::npos);
    EXPECT_NE(fake.row(9).find(dir.path().string().substr(0, 60)), std::string::npos)
        << fake.dump();
}

// Any file of a shop is a shop: no question.
TEST(NewShopFolder, AFolderWithAnyShopFileIsNotAsked) {
    for (const char* file : {accounts_file, transactions_file, shop_settings_file,
                             install_settings_file, folder_lock_file}) {
        TempDir dir;
        dir.write(file, "");
        FakePlatform fake(dir.path());
        Petalyx ctx(fake);
        run_petalyx(ctx, fake, start_petalyx);
        EXPECT_EQ(fake.row(7).find("NO SHOP IS KEPT IN THIS FOLDER"), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace px

namespace px {
namespace {

// A CONFIG.DAT value the screens cannot show (a name or a city line wider
// than the menu's frame, a rate no number holds) is a damaged CONFIG.DAT:
// named with its line at start-up, a key tries again and X quits; it never
// loops on a screen position, and the file is not replaced.
TEST(DamagedSettings, AValueTheScreensCannotShowIsNamedWithItsLine) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string named;
    };
    const std::string wide(79, 'W');
    const std::vector<Case> cases = {
        {"a name of 79 characters", config_dat(" .05 ", wide),
         "CONFIG.DAT IS DAMAGED: LINE 2 (THE SHOP'S NAME) IS WIDER THAN THE MENUS"},
        {"a city line of 77 characters",
         config_dat(" .05 ", "PETAL SHOP", "1 MAIN ST", std::string(77, 'C')),
         "CONFIG.DAT IS DAMAGED: LINE 4 (THE CITY LINE) IS WIDER THAN THE MENUS"},
        {"a tax rate past any number", config_dat("9E+999999"),
         "CONFIG.DAT IS DAMAGED: LINE 1 (THE SALES TAX RATE) IS NO NUMBER IT CAN HOLD"},
        {"an FTD rate past any number",
         config_dat(" .05 ", "PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999",
                    "9E+999999"),
         "CONFIG.DAT IS DAMAGED: LINE 6 (THE FTD DISCOUNT RATE) IS NO NUMBER IT CAN HOLD"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_small_shop(dir);
        dir.write("CONFIG.DAT", c.bytes);
        FakePlatform fake(dir.path());
        Petalyx ctx(fake);
        fake.type(" X");  // a key to try again, then X
        const std::string screens = screens_of(fake, [&] {
            EXPECT_EQ(run_petalyx(ctx, fake, start_petalyx).end, RunResult::End::exited) << c.what;
        });
        EXPECT_NE(screens.find(c.named), std::string::npos) << c.what << "\n" << fake.dump();
        EXPECT_EQ(screens.find("ILLEGAL FUNCTION CALL"), std::string::npos) << c.what;
        EXPECT_EQ(screens.find("CONFIGURATION PROGRAM"), std::string::npos) << c.what;
        EXPECT_EQ(dir.read("CONFIG.DAT"), c.bytes) << c.what;
    }
    // The widest the menus take: 76 characters inside the frame.
    TempDir dir;
    write_small_shop(dir);
    dir.write("CONFIG.DAT", config_dat(" .05 ", std::string(76, 'W')));
    const std::string screens = run_petalyx_with_keys(dir, "k");
    EXPECT_NE(screens.find(std::string(76, 'W')), std::string::npos);
    EXPECT_EQ(screens.find("CONFIG.DAT IS DAMAGED"), std::string::npos);
}

}  // namespace
}  // namespace px
