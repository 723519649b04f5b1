// A payment as the clerk waits for it: PETALYX started as a process in a
// pty (80x24), the account looked up by its names, "T", "P", the amount,
// and the time from the amount's Enter to "New Balance" on the screen, which
// is shown once the payment is stored (journal, both records, flushed); the
// card's pause comes after it and is not the store's time. At 1,000,000
// transactions (PX_BENCH_RECORDS, over PX_BENCH_ACCOUNTS accounts, one per
// 100 unless set), beside:
//   alone        no other terminal in;
//   three_in     three other PETALYX processes in, idle at the main menu;
//   three_paying three other terminals that pay as clerks do (a payment
//                through the journal every 800 ms, the card's pause);
//   back_to_back three that write payments as fast as they can (reported
//                only: no clerk pays faster than the pause);
//   disk_writer  another process writing a large file to the same disk and
//                flushing it, again and again.
// Held to 10 ms (the median of the payments) alone, with three in and three
// paying, 50 ms beside the writer. The clerk's peak memory is peak_MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "bench/bench_process.h"
#include "petalyx/petalyx.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

const std::int64_t transactions = bench::bench_records(1'000'000);
const std::int64_t accounts = bench::bench_accounts(transactions);
// The longest a screen is waited for: a lookup at 10M reads 1.3 GB.
constexpr double screen_timeout_s = 120;

struct ShopFiles {
    TempDir dir;
    ShopFiles() {
        bench::write_shop(dir.path(), transactions, accounts);
        dir.write("CONFIG.DAT", config_dat());
        bench::read_through({dir / transactions_file, dir / accounts_file});
    }
};

const ShopFiles& shop_files() {
    static const ShopFiles files;
    return files;
}

// A child that stops with this benchmark, however it ends: a disk writer
// left behind fills the disk.
pid_t fork_child() {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
    }
    return pid;
}

