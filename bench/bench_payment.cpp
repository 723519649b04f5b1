// The confirmation of a payment on the account card, from the card's "T" to
// the records on disk, at 1,000,000 transactions: with no folder held (the
// write as it was before the shared hold: no lock taken), with the folder
// held by this terminal alone, and held beside three other terminals that
// write payments as fast as they can on the same folder. Each write takes the
// folder's write lock, checks the lock file, reads the account record again
// and the transactions appended since the lookup, then the journal and the
// two records with their flushes.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "petalyx/petalyx.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

constexpr std::int64_t accounts = 10'000;
const std::int64_t transactions = bench::bench_records(1'000'000);

struct ShopFiles {
    TempDir dir;
    ShopFiles() {
        const auto balances = bench::write_master(dir / transactions_file, transactions, accounts);
        bench::write_names(dir / accounts_file, accounts, balances);
        dir.write("CONFIG.DAT", config_dat());
        bench::read_through({dir / transactions_file, dir / accounts_file});
    }
};

const ShopFiles& shop_files() {
    static const ShopFiles files;
    return files;
}

// Another terminal: holds the folder shared and writes a payment record and
// its account record through the journal, under the write lock, again and
// again, until it is stopped.
pid_t start_other_terminal(const std::filesystem::path& dir, int which) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    release_data_folder();
    if (try_lock_data_folder(dir, "bench terminal\n").state != LockAttempt::State::held) ::_exit(1);
    TransactionFile master;
    AccountFile names;
    open_transaction_file(master, dir);
    open_account_file(names, dir);
    const double account = static_cast<double>(accounts - 1 - which);
    for (;;) {
        FolderWriteLock write_lock(dir);
        read_record(names, account);
        TransactionRecord t;
        t.first_name = names.image.first_name;
        t.last_name = names.image.last_name;
        const std::string zero(1, '0');
        t.charge = zero;
        t.tax = zero;
        t.delivery = zero;
        t.quantity = zero;
        t.payment = std::string(1, '1');
        t.description = std::string("PAY ON ACCT.");
        t.status = std::string(1, 'P');
        t.date = std::string("03-15-1994");
        t.balance = names.image.balance;
        write_records_together(dir, {{&master.file, master.file.count() + 1, t.encode()},
                                     {&names.file, account, names.image.encode()}});
    }
}

// state.range(0): 0 no folder held, 1 this terminal alone, 4 beside three.
void BM_PaymentConfirmation(benchmark::State& state) {
    const ShopFiles& files = shop_files();
    const auto& dir = files.dir.path();
    const int terminals = static_cast<int>(state.range(0));
    if (terminals > 0 && try_lock_data_folder(dir, "bench\n").state != LockAttempt::State::held) {
        state.SkipWithError("the folder cannot be held");
        return;
    }
    std::vector<pid_t> others;
    for (int i = 1; i < terminals; ++i) others.push_back(start_other_terminal(dir, i));
    const bench::BenchName who = bench::bench_name(0);
    for (auto _ : state) {
        state.PauseTiming();
        FakePlatform fake(dir);
        Petalyx ctx(fake);
        load_settings(ctx);
        ctx.install_handler(run_configuration);
        fake.line(who.last).line(who.first);
        const RunResult looked_up = run_petalyx(ctx, fake, lookup_account, show_account_card);
        state.ResumeTiming();
        fake.type("TP").line("1");
        const RunResult paid = run_petalyx(ctx, fake, show_account_card, enter_main_menu);
        if (looked_up.end != RunResult::End::stopped || paid.end != RunResult::End::stopped) {
            state.SkipWithError("the payment did not reach the main menu");
            break;
        }
    }
    for (pid_t pid : others) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    release_data_folder();
}
BENCHMARK(BM_PaymentConfirmation)
    ->ArgName("terminals")
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace px

BENCHMARK_MAIN();
