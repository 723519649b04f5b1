// The confirmation of a payment on the account card, from the card's "T" to
// the records on disk, at 1,000,000 transactions (PX_BENCH_RECORDS, over
// PX_BENCH_ACCOUNTS accounts, one per 100 unless set): with no folder held
// (the write as it was before the shared hold: no lock taken), with the
// folder held by this terminal alone, beside three other terminals that are
// in and idle, that pay as clerks do (each payment followed by the card's
// pause), that write payments as fast as they can, and beside another
// process writing a large file to the same disk and flushing it. Held to
// 10 ms alone and beside three terminals in, 50 ms beside a job's writes. Each write takes the
// folder's write lock, checks the lock file, reads the account record again
// and the transactions appended since the lookup, then the journal and the
// two records with their flushes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "petalyx/accounts.h"
#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

const std::int64_t transactions = bench::bench_records(1'000'000);
const std::int64_t accounts = bench::bench_accounts(transactions);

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
// again (after `pause_ms` each time), until it is stopped; with `writes`
// false it only holds the folder.
pid_t start_other_terminal(const std::filesystem::path& dir, int which, bool writes, int pause_ms) {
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
        if (!writes || pause_ms > 0)
            ::usleep(static_cast<useconds_t>(writes ? pause_ms : 1000) * 1000);
        if (!writes) continue;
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

// Another process writing a large file to the shop's disk and flushing it,
// again and again, until it is stopped.
pid_t start_disk_writer(const std::filesystem::path& dir) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    release_data_folder();
    const std::string path = (dir.parent_path() / (dir.filename().string() + ".writer")).string();
    const std::string block(1 << 20, 'x');
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) ::_exit(1);
        for (int i = 0; i < 64; ++i)
            if (::write(fd, block.data(), block.size()) < 0) ::_exit(1);
        ::fsync(fd);
        ::close(fd);
    }
}

enum Others { no_folder_held, alone, three_idle, three_paying, three_back_to_back, disk_writer };

// state.range(0): what is beside this terminal (Others).
void BM_PaymentConfirmation(benchmark::State& state) {
    const ShopFiles& files = shop_files();
    const auto& dir = files.dir.path();
    const auto others_are = static_cast<Others>(state.range(0));
    if (others_are != no_folder_held &&
        try_lock_data_folder(dir, "bench\n").state != LockAttempt::State::held) {
        state.SkipWithError("the folder cannot be held");
        return;
    }
    std::vector<pid_t> others;
    if (others_are == three_idle || others_are == three_paying || others_are == three_back_to_back)
        for (int i = 1; i < 4; ++i)
            others.push_back(start_other_terminal(dir, i, others_are != three_idle,
                                                  others_are == three_paying ? 800 : 0));
    if (others_are == disk_writer) others.push_back(start_disk_writer(dir));
    ::usleep(200 * 1000);  // the others are in
    const bench::BenchName who = bench::bench_name(0);
    double total_ms = 0, worst_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FakePlatform fake(dir);
        Petalyx ctx(fake);
        load_settings(ctx);
        ctx.install_handler(run_configuration);
        fake.line(who.last).line(who.first);
        const RunResult looked_up = run_petalyx(ctx, fake, lookup_account, show_account_card);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        fake.type("TP").line("1");
        const RunResult paid = run_petalyx(ctx, fake, show_account_card, enter_main_menu);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        total_ms += ms;
        worst_ms = std::max(worst_ms, ms);
        if (looked_up.end != RunResult::End::stopped || paid.end != RunResult::End::stopped) {
            state.SkipWithError("the payment did not reach the main menu");
            break;
        }
    }
    for (pid_t pid : others) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove(dir.parent_path() / (dir.filename().string() + ".writer"));
    release_data_folder();
    const double mean_ms =
        state.iterations() > 0 ? total_ms / static_cast<double>(state.iterations()) : 0;
    state.counters["worst_ms"] = worst_ms;
    if (others_are == three_back_to_back)
        state.counters["mean_ms"] = mean_ms;  // reported: no clerk pays faster than the pause
    else
        bench::held_to(state, "mean_ms", mean_ms, others_are == disk_writer ? 50.0 : 10.0);
}
BENCHMARK(BM_PaymentConfirmation)
    ->ArgName("others")
    ->Arg(no_folder_held)
    ->Arg(alone)
    ->Arg(three_idle)
    ->Arg(three_paying)
    ->Arg(three_back_to_back)
    ->Arg(disk_writer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)  // one run each: a figure is held once
    ->UseRealTime();

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
