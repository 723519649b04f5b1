// The export formatted in pieces on several threads writes what one pass
// writes, in order, in writes of at least the least size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/pieces.h"
#include "store/records.h"
#include "support/fake_platform.h"
#include "support/records_builder.h"

namespace px {
namespace {

using namespace exporting;

// A MASTER.DAT whose dates and amounts cannot always be read: runs of
// unreadable dates at the start, across piece bounds and to the end, so
// the date a record is given comes from pieces before its own.
std::vector<TransactionFields> damaged_master() {
    // Record number n is built at i = n - 1, so the unreadable dates fall on records 1-4, 10-31,
    // 41 and 56-60. The moduli 7, 11 and 13 are coprime, so the odd payments, charges and
    // descriptions drift against each other and against the piece bounds; i = 38 gets both the odd
    // payment and the odd charge.
    const char* names[][2] = {{"JOHN", "SMITH"}, {"MARY", "JONES"}, {"ANN", "LEE"}};
    std::vector<TransactionFields> records;
    for (int i = 0; i < 60; ++i) {
        TransactionFields t{.first = names[i % 3][0], .last = names[i % 3][1], .charge = " 10"};
        const bool unreadable_date = i < 4 || (i >= 9 && i < 31) || i == 40 || i >= 55;
        // A readable day runs from 10 to 27 and repeats every 18 records: i = 8 gives 03-18-1994
        // and i = 32 gives 03-24-1994. The carry test relies on both, so changing this formula
        // changes its expected dates.
        t.date = unreadable_date ? "13-45-1994" : "03-" + std::to_string(10 + i % 18) + "-1994";
        if (i % 7 == 3) t.payment = "1D+300";
        if (i % 11 == 5) t.charge = "12X4";
        if (i % 13 == 0) t.description = "PAY";
        records.push_back(t);
    }
    return records;
}

// The reference the pieces are compared with: one writer takes the header and then each record in
// file order, so whatever it remembers between records never crosses a piece bound. What it marked
// comes back through the last parameter.
template <class Writer>
std::string one_pass(const std::string& file, std::size_t record_size, Marked& marked) {
    std::string out;
    Writer writer(out);
    writer.header();
    // Record numbers start at 1 while offsets start at 0. A tail shorter than a record is left
    // out, since the whole record has to fit.
    for (std::size_t at = 0, n = 1; at + record_size <= file.size(); at += record_size, ++n)
        writer.add(static_cast<std::int64_t>(n), std::string_view(file).substr(at, record_size));
    marked = writer.marked();
    return out;
}

// Keeps each write as its own string, so a test can check where the writes were cut as well as the
// joined bytes.
struct Writes {
    std::vector<std::string> each;
    std::string all() const {
        std::string bytes;
        for (const std::string& w : each) bytes += w;
        return bytes;
    }
};

// Runs the formatter under test and returns what it marked, with the writes gathered in the last
// parameter. The header comes from a short-lived writer and is handed over as the lead, because
// the text of one pass begins with it too.
template <class Writer>
Marked in_pieces(const RecordFile& input, const PieceSizes& sizes, Writes& writes) {
    std::string header;
    Writer(header).header();
    return format_in_pieces<Writer>(
        input, header,
        [&](std::span<const std::string_view> text) {
            // The views are joined into a string of our own, so nothing kept here depends on how
            // long they stay valid. There is no lock around the push, so this relies on the calls
            // coming one at a time.
            std::string bytes;
            for (std::string_view piece : text) bytes += piece;
            writes.each.push_back(bytes);
        },
        sizes);
}

// The damaged MASTER.DAT in a folder of its own, open to be read, and the
// journal one pass writes of it.
struct DamagedMaster {
    std::string bytes = record_file(damaged_master());
    TempDir dir;
    // Declared after the folder, so it is destroyed before it.
    RecordFile input;
    std::string journal;
    DamagedMaster() {
        dir.write("MASTER.DAT", bytes);
        input = RecordFile::open_existing(dir / "MASTER.DAT", TransactionRecord::size);
        Marked marked;
        journal = one_pass<JournalWriter>(bytes, TransactionRecord::size, marked);
    }
};

template <class Writer>
void expect_the_one_pass_text(const std::string& file, std::size_t record_size) {
    TempDir dir;
    dir.write("DATA.DAT", file);
    const RecordFile input = RecordFile::open_existing(dir / "DATA.DAT", record_size);
    Marked expected_marked;
    const std::string expected = one_pass<Writer>(file, record_size, expected_marked);
    // Sixty records in pieces of 7 make eight full pieces and one of 4, while 1000 a piece puts
    // the whole file in one. The text and the marks have to match for every pairing, a worker
    // count of zero included.
    for (unsigned workers : {0u, 1u, 3u}) {
        for (std::size_t per_piece : {1, 2, 3, 7, 1000}) {
            const std::string what = std::to_string(workers) + " workers, " +
                                     std::to_string(per_piece) + " records a piece";
            Writes writes;
            const Marked marked =
                in_pieces<Writer>(input, {workers, per_piece * record_size, 1 << 20}, writes);
            EXPECT_EQ(writes.all(), expected) << what;
            EXPECT_EQ(marked, expected_marked) << what;
        }
    }
}

TEST(Pieces, TheTextIsTheTextOfOnePassWhateverThePiecesAndWorkers) {
    const std::string master = record_file(damaged_master());
    expect_the_one_pass_text<JournalWriter>(master, TransactionRecord::size);
    expect_the_one_pass_text<TransactionsCsvWriter>(master, TransactionRecord::size);
    // A third writer with another record size; accounts 1, 5, 9, 13 and 17, counted from 0, carry
    // the odd balance.
    std::vector<AccountFields> accounts;
    for (int i = 0; i < 20; ++i)
        accounts.push_back({.last = "SMITH" + std::to_string(i),
                            .first = "JOHN",
                            .balance = i % 4 == 1 ? "1D+300" : " 10"});
    expect_the_one_pass_text<AccountsCsvWriter>(record_file(accounts), AccountRecord::size);
}

TEST(Pieces, TheDateCarriedIntoAPieceIsTheLastReadableOneBeforeIt) {
    // Records 1-4 and 10-31 cannot be read; record 9 is of 03-18-1994.
    const std::string file = record_file(damaged_master());
    Marked marked;
    const std::string journal = one_pass<JournalWriter>(file, TransactionRecord::size, marked);
    // Record 4 has no readable date before it and so falls back to 1900-01-01. Record 31 takes the
    // date of record 9, 22 records earlier, which small pieces can only know through the carry.
    EXPECT_NE(journal.find("1900-01-01 (4)"), std::string::npos);
    EXPECT_NE(journal.find("1994-03-18 (31)"), std::string::npos);

    // The bounds count records from 0 and leave out the end, so 0 to 9 means records 1-9. Equal
    // bounds give an empty view, for which the carry must come back as it went in.
    const auto carry = [&](std::size_t from, std::size_t to, JournalWriter::Carry before) {
        return JournalWriter::carry_after(
            std::string_view(file).substr(from * TransactionRecord::size,
                                          (to - from) * TransactionRecord::size),
            TransactionRecord::size, before);
    };
    // The carry holds the date as the file spells it, month first, though the journal prints it
    // year first.
    const auto date_of = [](const JournalWriter::Carry& c) {
        return c.has ? std::string(c.date.data(), c.date.size()) : "none";
    };
    const JournalWriter::Carry after_9 = carry(0, 9, {});
    struct Case {
        std::size_t from, to;
        JournalWriter::Carry before;
        const char* after;
    } cases[] = {
        {0, 4, {}, "none"},               // nothing readable yet
        {0, 9, {}, "03-18-1994"},         // the last of the piece
        {12, 28, after_9, "03-18-1994"},  // nothing readable: what came before
        {28, 33, after_9, "03-24-1994"},  // records 32 and 33 readable: 33's
        {30, 30, after_9, "03-18-1994"},  // no record
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_of(carry(c.from, c.to, c.before)), c.after) << c.from << "-" << c.to;
}

TEST(Pieces, WritesAreOfAtLeastTheLeastSizeButTheLastAndComeInOrder) {
    const DamagedMaster master;
    const RecordFile& input = master.input;
    const std::string& expected = master.journal;
    for (std::size_t least : {std::size_t{1}, std::size_t{600}, std::size_t{5000}}) {
        for (std::size_t per_piece : {1, 5}) {
            const std::string what =
                std::to_string(least) + " bytes, " + std::to_string(per_piece) + " a piece";
            Writes writes;
            in_pieces<JournalWriter>(input, {3, per_piece * TransactionRecord::size, least},
                                     writes);
            EXPECT_EQ(writes.all(), expected) << what;
            // Without a second write the loop below would check nothing, as it leaves out the last
            // one.
            ASSERT_GE(writes.each.size(), 2u) << what;
            for (std::size_t i = 0; i + 1 < writes.each.size(); ++i) {
                // Short only when as many pieces as may wait went together.
                const bool enough = writes.each[i].size() >= least;
                // Each journal entry shows its record number in parentheses, so counting the
                // opening ones counts the entries. Dividing by the records a piece would give the
                // pieces gathered in this write.
                const std::size_t entries =
                    std::count(writes.each[i].begin(), writes.each[i].end(), '(');
                EXPECT_TRUE(enough || entries >= most_gathered_pieces * per_piece)
                    << what << ": write " << i << " of " << writes.each[i].size() << " bytes";
            }
        }
    }
    // No record: the lead is the one write.
    master.dir.write("EMPTY.DAT", "");
    // Only the worker count is given here; the other sizes keep their defaults.
    Writes writes;
    in_pieces<JournalWriter>(
        RecordFile::open_existing(master.dir / "EMPTY.DAT", TransactionRecord::size), {3}, writes);
    std::string header;
    JournalWriter(header).header();
    EXPECT_EQ(writes.each, std::vector<std::string>{header});
}

// The journal in date order: the one-pass entries (each dated as the
// writer dates it, an unreadable date included) sorted by date, the
// entries of one date in file order, below a head that declares every
// customer's account.
std::string in_date_order(const std::string& file, Marked& marked) {
    std::string entries;
    JournalWriter writer(entries);
    std::set<std::string> receivables;
    for (std::size_t at = 0, n = 1; at + TransactionRecord::size <= file.size();
         at += TransactionRecord::size, ++n) {
        const std::string_view record = std::string_view(file).substr(at, TransactionRecord::size);
        writer.add(static_cast<std::int64_t>(n), record);
        receivables.insert(receivable_account(TransactionRecord::last_name_field.of(record),
                                              TransactionRecord::first_name_field.of(record)));
    }
    marked = writer.marked();
    std::vector<std::string> each;
    for (std::size_t at = 0; at < entries.size();) {
        const std::size_t end = entries.find("\n\n", at) + 2;
        each.push_back(entries.substr(at, end - at));
        at = end;
    }
    std::stable_sort(each.begin(), each.end(), [](const std::string& a, const std::string& b) {
        return a.compare(0, 10, b, 0, 10) < 0;
    });
    std::string out;
    JournalWriter(out).header({receivables.begin(), receivables.end()});
    for (const std::string& entry : each) out += entry;
    return out;
}

void expect_date_order(const std::vector<TransactionFields>& records, const std::string& what,
                       std::size_t most_moved) {
    const std::string file = record_file(records);
    TempDir dir;
    dir.write("MASTER.DAT", file);
    const RecordFile input = RecordFile::open_existing(dir / "MASTER.DAT", TransactionRecord::size);
    Marked expected_marked;
    const std::string expected = in_date_order(file, expected_marked);
    const JournalWriter::Plan plan = JournalWriter::plan(input);
    EXPECT_LE(plan.moves.taken_out.size(), most_moved) << what;
    // Read in pieces of a few records, the plan is the same.
    for (std::size_t per_piece : {1, 3, 64}) {
        const JournalWriter::Plan in_pieces =
            JournalWriter::plan(input, {.piece_bytes = per_piece * TransactionRecord::size});
        EXPECT_EQ(in_pieces.receivables(), plan.receivables()) << what << ", " << per_piece;
        EXPECT_EQ(in_pieces.moves.taken_out, plan.moves.taken_out) << what << ", " << per_piece;
        ASSERT_EQ(in_pieces.moves.put_in.size(), plan.moves.put_in.size()) << what;
        for (std::size_t i = 0; i < plan.moves.put_in.size(); ++i) {
            const auto &a = in_pieces.moves.put_in[i], &b = plan.moves.put_in[i];
            EXPECT_TRUE(a.number == b.number && a.before == b.before &&
                        a.carry.has == b.carry.has && a.carry.date == b.carry.date)
                << what << ", " << per_piece << ": moved record " << b.number;
        }
    }
    std::string header;
    JournalWriter(header).header(plan.receivables());
    // Too many out of order to hold: written by dates, in groups of a few
    // dates' records, whatever the groups and the pieces.
    const JournalWriter::Plan by_dates = JournalWriter::plan(input, {.most_moved = 0});
    EXPECT_EQ(by_dates.by_dates, !plan.moves.empty()) << what;
    EXPECT_EQ(by_dates.receivables(), plan.receivables()) << what;
    if (by_dates.by_dates) {
        for (std::size_t group : {1, 5, 1000})
            for (std::size_t per_piece : {1, 3, 1000}) {
                const std::string how = what + ", by dates, groups of " + std::to_string(group) +
                                        ", " + std::to_string(per_piece) + " a piece";
                Writes writes;
                const Marked marked = JournalWriter::write_by_dates(
                    input, by_dates, header,
                    [&](std::span<const std::string_view> text) {
                        std::string bytes;
                        for (std::string_view piece : text) bytes += piece;
                        writes.each.push_back(bytes);
                    },
                    group * TransactionRecord::size, per_piece * TransactionRecord::size);
                EXPECT_EQ(writes.all(), expected) << how;
                EXPECT_EQ(marked, expected_marked) << how;
            }
    }
    for (unsigned workers : {0u, 3u}) {
        for (std::size_t per_piece : {1, 2, 7, 1000}) {
            const std::string how = what + ", " + std::to_string(workers) + " workers, " +
                                    std::to_string(per_piece) + " a piece";
            Writes writes;
            const Marked marked = format_in_pieces<JournalWriter>(
                input, header,
                [&](std::span<const std::string_view> text) {
                    std::string bytes;
                    for (std::string_view piece : text) bytes += piece;
                    writes.each.push_back(bytes);
                },
                {workers, per_piece * TransactionRecord::size, 1}, plan.moves);
            EXPECT_EQ(writes.all(), expected) << how;
            EXPECT_EQ(marked, expected_marked) << how;
        }
    }
}

TEST(Pieces, TheJournalIsInDateOrderMovingOnlyTheRecordsOutOfIt) {
    const char* names[][2] = {{"JOHN", "SMITH"}, {"MARY", "JONES"}, {"ANN", "LEE"}};
    auto shop = [&](std::vector<std::string> dates) {
        std::vector<TransactionFields> records;
        for (std::size_t i = 0; i < dates.size(); ++i)
            records.push_back({.first = names[i % 3][0],
                               .last = names[i % 3][1],
                               .charge = " " + std::to_string(10 + i),
                               .date = dates[i]});
        return records;
    };
    std::vector<std::string> year;  // 400 records, eight a day, in order
    for (int i = 0; i < 400; ++i) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d-%02d-1994", 1 + i / 200, 1 + i / 8 % 25);
        year.push_back(date);
    }
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::string>> changes;  // record (from 0), its date
        std::size_t most_moved;
    } cases[] = {
        {"in order", {}, 0},
        // Cleared in place: dated the day of the clearing, later than the rest.
        {"cleared records", {{3, "04-20-1994"}, {4, "04-20-1994"}, {90, "04-20-1994"}}, 3},
        {"a late record, the file's first", {{0, "04-02-1994"}}, 1},
        {"an early record, the file's last", {{399, "01-01-1994"}}, 1},
        {"an early record", {{120, "01-12-1994"}}, 1},
        {"a later day among one day's", {{7, "01-20-1994"}, {8, "01-20-1994"}}, 2},
        {"an earlier day close behind", {{20, "01-01-1994"}, {21, "01-01-1994"}}, 2},
        // Earlier days after a day's last (a month whose first days go on
        // after its last): those, and the records just before them that are
        // later than most of the 64 records ahead.
        {"earlier days after a day's last", {}, 61 + 32},
        // Unreadable dates take the date before them, a moved record's too.
        {"unreadable after a moved one", {{50, "04-25-1994"}, {51, "13-45-1994"}}, 2},
        {"unreadable first", {{0, "13-45-1994"}, {1, "13-45-1994"}}, 0},
        // A run dated later: moved while it is at most half the records
        // compared ahead; a longer one is kept and the records after it
        // moved, in the same order.
        {"a run dated later", {}, 32},
        {"a long run dated later", {}, 400},
    };
    for (std::size_t i = 100; i <= 160; ++i) cases[7].changes.push_back({i, "01-02-1994"});
    for (std::size_t i = 10; i < 42; ++i) cases[10].changes.push_back({i, "04-28-1994"});
    for (std::size_t i = 10; i < 90; ++i) cases[11].changes.push_back({i, "04-28-1994"});
    for (const Case& c : cases) {
        std::vector<std::string> dates = year;
        for (const auto& [at, date] : c.changes) dates[at] = date;
        expect_date_order(shop(dates), c.what, c.most_moved);
    }
    // Dates at random: every record may be out of place.
    std::mt19937 random(1994);
    std::vector<std::string> dates;
    for (int i = 0; i < 300; ++i)
        dates.push_back(random() % 17 == 0 ? std::string("13-45-1994")
                                           : "0" + std::to_string(1 + random() % 9) + "-" +
                                                 std::to_string(10 + random() % 5) + "-1994");
    expect_date_order(shop(dates), "at random", 300);
}

