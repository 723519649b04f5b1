// The account detail and the stored-account viewer: one account's
// transactions with their totals, paged every 10 shown lines, from
// MASTER.DAT or from a backup drive's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

// A transaction record of these tests: status blank, balance 0.
std::string transaction(std::string first, std::string last, std::string charge, std::string tax,
                        std::string delivery, std::string payment, std::string quantity,
                        std::string description, std::string date) {
    return transaction_record({std::move(first), std::move(last), std::move(charge), std::move(tax),
                               std::move(delivery), std::move(payment), std::move(quantity),
                               std::move(description), " ", std::move(date), " 0"});
}

std::string roses() {  // 2 roses at 10, tax 1, delivery 5
    return transaction("JOHN", "SMITH", " 26", " 1", " 5", " 0", "2", "ROSES", "03-01-1994");
}
// SMITHERS and JOAN also begin with SM, SMITH and JO, so this record shows whether typed names are
// matched by their beginning. A payment carries a charge of 0, which makes the balance of this
// record alone -6.00.
std::string payment_of_joan() {
    return transaction("JOAN", "SMITHERS", " 0", " 0", " 0", " 6", " 0", "PAY ON ACCT.",
                       "03-02-1994");
}
// Neither SM nor JO begins these names, so the record must stay out of a listing of the Smiths. On
// its own it serves as the file in which nothing matches.
std::string order_of_ann() {
    return transaction("ANN", "JONES", " 50", " 2", " 0", " 0", "1", "WREATH", "03-03-1994");
}
// The description has 23 characters, more than the 18 between columns 15 and 33, so a listed line
// shows it as "CLEARED ACCOUNT BA". The amounts are zeros, so whether the record is shown or
// hidden changes no total.
std::string cleared_john() {
    return transaction("JOHN", "SMITH", "0", "0", "0", "0", "0", "CLEARED ACCOUNT BALANCE",
                       "03-05-1994");
}

// Column places of a listed line: the detail's tax mask is one wider.
struct Columns {
    // Screen columns counted from 1. Quantity, description and purchase start at the same places
    // on both screens, so they are fixed in line() and not kept here.
    int tax, payment, date;
};
// Tax starts at column 43 on both screens. The detail prints it 8 wide ("    1.00"), the viewer 7
// wide ("   1.00"), which moves the detail's payment and date one column to the right: 54 and 67
// against 53 and 66.
constexpr Columns detail_columns{43, 54, 67};
constexpr Columns viewer_columns{43, 53, 66};

// Builds the expected text of a row from fields already formatted as the screen shows them,
// padding included: a stored quantity of "2" is passed as " 2". The caller must pass the tax at
// the width that goes with its Columns.
std::string line(const Columns& c, std::string_view quantity, std::string_view description,
                 std::string_view purchase, std::string_view tax, std::string_view payment,
                 std::string_view date) {
    return placed({{1, quantity},
                   {15, description},
                   {33, purchase},
                   {c.tax, tax},
                   {c.payment, payment},
                   {c.date, date}});
}

// The two headings hold the same words at different spacing, so they cannot stand in for each
// other in a row comparison.
const std::string detail_header =
    "QTY      DESCRIPTION            PURCHASES     TAXES     PAYMENTS    DATE";
const std::string viewer_header =
    "QTY        DESCRIPTION         PURCHASES     TAXES    PAYMENTS     DATE";
const std::string dashes(80, '-');

// A platform that keeps the screen at every pause, where the stops show
// their message without waiting for a key.
class PausedScreens : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    // The base class goes first so that its own bookkeeping, such as paused_ms, still happens. The
    // screen is then copied before control returns to the program, which may draw over the message
    // at once.
    void pause(int milliseconds) override {
        FakePlatform::pause(milliseconds);
        at_pause.push_back(dump());
    }
    // One dump for each pause, in order. Its size also counts the pauses: the drive tests expect 1
    // after a drive error and 0 after a good listing.
    std::vector<std::string> at_pause;
};

