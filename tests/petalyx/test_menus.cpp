#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "screen/screen_kit.h"
#include "support/crash.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

// The configuration dialogue's first screen, after a start or a restart.
const char* const dialogue_screen = "configuration_tax_rate";

// A row of a golden screen (tests/fixtures/screens/), without its trailing
// blanks as FakePlatform::row gives it.
std::string golden_row(const std::string& name, int row) {
    std::ifstream in(std::string(PETALYX_FIXTURES) + "/screens/" + name + ".txt");
    std::string line;
    for (int r = 1; r <= row; ++r)
        if (!std::getline(in, line)) return "(no row " + std::to_string(row) + " in " + name + ")";
    return line;
}

// The row of the highlighted menu line (0 on 7 at the menu column), 0 when none.
int highlighted_row(const Console& screen, int col) {
    for (int row = 8; row <= 16; ++row)
        if (screen.at(row, col).bg == 7 && screen.at(row, col).fg == 0) return row;
    return 0;
}

Next failing_step(Petalyx&) {
    throw Failure("Device fault");
}

class Menus : public ShopFixture {
protected:
    // The configuration handler's answer to a failure that is not about
    // CONFIG.DAT: the failure named, a key, the menu (never the dialogue).
    bool shows_failure_named() const {
        return fake.row(11).find("DEVICE FAULT") != std::string::npos &&
               fake.row(13).find("PRESS ANY KEY TO RETURN TO MENU") != std::string::npos &&
               fake.row(1).find("CONFIGURATION PROGRAM") == std::string::npos;
    }
    RunResult run(Step first = enter_main_menu) { return Shop::run(first); }
    bool shows_main_menu() const {
        return fake.row(2).find("PETAL SHOP") != std::string::npos &&
               fake.row(8).find("Search or Create Account") != std::string::npos;
    }
};

TEST_F(Menus, StartUpSetsCapitalsAndShowsTheNotice) {
    EXPECT_EQ(run(start_petalyx).end, RunResult::End::script_used_up);
    EXPECT_TRUE(fake.caps_lock());
    EXPECT_TRUE(fake.num_lock());

    const Console& s = fake.screen();
    EXPECT_TRUE(same_screen(s, "startup_notice"));
    EXPECT_EQ(s.row(), 22);
    EXPECT_EQ(s.col(), 35);  // the cursor waits after the prompt
    EXPECT_TRUE(s.cursor_visible());
}

TEST_F(Menus, AnyKeyLeavesTheNoticeForTheMainMenu) {
    fake.type("8");  // not a menu choice: the notice takes it
    run(start_petalyx);
    EXPECT_TRUE(shows_main_menu()) << fake.dump();
    EXPECT_EQ(highlighted_row(fake.screen(), 23), 8);
}

TEST_F(Menus, MainMenuLayout) {
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    const Console& s = fake.screen();
    EXPECT_TRUE(same_screen(s, "main_menu"));
    EXPECT_EQ(s.border(), 7);
}

TEST_F(Menus, EnteringTheMainMenuClosesTheFilesAndInstallsTheConfigurationHandler) {
    // As a function leaves them: its files open, its own handler in force.
    ctx.install_handler(quiet_return);
    open_transaction_file(ctx.master, dir.path());
    open_account_file(ctx.names, dir.path());
    fake.type("3");
    run();
    EXPECT_FALSE(ctx.master.is_open());
    EXPECT_FALSE(ctx.names.is_open());
    // A failure now reaches the configuration handler, which names it.
    run(failing_step);
    EXPECT_TRUE(shows_failure_named()) << fake.dump();
}

