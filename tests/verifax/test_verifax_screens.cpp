// VERIFAX's screens: the notice and its keyboard state, the report of each
// record tested, the failure screens.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screen/textio.h"
#include "support/fake_platform.h"
#include "support/screen_check.h"
#include "transaction_bytes.h"
#include "verifax/verifax.h"

namespace px {
namespace {

// The 80 CP437 bytes of a screen row built from texts at their columns.
std::string row_of(const std::vector<std::pair<int, std::string>>& pieces) {
    std::string row;
    for (const auto& [col, text] : pieces) {
        // Pads with blanks up to the column before the piece: for {29, "SMITH"} the row grows to
        // 28 bytes and the S lands in column 29. Columns count from 1, and pieces must come in
        // rising order without overlapping, because resize would also cut a row that is already
        // longer.
        row.resize(static_cast<std::size_t>(col - 1), ' ');
        row += text;
    }
    row.resize(Console::cols, ' ');
    return row;
}

// The notice as the golden screens hold it: after Enter alone, after a text
// ended by Enter (shown, and of no matter), and while a text is typed.
TEST(VerifaxNotice, TextCapsLockAndOnlyEnterGoesOn) {
    struct Case {
        std::string keys;
        RunResult::End end;
        const char* golden;
    };
    for (const Case& c : {Case{"\r", RunResult::End::stopped, "verifax_notice"},
                          Case{"GO ON\r", RunResult::End::stopped, "verifax_notice_go_on"},
                          Case{"xyz", RunResult::End::script_used_up, "verifax_notice_typing"}}) {
        TempDir dir;
        FakePlatform fake(dir.path());
        fake.set_keyboard_locks(false, true);
        fake.type(c.keys);
        Verifax ctx(fake);
        RunResult run = run_program(ctx, fake, show_repair_notice, repair_transaction_file);
        EXPECT_EQ(run.end, c.end) << c.keys;
        EXPECT_TRUE(same_screen(fake.screen(), c.golden)) << c.keys;
        EXPECT_EQ(fake.screen().at(3, 80).ch, 'T') << "row 3 fills its row";
        EXPECT_EQ(fake.screen().at(9, 80).ch, 'Y') << "row 9 fills its row";
        EXPECT_EQ(fake.screen().at(2, 1).fg, 2);
        EXPECT_EQ(fake.screen().at(2, 1).bg, 0);
        EXPECT_TRUE(fake.caps_lock());
        EXPECT_FALSE(fake.num_lock());
        EXPECT_EQ(ctx.handler(), report_repair_failure);
    }
}

TEST(VerifaxReport, EachRecordTestedIsShownWhereItBelongs) {
    // The number starts in column 57 with the blank that stands before a positive number, so the
    // digit is in column 58.
    const std::string john_smith = row_of({{2, "JOHN"}, {29, "SMITH"}, {57, " 1"}});
    struct Case {
        const char* what;
        std::vector<TransactionFields> records;
        std::vector<std::pair<int, std::string>> rows;  // row, its text from column 1
        std::int64_t failed;
    };
    // A passing record is drawn on row 2 and leaves the cursor on row 3; each failure then takes
    // two rows from the cursor down, so three failures fill rows 3 to 8. Row 19 gets its line from
    // a passing record and stays empty when none passes. Code 64 ("@") still fails, and bytes such
    // as 0x82 and 0xFF pass.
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

// A partial record after the last whole one is a failure of its own, shown
// below the records with its size; the place an earlier repair left (bytes
// of value 0 only) is no failure and shows nothing.
TEST(VerifaxReport, APartialLastRecordIsShownAndAnEmptyPlaceIsNot) {
    const std::string john_smith = row_of({{2, "JOHN"}, {29, "SMITH"}, {57, " 3"}});
    const std::string john = transaction_record(named("JOHN"));
    Console screen;
    screen.colour(2, 0);
    screen.cls();
    screen.locate(2, 1);
    const CheckedRecords checked =
        check_records(john + empty_slot() + john + john.substr(0, 60), screen);
    EXPECT_EQ(checked.failed, 1);
    EXPECT_EQ(checked.repaired, john + empty_slot() + john);
    EXPECT_EQ(screen.text(2), john_smith);
    EXPECT_EQ(screen.text(3), row_of({{1, "partial record of  60 bytes"}}));
    EXPECT_EQ(screen.text(4), row_of({{1, "restoring integrity at record  4"}}));
    EXPECT_EQ(screen.text(5), row_of({}));
}

// Every record drawn as it is tested, the way the screen was built before
// passing records were drawn only when looked at.
void draw_every_record(Console& screen, const std::vector<std::string>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& r = records[i];
        ScreenOut out(screen);
        const double number = static_cast<double>(i + 1);
        if (!passes_record_test(r)) {
            out.text("error ").number(static_cast<float>(static_cast<unsigned char>(r[0])));
            out.end_line();
            out.text("restoring integrity at record ").number(number).end_line();
            // A failure leaves row 2 and row 19 alone and moves the cursor down, so a long run of
            // failures scrolls the screen.
            continue;
        }
        screen.print_at(19, 2, "this is data written....");
        // Back to row 2 for each passing record, which overwrites the one before it and makes
        // later failures start again at row 3.
        screen.locate(2, 2);
        // First and last name are 18 bytes each. From column 2 the first ends in column 19 and
        // zone() moves on to 29; the last name ends in 46 and the number starts at 57.
        out.text(r.substr(0, 18)).zone().text(r.substr(18, 18)).zone().number(number).end_line();
    }
}

// Runs of good records, single failures and long runs of failures that
// scroll the screen, record numbers crossing 9, 99 and 999, and the screen
// shown at odd moments: the screen always ends as if every record had been
// drawn in turn.
TEST(VerifaxReport, DrawingOnlyWhenLookedAtEndsOnTheSameScreen) {
    // Fixed seeds, so a failure can be repeated from the seed in its message.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::uint32_t state = seed;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat after a few steps, so they are dropped
            // before the remainders below are taken.
            return state >> 8;
        };
        std::vector<std::string> records;
        // From 5 to 1204 records.
        const std::size_t count = 5 + next() % 1200;
        const unsigned fail_rate = next() % 4;  // none, some, many, most
        for (std::size_t i = 0; i < count; ++i) {
            // Rates 1, 2 and 3 fail about 2, 4 and 6 records in 8.
            const bool fail = fail_rate > 0 && next() % 8 < fail_rate * 2;
            std::string first;
            // Codes 0 to 64 fail the record test; 'A' is 65, the lowest that passes.
            first.push_back(fail ? static_cast<char>(next() % 65) : 'A');
            first.append(std::to_string(next() % 100000));
            std::string last = "L";
            last.append(std::to_string(next() % 1000));
            records.push_back(transaction_record(named(first, last)));
        }
        Console every, lazy;
        for (Console* c : {&every, &lazy}) {
            c->colour(2, 0);
            c->cls();
            c->locate(2, 1);
        }
        draw_every_record(every, records);
        RecordDisplay display(lazy);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto number = static_cast<std::int64_t>(i + 1);
            if (passes_record_test(records[i]))
                display.passed(number, records[i]);
            else
                display.failed(number, static_cast<unsigned char>(records[i][0]));
            // Drawing at odd moments, about once in 97 records, must not change how the screen
            // ends.
            if (next() % 97 == 0) display.draw();  // the screen shown meanwhile
        }
        // Passing records may still be waiting to be drawn, so without this last call the screen
        // could lack the latest of them.
        display.draw();
        for (int r = 1; r <= Console::rows; ++r)
            ASSERT_EQ(lazy.text(r), every.text(r)) << "seed " << seed << ", row " << r;
        // The cursor must agree too, since whatever is printed next starts there.
        EXPECT_EQ(lazy.row(), every.row()) << seed;
        EXPECT_EQ(lazy.col(), every.col()) << seed;
    }
}

}  // namespace
}  // namespace px
