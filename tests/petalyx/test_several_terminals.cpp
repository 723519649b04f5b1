// Several terminals on one shop: what a write reads again under the write
// lock (another terminal's transaction, edit, rename or new account since
// the lookup), and a stress run of worker processes, some killed, that take
// new accounts, orders, payments and edits through the real steps on one
// folder; afterwards every confirmed transaction is in MASTER.DAT exactly
// once and every stored balance is the one its transactions give.
//
// The short form runs here; the long form is tools/stress-terminals
// (PX_STRESS_PROCESSES, PX_STRESS_OPERATIONS, PX_STRESS_KILLS).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "store/records.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"
#include "text/money.h"
#include "text/numbers.h"

namespace px {
namespace {

using A = AccountRecord;
using T = TransactionRecord;

// Builds one encoded NAMES.DAT record. Only the names and the balance vary between accounts; the
// fixed address and phone let a test tell which fields a later write has changed.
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

// Builds one encoded MASTER.DAT record. The stored balance is simply the charge, even when a
// payment is given, so a test that needs a true running balance has to read it from a record the
// program itself wrote.
std::string order_of(const std::string& last, const std::string& first, const std::string& charge,
                     const std::string& description, const std::string& payment = "0") {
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
    return t.encode();
}

// Appends a record as another terminal does, with its new balance.
void other_terminal_writes(const TempDir& dir, const std::string& transaction, double record,
                           const std::string& account) {
    // Record numbers start at 1, so count() + 1 appends. The transaction goes in before the
    // account record is overwritten in place; the caller works out the new balance, as nothing is
    // added up here.
    RecordFile master(dir / "MASTER.DAT", T::size);
    master.write(master.count() + 1, transaction);
    RecordFile names(dir / "NAMES.DAT", A::size);
    names.write(record, account);
}

// SMITH JOHN owes 100 (one order); the card of his lookup is typed.
struct TwoCounters : Shop {
    TwoCounters() {
        dir.write("NAMES.DAT", account_of("SMITH", "JOHN", "100"));
        dir.write("MASTER.DAT", order_of("SMITH", "JOHN", "100", "ROSES"));
        // These two names are queued ahead of whatever the test types, so a test's own keys begin
        // on the card that the search brings up.
        fake.line("SMITH").line("JOHN");
    }
    // Runs `other` once, at the first key wait whose screen shows `when`;
    // every screen a key wait showed goes into `shown`.
    void meanwhile(const std::string& when, std::function<void()> other) {
        // The done flag lives in the closure, which is why the lambda is mutable. It is set before
        // other() runs, so the other counter's write happens once even though the awaited text may
        // stay on the screen for many key waits.
        fake.on_wait = [this, when, other, done = false](int) mutable {
            // Screens are gathered rather than compared at the end, because a notice such as the
            // changed balance has been replaced by later screens when the run stops.
            shown += fake.dump();
            if (done || fake.dump().find(when) == std::string::npos) return;
            done = true;
            other();
        };
    }
    // Reads the raw file instead of going through RecordFile, so the checks see the bytes as
    // stored. The loop bound leaves out an incomplete record at the end.
    std::vector<TransactionRecord> transactions() const {
        std::vector<TransactionRecord> out;
        const std::string bytes = dir.read("MASTER.DAT");
        for (std::size_t at = 0; at + T::size <= bytes.size(); at += T::size)
            out.push_back(T::decode(std::string_view(bytes).substr(at, T::size)));
        return out;
    }
    // Decodes the first record, which is the SMITH JOHN account in these tests. Decoded fields
    // keep their padding, hence the fit_left in comparisons with them.
    AccountRecord account() const { return A::decode(dir.read("NAMES.DAT").substr(0, A::size)); }
    std::string shown;
};

// The balance changed elsewhere is shown once, as it is now; the new
// balance only once stored, never the stale one worked on the card's 100.
TEST(SeveralTerminals, APaymentAfterAnOrderAtTheOtherCounterShowsTheNewBalanceFirst) {
    for (const char* answer : {"Y", "N"}) {
        SCOPED_TRACE(answer);
        TwoCounters shop;
        // While the clerk types the amount, 50 is ordered at the other counter.
        shop.meanwhile("ENTER PAYMENT AMT", [&] {
            other_terminal_writes(shop.dir, order_of("SMITH", "JOHN", "50", "LILIES"), 1,
                                  account_of("SMITH", "JOHN", "150"));
        });
        shop.fake.type("TP").line("40").type(answer);
        shop.run(lookup_account, enter_main_menu);
        EXPECT_NE(shop.shown.find(
                      "BALANCE CHANGED AT ANOTHER TERMINAL: NOW   150.00  AFTER THIS   110.00"),
                  std::string::npos)
            << shop.shown;
        shop.shown += shop.fake.dump();
        EXPECT_EQ(shop.shown.find("New Balance =    60.00"), std::string::npos) << shop.shown;
        const auto records = shop.transactions();
        if (std::string(answer) == "Y") {
            EXPECT_NE(shop.fake.dump().find("New Balance =   110.00"), std::string::npos)
                << shop.fake.dump();
            ASSERT_EQ(records.size(), 3u);
            EXPECT_EQ(records[1].description.substr(0, 6), "LILIES");
            EXPECT_EQ(records[2].description.substr(0, 12), "PAY ON ACCT.");
            EXPECT_EQ(text_to_number(records[2].balance), 110);
            EXPECT_EQ(text_to_number(shop.account().balance), 110);
        } else {
            // Nothing of this payment; the other counter's order stands.
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(text_to_number(shop.account().balance), 150);
        }
    }
}

TEST(SeveralTerminals, AnOrderConfirmedAfterAPaymentElsewhereStoresTheBalanceTheRecordsGive) {
    TwoCounters shop;
    shop.meanwhile("LESS PAYMENT OF", [&] {  // at the confirmation
        // A payment is a transaction with charge 0 and the amount in the payment field, marked P.
        // With 30 paid, the account stands at 70 when the order is written.
        TransactionRecord paid = T::decode(order_of("SMITH", "JOHN", "0", "PAY ON ACCT.", "30"));
        paid.status = "P";
        other_terminal_writes(shop.dir, paid.encode(), 1, account_of("SMITH", "JOHN", "70"));
    });
    // 2 at 10 with 5 % tax: 21.00 on the 100 the card showed.
    shop.fake.type("TO").line("2").line("TULIPS").line("N").line("10").line("0").line("0");
    // Y confirms the order, the second Y accepts the changed balance, and N declines a further
    // order. The result is 70 + 21 = 91, where the balance on the card would have led to 121.
    shop.fake.type("Y").type("Y").type("N");
    shop.run(lookup_account, enter_main_menu);
    EXPECT_NE(shop.shown.find("NOW    70.00  AFTER THIS    91.00"), std::string::npos)
        << shop.shown;
    const auto records = shop.transactions();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].description.substr(0, 6), "TULIPS");
    EXPECT_EQ(text_to_number(records[2].balance), 91);
    EXPECT_EQ(text_to_number(shop.account().balance), 91);
}