TEST_F(Menus, MainMenuChoices) {
    struct Case {
        std::vector<std::string> keys;
        std::string row_text;  // what the screen shows once the script is used up
        int row;
    };
    const std::vector<Case> cases = {
        {{"3"}, "   WILL YOU BE COPYING TO PRINTER Y/N", 2},
        {{"4"}, "PUT A FORMATTED DISK INTO DRIVE A: AND PRESS RETURN OR (X) TO QUIT", 20},
        {{key::down, key::down, key::down, key::down, key::enter}, "WARNING !!!!!", 2},
        {{"7"}, "Utilities Menu", 2},
        {{key::up, "P", "H", key::enter}, "Do you want to Quit? (Y/N)", 10},
    };
    for (const auto& c : cases) {
        Shop shop;
        FakePlatform& p = shop.fake;
        for (const auto& k : c.keys) p.press(k);
        EXPECT_EQ(shop.run(enter_main_menu).end, RunResult::End::script_used_up);
        EXPECT_NE(p.row(c.row).find(c.row_text), std::string::npos) << c.row_text << "\n"
                                                                    << p.dump();
    }
}

TEST_F(Menus, NotAvailableNoticeReturnsToTheMainMenuOnAnyKey) {
    run(function_not_available);
    EXPECT_TRUE(same_screen(fake.screen(), "not_available_notice"));
    EXPECT_EQ(fake.screen().at(12, 15).fg, 2);
    fake.type("x");
    run(function_not_available);
    EXPECT_TRUE(shows_main_menu()) << fake.dump();
}

TEST_F(Menus, QuitQuestion) {
    fake.type("8");
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    const Console& s = fake.screen();
    EXPECT_TRUE(same_screen(s, "quit_question"));
    EXPECT_EQ(s.border(), 0);
    ASSERT_EQ(fake.tones.size(), 1u);
    EXPECT_EQ(fake.tones[0].hz, 1200);
    EXPECT_EQ(fake.tones[0].ticks, 2);
}

TEST_F(Menus, QuitAnswers) {
    struct Case {
        std::vector<std::string> keys;
        RunResult::End end;
    };
    const std::vector<Case> cases = {
        {{"8", "Y"}, RunResult::End::exited},
        {{"8", "x", key::escape, key::f(2), "y"}, RunResult::End::exited},
        {{"8", "n"}, RunResult::End::script_used_up},
        {{"8", "N"}, RunResult::End::script_used_up},
    };
    for (const auto& c : cases) {
        Shop shop;
        FakePlatform& p = shop.fake;
        p.set_keyboard_locks(true, true);
        for (const auto& k : c.keys) p.press(k);
        auto result = shop.run(enter_main_menu);
        ASSERT_EQ(result.end, c.end) << c.keys[1];
        if (c.end == RunResult::End::exited) {
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_FALSE(p.caps_lock());
            EXPECT_FALSE(p.num_lock());
            for (int row = 1; row <= 25; ++row) EXPECT_EQ(p.row(row), "") << row;
        } else {
            // Back in a freshly drawn main menu, locks untouched.
            EXPECT_EQ(p.screen().text(2).find("PETAL SHOP"), 34u) << p.dump();
            EXPECT_EQ(highlighted_row(p.screen(), 23), 8);
            EXPECT_TRUE(p.caps_lock());
        }
        EXPECT_EQ(p.beeps, 0);
    }
}

TEST_F(Menus, UtilitiesMenuLayout) {
    fake.type("7");
    run();
    const Console& s = fake.screen();
    EXPECT_TRUE(same_screen(s, "utilities_menu"));
    EXPECT_EQ(s.border(), 0);
}

TEST_F(Menus, UtilitiesMenuChoices) {
    fake.type("7").type("8");  // only seven items: 8 beeps
    run();
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(fake.screen().text(2).find("Utilities Menu"), 32u);

    struct Case {
        const char* item;
        int row;
        std::string text;
    };
    for (const Case& c : {Case{"2", 1, "   ENTER 'X' IN EITHER FIELD TO RETURN TO MENU"},
                          Case{"3", 1, "FIRSTNAME                   LASTNAME"},
                          Case{"6", 2, "WILL YOU BE COPYING THESE TO THE PRINTER Y/N"},
                          Case{"7", 8, "Enter your assigned code now (OR 'X' TO EXIT)"}}) {
        TempDir d;
        d.write("CONFIG.DAT", config_dat());
        FakePlatform p(d.path());
        Petalyx cx(p);
        p.type("7").type(c.item);
        run_petalyx(cx, p, enter_main_menu);
        EXPECT_NE(p.row(c.row).find(c.text), std::string::npos) << c.item << "\n" << p.dump();
    }
    const std::vector<std::pair<std::string, std::string>> launchers = {{"4", "TALLIX.EXE"},
                                                                        {"5", "ZEROBAL.EXE"}};
    for (const auto& [item, program] : launchers) {
        TempDir d;
        d.write("CONFIG.DAT", config_dat());
        FakePlatform p(d.path());
        Petalyx cx(p);
        p.type("7").type(item);
        auto result = run_petalyx(cx, p, enter_main_menu);
        EXPECT_EQ(result.end, RunResult::End::chained) << item;
        EXPECT_EQ(result.chained_to, program);
    }
}