// One scripted run on the fixture's folder: the keys ("\r" is Enter) until
// the script is used up or the main menu is next.
struct Scripted {
    // Owning the platform here lets a test look at its screen, beeps and printed text after the
    // run. On the heap it also keeps its address when the result is moved.
    std::unique_ptr<PausedScreens> platform;
    // `stopped` means the run got as far as the step it was to stop before, here the main menu;
    // `script_used_up` means the program still wanted a key when the script had none left.
    RunResult::End end;
    // With these two operators `r->row(5)` asks the platform, while `r.end` with a dot is how the
    // run ended.
    PausedScreens& operator*() const { return *platform; }
    PausedScreens* operator->() const { return platform.get(); }
};

// GoogleTest builds a new fixture for each test, so no files pass from one test to the next. Runs
// within one test share the folder, and a file stays there for later cases until it is
// overwritten.
class Detail : public ::testing::Test {
protected:
    Detail() { dir.write("CONFIG.DAT", config_dat()); }
    // Starts the program at `step` with a new platform on the shared folder, so screen, beeps and
    // print jobs begin afresh while the files persist. `setup` runs before the program does, which
    // lets it install hooks or faults that must be in place from the first key.
    Scripted run(Step step, std::string_view keys,
                 const std::function<void(PausedScreens&)>& setup = {}) const {
        auto p = std::make_unique<PausedScreens>(dir.path());
        // The default argument is an empty std::function, and calling one throws
        // std::bad_function_call.
        if (setup) setup(*p);
        p->type(keys);
        Petalyx cx(*p);
        const RunResult::End end = run_petalyx(cx, *p, step, enter_main_menu).end;
        // p is moved out while cx still exists, as locals are destroyed after the return value is
        // made. The platform itself does not move, so a reference to it held by cx stays valid
        // until then.
        return {std::move(p), end};
    }

    TempDir dir;
};

TEST_F(Detail, PrinterQuestionOfEachScreen) {
    struct Case {
        Step step;
        int box_ink;
        const char* golden;
    };
    for (const Case& c : {Case{show_account_detail, 7, "detail_printer_question"},
                          Case{view_stored_account, 2, "viewer_printer_question"}}) {
        // With an empty script the run ends at the first wait for a key, which leaves the printer
        // question on the screen.
        auto r = run(c.step, "");
        EXPECT_TRUE(same_screen(r->screen(), c.golden));
        const Console& s = r->screen();
        EXPECT_EQ(s.at(2, 20).fg, 2);
        // 0xC9 and 0xBC are the top left and bottom right corners of a double-line box in CP437.
        // The box spans rows 1 to 3 and columns 18 to 65; its colour differs between the screens,
        // while the text inside has colour 2 on both.
        EXPECT_EQ(s.at(1, 18).ch, 0xC9);
        EXPECT_EQ(s.at(3, 65).ch, 0xBC);
        EXPECT_EQ(s.at(1, 18).fg, c.box_ink);
    }
}

