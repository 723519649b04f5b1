// A terminal's write never goes through a data file that was replaced
// under it. A clerk waits at the card while PETALYX.LCK is removed; a
// program started meanwhile finds nobody in and runs a whole-file job: the
// statement run renumbers NAMES.DAT, ANNUVO rewrites MASTER.DAT, each by
// renaming a new file over the old one. The clerk's payment, order, new
// account, edit or deletion then goes into the files at their names, on
// the account as it is there, or nothing is written.
//
// And once a transaction is stored, a failure after it (its record read
// back) says that it is stored, so nobody enters it again.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "petalyx/utilities.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "store/records.h"
#include "support/crash.h"
#include "support/job_checks.h"
#include "support/petalyx_harness.h"
#include "support/petalyx_jobs.h"
#include "text/failure.h"
#include "text/money.h"
#include "text/numbers.h"
#include "text/text_case.h"

namespace px {
namespace {

using A = AccountRecord;
using T = TransactionRecord;

std::string account_of(const std::string& last, const std::string& first,
                       const std::string& balance) {
    AccountRecord a;
    a.last_name = last;
    a.first_name = first;
    a.street = "1 ELM ST";
    a.city_state = "SPRINGFIELD IL";
    a.zip = "60000";
    a.phone = "217 555 0100";
    a.flag = " ";
    a.balance = balance;
    return a.encode();
}

std::string order_of(const std::string& last, const std::string& first, const std::string& charge,
                     const std::string& description, const std::string& payment = "0",
                     const std::string& balance = "") {
    TransactionRecord t;
    t.first_name = first;
    t.last_name = last;
    t.charge = charge;
    t.tax = "0";
    t.delivery = "0";
    t.payment = payment;
    t.quantity = "1";
    t.description = description;
    t.status = " ";
    t.date = "03-15-1994";
    t.balance = charge;
    if (!balance.empty()) t.balance = balance;
    return t.encode();
}

const std::string smith = account_of("SMITH", "JOHN", "30");
const std::string adams = account_of("ADAMS", "ANN", "0");
const std::string smith_roses = order_of("SMITH", "JOHN", "30", "ROSES");
const std::string adams_ferns = order_of("ADAMS", "ANN", "12", "FERNS");
const std::string adams_paid = order_of("ADAMS", "ANN", "0", "PAY ON ACCT.", "12", "0");

// What the whole-file job of the other terminal leaves. The statement run:
// NAMES.DAT in name order, SMITH JOHN now record 2. ANNUVO: MASTER.DAT
// without ADAMS ANN's paid-up year, SMITH JOHN's order now record 1.
struct Replacement {
    const char* job;
    std::string names;   // "" : NAMES.DAT stays
    std::string master;  // "" : MASTER.DAT stays
};
const std::vector<Replacement> replacements = {
    {"statement run", adams + smith, ""},
    {"ANNUVO", "", smith_roses},
    {"both", adams + smith, smith_roses},
};

// SMITH JOHN owes 30.00; this terminal holds the shop shared (as PETALYX
// at a counter does) while the clerk works at the card.
struct Counter : Shop {
    Counter() {
        dir.write("NAMES.DAT", smith + adams);
        dir.write("MASTER.DAT", adams_ferns + adams_paid + smith_roses);
        EXPECT_EQ(try_lock_data_folder(dir.path(), "PETALYX at the counter\n").state,
                  LockAttempt::State::held);
    }
    ~Counter() { release_data_folder(); }

