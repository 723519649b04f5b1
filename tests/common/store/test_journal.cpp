// Transactions of several records: the journal's own form, both records or
// neither after a kill at every file operation, nothing written after a
// failure at any of them, and what the next start does with a journal.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "store/data_folder.h"
#include "store/files.h"
#include "store/internal/journal.h"
#include "store/journal.h"
#include "store/records.h"
#include "support/crash.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace px {
namespace {

// Two files of small records, as a payment changes them: a record appended
// to the one, a record rewritten in the other.
struct Shop {
    TempDir dir;
    const std::string master = std::string(132, 'a') + std::string(132, 'b');
    const std::string names = std::string(129, 'S') + std::string(129, 'J');
    const std::string order = std::string(132, 'c');
    const std::string account = std::string(129, 'K');

    Shop() {
        dir.write("MASTER.DAT", master);
        dir.write("NAMES.DAT", names);
    }
    // The payment: MASTER.DAT record 3 appended, NAMES.DAT record 2 rewritten.
    void pay() const {
        RecordFile m(dir / "MASTER.DAT", 132), n(dir / "NAMES.DAT", 129);
        write_records_together(dir.path(), {{&m, 3, order}, {&n, 2, account}});
    }
    bool untouched() const {
        return dir.read("MASTER.DAT") == master && dir.read("NAMES.DAT") == names;
    }
    bool paid() const {
        return dir.read("MASTER.DAT") == master + order &&
               dir.read("NAMES.DAT") == names.substr(0, 129) + account;
    }
    bool journal_left() const { return std::filesystem::exists(dir / "PETALYX.JNL"); }
};

TEST(Journal, ATornOrAlteredJournalIsNeverTakenForAWholeOne) {
    const std::vector<JournalEntry> entries = {
        {"MASTER.DAT", 132, 264, 264, "", std::string(132, 'c')},
        {"NAMES.DAT", 129, 129, 258, std::string(129, 'J'), std::string(129, 'K')},
    };
    const std::string whole = encode_journal(entries);
    ASSERT_EQ(decode_journal(whole), entries);
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        ASSERT_FALSE(decode_journal(whole.substr(0, cut))) << "cut at " << cut;
    for (std::size_t at = 0; at < whole.size(); at += 7) {
        std::string altered = whole;
        altered[at] ^= 0x20;
        EXPECT_FALSE(decode_journal(altered)) << "byte " << at;
    }
    // A journal may only name a file of the data folder.
    for (const char* name : {"../NAMES.DAT", "/etc/passwd", ".NAMES", ""}) {
        std::vector<JournalEntry> elsewhere = entries;
        elsewhere[0].file = name;
        EXPECT_FALSE(decode_journal(encode_journal(elsewhere))) << name;
    }
}

TEST(Journal, KilledAtEveryFileOperationBothRecordsOrNeither) {
    Shop probe;
    const int steps = count_file_operations([&] { probe.pay(); });
    // The journal written, flushed and its name made durable; the two
    // records written and flushed; the journal removed.
    EXPECT_EQ(steps, 8);
    int untouched = 0, paid = 0;
    for (int n = 1; n <= steps + 1; ++n) {
        Shop shop;
        const CrashRun run = run_killed_at(n, [&] { shop.pay(); });
        EXPECT_EQ(run.killed, n <= steps) << n;
        // What the next start of any program does first.
        replay_journal(shop.dir.path());
        EXPECT_TRUE(shop.untouched() || shop.paid()) << "killed at " << n;
        EXPECT_FALSE(shop.journal_left()) << n;
        untouched += shop.untouched();
        paid += shop.paid();
    }
    // Killed before the journal was written: nothing; once it is there
    // (a kill leaves written bytes to the system): everything.
    EXPECT_EQ(untouched, 1);
    EXPECT_EQ(paid, steps);
}

TEST(Journal, AFailureAtAnyOperationWritesNothingNowOrAtTheNextStart) {
    Shop probe;
    const int steps = count_file_operations([&] { probe.pay(); });
    for (int err : {ENOSPC, EIO}) {
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE("failing operation " + std::to_string(n) + " with " + reason_of(err));
            Shop shop;
            bool failed = false;
            try {
                run_failing_at(n, err, [&] { shop.pay(); });
            } catch (const FileFailure& failure) {
                failed = true;
                EXPECT_NE(std::string(failure.what()).find(": " + reason_of(err)),
                          std::string::npos)
                    << failure.what();
            }
            replay_journal(shop.dir.path());
            if (n == steps) {
                // Only the journal's removal failed: the payment is written.
                EXPECT_FALSE(failed);
                EXPECT_TRUE(shop.paid());
            } else {
                EXPECT_TRUE(failed);
                EXPECT_TRUE(shop.untouched());
            }
            EXPECT_FALSE(shop.journal_left());
        }
    }
}