// A writer that fails at one record, as a worker out of memory would.
struct FailingWriter {
    // Shared by every instance on every thread and not atomic, so it is set only between runs.
    // Records are numbered from 1, so 0 makes none fail.
    static inline std::int64_t fail_at = 0;
    explicit FailingWriter(std::string& out) : out_(&out) {}
    struct Carry {};
    static Carry carry_after(std::string_view, std::size_t, Carry before) { return before; }
    // Output is redirected to the string of the piece at hand, which is why the writer keeps a
    // pointer and not a reference.
    void begin_piece(std::string& out, const Carry&) { out_ = &out; }
    void add(std::int64_t number, std::string_view) {
        if (number == fail_at) throw std::runtime_error("record " + std::to_string(number));
        *out_ += std::to_string(number) + "\n";
    }
    Marked take_marked() { return {}; }
    std::string* out_;
};

TEST(Pieces, AFailureInAPieceOrInAWriteEndsTheRunThere) {
    const DamagedMaster master;
    const RecordFile& input = master.input;
    for (unsigned workers : {0u, 1u, 3u}) {
        // Record 23 fails: pieces of 4 from record 21 on are never written.
        FailingWriter::fail_at = 23;
        // Records 21 and 22 are formatted before 23 throws, but they share its piece, so their
        // text must not appear. What is written is the five pieces before it, records 1-20.
        std::string written;
        try {
            format_in_pieces<FailingWriter>(input, "",
                                            [&](std::span<const std::string_view> text) {
                                                for (std::string_view piece : text)
                                                    written += piece;
                                            },
                                            {workers, 4 * TransactionRecord::size, 1});
            ADD_FAILURE() << workers << " workers: the failure was not thrown";
        } catch (const std::runtime_error& e) {
            // The message shows that the exception reaching the caller is the one thrown in the
            // piece, even when a worker threw it.
            EXPECT_STREQ(e.what(), "record 23") << workers;
        }
        std::string first_20;
        for (int n = 1; n <= 20; ++n) first_20 += std::to_string(n) + "\n";
        EXPECT_EQ(written, first_20) << workers;

        // The third write fails: none after it, and the workers stop.
        FailingWriter::fail_at = 0;
        // One record a piece and a least size of 1 leave plenty of writes to come after the third,
        // so a count still at 3 shows that the run stopped.
        int writes = 0;
        EXPECT_THROW(format_in_pieces<FailingWriter>(input, "",
                                                     [&](std::span<const std::string_view>) {
                                                         if (++writes == 3)
                                                             throw std::runtime_error("disk full");
                                                     },
                                                     {workers, TransactionRecord::size, 1}),
                     std::runtime_error)
            << workers;
        EXPECT_EQ(writes, 3) << workers;
    }
}