// The editor found the account with a balance of 100 and a blank flag. Writing that whole record
// back would undo the payment of 40, so the record is read again and just the edited phone is laid
// over it.
TEST(SeveralTerminals, AnEditWritesOnlyItsFieldsOntoTheRecordAsItIsNow) {
    TwoCounters shop;  // the editor's search takes the same two names
    shop.meanwhile("ENTER LETTER OF ITEM TO EDIT", [&] {
        AccountRecord paid = A::decode(account_of("SMITH", "JOHN", "60"));
        paid.flag = "P";
        other_terminal_writes(shop.dir, order_of("SMITH", "JOHN", "0", "PAY ON ACCT.", "40"), 1,
                              paid.encode());
    });
    // D picks the phone, and X leaves the editor. The new phone is exactly twelve characters, the
    // width of the field.
    shop.fake.line("D").line("217 555 9999").line("X");
    shop.run(edit_account, enter_main_menu);
    const AccountRecord now = shop.account();
    EXPECT_EQ(now.phone, fit_left("217 555 9999", 12));
    EXPECT_EQ(text_to_number(now.balance), 60);  // the payment is not undone
    EXPECT_EQ(now.flag, "P");
}

TEST(SeveralTerminals, AnAccountRenamedOrOpenedElsewhereMeanwhileGetsNothingWritten) {
    {
        SCOPED_TRACE("renamed while the payment was typed");
        TwoCounters shop;
        shop.meanwhile("ENTER PAYMENT AMT", [&] {
            RecordFile names(shop.dir / "NAMES.DAT", A::size);
            // The rename happens in place, so record 1 still exists and can still be written. The
            // names in it have to be compared with those looked up, or the payment would land on
            // SMYTH's account.
            names.write(1, account_of("SMYTH", "JOHN", "100"));
        });
        // Taken before the run. The other counter touches NAMES.DAT alone here, so any difference
        // in MASTER.DAT afterwards would come from the refused payment.
        const std::string master = shop.dir.read("MASTER.DAT");
        shop.fake.type("TP").line("40");
        shop.run(lookup_account, enter_main_menu);
        EXPECT_NE(
            shop.shown.find("THE ACCOUNT WAS CHANGED AT ANOTHER TERMINAL: NOTHING WAS WRITTEN"),
            std::string::npos)
            << shop.shown;
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), master);
        EXPECT_EQ(shop.account().last_name, fit_left("SMYTH", 18));
    }
    {
        SCOPED_TRACE("the same new account opened at both counters");
        Shop shop;
        shop.dir.write("NAMES.DAT", account_of("SMITH", "JOHN", "100"));
        shop.dir.write("MASTER.DAT", order_of("SMITH", "JOHN", "100", "ROSES"));
        shop.fake.on_wait = [&, done = false](int) mutable {
            // Acts while the clerk is being asked to confirm the new account, when the search for
            // ADAMS MARY has already found nothing. That earlier search therefore cannot be relied
            // on at the moment of writing.
            if (done || shop.fake.dump().find("DOES EVERYTHING LOOK OK") == std::string::npos)
                return;
            done = true;
            RecordFile names(shop.dir / "NAMES.DAT", A::size);
            names.write(names.count() + 1, account_of("ADAMS", "MARY", "26"));
            RecordFile master(shop.dir / "MASTER.DAT", T::size);
            master.write(master.count() + 1, order_of("ADAMS", "MARY", "26", "FERNS"));
        };
        shop.lines({"ADAMS", "MARY", "Y", "4 PINE RD", "DECATUR", "62521", "217 555 9876", "1",
                    "SPRAY", "N", "40", "0", "0", "Y"});
        shop.run(lookup_account, enter_main_menu);
        EXPECT_NE(shop.fake.dump().find(
                      "THIS ACCOUNT WAS OPENED AT ANOTHER TERMINAL: NOTHING WAS WRITTEN"),
                  std::string::npos)
            << shop.fake.dump();
        // Two records in each file are the SMITH ones from the setup and the ADAMS ones from the
        // other counter. A third would mean that the account had been opened twice.
        EXPECT_EQ(shop.dir.read("NAMES.DAT").size(), 2 * A::size);
        EXPECT_EQ(shop.dir.read("MASTER.DAT").size(), 2 * T::size);
    }
}

