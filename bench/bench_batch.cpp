// The summing reads as a clerk runs them: `petalyx --check` and
// `petalyx --report aging`, each started as a process on a generated shop
// (PX_BENCH_RECORDS transactions over PX_BENCH_ACCOUNTS accounts), beside
// `cat` of the files it reads, started the same way, one after the other in
// each iteration. x_cat is the job's time over cat's (limit 3); peak_MB the
// job's own peak memory (its process's, from wait4), held to 32 MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "store/records.h"
#include "support/fake_platform.h"
#include "text/money.h"

extern char** environ;

namespace px {
namespace {

const std::int64_t master_records = bench::bench_records(1'000'000);
const std::int64_t master_accounts = bench::bench_accounts(master_records);

struct Shop {
    TempDir dir;
    std::filesystem::path data = dir / "data";
    Shop() {
        std::filesystem::create_directory(data);
        bench::write_master(data / transactions_file, master_records, master_accounts, true);
        // The generator keeps its balances in single precision and never
        // below 0; a clean shop stores what its transactions give, as the
        // card adds them.
        std::vector<Money> sums(static_cast<std::size_t>(master_accounts));
        RecordFile(data / transactions_file, TransactionRecord::size)
            .scan([&](std::int64_t n, std::string_view record) {
                const std::int64_t a =
                    n <= master_accounts ? n - 1 : bench::account_of_record(n, master_accounts);
                sums[static_cast<std::size_t>(a)] +=
                    read_money(TransactionRecord::charge_field.of(record), Precision::double_) -
                    read_money(TransactionRecord::payment_field.of(record), Precision::single);
            });
        std::vector<float> balances;
        for (const Money sum : sums)
            balances.push_back(static_cast<float>(static_cast<double>(sum.in_cents) / 100.0));
        bench::write_names(data / accounts_file, master_accounts, balances);
        bench::read_through({data / transactions_file, data / accounts_file});
    }
};

const Shop& shop() {
    static const Shop s;
    return s;
}

// petalyx beside this benchmark in the build's bin folder.
std::string petalyx_program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "petalyx").string();
}

struct Ran {
    int status = -1;  // the exit status; -1 when it did not start or end by itself
    double seconds = 0;
    double peak_mb = 0;
};

// Runs a program (no shell) with its standard output thrown away, or kept
// in `output`.
Ran run_timed(std::vector<std::string> args, const std::string& output = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Ran ran;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return ran;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ran.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    return ran;
}

// The job, then cat of the files it reads, in each iteration.
void beside_cat(benchmark::State& state, const std::vector<std::string>& job,
                const std::vector<std::string>& read) {
    const Shop& s = shop();
    std::vector<std::string> command = {petalyx_program()};
    command.insert(command.end(), job.begin(), job.end());
    command.insert(command.end(), {"--data", s.data.string()});
    std::vector<std::string> cat = {"cat"};
    for (const std::string& name : read) cat.push_back((s.data / name).string());
    double job_seconds = 0, cat_seconds = 0, peak = 0;
    for (auto _ : state) {
        const Ran ran = run_timed(command);
        // The generated shop is clean: anything but 0 is a failed job.
        if (ran.status != 0) {
            // What it said, for the one who reads the failure.
            const std::string said = (s.dir / "said.txt").string();
            run_timed(command, said);
            std::ifstream in(said);
            std::string line;
            for (int lines = 0; lines < 5 && std::getline(in, line); ++lines)
                std::fprintf(stderr, "%s\n", line.c_str());
            state.SkipWithError("the job did not end with status 0");
            return;
        }
        const Ran read_all = run_timed(cat);
        if (read_all.status != 0) {
            state.SkipWithError("cat failed");
            return;
        }
        job_seconds += ran.seconds;
        cat_seconds += read_all.seconds;
        peak = std::max(peak, ran.peak_mb);
        state.SetIterationTime(ran.seconds);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["job_s"] = job_seconds / runs;
    state.counters["cat_s"] = cat_seconds / runs;
    bench::held_to(state, "x_cat", job_seconds / std::max(cat_seconds, 1e-6), 3.0);
    bench::held_to(state, "peak_MB", peak, 32.0);
}

void BM_Check(benchmark::State& state) {
    beside_cat(state, {"--check"}, {accounts_file, transactions_file});
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_AgingReport(benchmark::State& state) {
    beside_cat(state, {"--report", "aging", "--as-of", "12-31-1994"},
               {accounts_file, transactions_file});
}
BENCHMARK(BM_AgingReport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_AgingReportCsv(benchmark::State& state) {
    beside_cat(state, {"--report", "aging", "--as-of", "12-31-1994", "--format", "csv"},
               {accounts_file, transactions_file});
}
BENCHMARK(BM_AgingReportCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