// A machine that will not start as many threads as asked: the pieces are
// formatted on those that started, and the text is the same. The child may
// map only a little more than it has: each thread's stack takes 8 MiB.
TEST(Pieces, ThreadsThatCannotStartLeaveTheWorkToThoseThatDid) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps far more than the limit leaves";
#else
    // Built before the fork, so the child has the open input and the expected text without needing
    // memory for them under the limit.
    const DamagedMaster master;
    const RecordFile& input = master.input;
    const std::string& expected = master.journal;
    // The limit holds for a whole process and lowers the hard limit too, so it is set in a child,
    // leaving the other tests as they were.
    const pid_t child = ::fork();
    if (child == 0) {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        // The first field of statm is the mapped size in pages. Adding 20 MiB leaves room for two
        // stacks of 8 MiB at most, since a third would need 24, while 64 workers are asked for.
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (20 << 20);
        const rlimit limit{room, room};
        // The exit code tells the parent what happened: 3 for no limit set, 2 for an exception, 1
        // for different text, 0 for success. Leaving by _exit runs no destructors, so the folder
        // the parent still uses is not touched by the child's copy.
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        try {
            Writes writes;
            in_pieces<JournalWriter>(input, {64, 2 * TransactionRecord::size, 1}, writes);
            ::_exit(writes.all() == expected ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exception escaping a thread would abort the child, which shows up here as a signal and
    // not as an exit code.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace px
