// A write that fails and cannot be taken back either (every file call
// failing from some point on): the screen says that the transaction will be
// completed at the next start, and the next start says once what it
// completed, so nobody enters it twice. An edit whose write fails is taken
// back whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "platform/data_folder.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"
#include "text/numbers.h"

namespace px {
namespace {

// Lets everything go until the journal is on disk; from the first record
// written on, every change of a file fails with EIO (a disk gone).
bool disk_gone = false;
int fails_after_journal(FileOp op, const std::filesystem::path& path) {
    if (op == FileOp::write && path.filename() == "MASTER.DAT") disk_gone = true;
    return disk_gone && op != FileOp::read ? EIO : 0;
}

std::string smith(const std::string& balance) {
    return account_record({.last = "SMITH", .first = "JOHN", .balance = balance});
}

TEST(TransactionLeft, APaymentLeftInTheJournalSaysSoAndTheNextStartNamesItOnce) {
    Shop shop;
    shop.dir.write("NAMES.DAT", smith("100"));
    shop.dir.write(
        "MASTER.DAT",
        transaction_record({.first = "JOHN", .last = "SMITH", .charge = "100", .balance = "100"}));
    shop.fake.line("SMITH").line("JOHN").type("TP").line("40");
    disk_gone = false;
    set_file_hook(fails_after_journal);
    std::string shown;
    shop.fake.on_wait = [&](int) { shown += shop.fake.dump(); };
    shop.run(lookup_account, enter_main_menu);
    shop.fake.type(" ");
    shop.run(show_failure, enter_main_menu);
    shown += shop.fake.dump();
    set_file_hook(nullptr);
    EXPECT_NE(shown.find("CANNOT WRITE"), std::string::npos) << shown;
    EXPECT_NE(shown.find("THE TRANSACTION WILL BE COMPLETED WHEN PETALYX STARTS AGAIN"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(std::filesystem::exists(shop.dir / "PETALYX.JNL"));

    // The next start completes it and says what it was, once.
    FakePlatform next(shop.dir.path());
    std::string at_start;
    next.on_wait = [&](int) { at_start += next.dump(); };
    next.type(" ");
    ASSERT_TRUE(open_data_folder(next, "PETALYX"));
    release_data_folder();
    EXPECT_NE(at_start.find("THE LAST TRANSACTION WAS CUT OFF AND IS NOW COMPLETED"),
              std::string::npos)
        << at_start;
    EXPECT_NE(at_start.find("PAY ON ACCT. 40 FOR JOHN SMITH OF 03-15-1994"), std::string::npos)
        << at_start;
    EXPECT_EQ(shop.dir.read("MASTER.DAT").size(), 2 * TransactionRecord::size);
    EXPECT_EQ(text_to_number(AccountRecord::decode(shop.dir.read("NAMES.DAT")).balance), 60);
    FakePlatform again(shop.dir.path());
    ASSERT_TRUE(open_data_folder(again, "PETALYX"));  // no key: nothing more to say
    release_data_folder();
}

int refuse_journal_removal(FileOp op, const std::filesystem::path& path) {
    return op == FileOp::remove && path.filename() == "PETALYX.JNL" ? EACCES : 0;
}

// The payment is stored, but its journal cannot be removed: the log says
// so, and the next start says the transaction is stored (not that it was
// cut off), writes nothing twice and removes the journal.
TEST(TransactionLeft, AJournalLeftAfterItsTransactionWasStoredIsSaidToBeStored) {
    Shop shop;
    shop.dir.write("NAMES.DAT", smith("100"));
    shop.dir.write(
        "MASTER.DAT",
        transaction_record({.first = "JOHN", .last = "SMITH", .charge = "100", .balance = "100"}));
    shop.fake.line("SMITH").line("JOHN").type("TP").line("40");
    set_file_hook(refuse_journal_removal);
    std::string shown;
    shop.fake.on_wait = [&](int) { shown += shop.fake.dump(); };
    shop.run(lookup_account, enter_main_menu);
    set_file_hook(nullptr);
    EXPECT_EQ(shown.find("CANNOT"), std::string::npos) << shown;
    EXPECT_TRUE(std::filesystem::exists(shop.dir / "PETALYX.JNL"));
    EXPECT_NE(shop.dir.read("PETALYX.LOG")
                  .find("PETALYX Cannot erase PETALYX.JNL: Permission denied; the transaction is "
                        "stored and the next start removes it\n"),
              std::string::npos)
        << shop.dir.read("PETALYX.LOG");
    const std::string master = shop.dir.read("MASTER.DAT"), names = shop.dir.read("NAMES.DAT");
    EXPECT_EQ(master.size(), 2 * TransactionRecord::size);

    FakePlatform next(shop.dir.path());
    std::vector<std::string> rows;
    next.on_wait = [&](int) {
        for (int r : {9, 11, 13}) rows.push_back(next.row(r));
    };
    next.type(" ");
    ASSERT_TRUE(open_data_folder(next, "PETALYX"));
    release_data_folder();
    EXPECT_EQ(rows, (std::vector<std::string>{
                        std::string(24, ' ') + "THE LAST TRANSACTION IS STORED",
                        std::string(17, ' ') + "PAY ON ACCT. 40 FOR JOHN SMITH OF 03-15-1994",
                        std::string(18, ' ') + "IT IS IN THE FILES: DO NOT ENTER IT AGAIN"}));
    EXPECT_FALSE(std::filesystem::exists(shop.dir / "PETALYX.JNL"));
    EXPECT_EQ(shop.dir.read("MASTER.DAT"), master);
    EXPECT_EQ(shop.dir.read("NAMES.DAT"), names);
    EXPECT_NE(shop.dir.read("PETALYX.LOG")
                  .find("A transaction stored by the last run had left its PETALYX.JNL; it is "
                        "removed: PAY ON ACCT. 40 FOR JOHN SMITH OF 03-15-1994\n"),
              std::string::npos)
        << shop.dir.read("PETALYX.LOG");
}

// The flush of an edit refused once: the record on disk is the old one, and
// the screen names the failure.
int names_flushes = 0;
int refuse_names_flush(FileOp op, const std::filesystem::path& path) {
    return op == FileOp::flush && path.filename() == "NAMES.DAT" && ++names_flushes == 1 ? EIO : 0;
}

TEST(TransactionLeft, AnEditWhoseFlushFailsIsTakenBack) {
    Shop shop;
    const std::string before = smith("100");
    shop.dir.write("NAMES.DAT", before);
    shop.fake.line("SMITH").line("JOHN").line("D").line("217 555 9999").line("X");
    names_flushes = 0;
    set_file_hook(refuse_names_flush);
    std::string shown;
    shop.fake.on_wait = [&](int) { shown += shop.fake.dump(); };
    shop.run(edit_account, enter_main_menu);
    shop.fake.type(" ");
    shop.run(show_failure, enter_main_menu);
    shown += shop.fake.dump();
    set_file_hook(nullptr);
    EXPECT_NE(shown.find("CANNOT WRITE NAMES.DAT: INPUT/OUTPUT ERROR"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("WHEN PETALYX STARTS AGAIN"), std::string::npos) << shown;
    EXPECT_EQ(shop.dir.read("NAMES.DAT"), before);
    EXPECT_FALSE(std::filesystem::exists(shop.dir / "PETALYX.JNL"));
}

}  // namespace
}  // namespace px