    // At the first key wait whose screen shows `when`: the lock file
    // removed, and the job's new files renamed over the old ones.
    void replaced_at(const std::string& when, const Replacement& r) {
        fake.on_wait = [this, when, r, done = false](int) mutable {
            shown += fake.dump();
            if (done || fake.dump().find(when) == std::string::npos) return;
            done = true;
            std::filesystem::remove(dir / "PETALYX.LCK");
            if (!r.names.empty()) replace("NAMES.DAT", r.names);
            if (!r.master.empty()) replace("MASTER.DAT", r.master);
        };
    }
    void replace(const std::string& name, const std::string& bytes) {
        dir.write(name + ".NEW", bytes);
        std::filesystem::rename(dir / (name + ".NEW"), dir / name);
    }
    std::vector<std::string> records(const std::string& file, std::size_t size) const {
        std::vector<std::string> out;
        const std::string bytes = dir.read(file);
        for (std::size_t at = 0; at + size <= bytes.size(); at += size)
            out.push_back(bytes.substr(at, size));
        return out;
    }
    // The account of these names in NAMES.DAT as it is at its name.
    AccountRecord account(const std::string& last, const std::string& first) const {
        for (const std::string& r : records("NAMES.DAT", A::size)) {
            const AccountRecord a = A::decode(r);
            if (a.last_name == fit_left(last, 18) && a.first_name == fit_left(first, 18)) return a;
        }
        ADD_FAILURE() << last << " " << first << " is not in NAMES.DAT";
        return {};
    }
    // What the check compares: the balance his transactions give.
    Money balance_of_transactions(const std::string& last, const std::string& first) const {
        Money total;
        const AccountNames own = AccountNames::of(account(last, first));
        for (const std::string& r : records("MASTER.DAT", T::size)) {
            if (!own.owns(r)) continue;
            const T t = T::decode(r);
            total +=
                read_money(t.charge, Precision::double_) - read_money(t.payment, Precision::single);
        }
        return total;
    }
    std::string shown;
};

// The reproducer: 20 paid on 30 while the files were replaced. The payment
// and its balance of 10 are in the files at their names, his stored
// balance is the one his transactions give, nobody else's record changed.
TEST(ReplacedFiles, APaymentAfterAWholeFileJobReplacedTheFilesGoesIntoTheNewOnes) {
    for (const Replacement& r : replacements) {
        SCOPED_TRACE(r.job);
        Counter shop;
        shop.replaced_at("ENTER PAYMENT AMT", r);
        shop.fake.line("SMITH").line("JOHN").type("TP").line("20");
        shop.run(lookup_account, enter_main_menu);
        shop.shown += shop.fake.dump();
        EXPECT_NE(shop.shown.find("New Balance =    10.00"), std::string::npos) << shop.shown;
        const auto master = shop.records("MASTER.DAT", T::size);
        ASSERT_FALSE(master.empty());
        const T paid = T::decode(master.back());
        EXPECT_EQ(paid.last_name, fit_left("SMITH", 18));
        EXPECT_EQ(paid.description, fit_left("PAY ON ACCT.", 30));
        EXPECT_EQ(read_money(paid.balance, Precision::single), Money::cents(1000));
        EXPECT_EQ(master.size(), (r.master.empty() ? 3u : 1u) + 1);
        const A now = shop.account("SMITH", "JOHN");
        EXPECT_EQ(read_money(now.balance, Precision::single), Money::cents(1000));
        EXPECT_EQ(shop.balance_of_transactions("SMITH", "JOHN"), Money::cents(1000));
        EXPECT_EQ(shop.account("ADAMS", "ANN").encode(), adams);
        EXPECT_FALSE(std::filesystem::exists(shop.dir / "PETALYX.JNL"));
    }
}

// An order the same: 2 at 10 with 5 % tax, 21.00 on his 30.
TEST(ReplacedFiles, AnOrderAfterAWholeFileJobReplacedTheFilesGoesIntoTheNewOnes) {
    for (const Replacement& r : replacements) {
        SCOPED_TRACE(r.job);
        Counter shop;
        shop.replaced_at("LESS PAYMENT OF", r);
        shop.fake.line("SMITH").line("JOHN").type("TO");
        shop.fake.line("2").line("TULIPS").line("N").line("10").line("0").line("0");
        shop.fake.type("Y").type("N");
        shop.run(lookup_account, enter_main_menu);
        const T ordered = T::decode(shop.records("MASTER.DAT", T::size).back());
        EXPECT_EQ(ordered.description, fit_left("TULIPS", 30));
        EXPECT_EQ(read_money(ordered.balance, Precision::single), Money::cents(5100));
        EXPECT_EQ(read_money(shop.account("SMITH", "JOHN").balance, Precision::single),
                  Money::cents(5100));
        EXPECT_EQ(shop.balance_of_transactions("SMITH", "JOHN"), Money::cents(5100));
    }
}

// The new files tell another story: his account gone from NAMES.DAT writes
// nothing; a balance they changed is shown and asked about first, as when
// another terminal changed it.
TEST(ReplacedFiles, ReplacedFilesThatChangedTheAccountAreAskedAboutOrWriteNothing) {
    {
        SCOPED_TRACE("account gone");
        Counter shop;
        shop.replaced_at("ENTER PAYMENT AMT", {"", adams, ""});
        shop.fake.line("SMITH").line("JOHN").type("TP").line("20");
        shop.run(lookup_account, enter_main_menu);
        EXPECT_NE(
            shop.shown.find("THE ACCOUNT WAS CHANGED AT ANOTHER TERMINAL: NOTHING WAS WRITTEN"),
            std::string::npos)
            << shop.shown;
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), adams_ferns + adams_paid + smith_roses);
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), adams);
    }
    for (const char* answer : {"Y", "N"}) {
        SCOPED_TRACE(std::string("balance changed, answered ") + answer);
        Counter shop;
        const std::string master = smith_roses + order_of("SMITH", "JOHN", "5", "CARD", "0", "35");
        shop.replaced_at("ENTER PAYMENT AMT", {"", "", master});
        shop.fake.line("SMITH").line("JOHN").type("TP").line("20").type(answer);
        shop.run(lookup_account, enter_main_menu);
        EXPECT_NE(shop.shown.find(
                      "BALANCE CHANGED AT ANOTHER TERMINAL: NOW    35.00  AFTER THIS    15.00"),
                  std::string::npos)
            << shop.shown;
        if (std::string(answer) == "Y") {
            EXPECT_EQ(shop.records("MASTER.DAT", T::size).size(), 3u);
            EXPECT_EQ(shop.balance_of_transactions("SMITH", "JOHN"), Money::cents(1500));
            EXPECT_EQ(read_money(shop.account("SMITH", "JOHN").balance, Precision::single),
                      Money::cents(1500));
        } else {
            EXPECT_EQ(shop.dir.read("MASTER.DAT"), master);
        }
    }
}