// Typed SM and JO list every account whose names begin with them, in file
// order; the detail hides the cleared record that the viewer shows.
TEST_F(Detail, ListingAndTotalsOfEachScreen) {
    // Of these four records SM and JO match three: the roses, Joan's payment and the cleared one.
    // The viewer lists the three, the detail two, and Ann's order is in neither listing.
    const std::string history = roses() + payment_of_joan() + order_of_ann() + cleared_john();
    dir.write("MASTER.DAT", history);
    std::filesystem::create_directory(dir / "A");
    // The detail reads MASTER.DAT in the shop's folder, the viewer the one in folder A, which
    // stands for drive A. The same content in both lets the two screens be compared on equal
    // records.
    dir.write("A/MASTER.DAT", history);
    // The heading, the account's lines in each screen's columns, its totals
    // and the closing question, as the golden screens hold them.
    struct Case {
        Step step;
        std::string keys;
        const char* golden;
    };
    // N answers the printer question as a single key, without Enter. The viewer then takes a drive
    // ended by Enter, and both take last name before first name.
    const std::vector<Case> cases = {
        {show_account_detail, "NSM\rJO\r", "detail_listing"},
        {view_stored_account, "NA\rSM\rJO\r", "viewer_listing"},
    };
    for (const Case& c : cases) {
        auto r = run(c.step, c.keys);
        EXPECT_EQ(r.end, RunResult::End::script_used_up);
        EXPECT_TRUE(same_screen(r->screen(), c.golden)) << c.golden;
        EXPECT_EQ(r->beeps, 0);
        EXPECT_EQ(r->print_jobs, 0);
    }
    // Listing must leave the files as they were, the backup drive's as well as the shop's.
    EXPECT_EQ(dir.read("A/MASTER.DAT"), history);
    EXPECT_EQ(dir.read("MASTER.DAT"), history);
}

// The detail reads tax, delivery and payment in single precision, the
// viewer in double; a line's purchase comes of the charge in double in
// both, and the totals add the cents the lines show (the detail's total of
// purchases once said 2.67 under a line of 2.68). A single 2.675 lies below
// the half, a double one on it.
TEST_F(Detail, PrecisionOfEachScreen) {
    const std::string record =
        transaction("JOHN", "SMITH", " 2.675", " 0", " 0", " 2.675", "1", "FERN", "03-01-1994");
    dir.write("MASTER.DAT", record);
    std::filesystem::create_directory(dir / "A");
    dir.write("A/MASTER.DAT", record);
    struct Case {
        Step step;
        std::string keys;
        std::string line, purchases, payments;
    };
    const std::vector<Case> cases = {
        {show_account_detail, "NSMITH\rJOHN\r",
         line(detail_columns, " 1", "FERN", "   2.68", "    0.00", "     2.67", "03-01-1994"),
         "TOTAL PURCHASES = $     2.68", "TOTAL PAYMENTS  = $     2.67"},
        {view_stored_account, "NA\rSMITH\rJOHN\r",
         line(viewer_columns, " 1", "FERN", "   2.68", "   0.00", "     2.68", "03-01-1994"),
         "TOTAL PURCHASES = $     2.68", "TOTAL PAYMENTS  = $     2.68"},
    };
    for (const Case& c : cases) {
        auto r = run(c.step, c.keys);
        EXPECT_EQ(r->row(5), c.line) << r->dump();
        // The totals follow the last listed line after one blank row. One line at row 5 puts
        // delivery at row 7, purchases at 9, payments at 10 and the balance at 12; with no line
        // listed everything stands one row higher.
        EXPECT_EQ(r->row(9), c.purchases);
        EXPECT_EQ(r->row(10), c.payments);
    }
}

