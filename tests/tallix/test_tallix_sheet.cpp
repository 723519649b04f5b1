// The month activity sheet: what the printer gets for a month with records,
// a month without and a file without records, the printer failures and the
// printing started over, and a data folder left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/records.h"
#include "support/crash.h"
#include "support/fake_platform.h"
#include "support/golden_print.h"
#include "support/records_builder.h"
#include "support/screen_check.h"
#include "tallix/tallix.h"

namespace px {
namespace {

const std::string unfilled(10, '\0');

// Months of several years; March holds orders, a payment, brought-forward
// balances (one a credit, with their zero-byte fields) and a record whose
// amounts are not numbers.
std::vector<TransactionFields> shop_year() {
    return {
        {"JOHN", "SMITH", " 21.5", " 1", " 3.5", "0", " 2", "ROSES", " ", "03-01-1994", " 21.5"},
        {"MARY", "SMITH", " 100", " 5", "0", " 40", " 1", "LILIES", " ", "03-02-1995", " 60"},
        {"JOHN", "SMITH", "0", "0", "0", " 10", "0", "PAY ON ACCT.", "P", "03-05-1994", " 11.5"},
        {"ANN", "JONES", " 55.25", " 2.63", "0", "0", " 1", "WREATH", " ", "02-28-1994", " 55.25"},
        {"J\x99RG", "M\x9aLLER", " 5", unfilled, unfilled, "0", "0", "Bal. Brougt. Fwd.",
         std::string(1, '\0'), "03-01-1994", " 5"},
        {"ANN", "JONES", "-20", unfilled, unfilled, "0", "0", "Bal. Brougt. Fwd.",
         std::string(1, '\0'), "03-01-1994", "-20"},
        {"BOB", "BROWN", "ABC", "XYZ", "0", "ABC", " 1", "DAISIES", " ", "03-10-1994", "0"},
        {"BOB", "BROWN", " 7", " .35", "0", "0", " 1", "TULIPS", " ", "11-24-1993", " 7"},
    };
}

// A March record without its last byte: counted, it would add 1000 to sales.
std::string march_fragment() {
    TransactionFields big{"JOHN", "SMITH", " 1000"};
    big.date = "03-20-1994";
    return transaction_record(big).substr(0, TransactionRecord::size - 1);
}

std::set<std::string> names_in(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// One run of TALLIX from its start on a data folder.
struct Session {
    explicit Session(const TempDir& dir) : fake(dir.path()) {}
    RunResult run(Step first = print_month_sheet, Step stop_before = nullptr) {
        return run_program(ctx, fake, first, stop_before);
    }
    FakePlatform fake;
    Tallix ctx{fake};
};

TEST(MonthSheet, PrintsTheSheetOfTheChosenMonth) {
    struct Case {
        const char* name;
        std::optional<std::string> master;  // none: no MASTER.DAT
        const char* month;
        const char* golden;
    } cases[] = {
        {"a month with records", record_file(shop_year()), "3", "tallix/march.txt"},
        {"typed with its zero", record_file(shop_year()), "03", "tallix/march.txt"},
        {"a partial last record", record_file(shop_year()) + march_fragment(), "3",
         "tallix/march.txt"},
        {"a month without records", record_file(shop_year()), "7",
         "tallix/month_without_records.txt"},
        {"an empty file", "", "3", "tallix/no_records.txt"},
        {"no file", std::nullopt, "3", "tallix/no_records.txt"},
        {"only a fragment", march_fragment(), "3", "tallix/no_records.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.master) dir.write("MASTER.DAT", *c.master);
        const auto before = names_in(dir);
        Session s(dir);
        s.fake.line(c.month).type("y").type(" ");

        RunResult result = s.run();

        EXPECT_EQ(result.end, RunResult::End::chained) << c.name;
        EXPECT_EQ(result.chained_to, "PETALYX") << c.name;
        EXPECT_EQ(s.fake.print_jobs, 1) << c.name;
        EXPECT_TRUE(same_print(s.fake.printed, golden_print(c.golden))) << c.name;
        EXPECT_TRUE(same_screen(s.fake.screen(), "tallix_sheet_printed")) << c.name;
        // Nothing is written: the file as it was, no file made.
        EXPECT_EQ(names_in(dir), before) << c.name;
        if (c.master) {
            EXPECT_EQ(dir.read("MASTER.DAT"), *c.master) << c.name;
        }
        EXPECT_EQ(s.fake.beeps, 0) << c.name;
    }
}

// The sheet's screen says where the sheet went, above the key question.
TEST(TallixSheet, TheScreenSaysWhereTheSheetWent) {
    struct Case {
        const char* settings;  // PETALYX.INI for the folder's own printer; none: the fake's
        const char* fake_destination;
        const char* shown;
    };
    const Case cases[] = {
        {nullptr, "SENT TO QUEUE FRONT-DESK, JOB 7",
         "   THE MONTH SHEET SENT TO QUEUE FRONT-DESK, JOB 7"},
        {"printer = file:PRINTER.TXT\n", "", "   THE MONTH SHEET WRITTEN TO PRINTER.TXT"},
        {"printer = pdf:PDF\n", "", "   THE MONTH SHEET WRITTEN AS 1 PDF FILE IN PDF/"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("MASTER.DAT", record_file(shop_year()));
        Session s(dir);
        if (c.settings) {
            dir.write("PETALYX.INI", c.settings);
            s.fake.real_printer = true;
        }
        s.fake.print_destination = c.fake_destination;
        s.fake.line("3").type("y");
        EXPECT_EQ(s.run().end, RunResult::End::script_used_up) << c.shown;
        EXPECT_EQ(s.fake.row(20), c.shown);
        EXPECT_EQ(s.fake.row(22), "   PRESS ANY KEY TO CONTINUE >>") << c.shown;
    }
}

TEST(MonthSheet, FractionalMonthIsShownAndMatchesNoRecord) {
    TempDir dir;
    dir.write("MASTER.DAT", record_file(shop_year()));
    Session s(dir);
    s.fake.line("7.5").type("y").type(" ");
    s.run();
    std::string expected = golden_print("tallix/month_without_records.txt");
    const std::string seven = "MONTH #  7 ";
    expected.replace(expected.find(seven), seven.size(), "MONTH #  7.5 ");
    EXPECT_TRUE(same_print(s.fake.printed, expected));
}

// The 3,000 orders' sheet prints the exact sums.
TEST(MonthSheet, TheSheetPrintsTheExactSums) {
    TempDir dir;
    TransactionFields order{"A", "B", " 19.99", " .95"};
    order.date = "05-01-1994";
    dir.write("MASTER.DAT", record_file(std::vector<TransactionFields>(3000, order)));
    Session s(dir);
    s.fake.line("5").type("y").type(" ");
    s.run();
    EXPECT_NE(s.fake.printed.find(std::string(14, ' ') +
                                  "59970.00     2850.00          0.00         59970.00\r\n"),
              std::string::npos)
        << s.fake.printed;
}

TEST(MonthSheet, OnlyXAtThePrinterQuestionSkipsThePrinting) {
    struct Case {
        std::string k;
        bool prints;
    } cases[] = {{"x", false}, {"X", false}, {"n", true},      {"N", true},
                 {"y", true},  {"\r", true}, {key::f(1), true}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("MASTER.DAT", record_file(shop_year()));
        Session s(dir);
        s.fake.line("3").press(c.k);
        if (c.prints) s.fake.type(" ");
        RunResult result = s.run();
        EXPECT_EQ(result.chained_to, "PETALYX") << ::testing::PrintToString(c.k);
        EXPECT_EQ(s.fake.print_jobs, c.prints ? 1 : 0) << ::testing::PrintToString(c.k);
        if (c.prints) {
            EXPECT_TRUE(same_print(s.fake.printed, golden_print("tallix/march.txt")));
        }
    }
}

// A printer that stops taking output at any point of the sheet, or cannot be
// opened: the message, a pause, the question again; the second sheet is the
// whole sheet with the same totals.
TEST(MonthSheet, PrinterFailureStartsThePrintingOverWithClearedSums) {
    const std::string full = golden_print("tallix/march.txt");
    struct Case {
        const char* name;
        std::optional<std::size_t> fails_after;
        bool offline;
    } cases[] = {{"at the first line", 0, false},
                 {"in the heading", 100, false},
                 {"in the totals line", full.find("106.50"), false},
                 {"at the form feed", full.size() - 3, false},
                 {"offline", std::nullopt, true}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("MASTER.DAT", record_file(shop_year()));
        Session s(dir);
        s.fake.printer_fails_after = c.fails_after;
        s.fake.printer_offline = c.offline;
        // The printer is seen to after the failure, at the second question.
        s.fake.on_wait = [&](int) {
            if (s.fake.beeps == 1) {
                s.fake.printer_fails_after.reset();
                s.fake.printer_offline = false;
            }
        };
        s.fake.line("3").type("y").type("y").type(" ");

        RunResult result = s.run();

        EXPECT_EQ(result.chained_to, "PETALYX") << c.name;
        EXPECT_EQ(s.fake.beeps, 1) << c.name;
        EXPECT_GT(s.fake.paused_ms, 0) << c.name;
        EXPECT_EQ(s.fake.keys_left(), 0u) << c.name;
        const std::size_t sent = c.fails_after.value_or(0);
        EXPECT_TRUE(same_print(s.fake.printed, full.substr(0, sent) + full)) << c.name;
    }
}

TEST(MonthSheet, PrinterFailureScreen) {
    struct Case {
        bool offline;
        const char* reason;
    } cases[] = {{false, " DEVICE FAULT: PRINTER NOT READY"},
                 {true, " DEVICE UNAVAILABLE: PRINTER"}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("MASTER.DAT", record_file(shop_year()));
        Session s(dir);
        s.ctx.month = 3;
        s.fake.printer_fails_after = 50;
        s.fake.printer_offline = c.offline;
        EXPECT_EQ(s.run(print_sheet, ask_printer_on).end, RunResult::End::stopped);
        EXPECT_EQ(s.fake.row(4), " I THOUGHT YOU SAID THE PRINTER WAS ON !!!!") << s.fake.dump();
        EXPECT_EQ(s.fake.row(6), c.reason);
        if (!c.offline) {
            EXPECT_TRUE(same_screen(s.fake.screen(), "tallix_printer_failure"));
        }
        EXPECT_EQ(s.fake.beeps, 1);
    }
}

// The printer failure screen answers the printing only: a failure after it,
// at the printer question again, is the stop of any other failure (its
// reason, a key, PETALYX), not the printer screen once more.
TEST(MonthSheet, FailureAfterThePrinterFailureScreenStopsTheProgram) {
    TempDir dir;
    dir.write("MASTER.DAT", record_file(shop_year()));
    Session s(dir);
    s.ctx.month = 3;
    s.fake.printer_fails_after = 50;
    bool failed = false;
    s.fake.on_wait = [&](int) {
        if (s.fake.beeps == 1 && !std::exchange(failed, true))
            throw Failure("Illegal function call");
    };
    s.fake.type(" ");
    RunResult result = s.run(print_sheet);
    EXPECT_TRUE(failed);
    EXPECT_EQ(result.chained_to, "PETALYX") << s.fake.dump();
    EXPECT_NE(s.fake.dump().find("ILLEGAL FUNCTION CALL"), std::string::npos) << s.fake.dump();
    EXPECT_EQ(s.fake.print_jobs, 1);
}

TEST(MonthSheet, UnreadableMasterIsNamedWithItsReason) {
    struct Case {
        const char* name;
        void (*make)(const TempDir&);
        const char* reason;
    } cases[] = {
        {"a folder", [](const TempDir& d) { std::filesystem::create_directory(d / "MASTER.DAT"); },
         "IS A DIRECTORY"},
        {"a pipe", [](const TempDir& d) { ::mkfifo((d / "MASTER.DAT").c_str(), 0644); },
         "NOT A REGULAR FILE"},
    };
    for (const Case& c : cases) {
        // At the start: the file-failure screen, a key, PETALYX.
        TempDir dir;
        c.make(dir);
        Session s(dir);
        s.fake.type(" ");
        RunResult result = s.run();
        EXPECT_EQ(result.chained_to, "PETALYX") << c.name;
        EXPECT_NE(s.fake.row(11).find(std::string("CANNOT READ MASTER.DAT: ") + c.reason),
                  std::string::npos)
            << s.fake.dump();
        EXPECT_EQ(s.fake.key_waits, 1) << c.name;

        // Gone bad while the month was asked: the reason, then the question.
        Session later(dir);
        later.ctx.month = 3;
        EXPECT_EQ(later.run(print_sheet, ask_printer_on).end, RunResult::End::stopped);
        EXPECT_EQ(later.fake.row(4), std::string(" CANNOT READ MASTER.DAT: ") + c.reason) << c.name;
        EXPECT_EQ(later.fake.print_jobs, 0) << c.name;
    }
}

// The sheet reads and never writes: no file operation at all, so a
// read-only or full data folder prints it the same.
TEST(MonthSheet, MakesNoFileOperation) {
    for (bool with_file : {true, false}) {
        TempDir dir;
        if (with_file) dir.write("MASTER.DAT", record_file(shop_year()));
        int operations = count_file_operations([&] {
            Session s(dir);
            s.fake.line("3").type("y").type(" ");
            if (s.run().chained_to != "PETALYX") throw 1;
        });
        EXPECT_EQ(operations, 0) << with_file;
        EXPECT_EQ(std::filesystem::exists(dir / "MASTER.DAT"), with_file);
    }
}

TEST(MonthSheet, PetalyxThatCannotBeStartedEndsTheProgram) {
    TempDir dir;
    FakePlatform fake(dir.path());
    fake.chaining_fails = true;
    Tallix ctx(fake);
    fake.line("3").type("x").type(" ");
    RunResult result = run_program(ctx, fake, print_month_sheet);
    EXPECT_EQ(result.end, RunResult::End::exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(fake.chained, std::vector<std::string>{"PETALYX"});
    EXPECT_EQ(fake.row(11), "   CANNOT START PETALYX");
    EXPECT_EQ(fake.row(12), "   FILE NOT FOUND: PETALYX");
}

}  // namespace
}  // namespace px