TEST(Journal, TheRecordsAreOnDiskBeforeTheJournalGoesAndItBeforeThem) {
    Shop shop;
    const std::vector<SeenOp> ops = file_operations_of([&] { shop.pay(); });
    const std::string folder = shop.dir.path().filename().string();
    const std::vector<SeenOp> expected = {
        {FileOp::read, "MASTER.DAT"},   {FileOp::read, "NAMES.DAT"},
        {FileOp::write, "PETALYX.JNL"}, {FileOp::flush, "PETALYX.JNL"},
        {FileOp::flush, folder},        {FileOp::write, "MASTER.DAT"},
        {FileOp::write, "NAMES.DAT"},   {FileOp::flush, "MASTER.DAT"},
        {FileOp::flush, "NAMES.DAT"},   {FileOp::remove, "PETALYX.JNL"},
    };
    EXPECT_EQ(ops, expected);
}

TEST(Journal, TheNextStartCompletesAWholeJournalAndDropsOneThatNoLongerFits) {
    const std::vector<JournalEntry> payment = {
        {"MASTER.DAT", 132, 264, 264, "", std::string(132, 'c')},
        {"NAMES.DAT", 129, 129, 258, std::string(129, 'J'), std::string(129, 'K')},
    };
    {
        // Cut off after the first record: the second is written now.
        Shop shop;
        shop.dir.write("MASTER.DAT", shop.master + shop.order);
        shop.dir.write("PETALYX.JNL", encode_journal(payment));
        EXPECT_EQ(replay_journal(shop.dir.path()), Replay::completed);
        EXPECT_TRUE(shop.paid());
        EXPECT_FALSE(shop.journal_left());
        EXPECT_EQ(replay_journal(shop.dir.path()), Replay::none);
    }
    {
        // NAMES.DAT was put in a new order since: record 2 is someone else.
        Shop shop;
        const std::string reordered = shop.names.substr(129) + shop.names.substr(0, 129);
        shop.dir.write("NAMES.DAT", reordered);
        shop.dir.write("PETALYX.JNL", encode_journal(payment));
        EXPECT_EQ(replay_journal(shop.dir.path()), Replay::stale);
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), reordered);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), shop.master);
        EXPECT_FALSE(shop.journal_left());
    }
    {
        // MASTER.DAT was rebuilt shorter since.
        Shop shop;
        shop.dir.write("MASTER.DAT", shop.master.substr(0, 132));
        shop.dir.write("PETALYX.JNL", encode_journal(payment));
        EXPECT_EQ(replay_journal(shop.dir.path()), Replay::stale);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), shop.master.substr(0, 132));
    }
    {
        // A torn journal, and a journal name planted as a link.
        Shop shop, elsewhere;
        const std::string whole = encode_journal(payment);
        shop.dir.write("PETALYX.JNL", whole.substr(0, whole.size() - 3));
        EXPECT_EQ(replay_journal(shop.dir.path()), Replay::torn);
        EXPECT_TRUE(shop.untouched());
        elsewhere.dir.write("TARGET", whole);
        std::filesystem::create_symlink(elsewhere.dir / "TARGET", shop.dir / "PETALYX.JNL");
        EXPECT_EQ(replay_journal(shop.dir.path()), Replay::torn);
        EXPECT_TRUE(shop.untouched());
        EXPECT_EQ(elsewhere.dir.read("TARGET"), whole);
        EXPECT_FALSE(shop.journal_left());
    }
}