// Ten orders of one account: the pause comes after the tenth shown line,
// and a cleared record neither shows nor counts in the detail.
TEST_F(Detail, PagingEveryTenShownLines) {
    // Each order is 11 with 1 of it tax, so a line shows a purchase of 10.00. The number in the
    // description tells which line landed on which row.
    std::string ten;
    for (int i = 1; i <= 10; ++i)
        ten += transaction("JOHN", "SMITH", " 11", " 1", " 0", " 0", "1",
                           "POSY " + std::to_string(i), "03-01-1994");
    const std::string first_heading = placed(
        {{1, "DETAIL INFORMATION FOR [ JOHN"}, {43, "SMITH ]"}, {57, "  TODAY IS 03-15-1994"}});
    const std::string page_heading = "Customer acct. JOHN SMITH";
    // Ten charges of 11 with nothing paid. The cleared record adds 0, so the same balance holds
    // for the cases that append it.
    const std::string balance = "BALANCE TO DATE = $   110.00";
    const std::string cleared_line = line(viewer_columns, " 0", "CLEARED ACCOUNT BA", "   0.00",
                                          "   0.00", "     0.00", "03-05-1994");
    struct Case {
        const char* what;
        Step step;
        std::string master, keys;
        // Just the rows named here are compared; an empty text demands a blank row.
        std::vector<std::pair<int, std::string>> rows;
    };
    // The space that ends some scripts is the key answering the page pause; without it the run
    // stops at the pause. When the tenth line is the last record, the totals go below it before
    // the pause. When another record follows, even a hidden one, the pause comes first and the
    // totals move to page 2.
    const std::vector<Case> cases = {
        {"tenth line on the last record: totals, then the pause",
         show_account_detail,
         ten,
         "NSMITH\rJOHN\r",
         {{1, first_heading},
          {5,
           line(detail_columns, " 1", "POSY 1", "  10.00", "    1.00", "     0.00", "03-01-1994")},
          {14,
           line(detail_columns, " 1", "POSY 10", "  10.00", "    1.00", "     0.00", "03-01-1994")},
          {15, ""},
          {16, "DELIVERY CHRGS  = $     0.00"},
          {21, balance},
          {23, "PRESS ANY KEY TO CONTINUE ----"}}},
        {"after that pause only the page heading, then the closing question",
         show_account_detail,
         ten,
         "NSMITH\rJOHN\r ",
         {{1, page_heading},
          {2, ""},
          {3, detail_header},
          {4, dashes},
          {5, ""},
          {23, "VIEW ANOTHER Y/N ----"}}},
        {"a hidden cleared record after the tenth line: the totals on page 2",
         show_account_detail,
         ten + cleared_john(),
         "NSMITH\rJOHN\r ",
         {{1, page_heading}, {5, ""}, {6, "DELIVERY CHRGS  = $     0.00"}, {11, balance}}},
        {"the viewer shows the cleared record on page 2",
         view_stored_account,
         ten + cleared_john(),
         "NA\rSMITH\rJOHN\r ",
         {{1, page_heading}, {5, cleared_line}, {6, ""}, {12, balance}}},
    };
    for (const Case& c : cases) {
        dir.write("MASTER.DAT", c.master);
        // The folder is there from the second case on. create_directories does not treat an
        // existing folder as an error, so the call can be repeated.
        std::filesystem::create_directories(dir / "A");
        dir.write("A/MASTER.DAT", c.master);
        auto r = run(c.step, c.keys);
        EXPECT_EQ(r.end, RunResult::End::script_used_up) << c.what;
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(r->row(row), text) << c.what << ", row " << row << "\n" << r->dump();
    }
}

// The totals block depends on whether a whole record was read, not on whether one matched: Ann's
// order alone gives a block of zeros, while an empty file or a mere fragment gives no block.
TEST_F(Detail, FilesWithoutTotals) {
    struct Case {
        const char* what;
        std::string master;
        std::vector<std::pair<int, std::string>> rows;
    };
    const std::string roses_line =
        line(detail_columns, " 2", "ROSES", "  20.00", "    1.00", "     0.00", "03-01-1994");
    const std::vector<Case> cases = {
        {"empty file: no lines and no totals", "", {{5, ""}, {6, ""}, {11, ""}}},
        {"no match: a totals block of zeros",
         order_of_ann(),
         {{5, ""}, {6, "DELIVERY CHRGS  = $     0.00"}, {11, "BALANCE TO DATE = $     0.00"}}},
        {"a partial last record: the whole records and their totals",
         roses() + "JOHN  SMITH  4",
         {{5, roses_line},
          {7, "DELIVERY CHRGS  = $     5.00"},
          {12, "BALANCE TO DATE = $    26.00"}}},
        {"only a partial record: nothing to total", "JOHN  SMITH  4", {{5, ""}, {6, ""}, {11, ""}}},
    };
    for (const Case& c : cases) {
        dir.write("MASTER.DAT", c.master);
        auto r = run(show_account_detail, "NSMITH\rJOHN\r");
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(r->row(row), text) << c.what << ", row " << row << "\n" << r->dump();
        // The column heading and the closing question must appear even when nothing is listed.
        EXPECT_EQ(r->row(3), detail_header) << c.what;
        EXPECT_EQ(r->row(23), "VIEW ANOTHER Y/N ----") << c.what;
        // The incomplete record at the end must still be there afterwards: reading neither trims
        // nor completes it.
        EXPECT_EQ(dir.read("MASTER.DAT"), c.master) << c.what;
    }
}