// The other writers of a terminal: a new account with its first order, an
// edit and a deletion, each into the files at their names.
TEST(ReplacedFiles, ANewAccountAnEditAndADeletionGoIntoTheFilesAtTheirNames) {
    for (const Replacement& r : replacements) {
        SCOPED_TRACE(std::string("new account, ") + r.job);
        Counter shop;
        shop.replaced_at("DOES EVERYTHING LOOK OK", r);
        shop.lines({"JONES", "MARY", "Y", "4 PINE RD", "DECATUR", "62521", "217 555 9876", "1",
                    "SPRAY", "N", "40", "0", "0", "Y"});
        shop.run(lookup_account, enter_main_menu);
        const auto names = shop.records("NAMES.DAT", A::size);
        const auto master = shop.records("MASTER.DAT", T::size);
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(A::decode(names.back()).last_name, fit_left("JONES", 18));
        EXPECT_EQ(names[0] + names[1], r.names.empty() ? smith + adams : r.names);
        ASSERT_EQ(master.size(), (r.master.empty() ? 3u : 1u) + 1);
        EXPECT_EQ(T::decode(master.back()).last_name, fit_left("JONES", 18));
    }
    {
        SCOPED_TRACE("edit");
        Counter shop;
        shop.replaced_at("ENTER LETTER OF ITEM TO EDIT", replacements[0]);
        shop.fake.line("SMITH").line("JOHN").line("D").line("217 555 9999").line("X");
        shop.run(edit_account, enter_main_menu);
        const auto names = shop.records("NAMES.DAT", A::size);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], adams);
        EXPECT_EQ(A::decode(names[1]).phone, fit_left("217 555 9999", 12));
        EXPECT_EQ(A::decode(names[1]).last_name, fit_left("SMITH", 18));
    }
    {
        SCOPED_TRACE("deletion");
        Counter shop;
        shop.replaced_at("(Y/N) ?", replacements[0]);
        shop.fake.line("SMITH").line("JOHN").type("Y").type("Y").type("k");
        shop.run(delete_account, enter_main_menu);
        const auto names = shop.records("NAMES.DAT", A::size);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], adams);
        EXPECT_TRUE(is_deleted_account(names[1])) << names[1];
        EXPECT_EQ(A::decode(names[1]).last_name, fit_left("SMITH", 18));
    }
}

// Below every writer: the journal's write refuses a file that is no longer
// at its name, before anything is written, and says why.
TEST(ReplacedFiles, TheJournalRefusesAFileReplacedSinceItWasOpened) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "replaced");
        TempDir dir;
        dir.write("NAMES.DAT", smith);
        dir.write("MASTER.DAT", smith_roses);
        RecordFile names(dir / "NAMES.DAT", A::size);
        RecordFile master(dir / "MASTER.DAT", T::size);
        EXPECT_TRUE(names.is_at_its_name());
        std::filesystem::remove(dir / "NAMES.DAT");
        if (!removed) dir.write("NAMES.DAT", adams);
        EXPECT_FALSE(names.is_at_its_name());
        EXPECT_TRUE(master.is_at_its_name());
        try {
            write_records_together(dir.path(), {{&master, 2, smith_roses}, {&names, 1, smith}});
            ADD_FAILURE() << "written through a replaced file";
        } catch (const FileFailure& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "Cannot write NAMES.DAT: it was replaced by another program since it was "
                      "opened; nothing was written");
        }
        EXPECT_EQ(dir.read("MASTER.DAT"), smith_roses);
        EXPECT_FALSE(std::filesystem::exists(dir / "PETALYX.JNL"));
        if (!removed) {
            EXPECT_EQ(dir.read("NAMES.DAT"), adams);
        }
    }
}