TEST_F(Menus, FirstMenuItemReReadsTheSettingsAndStartsAtItem1) {
    fake.press(key::down).press(key::down).type("7").type("1");
    fake.on_wait = [&](int wait) {
        if (wait == 4)  // in the utilities menu
            dir.write("CONFIG.DAT", config_dat(" .06 ", "NEW NAME", "S", "OAK CITY", "P", " .1 "));
    };
    run();
    const Console& s = fake.screen();
    EXPECT_EQ(s.text(2).find("NEW NAME"), 35u) << fake.dump();
    EXPECT_EQ(s.text(3).find("OAK CITY"), 35u);
    EXPECT_EQ(highlighted_row(s, 23), 8);
    EXPECT_EQ(s.border(), 7);
}

TEST_F(Menus, UnusableSettingsAtTheNextMainMenuBringUpTheDialogue) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> spoil;
    };
    const std::vector<Case> cases = {
        {"removed", [](const TempDir& d) { std::filesystem::remove(d / "CONFIG.DAT"); }},
        {"truncated", [](const TempDir& d) { d.write("CONFIG.DAT", " .05 \r\nPETAL SHOP\r\n"); }},
        {"binary", [](const TempDir& d) { d.write("CONFIG.DAT", std::string("\0\x01\x02", 3)); }},
    };
    for (const auto& c : cases) {
        Shop shop;
        FakePlatform& p = shop.fake;
        p.type("7").type("1");
        p.on_wait = [&](int wait) {
            if (wait == 2) c.spoil(shop.dir);
        };
        EXPECT_EQ(shop.run(enter_main_menu).end, RunResult::End::script_used_up);
        EXPECT_TRUE(same_screen(p.screen(), dialogue_screen)) << c.what;
    }
}

// A CONFIG.DAT that is there but cannot be read is not a missing one: the
// dialogue would rewrite the shop's settings for an I/O error, or loop on a
// file it cannot replace. The reason stays on the screen; a key tries again.
TEST_F(Menus, SettingsThatCannotBeReadAreShownAndKept) {
    auto shows = [&](const FakePlatform& p, const std::string& message) {
        return p.dump().find(message) != std::string::npos &&
               p.row(13).find("PRESS ANY KEY TO TRY AGAIN OR X TO QUIT") != std::string::npos;
    };
    // A read that fails once: the message, then a key, and the menu is back.
    bool shown = false;
    fake.type("r");
    fake.on_wait = [&](int wait) {
        if (wait == 1) shown = shows(fake, "CANNOT READ CONFIG.DAT: INPUT/OUTPUT ERROR");
    };
    RunResult result{};
    run_failing_at(
        1, EIO, [&] { result = run(); }, Counted::reads);
    EXPECT_TRUE(shown) << fake.dump();
    EXPECT_TRUE(shows_main_menu()) << fake.dump();
    EXPECT_EQ(dir.read("CONFIG.DAT"), config_dat());

    // A folder in its place: asked again until it is gone, or X quits.
    std::filesystem::remove(dir / "CONFIG.DAT");
    std::filesystem::create_directory(dir / "CONFIG.DAT");
    FakePlatform p(dir.path());
    Petalyx cx(p);
    p.type("r").type("X");
    int shown_at = 0;
    p.on_wait = [&](int wait) {
        if (shows(p, "CANNOT READ CONFIG.DAT: IS A DIRECTORY")) shown_at += wait;
    };
    result = run_petalyx(cx, p, enter_main_menu);
    EXPECT_EQ(shown_at, 1 + 2);  // at both waits
    EXPECT_EQ(result.end, RunResult::End::exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(p.beeps, 2);
    EXPECT_NE(p.row(1), golden_row(dialogue_screen, 1));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "CONFIG.DAT"));
}