// The processes beside the clerk, stopped when the case ends.
struct Others {
    std::vector<pid_t> children;
    std::vector<std::unique_ptr<bench::PtyProgram>> terminals;
    std::filesystem::path written;
    ~Others() {
        for (pid_t pid : children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        terminals.clear();  // each PETALYX is ended
        if (!written.empty()) std::filesystem::remove(written);
    }
};

// Another terminal writing through the store: holds the folder shared and
// writes a payment record and its account record through the journal,
// under the write lock, after `pause_ms` each time, until it is stopped.
pid_t start_paying_terminal(const std::filesystem::path& dir, int which, int pause_ms) {
    const pid_t pid = fork_child();
    if (pid != 0) return pid;
    release_data_folder();
    if (try_lock_data_folder(dir, "bench terminal\n").state != LockAttempt::State::held) ::_exit(1);
    TransactionFile master;
    AccountFile names;
    open_transaction_file(master, dir);
    open_account_file(names, dir);
    const double account = static_cast<double>(accounts - 1 - which);
    for (;;) {
        if (pause_ms > 0) ::usleep(static_cast<useconds_t>(pause_ms) * 1000);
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

// Another process writing a large file beside the shop's folder and
// flushing it, again and again, until it is stopped.
std::filesystem::path writer_file(const std::filesystem::path& dir) {
    return dir.parent_path() / (dir.filename().string() + ".writer");
}
pid_t start_disk_writer(const std::filesystem::path& dir) {
    const pid_t pid = fork_child();
    if (pid != 0) return pid;
    const std::string path = writer_file(dir).string();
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

// PETALYX at a terminal of its own, in the shop's folder, at its main menu.
std::unique_ptr<bench::PtyProgram> start_petalyx(const std::filesystem::path& dir) {
    auto program =
        std::make_unique<bench::PtyProgram>(bench::Command{{bench::built_program("petalyx")}, dir});
    if (!program->wait_for("PRESS ANY KEY TO CONTINUE", screen_timeout_s) ||
        program->key_to_screen(" ", "Choose", screen_timeout_s) < 0) {
        // What it showed instead, for the one who reads the failure.
        const std::string& shown = program->written();
        std::fprintf(
            stderr, "PETALYX showed: %s\n",
            bench::printable(shown.substr(shown.size() > 400 ? shown.size() - 400 : 0)).c_str());
        return nullptr;
    }
    return program;
}

// From the main menu to the payment's amount typed on the account's card.
bool to_payment_amount(bench::PtyProgram& clerk, const bench::BenchName& who) {
    return clerk.key_to_screen("1", "LASTNAME", screen_timeout_s) >= 0 &&
           clerk.key_to_screen(who.last + "\r", "FIRST NAME", screen_timeout_s) >= 0 &&
           clerk.key_to_screen(who.first + "\r", "TRANSACTION", screen_timeout_s) >= 0 &&
           clerk.key_to_screen("T", "PAYMENT=(P)", screen_timeout_s) >= 0 &&
           clerk.key_to_screen("P", "PAYMENT AMT", screen_timeout_s) >= 0 && clerk.send("1");
}

enum Beside { alone, three_in, three_paying, back_to_back, disk_writer };

// state.range(0): what is beside this terminal (Beside). One payment an
// iteration; its time is the amount's Enter to "New Balance".
void BM_PaymentStored(benchmark::State& state) {
    const auto& dir = shop_files().dir.path();
    const auto others_are = static_cast<Beside>(state.range(0));
    Others others;
    if (others_are == three_in)
        for (int i = 0; i < 3; ++i)
            if (auto other = start_petalyx(dir)) others.terminals.push_back(std::move(other));
    if (others_are == three_paying || others_are == back_to_back)
        for (int i = 1; i < 4; ++i)
            others.children.push_back(
                start_paying_terminal(dir, i, others_are == three_paying ? 800 : 0));
    if (others_are == disk_writer) {
        others.written = writer_file(dir);
        others.children.push_back(start_disk_writer(dir));
    }
    auto clerk = start_petalyx(dir);
    if (!clerk || (others_are == three_in && others.terminals.size() != 3)) {
        state.SkipWithError("PETALYX did not reach its main menu");
        return;
    }
    const bench::BenchName who = bench::bench_name(0);
    std::vector<double> stored_ms;
    for (auto _ : state) {
        if (!to_payment_amount(*clerk, who)) {
            state.SkipWithError("the payment's amount was not asked for");
            break;
        }
        const double stored_s = clerk->key_to_screen("\r", "Balance", screen_timeout_s);
        // The card's pause, then the main menu again.
        if (stored_s < 0 || !clerk->wait_for("Choose", screen_timeout_s)) {
            state.SkipWithError("the payment was not shown stored, or the menu did not follow");
            break;
        }
        state.SetIterationTime(stored_s);
        stored_ms.push_back(stored_s * 1000);
    }
    clerk->send("8");
    clerk->wait_for("Quit?", screen_timeout_s);
    clerk->send("Y");
    const bench::Ran ended = clerk->finish(screen_timeout_s);
    if (stored_ms.empty()) return;
    if (ended.status != 0) state.SkipWithError("PETALYX did not end with status 0");
    const double median = bench::Paired::median_of(stored_ms);
    state.counters["worst_ms"] = *std::max_element(stored_ms.begin(), stored_ms.end());
    state.counters["peak_MB"] = ended.peak_mb;
    if (others_are == back_to_back)
        state.counters["median_ms"] = median;
    else
        bench::held_to(state, "median_ms", median, others_are == disk_writer ? 50.0 : 10.0);
}
BENCHMARK(BM_PaymentStored)
    ->ArgName("others")
    ->Arg(alone)
    ->Arg(three_in)
    ->Arg(three_paying)
    ->Arg(back_to_back)
    ->Arg(disk_writer)
    ->Unit(benchmark::kMillisecond)
    // One run each (a figure is held once); a brief run only shows it works.
    ->Iterations(bench::brief_run() ? 2 : 10)
    ->UseManualTime();

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