TEST_F(Detail, NamePrompts) {
    dir.write("MASTER.DAT", roses());
    struct Case {
        const char* keys;
        RunResult::End end;
        int beeps;
        bool listed;
    };
    // A name of fewer than two letters is refused with a beep and asked again: in the first script
    // S, the empty line and J make the 3 beeps. A capital X leaves from either prompt and beeps
    // once as well. The last script ends with the first name still being asked.
    const std::vector<Case> cases = {
        {"NS\r\rSMITH\rJ\rJOHN\r", RunResult::End::script_used_up, 3, true},
        {"NX\r", RunResult::End::stopped, 1, false},
        {"NSMITH\rX\r", RunResult::End::stopped, 1, false},
        {"Nx\rSMITH\rx\r", RunResult::End::script_used_up, 2, false},  // only a capital X
    };
    for (const Case& c : cases) {
        auto r = run(show_account_detail, c.keys);
        EXPECT_EQ(r.end, c.end) << c.keys;
        EXPECT_EQ(r->beeps, c.beeps) << c.keys;
        // Row 5 holds the name prompts before it holds the first listed line, so it is compared
        // with the whole line and not merely tested for being filled.
        EXPECT_EQ(r->row(5) == line(detail_columns, " 2", "ROSES", "  20.00", "    1.00",
                                    "     0.00", "03-01-1994"),
                  c.listed)
            << c.keys << "\n"
            << r->dump();
    }
    // The prompts in their places, the first name asked after the last.
    auto r = run(show_account_detail, "NSMITH\r");
    // Row 1 is where the printer notice would stand; it is blank here because the printer question
    // was answered with N.
    EXPECT_EQ(r->row(1), "");
    EXPECT_EQ(r->row(3), " ENTER AN 'X' TO RETURN TO MENU");
    EXPECT_EQ(r->row(5), placed({{2, "ENTER LASTNAME :SMITH"}, {25, " FIRSTNAME :"}}));
    // " FIRSTNAME :" takes 12 columns from 25 to 36, so the cursor waits at 37 for the answer.
    EXPECT_EQ(r->screen().col(), 37);
}

TEST_F(Detail, PrinterCopyPausesAndFormFeed) {
    dir.write("MASTER.DAT", roses());
    // Upper-case Y only: the notice above the prompts, the form feed at the end.
    EXPECT_EQ(run(show_account_detail, "Y")->row(1), " PRINTER SHOULD BE ON");
    EXPECT_EQ(run(show_account_detail, "y")->row(1), "");

    // This script ends at the form feed prompt: the totals are still on the screen and nothing has
    // been sent to the printer yet.
    auto before = run(show_account_detail, "YSMITH\rJOHN\r");
    EXPECT_EQ(before->row(23), " SHIFT-PRINTSCREEN THEN PRESS ANY KEY FOR FORM FEED >>>");
    EXPECT_EQ(before->row(12), "BALANCE TO DATE = $    26.00");
    EXPECT_EQ(before->print_jobs, 0);

    // Here a word and Enter answer the form feed prompt; the runs below answer it with Enter
    // alone.
    auto after = run(show_account_detail, "YSMITH\rJOHN\rANYTHING\r");
    EXPECT_EQ(after->printed, "\f\r\n");
    EXPECT_EQ(after->print_jobs, 1);
    EXPECT_EQ(after->row(23), "VIEW ANOTHER Y/N ----");
    EXPECT_EQ(after->row(12), "");  // cleared before the form feed

    // "Y" to view another keeps the printer copy; "y" leaves.
    auto twice = run(show_account_detail, "YSMITH\rJOHN\r\rYSMITH\rJOHN\r\ry");
    EXPECT_EQ(twice.end, RunResult::End::stopped);
    // The second round starts at the last name without a new printer question, yet it prints its
    // own form feed.
    EXPECT_EQ(twice->printed, "\f\r\n\f\r\n");

    // The viewer has no notice above its prompts.
    std::filesystem::create_directory(dir / "A");
    EXPECT_EQ(run(view_stored_account, "YA\r")->row(1), "");
}