// ---------------------------------------------------------------------------
// Whole files replaced together: new files prepared beside the old ones, a
// journal naming them, the renames.

struct TwoFiles {
    TempDir dir;
    const std::string old_master = std::string(264, 'a'), old_names = std::string(258, 'S');
    const std::string new_master = std::string(264, 'z'), new_names = std::string(258, 'P');
    TwoFiles() {
        dir.write("MASTER.DAT", old_master);
        dir.write("NAMES.DAT", old_names);
    }
    void replace(Together& reached) const {
        reached = Together::none;
        FileReplacement master(dir / "MASTER.DAT"), names(dir / "NAMES.DAT");
        master.write(new_master);
        names.write(new_names);
        replace_files_together(dir.path(), {&master, &names}, reached);
    }
    bool old() const {
        return dir.read("MASTER.DAT") == old_master && dir.read("NAMES.DAT") == old_names;
    }
    bool replaced() const {
        return dir.read("MASTER.DAT") == new_master && dir.read("NAMES.DAT") == new_names;
    }
    // Nothing but the two files (and what the next start keeps).
    bool tidy() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename() != "MASTER.DAT" && entry.path().filename() != "NAMES.DAT")
                return false;
        return true;
    }
    void next_start() const {
        replay_journal(dir.path());
        remove_stale_temporaries(dir.path());
    }
};

TEST(JournalOfReplacements, ATornOrAlteredOneIsNeverTakenForAWholeOne) {
    const std::vector<ReplacementEntry> entries = {{"MASTER.DAT", ".4242-1.tmp", 264},
                                                   {"NAMES.DAT", ".4242-2.tmp", 258}};
    const std::string whole = encode_replacements(entries);
    ASSERT_EQ(decode_replacements(whole), entries);
    EXPECT_FALSE(decode_journal(whole)) << "not a journal of records";
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        ASSERT_FALSE(decode_replacements(whole.substr(0, cut))) << "cut at " << cut;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string altered = whole;
        altered[at] ^= 0x20;
        EXPECT_FALSE(decode_replacements(altered)) << "byte " << at;
    }
    // Only files of the data folder, and only new files of a replacement's
    // own form: nothing else can be renamed by a planted journal.
    struct Case {
        std::string file, suffix;
    };
    for (const Case& c : {Case{"../NAMES.DAT", ".1-1.tmp"}, Case{"/etc/passwd", ".1-1.tmp"},
                          Case{"NAMES.DAT", ""}, Case{"NAMES.DAT", "/../../x.tmp"},
                          Case{"NAMES.DAT", ".1-1.dat"}, Case{"NAMES.DAT", ".a-1.tmp"}}) {
        std::vector<ReplacementEntry> bad = entries;
        bad[1].file = c.file;
        bad[1].suffix = c.suffix;
        EXPECT_FALSE(decode_replacements(encode_replacements(bad))) << c.file << c.suffix;
    }
}

TEST(JournalOfReplacements, KilledAtEveryFileOperationBothFilesOrNeither) {
    TwoFiles probe;
    Together reached = Together::none;
    const int steps = count_file_operations([&] { probe.replace(reached); });
    // Both new files written and flushed; the journal written, flushed and
    // its name made durable; two renames, the folder flushed; the journal
    // removed.
    EXPECT_EQ(steps, 11);
    int old = 0, replaced = 0;
    for (int n = 1; n <= steps + 1; ++n) {
        TwoFiles files;
        const CrashRun run = run_killed_at(n, [&] { files.replace(reached); });
        EXPECT_EQ(run.killed, n <= steps) << n;
        files.next_start();
        EXPECT_TRUE(files.old() || files.replaced()) << "killed at " << n;
        EXPECT_TRUE(files.tidy()) << "killed at " << n;
        old += files.old();
        replaced += files.replaced();
    }
    // Killed before the journal was written: nothing; once it is there
    // (a kill leaves written bytes to the system): everything.
    EXPECT_EQ(old, 5);
    EXPECT_EQ(replaced, steps + 1 - 5);
}