// ------------------------------------------------------------- stress run

int setting(const char* name, int delivered) {
    // atoi gives 0 for text that is not a number, so an unset, unreadable, zero or negative
    // setting falls back to the delivered figure.
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : delivered;
}

// With so few accounts the workers keep meeting on the same balance, which is the situation the
// run is meant to exercise.
constexpr int shared_accounts = 3;
std::string shared_last(int k) {
    return "COUNTER" + std::to_string(k);
}

// One worker: a terminal that holds the shop shared and takes `operations`
// random transactions through the real steps, noting each confirmed one in
// its own log once the step has returned.
[[noreturn]] void work(const std::filesystem::path& dir, int worker, int operations) {
    release_data_folder();
    if (try_lock_data_folder(dir, "worker " + std::to_string(worker) + "\n").state !=
        LockAttempt::State::held)
        ::_exit(3);
    std::ofstream log(dir / ("worker" + std::to_string(worker) + ".log"), std::ios::app);
    std::mt19937 random(static_cast<unsigned>(worker * 7919 + 17));
    for (int i = 0; i < operations; ++i) {
        FakePlatform fake(dir);
        Petalyx ctx(fake);
        load_settings(ctx);
        ctx.install_handler(show_failure);
        const std::string tag = "W" + std::to_string(worker) + "-" + std::to_string(i);
        const std::string last = shared_last(static_cast<int>(random() % shared_accounts));
        // Past its script: a changed balance is confirmed ("Y"), and no
        // further order ("N").
        fake.on_wait = [&](int) {
            if (fake.keys_left() > 0) return;
            const bool changed =
                fake.dump().find("BALANCE CHANGED AT ANOTHER TERMINAL") != std::string::npos;
            fake.type(changed ? "Y" : "N");
        };
        std::string noted;
        RunResult result{};
        switch (random() % 4) {
            case 0:  // a new account with its first order
                fake.line(tag).line("NEW").line("Y").line("1 ST").line("TOWN").line("1").line("2");
                fake.line("1").line(tag).line("N").line("10").line("0").line("0").line("Y");
                result = run_petalyx(ctx, fake, lookup_account, enter_main_menu);
                noted = "new " + tag;
                break;
            case 1:  // an order
                fake.line(last).line("SHOP").type("TO").line("1").line(tag).line("N").line("2");
                fake.line("0").line("0").type("Y");
                result = run_petalyx(ctx, fake, lookup_account, enter_main_menu);
                noted = "order " + tag;
                break;
            case 2: {  // a payment of an amount no other takes, typed past the cent
                // The worker's thousands of cents and the operation's, and a
                // tenth of a cent that the payment rounds away: W.II4 -> W.II.
                const int cents = worker * 1000 + i % 1000;
                const std::string amount = std::to_string(cents / 100) + "." +
                                           std::to_string(100 + cents % 100).substr(1) + "4";
                fake.line(last).line("SHOP").type("TP").line(amount);
                result = run_petalyx(ctx, fake, lookup_account, enter_main_menu);
                noted = "payment " + last + " " + amount;
                break;
            }
            default:  // an edit of the phone
                fake.line(last).line("SHOP").line("D").line(tag).line("X");
                result = run_petalyx(ctx, fake, edit_account, enter_main_menu);
                break;
        }
        if (result.end != RunResult::End::stopped) {
            std::fprintf(stderr, "worker %d, %s: ended on\n%s\n", worker, tag.c_str(),
                         fake.dump().c_str());
            ::_exit(4);
        }
        if (!noted.empty()) log << noted << std::endl;
    }
    ::_exit(0);
}

