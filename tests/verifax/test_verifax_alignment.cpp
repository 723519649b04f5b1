// MASTER.DAT whose records have left their places (a record written a byte
// short or long moves every later one): refused before anything is
// written, with where it breaks on the screen and in the log. Files that
// are damaged but still in step are repaired as before.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/files.h"
#include "support/fake_platform.h"
#include "support/screen_check.h"
#include "transaction_bytes.h"
#include "verifax/verifax.h"

namespace px {
namespace {

// A year's orders under ten customers' names, each record whole.
std::vector<std::string> ten_records() {
    const char* names[][2] = {{"JOHN", "SMITH"},   {"MARY", "ADAMS"},  {"NANCY", "CLARK"},
                              {"MARIA", "GARCIA"}, {"PAUL", "BAKER"},  {"RUTH", "HILL"},
                              {"GEORGE", "KING"},  {"LINDA", "SCOTT"}, {"KAREN", "YOUNG"},
                              {"DAVID", "WHITE"}};
    std::vector<std::string> records;
    for (auto& n : names) records.push_back(transaction_record(named(n[0], n[1])));
    return records;
}

std::string joined(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += r;
    return out;
}

// Record `which` (from 1) written `bytes` short (its date cut: 9 bytes
// where 10 belong for one) or, for a negative count, that many bytes long
// (more digits after its date).
std::string with_record_off(std::vector<std::string> records, std::size_t which, int bytes) {
    std::string& r = records[which - 1];
    if (bytes > 0)
        r.erase(112 + 10 - static_cast<std::size_t>(bytes), static_cast<std::size_t>(bytes));
    else
        r.insert(112 + 10, static_cast<std::size_t>(-bytes), '4');
    return joined(records);
}

struct Files {
    std::string master, old, correct;
};
Files files_of(const TempDir& dir) {
    return {dir.read("MASTER.DAT"), dir.read("MASTER.OLD"), dir.read("CORRECT.DAT")};
}

struct VerifaxRun {
    RunResult result;
    std::vector<std::string> rows;  // rows 1-25 at the last key wait
    Console screen;                 // the screen at the last key wait
};
VerifaxRun run_verifax(const TempDir& dir) {
    FakePlatform fake(dir.path());
    fake.type("\r ");
    VerifaxRun run;
    fake.on_wait = [&](int) {
        run.rows.clear();
        for (int r = 1; r <= Console::rows; ++r) run.rows.push_back(fake.row(r));
        run.screen = fake.screen();
    };
    Verifax ctx(fake);
    run.result = run_program(ctx, fake, show_repair_notice);
    return run;
}

std::string centred(const std::string& text) {
    std::string row = std::string((80 - text.size()) / 2 - 1, ' ') + text;
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

// The file: the third record's date a byte short, so from the
// fourth on every name loses its first letter ("ANCY CLARK").
TEST(VerifaxAlignment, AFileShiftedByOneByteIsRefusedAndNothingChanges) {
    TempDir dir;
    const std::string shifted = with_record_off(ten_records(), 3, 1);
    ASSERT_EQ(shifted.size(), 1319u);
    dir.write("MASTER.DAT", shifted);
    dir.write("MASTER.OLD", "an earlier run's copy");
    dir.write("CORRECT.DAT", "an earlier run's repair");
    const Files before = files_of(dir);

    VerifaxRun run = run_verifax(dir);

    EXPECT_EQ(run.result.chained_to, "petalyx");
    const Files after = files_of(dir);
    EXPECT_EQ(after.master, before.master);
    EXPECT_EQ(after.old, before.old);
    EXPECT_EQ(after.correct, before.correct);
    ASSERT_EQ(run.rows.size(), 25u);
    EXPECT_EQ(run.rows[10], centred("MASTER.DAT IS NOT REPAIRED - ITS RECORDS ARE OUT OF PLACE"));
    EXPECT_EQ(run.rows[11], centred("FROM RECORD 3 (BYTE 264) ON, 1 BYTE OFF THEIR PLACES"));
    EXPECT_EQ(run.rows[12], centred("MASTER.DAT WAS NOT CHANGED - NO RECORD WAS REMOVED"));
    EXPECT_EQ(run.rows[14], centred("PRESS ANY KEY TO START PETALYX "));
    EXPECT_TRUE(same_screen(run.screen, "verifax_out_of_place"));
    EXPECT_NE(dir.read("PETALYX.LOG")
                  .find("MASTER.DAT not repaired: its records are out of place from record 3 "
                        "(byte 264) on, 1 byte off their places\n"),
              std::string::npos)
        << dir.read("PETALYX.LOG");
}

// Where a file breaks, as find_misalignment tells it, for files out of
// step and for files damaged but in step.
TEST(VerifaxAlignment, WhereTheRecordsLeaveTheirPlaces) {
    const std::vector<std::string> ten = ten_records();
    std::vector<std::string> twenty = ten;
    for (const std::string& r : ten) twenty.push_back(r);
    AccountFields account{"SMITH", "JOHN"};
    std::string names_dat;
    for (int i = 0; i < 10; ++i) names_dat += account_record(account);

    // Damaged records the repair is for: still at their places.
    std::vector<std::string> damaged = ten;
    damaged[1] = transaction_record(named(""));
    damaged[4] = transaction_record(named(std::string("\0ZED", 4)));
    damaged[5] = empty_slot();  // a slot an earlier repair left
    TransactionFields forward = named("ANN", "LEE");
    forward.date = "01/05/1995";
    damaged[6] = transaction_record(forward);
    TransactionFields typed_date = named("BEN", "LEE");
    typed_date.date = "JAN 5 1995";
    damaged[7] = transaction_record(typed_date);
    TransactionFields no_date = named("CARL", "LEE");
    no_date.date = "";
    std::vector<std::string> blank_dates(4, transaction_record(no_date));
    std::vector<std::string> last_date_garbled = ten;
    last_date_garbled[9].replace(112, 10, "0?-1$-19#4");

    struct Case {
        const char* what;
        std::string master;
        std::optional<Misalignment> found;
    };
    const Case cases[] = {
        {"a byte short at record 3", with_record_off(ten, 3, 1), Misalignment{3, 264, 1}},
        // The long record's own date is in place: the next one is the first off.
        {"a byte long at record 5", with_record_off(ten, 5, -1), Misalignment{6, 660, -1}},
        {"twelve bytes long: the dates reach into the next record", with_record_off(ten, 4, -12),
         Misalignment{5, 528, -12}},
        {"seven bytes short", with_record_off(ten, 2, 7), Misalignment{2, 132, 7}},
        {"a byte short late in the file", with_record_off(twenty, 17, 1),
         Misalignment{17, 2112, 1}},
        {"a byte short at the first record", with_record_off(ten, 1, 1), Misalignment{1, 0, 1}},
        {"account records under the transaction file's name", names_dat, Misalignment{1, 0, 0}},
        {"records in step", joined(ten), std::nullopt},
        {"damaged records in step", joined(damaged), std::nullopt},
        {"records without dates", joined(blank_dates), std::nullopt},
        {"the last record's date garbled", joined(last_date_garbled), std::nullopt},
        {"empty", "", std::nullopt},
        {"a fragment only", ten[0].substr(0, 100), std::nullopt},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("MASTER.DAT", c.master);
        UniqueFd fd(::open((dir / "MASTER.DAT").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd) << c.what;
        const std::optional<Misalignment> found = find_misalignment(fd.get(), dir / "MASTER.DAT");
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.what;
        if (!found) continue;
        EXPECT_EQ(found->record, c.found->record) << c.what;
        EXPECT_EQ(found->byte, c.found->byte) << c.what;
        EXPECT_EQ(found->shift, c.found->shift) << c.what;
    }
}

// The same answer whatever the size of the blocks the file is read in: a
// date that straddles two blocks is still seen.
TEST(VerifaxAlignment, BlocksDoNotChangeTheAnswer) {
    std::vector<std::string> records;
    for (int i = 0; i < 5; ++i)
        for (const std::string& r : ten_records()) records.push_back(r);
    for (int off : {1, -1, -12}) {
        const std::string master = with_record_off(records, 37, off);
        TempDir dir;
        dir.write("MASTER.DAT", master);
        for (std::size_t block : {132u, 264u, 1000u, 4096u, 0u}) {
            set_stream_block_bytes(block);
            UniqueFd fd(::open((dir / "MASTER.DAT").c_str(), O_RDONLY | O_CLOEXEC));
            const auto found = find_misalignment(fd.get(), dir / "MASTER.DAT");
            ASSERT_TRUE(found) << block;
            EXPECT_EQ(found->record, off > 0 ? 37 : 38) << block;
            EXPECT_EQ(found->shift, off) << block;
        }
        set_stream_block_bytes(0);
    }
}

}  // namespace
}  // namespace px