// Any other failure that reaches the configuration handler (a program that
// cannot be started, a disk error) is shown with its words and leads back to
// the main menu; the dialogue never asks for the settings again for it.
TEST_F(Menus, OtherFailuresAtTheConfigurationHandlerAreShownNotTheDialogue) {
    ctx.install_handler(run_configuration);
    fake.type("k");
    run(failing_step);
    EXPECT_TRUE(shows_main_menu()) << fake.dump();
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(dir.read("CONFIG.DAT"), config_dat());
    fake.on_wait = nullptr;
    // What the screen said while it waited.
    FakePlatform p(dir.path());
    Petalyx cx(p);
    cx.install_handler(run_configuration);
    run_petalyx(cx, p, failing_step);
    EXPECT_EQ(p.row(11), std::string(33, ' ') + "DEVICE FAULT");
    EXPECT_EQ(p.row(13), std::string(23, ' ') + "PRESS ANY KEY TO RETURN TO MENU");
    EXPECT_NE(dir.read("PETALYX.LOG").find("PETALYX Device fault\n"), std::string::npos);
}

TEST_F(Menus, CityWithACommaShowsTheTextBeforeIt) {
    dir.write("CONFIG.DAT", config_dat(" .05 ", "PETAL SHOP", "1 MAIN ST", "SPRINGFIELD, IL 60000",
                                       "800 999 9999", " .2 "));
    run();
    EXPECT_EQ(fake.screen().text(3).find("SPRINGFIELD"), 33u);
    EXPECT_EQ(fake.row(3).find("IL 60000"), std::string::npos);
    // The phone line is read as the FTD rate: 800, shown as 80000 %.
    fake.type("1");
    run();
    EXPECT_EQ(at(7, 23, 27), "FTD DISCOUNT    = %  80000 ");
}

TEST_F(Menus, QuietReturnHandlerGoesStraightToTheMainMenu) {
    open_transaction_file(ctx.master, dir.path());
    ctx.install_handler(quiet_return);
    run(failing_step);
    EXPECT_TRUE(shows_main_menu()) << fake.dump();
    EXPECT_FALSE(ctx.master.is_open());
    EXPECT_EQ(fake.beeps, 0);
    EXPECT_EQ(fake.waits, 1);  // only the menu's own wait
    // The failure is over: the next one reaches the configuration handler.
    run(failing_step);
    EXPECT_TRUE(shows_failure_named()) << fake.dump();
}

TEST_F(Menus, PrinterProblemHandler) {
    open_transaction_file(ctx.master, dir.path());
    ctx.install_handler(printer_problem);
    run(failing_step);
    const Console& s = fake.screen();
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(fake.row(11), std::string(21, ' ') + "PLEASE CHECK YOUR PRINTER AND RETRY");
    EXPECT_EQ(s.at(11, 22).fg, 26);
    EXPECT_EQ(fake.row(13), std::string(23, ' ') + "PRESS ANY KEY TO RETURN TO MENU");
    EXPECT_EQ(s.at(13, 24).fg, 2);
    EXPECT_EQ(fake.row(1), "");

    fake.type("2");  // the key is discarded, not a menu choice
    run(failing_step);
    EXPECT_TRUE(shows_main_menu()) << fake.dump();
    EXPECT_EQ(highlighted_row(fake.screen(), 23), 8);
    EXPECT_FALSE(ctx.master.is_open());
    run(failing_step);
    EXPECT_TRUE(shows_failure_named()) << fake.dump();
}

}  // namespace
}  // namespace px