struct StressFigures {
    int processes = 0, confirmed = 0, records = 0, kills = 0, lost = 0, twice = 0,
        wrong_balances = 0;
};

StressFigures reconcile(const TempDir& dir, int processes, int kills) {
    StressFigures f;
    f.processes = processes;
    f.kills = kills;
    // Orders and new accounts by their description; payments by account
    // and amount.
    std::map<std::string, int> seen;
    std::map<std::string, Money> owed;  // by the account's names
    const std::string master = dir.read("MASTER.DAT");
    EXPECT_EQ(master.size() % T::size, 0u) << "a partial record in MASTER.DAT";
    for (std::size_t at = 0; at + T::size <= master.size(); at += T::size) {
        const T t = T::decode(std::string_view(master).substr(at, T::size));
        ++f.records;
        // The stored texts are exact cents: read whole.
        owed[t.last_name + t.first_name] +=
            read_money(t.charge, Precision::double_) - read_money(t.payment, Precision::double_);
        std::string key = t.description.substr(0, t.description.find(' '));
        if (t.description.starts_with("PAY ON ACCT."))
            key = t.last_name.substr(0, t.last_name.find(' ')) + " " +
                  money_text(read_money(t.payment, Precision::double_));
        ++seen[key];
    }
    for (const auto& [key, count] : seen)
        if (count > 1 && key != "OPENING") ++f.twice;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().extension() != ".log") continue;
        std::ifstream log(entry.path());
        std::string kind, a, b;
        while (log >> kind >> a) {
            ++f.confirmed;
            std::string key = a;
            if (kind == "payment") {
                log >> b;
                key = a + " " + money_text(round_money(text_to_number(b)));
            }
            if (seen[key] == 0) {
                ++f.lost;
                ADD_FAILURE() << "confirmed and lost: " << kind << " " << key;
            }
        }
    }
    const std::string names = dir.read("NAMES.DAT");
    EXPECT_EQ(names.size() % A::size, 0u) << "a partial record in NAMES.DAT";
    for (std::size_t at = 0; at + A::size <= names.size(); at += A::size) {
        const A a = A::decode(std::string_view(names).substr(at, A::size));
        const Money stored = read_money(a.balance, Precision::double_);
        const Money given = owed[a.last_name + a.first_name];
        if (stored != given) {
            ++f.wrong_balances;
            ADD_FAILURE() << a.last_name << a.first_name << ": stored " << money_text(stored)
                          << ", its transactions give " << money_text(given);
        }
    }
    return f;
}

