// The month question: its "? " prompt, the range test and "Redo from start".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/screen_check.h"
#include "tallix/tallix.h"

namespace px {
namespace {

TEST(MonthQuestion, AnswersAcceptedRefusedAndRedone) {
    // An empty answer is refused with a beep, as 0 and 13 are. Letters, a lone "-" or two values
    // with a comma bring the redo message without a beep. Blanks around a number do no harm.
    struct Case {
        const char* typed;
        float month;  // the month taken (3 after a refusal)
        int beeps;
        bool redo;
    } cases[] = {
        {"12", 12, 0, false},    {"1", 1, 0, false}, {"01", 1, 0, false}, {" 5 ", 5, 0, false},
        {"7.5", 7.5f, 0, false}, {"0", 3, 1, false}, {"13", 3, 1, false}, {"-1", 3, 1, false},
        {"12.5", 3, 1, false},   {"", 3, 1, false},  {"ABC", 3, 0, true}, {"3X", 3, 0, true},
        {"1,2", 3, 0, true},     {"-", 3, 0, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        FakePlatform fake(dir.path());
        Tallix ctx(fake);
        bool redo_seen = false;
        // Looked for at every wait and remembered, because the printer question that comes later
        // replaces the screen and the message would be gone by the end of the run.
        fake.on_wait = [&](int) {
            for (int r = 1; r <= Console::rows; ++r) redo_seen |= fake.row(r) == "Redo from start";
        };
        fake.line(c.typed);
        // Both kinds of failed answer ask the question again, so a second line must be ready. For
        // "13" that means one beep, then 3 is taken as the month.
        if (c.beeps || c.redo) fake.line("3");
        // Answers the printer question: x goes back to PETALYX without printing, hence no print
        // job below.
        fake.type("x");

        RunResult result = run_program(ctx, fake, print_month_sheet);

        EXPECT_EQ(result.chained_to, "PETALYX") << c.typed;
        EXPECT_EQ(ctx.month, c.month) << c.typed;
        EXPECT_EQ(fake.beeps, c.beeps) << c.typed;
        EXPECT_EQ(redo_seen, c.redo) << c.typed;
        EXPECT_EQ(fake.print_jobs, 0) << c.typed;
    }
}

TEST(MonthQuestion, Screens) {
    TempDir dir;
    FakePlatform first(dir.path());
    Tallix ctx(first);
    run_program(ctx, first, print_month_sheet);
    EXPECT_TRUE(same_screen(first.screen(), "tallix_month_question"));

    // Out of range: a cleared screen, the question alone on row 4.
    FakePlatform range(dir.path());
    Tallix ctx2(range);
    range.line("13");
    run_program(ctx2, range, print_month_sheet);
    EXPECT_TRUE(same_screen(range.screen(), "tallix_month_out_of_range"));

    // Not a number: the line stays, "Redo from start", and the question below.
    FakePlatform redo(dir.path());
    Tallix ctx3(redo);
    redo.line("ABC");
    run_program(ctx3, redo, print_month_sheet);
    EXPECT_TRUE(same_screen(redo.screen(), "tallix_redo_from_start"));

    // The printer question.
    FakePlatform question(dir.path());
    Tallix ctx4(question);
    question.line("3");
    run_program(ctx4, question, print_month_sheet);
    EXPECT_TRUE(same_screen(question.screen(), "tallix_printer_question"));
}

}  // namespace
}  // namespace px
