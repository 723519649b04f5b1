// The balance clearing against the disk: ZEROBAL's steps, as the program
// runs them (the request, the accounts matched, both passes, both files put
// in place), for all accounts and for one, beside `cp` and `sync` of the
// same two files. The ratio of the two times is the figure; the clearing
// runs in a child, so its peak memory is its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "support/fake_platform.h"
#include "zerobal/zerobal.h"

extern char** environ;

namespace px {
namespace {

const std::int64_t master_records = bench::bench_records(1'000'000);
// A hundred transactions an account, as a shop's year.
const std::int64_t accounts = std::max<std::int64_t>(1, master_records / 100);
constexpr std::int64_t cleared_account = 4242;

// The shop as generated, kept aside; each run starts from a fresh copy.
struct Shop {
    TempDir dir;
    std::filesystem::path kept = dir / "kept", data = dir / "data", copies = dir / "copies";
    Shop() {
        for (const auto& d : {kept, data, copies}) std::filesystem::create_directory(d);
        const auto balances =
            bench::write_master(kept / transactions_file, master_records, accounts, true);
        bench::write_names(kept / accounts_file, accounts, balances);
    }
    // The two files as generated, and no history of earlier clearings.
    void fresh_data() const {
        for (const char* f : {transactions_file, accounts_file})
            std::filesystem::copy_file(kept / f, data / f,
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(data / cleared_records_file);
    }
};

const Shop& shop() {
    static const Shop s;
    return s;
}

// Runs a command without a shell; its exit status, -1 when it cannot start.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `cp` of both files and `sync` of the copies: what writing them anew costs.
// The copies go afterwards, untimed, and long before the clearing runs: a
// virtual machine hands memory that was just freed back faster than memory
// freed a while ago, and neither side is to start with the other's.
double copy_and_sync(const Shop& s) {
    std::filesystem::create_directory(s.copies);
    const auto start = std::chrono::steady_clock::now();
    double took = -1;
    bool copied = true;
    for (const char* f : {transactions_file, accounts_file})
        copied = copied && run({"cp", (s.data / f).string(), (s.copies / f).string()}) == 0;
    if (copied && run({"sync", (s.copies / transactions_file).string(),
                       (s.copies / accounts_file).string()}) == 0)
        took = seconds_since(start);
    std::filesystem::remove_all(s.copies);
    return took;
}

struct Clearing {
    double seconds = 0;
    long peak_rss_kb = 0;
    bool ok = false;
};

// ZEROBAL's steps on the data folder with these keys, in a child.
Clearing clear_with_keys(const Shop& s, const std::string& keys) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        FakePlatform fake(s.data);
        Zerobal ctx(fake);
        fake.type(keys);
        const RunResult result = run_program(ctx, fake, start_zerobal);
        ::_exit(result.end == RunResult::End::chained && result.chained_to == "PETALYX.EXE" ? 0
                                                                                            : 1);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    Clearing c;
    c.seconds = seconds_since(start);
    c.peak_rss_kb = usage.ru_maxrss;
    c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return c;
}

void clearing_benchmark(benchmark::State& state, const std::string& keys) {
    const Shop& s = shop();
    double clearing = 0, copying = 0;
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each side starts with nothing left to write to disk.
        s.fresh_data();
        ::sync();
        const double copied = copy_and_sync(s);
        if (copied < 0) state.SkipWithError("cp or sync failed");
        copying += copied;
        s.fresh_data();
        ::sync();
        state.ResumeTiming();
        const Clearing c = clear_with_keys(s, keys);
        state.SetIterationTime(c.seconds);
        if (!c.ok) state.SkipWithError("the clearing did not end in PETALYX");
        clearing += c.seconds;
        peak = std::max(peak, c.peak_rss_kb);
    }
    state.counters["x_cp_sync"] = clearing / copying;
    state.counters["cp_sync_s"] = copying / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
    state.counters["records"] = static_cast<double>(master_records);
}

void BM_ClearAll(benchmark::State& state) {
    // The keyword, an unused first name, an empty answer; the closing key.
    clearing_benchmark(state, "WIPE UP\r\r\r ");
}
BENCHMARK(BM_ClearAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_ClearOneAccount(benchmark::State& state) {
    const bench::BenchName who = bench::bench_name(cleared_account % accounts);
    // The names, the question answered, the closing key.
    clearing_benchmark(state, who.last + "\r" + who.first + "\rY ");
}
BENCHMARK(BM_ClearOneAccount)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
}  // namespace px

BENCHMARK_MAIN();