TEST(SeveralTerminals, WorkersAtOnceSomeKilledLoseNothingAndEveryBalanceIsItsTransactions) {
    const int processes = setting("PX_STRESS_PROCESSES", 4);
    const int operations = setting("PX_STRESS_OPERATIONS", 30);
    const int kills = setting("PX_STRESS_KILLS", 3);
    TempDir dir;
    dir.write("CONFIG.DAT", config_dat());
    std::string names, master;
    // Each account opens with a balance of 1000 and one order for 1000, so the books agree before
    // the first worker starts.
    for (int k = 0; k < shared_accounts; ++k) {
        names += account_of(shared_last(k), "SHOP", "1000");
        master += order_of(shared_last(k), "SHOP", "1000", "OPENING");
    }
    dir.write("NAMES.DAT", names);
    dir.write("MASTER.DAT", master);

    std::map<pid_t, int> running;  // worker by process
    int next_worker = 1;
    auto start = [&](int ops) {
        // The number is taken before the fork, so parent and child agree on it and the parent's
        // next worker gets another.
        const int worker = next_worker++;
        const pid_t pid = ::fork();
        // The child stays in work() until it exits. If it came back, it would carry on with the
        // parent's loop and start workers of its own.
        if (pid == 0) work(dir.path(), worker, ops);
        running[pid] = worker;
    };
    for (int p = 0; p < processes; ++p) start(operations);

    // Kills at random moments; each killed worker is replaced by a new one.
    std::mt19937 random(20261221);
    int killed = 0;
    while (killed < kills && !running.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 80));
        auto victim = running.begin();
        std::advance(victim, static_cast<long>(random() % running.size()));
        // The process has not been waited for yet, so its id cannot have passed to another
        // process. A worker that had already finished also counts as killed here and is replaced.
        if (::kill(victim->first, SIGKILL) == 0) {
            ::waitpid(victim->first, nullptr, 0);
            running.erase(victim);
            ++killed;
            // A replacement runs half the operations, 15 with the delivered 30, so kills do not
            // lengthen the run by much.
            start(operations / 2);
        }
    }
    int failed = 0;
    for (const auto& [pid, worker] : running) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Killed workers have been taken out of the map, so an end by signal found here was not
        // caused by the loop above and counts as a failure.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    EXPECT_EQ(failed, 0) << "workers that did not end well";

    // What the next start does: a transaction cut off by a kill completed.
    replay_journal(dir.path());
    const StressFigures f = reconcile(dir, processes, killed);
    std::printf(
        "stress: processes %d (+%d restarted), transactions confirmed %d, records %d, kills %d, "
        "lost %d, twice %d, wrong balances %d\n",
        f.processes, killed, f.confirmed, f.records, f.kills, f.lost, f.twice, f.wrong_balances);
    // Guards against an empty success: if hardly anything had been confirmed, the three zero
    // checks below would prove nothing.
    EXPECT_GT(f.confirmed, processes);
    EXPECT_EQ(f.lost, 0);
    EXPECT_EQ(f.twice, 0);
    EXPECT_EQ(f.wrong_balances, 0);
}

}  // namespace
}  // namespace px