TEST_F(Detail, PagePauseTextWithAPrinterCopy) {
    // Ten shown lines fill a page, so each run below stops at the page pause on row 23.
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += roses();
    dir.write("MASTER.DAT", ten);
    std::filesystem::create_directory(dir / "B");
    dir.write("B/MASTER.DAT", ten);
    struct Case {
        Step step;
        const char* keys;
        std::string pause;
    };
    // The printer answer counts only as a capital Y, so "y" gives the plain text, whereas the
    // drive letter is taken in either case. The copy text says AND in the detail but THEN in the
    // viewer.
    for (const Case& c :
         {Case{show_account_detail, "YSMITH\rJOHN\r",
               "SHIFT PRINTSCREEN AND PRESS ANY KEY TO CONTINUE ----"},
          Case{show_account_detail, "ySMITH\rJOHN\r", "PRESS ANY KEY TO CONTINUE ----"},
          Case{view_stored_account, "Yb\rSMITH\rJOHN\r",
               "SHIFT PRINTSCREEN THEN PRESS ANY KEY TO CONTINUE ----"},
          Case{view_stored_account, "NB\rSMITH\rJOHN\r", "PRESS ANY KEY TO CONTINUE ----"}}) {
        EXPECT_EQ(run(c.step, c.keys)->row(23), c.pause) << c.keys;
    }
}

TEST_F(Detail, ViewAnotherStartsAgainWithClearedSums) {
    dir.write("MASTER.DAT", roses());
    auto again = run(show_account_detail, "NSMITH\rJOHN\rY");
    EXPECT_EQ(again->row(5), " ENTER LASTNAME :");
    // The balance of the first account stood on row 12, so a blank row shows that the listing was
    // cleared before the prompts returned.
    EXPECT_EQ(again->row(12), "");

    auto second = run(show_account_detail, "NSMITH\rJOHN\rYSMITH\rJOHN\r");
    // Sums carried over from the first listing would give 52.00 here.
    EXPECT_EQ(second->row(12), "BALANCE TO DATE = $    26.00");
    EXPECT_EQ(run(show_account_detail, "NSMITH\rJOHN\rYSMITH\rJOHN\rN").end,
              RunResult::End::stopped);
}

TEST_F(Detail, PrinterFaultAtTheFormFeed) {
    dir.write("MASTER.DAT", roses());
    // The printer refuses from the very first output, which in this run is the form feed.
    auto fails = [](PausedScreens& p) { p.printer_fails_after = 0; };
    auto r = run(show_account_detail, "YSMITH\rJOHN\r\r", fails);
    EXPECT_EQ(r->row(11), std::string(21, ' ') + "PLEASE CHECK YOUR PRINTER AND RETRY");
    EXPECT_EQ(r->beeps, 1);
    // The extra space is the key that leaves the printer message; the main menu follows.
    EXPECT_EQ(run(show_account_detail, "YSMITH\rJOHN\r\r ", fails).end, RunResult::End::stopped);
}

