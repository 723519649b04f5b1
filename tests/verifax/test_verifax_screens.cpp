// VERIFAX's screens: the notice and its keyboard state, the report of each
// record tested, the failure screens.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_platform.h"
#include "transaction_bytes.h"
#include "verifax/verifax.h"

namespace px {
namespace {

// The 80 CP437 bytes of a screen row built from texts at their columns.
std::string row_of(const std::vector<std::pair<int, std::string>>& pieces) {
    std::string row;
    for (const auto& [col, text] : pieces) {
        row.resize(static_cast<std::size_t>(col - 1), ' ');
        row += text;
    }
    row.resize(Console::cols, ' ');
    return row;
}

TEST(VerifaxNotice, TextCapsLockAndOnlyEnterGoesOn) {
    const std::vector<std::string> rows = {
        "",
        "THIS UTILITY WILL ATTEMPT TO CORRECT CORRUPTED DATA IN THE PROGRAM",
        "PETALYX VER 1.0 (MASTERFILE ONLY). TO ATTEMPT TO CORRECT ANY OTHER DATA YOU MUST",
        "GET IN TOUCH WITH [DALVERON - 555 010 0147].",
        "NUMERIC TOTALS WILL BE AFFECTED BY ANY CORRUPTED DATA THAT HAS BEEN ENTERED",
        "BECAUSE (THAT) DATA MUST BE ELIMINATED BEFORE THE PROGRAM PETALYX VER 1.0",
        "WILL RUN PROPERLY.",
        "",
        "CORRUPTED DATA IS USUALLY A RESULT OF HARDWARE MALFUNCTIONS, IMPROPER DATA ENTRY",
        ",OR BOTH......",
        "",
        "",
        "PRESS ANY KEY TO CONTINUE .... ",
        "",
    };
    struct Case {
        std::string keys;
        RunResult::End end;
        std::string row13;
    };
    for (const Case& c : {Case{"\r", RunResult::End::stopped, "PRESS ANY KEY TO CONTINUE ...."},
                          Case{"GO ON\r", RunResult::End::stopped, rows[12] + "GO ON"},
                          Case{"xyz", RunResult::End::script_used_up, rows[12] + "xyz"}}) {
        TempDir dir;
        FakePlatform fake(dir.path());
        fake.set_keyboard_locks(false, true);
        fake.type(c.keys);
        Verifax ctx(fake);
        RunResult run = run_program(ctx, fake, show_repair_notice, repair_transaction_file);
        EXPECT_EQ(run.end, c.end) << c.keys;
        for (int r = 1; r <= 12; ++r) EXPECT_EQ(fake.row(r), rows[r - 1]) << "row " << r;
        EXPECT_EQ(fake.row(13), c.row13) << c.keys;
        EXPECT_EQ(fake.screen().at(3, 80).ch, 'T') << "row 3 fills its row";
        EXPECT_EQ(fake.screen().at(9, 80).ch, 'Y') << "row 9 fills its row";
        EXPECT_EQ(fake.screen().at(2, 1).fg, 2);
        EXPECT_EQ(fake.screen().at(2, 1).bg, 0);
        EXPECT_TRUE(fake.caps_lock());
        EXPECT_FALSE(fake.num_lock());
        EXPECT_EQ(ctx.handler, report_repair_failure);
    }
}

TEST(VerifaxReport, EachRecordTestedIsShownWhereItBelongs) {
    const std::string john_smith = row_of({{2, "JOHN"}, {29, "SMITH"}, {57, " 1"}});
    struct Case {
        const char* what;
        std::vector<TransactionFields> records;
        std::vector<std::pair<int, std::string>> rows;  // row, its text from column 1
        std::int64_t failed;
    };
    const Case cases[] = {
        {"a good record, then failures running down below it",
         {named("JOHN"), named(""), named("*JOHN"), named("7UP")},
         {{2, john_smith},
          {3, "error  32"},
          {4, "restoring integrity at record  2"},
          {5, "error  42"},
          {6, "restoring integrity at record  3"},
          {7, "error  55"},
          {8, "restoring integrity at record  4"},
          {19, " this is data written...."}},
         3},
        {"a zero byte and the last code below A",
         {named(std::string("\0ZED", 4)), named("@HOME")},
         {{2, "error  0"},
          {3, "restoring integrity at record  1"},
          {4, "error  64"},
          {5, "restoring integrity at record  2"},
          {19, ""}},
         2},
        {"lower-case and upper-half first names pass; the latest stands on row 2",
         {named("zoe", "o'neil"), named("\xFFVE"), named("\x82MILE", "DUPR\x90")},
         {{2, row_of({{2, "\x82MILE"}, {29, "DUPR\x90"}, {57, " 3"}})}, {3, ""}},
         0},
    };
    for (const Case& c : cases) {
        Console screen;
        screen.colour(2, 0);
        screen.cls();
        screen.locate(2, 1);  // below the copy command's line
        CheckedRecords checked = check_records(record_file(c.records), screen);
        EXPECT_EQ(checked.failed, c.failed) << c.what;
        for (const auto& [r, text] : c.rows)
            EXPECT_EQ(screen.text(r), row_of({{1, text}})) << c.what << ", row " << r;
    }
}

}  // namespace
}  // namespace px