TEST(JournalOfReplacements, AFailureSaysHowFarItGot) {
    TwoFiles probe;
    Together reached = Together::none;
    const int steps = count_file_operations([&] { probe.replace(reached); });
    for (int err : {ENOSPC, EIO}) {
        for (int n = 1; n <= steps; ++n) {
            SCOPED_TRACE("failing operation " + std::to_string(n) + " with " + reason_of(err));
            TwoFiles files;
            bool failed = false;
            try {
                run_failing_at(n, err, [&] { files.replace(reached); });
            } catch (const FileFailure& failure) {
                failed = true;
                EXPECT_NE(std::string(failure.what()).find(reason_of(err)), std::string::npos);
            }
            // Up to the first rename (8) nothing stays; the second rename
            // and the folder's flush leave the journal for the next start;
            // only the journal's removal failing is no failure.
            EXPECT_EQ(failed, n < steps);
            const Together expected = n <= 8      ? Together::none
                                      : n < steps ? Together::at_next_start
                                                  : Together::done;
            EXPECT_EQ(reached, expected);
            if (expected == Together::none) {
                EXPECT_TRUE(files.old() && files.tidy());
            }
            files.next_start();
            EXPECT_TRUE(expected == Together::none ? files.old() : files.replaced());
            EXPECT_TRUE(files.tidy());
        }
    }
}

TEST(JournalOfReplacements, TheNextStartRenamesWhatIsLeftAndDropsWhatDoesNotFit) {
    const std::string suffix = ".77-1.tmp", other = ".77-2.tmp";
    {
        // Killed after the first rename: the second is done now.
        TwoFiles files;
        files.dir.write("MASTER.DAT", files.new_master);
        files.dir.write("NAMES.DAT" + other, files.new_names);
        files.dir.write("PETALYX.JNL", encode_replacements({{"MASTER.DAT", suffix, 264},
                                                            {"NAMES.DAT", other, 258}}));
        EXPECT_EQ(replay_journal(files.dir.path()), Replay::completed);
        EXPECT_TRUE(files.replaced());
        EXPECT_TRUE(files.tidy());
    }
    {
        // A new file that is not the one the journal names (its size):
        // nothing is renamed, and the temporaries go at the start.
        TwoFiles files;
        files.dir.write("MASTER.DAT" + suffix, files.new_master);
        files.dir.write("NAMES.DAT" + other, files.new_names + "x");
        files.dir.write("PETALYX.JNL", encode_replacements({{"MASTER.DAT", suffix, 264},
                                                            {"NAMES.DAT", other, 258}}));
        EXPECT_EQ(replay_journal(files.dir.path()), Replay::stale);
        remove_stale_temporaries(files.dir.path());
        EXPECT_TRUE(files.old());
        EXPECT_TRUE(files.tidy());
    }
    {
        // A torn journal: nothing renamed.
        TwoFiles files;
        files.dir.write("MASTER.DAT" + suffix, files.new_master);
        const std::string whole = encode_replacements({{"MASTER.DAT", suffix, 264}});
        files.dir.write("PETALYX.JNL", whole.substr(0, whole.size() - 2));
        EXPECT_EQ(replay_journal(files.dir.path()), Replay::torn);
        remove_stale_temporaries(files.dir.path());
        EXPECT_TRUE(files.old());
        EXPECT_TRUE(files.tidy());
    }
    {
        // A data file kept elsewhere through a link: its new file is
        // beside the file the link points to, and the link stays.
        TempDir elsewhere;
        TwoFiles files;
        elsewhere.write("NAMES.REAL", files.old_names);
        std::filesystem::remove(files.dir / "NAMES.DAT");
        std::filesystem::create_symlink(elsewhere / "NAMES.REAL", files.dir / "NAMES.DAT");
        Together reached = Together::none;
        files.replace(reached);
        EXPECT_EQ(reached, Together::done);
        EXPECT_TRUE(files.replaced());
        EXPECT_TRUE(std::filesystem::is_symlink(files.dir / "NAMES.DAT"));
        EXPECT_EQ(elsewhere.read("NAMES.REAL"), files.new_names);
    }
}

}  // namespace
}  // namespace px