// A failure while the lines are listed: the detail's general error stop
// ends in the main menu, the viewer's drive error stop starts it over.
TEST_F(Detail, FailureWhileListing) {
    // 1D+999 is beyond the range of double precision as well as single, so the same record fails
    // on both screens although they read the tax differently.
    const std::string too_large =
        transaction("JOHN", "SMITH", " 1", " 1D+999", " 0", " 0", "1", "VASE", "03-01-1994");
    dir.write("MASTER.DAT", too_large);
    std::filesystem::create_directory(dir / "A");
    dir.write("A/MASTER.DAT", too_large);

    auto detail = run(show_account_detail, "NSMITH\rJOHN\r");
    EXPECT_EQ(detail.end, RunResult::End::stopped);
    EXPECT_EQ(detail->row(11), std::string(19, ' ') + "Problem with printer??  OR   End of file!");
    // The record that cannot be added is named (it once said only "OVERFLOW").
    EXPECT_NE(detail->row(13).find("CANNOT READ MASTER.DAT RECORD 1: TAX 1D+999 OUT OF RANGE"),
              std::string::npos)
        << detail->dump();
    EXPECT_EQ(detail->beeps, 1);
    // No key is left in the script, so it is this timed pause, not a key wait, that leads from the
    // message to the main menu.
    EXPECT_EQ(detail->paused_ms, 2000);

    auto viewer = run(view_stored_account, "NA\rSMITH\rJOHN\r");
    EXPECT_EQ(viewer.end, RunResult::End::script_used_up);
    // An assertion that ends the test on failure is needed here, as the next check reads the first
    // element.
    ASSERT_EQ(viewer->at_pause.size(), 1u);
    // The message has to be looked for in the dump taken at the pause: by the end of the run the
    // printer question is on the screen again.
    EXPECT_NE(
        viewer->at_pause[0].find(std::string(21, ' ') + "ERROR WITH THE DRIVE.....TRY AGAIN\n"),
        std::string::npos);
    EXPECT_EQ(viewer->paused_ms, 1000);
    // Started over: the printer question again.
    EXPECT_NE(viewer->row(2).find("WILL YOU BE COPYING THESE TO THE PRINTER Y/N"),
              std::string::npos);
}

TEST_F(Detail, TransactionFileThatCannotBeOpened) {
    // A folder with the file's name makes the open fail. The message comes straight after the
    // printer question, before any name is typed.
    std::filesystem::create_directory(dir / "MASTER.DAT");
    auto r = run(show_account_detail, "N");
    EXPECT_NE(r->row(11).find("CANNOT OPEN MASTER.DAT: IS A DIRECTORY"), std::string::npos)
        << r->dump();
    // One more key leaves the message for the main menu.
    EXPECT_EQ(run(show_account_detail, "N ").end, RunResult::End::stopped);
}