// Stored means said: the read of MASTER.DAT just after a payment or an
// order is stored fails (EIO, EACCES). The screen says it is stored and not
// to enter it again, with the failure's own words; it is there once.
TEST(ReplacedFiles, AFailureAfterATransactionIsStoredSaysItIsStored) {
    struct Case {
        const char* what;
        std::function<void(FakePlatform&)> keys;
        const char* description;
    };
    const std::vector<Case> cases = {
        {"PAYMENT", [](FakePlatform& f) { f.type("TP").line("20"); }, "PAY ON ACCT."},
        {"ORDER",
         [](FakePlatform& f) {
             f.type("TO").line("2").line("TULIPS").line("N").line("10").line("0").line("0");
             f.type("Y").type("N");
         },
         "TULIPS"},
    };
    for (const Case& c : cases) {
        // The reads up to the first one of MASTER.DAT after the journal of
        // the transaction is removed (it is stored from there).
        int read_after_stored = 0;
        {
            Counter probe;
            probe.fake.line("SMITH").line("JOHN");
            c.keys(probe.fake);
            const std::vector<SeenOp> ops =
                file_operations_of([&] { probe.run(lookup_account, enter_main_menu); });
            bool stored = false;
            int reads = 0;
            for (const SeenOp& op : ops) {
                if (op.op == FileOp::remove && op.file == "PETALYX.JNL") stored = true;
                if (op.op != FileOp::read) continue;
                ++reads;
                if (stored && op.file == "MASTER.DAT") {
                    read_after_stored = reads;
                    break;
                }
            }
        }
        ASSERT_GT(read_after_stored, 0) << c.what << ": no read of MASTER.DAT after it is stored";
        for (const int err : {EIO, EACCES}) {
            SCOPED_TRACE(std::string(c.what) + " " + reason_of(err));
            Counter shop;
            shop.fake.line("SMITH").line("JOHN");
            c.keys(shop.fake);
            shop.fake.on_wait = [&](int) { shop.shown += shop.fake.dump(); };
            run_failing_at(
                read_after_stored, err, [&] { shop.run(lookup_account, enter_main_menu); },
                Counted::reads);
            shop.shown += shop.fake.dump();
            EXPECT_NE(
                shop.shown.find("THE " + std::string(c.what) + " IS STORED; DO NOT ENTER IT AGAIN"),
                std::string::npos)
                << shop.shown;
            EXPECT_NE(shop.shown.find("CANNOT READ MASTER.DAT: " + upper(reason_of(err))),
                      std::string::npos)
                << shop.shown;
            const auto master = shop.records("MASTER.DAT", T::size);
            ASSERT_EQ(master.size(), 4u);
            EXPECT_EQ(T::decode(master.back()).description, fit_left(c.description, 30));
        }
    }
}

// The same over every read and every file change of the jobs that store a
// transaction, each failed with ENOSPC, EIO, EROFS, EDQUOT and EACCES: a
// run that ends with the transaction on disk and a failure on the screen
// also says that it is stored (or that it is kept to be completed).
TEST(ReplacedFiles, NoTransactionIsStoredButShownAsFailedAtAnyFault) {
    for (const Job& job : petalyx_jobs()) {
        if (job.name != "new account" && job.name != "payment" && job.name != "order" &&
            job.name != "three orders in a row")
            continue;
        for (const Counted counted : {Counted::changes, Counted::reads}) {
            Job failing = job;
            failing.run = [](const TempDir& dir, const std::string& keys) {
                return run_petalyx_with_keys(dir, keys, true);
            };
            const FaultFigures figures =
                check_every_fault(failing, counted, [](const std::string& screens, int err) {
                    return upper(screens).find(upper(reason_of(err))) != std::string::npos;
                });
            EXPECT_GT(figures.faults, 0) << job.name;
            EXPECT_EQ(figures.wrong_reports, 0) << job.name;
            EXPECT_EQ(figures.stored_shown_failed, 0)
                << job.name << (counted == Counted::reads ? " (reads)" : " (changes)");
        }
    }
}

}  // namespace
}  // namespace px