// Only A and B, in either case, are drives; each stands for its folder.
TEST_F(Detail, DrivesOfTheViewer) {
    TempDir usb;
    usb.write("MASTER.DAT", roses());
    std::filesystem::create_directory(dir / "A");
    dir.write("A/MASTER.DAT", payment_of_joan());
    // The three files hold different records, so row 5 tells which one was read: Joan's payment
    // for folder A, the roses for the folder named in the settings. Ann's order, in the shop's own
    // file, matches no typed name and must not appear.
    dir.write("MASTER.DAT", order_of_ann());
    const std::string joan_line =
        line(viewer_columns, " 0", "PAY ON ACCT.", "   0.00", "   0.00", "     6.00", "03-02-1994");
    const std::string roses_line =
        line(viewer_columns, " 2", "ROSES", "  20.00", "   1.00", "     0.00", "03-01-1994");
    struct Case {
        std::string typed;
        std::string ini;
        std::string row_5;  // of the listing; none for a drive error
    };
    // Without a setting a drive is the folder of that letter beside the shop's files. A drive_a or
    // drive_b line replaces it, with or without a section heading above. Colons, paths, other
    // letters and an empty answer are drive errors, even when the path names folder A itself.
    const std::vector<Case> cases = {
        {"A", "", joan_line},
        {"a", "", joan_line},
        {"B", "drive_b = " + usb.path().string() + "\n", roses_line},
        {"A", "[petalyx]\ndrive_a = " + usb.path().string() + "\n", roses_line},
        {"A:", "", ""},
        {"A:\\", "", ""},
        {"C", "", ""},
        {"", "", ""},
        {"B", "", ""},  // no folder B: a drive without a disk
        {"../A", "", ""},
        {(dir / "A").string(), "", ""},
    };
    for (const Case& c : cases) {
        // Written for every case, empty or not, so that a drive set by an earlier case does not
        // reach the next.
        dir.write("PETALYX.INI", c.ini);
        const bool error = c.row_5.empty();
        // After a drive error the viewer starts over at the printer question, so the script for
        // such a case stops before the names, which would otherwise be typed there.
        auto r = run(view_stored_account, "N" + c.typed + (error ? "\r" : "\rSMITH\rJO\r"));
        EXPECT_EQ(r->at_pause.size(), error ? 1u : 0u) << c.typed;
        EXPECT_EQ(r->beeps, error ? 1 : 0) << c.typed;
        if (error) {
            ASSERT_EQ(r->at_pause.size(), 1u);
            EXPECT_NE(r->at_pause[0].find("ERROR WITH THE DRIVE.....TRY AGAIN"), std::string::npos);
            EXPECT_NE(r->row(2).find("WILL YOU BE COPYING THESE"), std::string::npos) << c.typed;
        } else {
            EXPECT_EQ(r->row(5), c.row_5) << c.typed << "\n" << r->dump();
        }
    }
    EXPECT_EQ(usb.read("MASTER.DAT"), roses());
}

TEST_F(Detail, ViewerDriveWithoutMasterFileShowsNothingAndCreatesNothing) {
    std::filesystem::create_directory(dir / "A");
    auto r = run(view_stored_account, "NA\rSMITH\rJOHN\r");
    EXPECT_EQ(r->row(3), viewer_header);
    EXPECT_EQ(r->row(5), "");
    // Blank rows 5 and 7 show that a missing file is treated like an empty one: neither lines nor
    // a block of totals.
    EXPECT_EQ(r->row(7), "");
    EXPECT_EQ(r->row(23), "VIEW ANOTHER Y/N  ----");
    // Opening the drive must not leave an empty MASTER.DAT behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "A"));

    // At the drive prompt X returns to the menu in either case, unlike at the name prompts, where
    // a small x is refused.
    for (const char* keys : {"NX\r", "Nx\r"})
        EXPECT_EQ(run(view_stored_account, keys).end, RunResult::End::stopped) << keys;
}

TEST_F(Detail, ViewAnotherReopensTheSameDrive) {
    std::filesystem::create_directory(dir / "A");
    dir.write("A/MASTER.DAT", roses());
    auto r = run(view_stored_account, "NA\rSMITH\rJOHN\rYSMITH\rJOAN\r", [&](PausedScreens& p) {
        // Another disk goes in before the second account.
        p.on_wait = [&](int) {
            // "YSMITH", Enter, "JOAN", Enter are 12 keys, so this count of keys left marks the
            // wait at the closing question. Changing the second half of the script means changing
            // this number too.
            if (p.keys_left() != 12) return;  // at the closing question
            // Removing the file first makes the new one a separate file, so a viewer that kept the
            // old one open would not find Joan's record.
            std::filesystem::remove(dir / "A/MASTER.DAT");
            dir.write("A/MASTER.DAT", payment_of_joan());
        };
    });
    EXPECT_EQ(r->row(5), line(viewer_columns, " 0", "PAY ON ACCT.", "   0.00", "   0.00",
                              "     6.00", "03-02-1994"))
        << r->dump();
    // Her charge of 0 less the 6 paid; the 26.00 of the first account must not be in it.
    EXPECT_EQ(r->row(12), "BALANCE TO DATE = $    -6.00");
}

}  // namespace
}  // namespace px
