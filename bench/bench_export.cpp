// The export as a clerk runs it, `petalyx --export FORMAT` started as a
// process, against the time hledger (and ledger) take to read the journal
// it produced: the export should be no slower than its reader; and against
// cp of the file it wrote (the counter x_cp, export time over cp time: at
// most 3) and cp + sync of it (x_cp_sync), as the export flushes its
// output. peak_MB is the export process's own (bench_process.h), held to 32 MB.
// One generated MASTER.DAT per process, PX_BENCH_RECORDS transactions over
// PX_BENCH_ACCOUNTS accounts (one per 100 by default). The journal is in
// date order: measured on a year entered day by day with cleared records in
// place (a real shop's shape), and on the generated dates (nearly every
// record out of order, the most the journal ever has to reorder), which
// has a limit of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_copy.h"
#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "support/fake_platform.h"

extern char** environ;

namespace px {
namespace {

const std::int64_t master_records = bench::bench_records(1'000'000);
const std::int64_t master_accounts = bench::bench_accounts(master_records);

// petalyx beside this benchmark in the build's bin folder.
std::string petalyx_program() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "petalyx").string();
}

// The export process's peak memory, the most of its runs, in MB.
double export_peak_mb = 0;

// The generated year's dates run through the months in record order, but
// the day in a month is drawn at random: nearly every record is out of date
// order, the most the journal ever has to put in order. A shop enters its
// year day by day: `in_entry_order` dates the records so (28 days a month),
// but for one in 2,000 left dated 12-28-1994, as a clearing leaves the
// records it clears in place.
void date_in_entry_order(const std::filesystem::path& master) {
    RecordFile file(master, TransactionRecord::size);
    const std::int64_t records = file.whole_count();
    const Field date = TransactionRecord::date_field;
    std::string block;
    for (std::int64_t first = master_accounts + 1; first <= records; first += 8192) {
        const std::int64_t last = std::min(records, first + 8191);
        const std::int64_t at = file.offset_of(static_cast<double>(first));
        block = file.read_bytes(
            at, static_cast<std::size_t>(last - first + 1) * TransactionRecord::size);
        for (std::int64_t n = first; n <= last; ++n) {
            char text[16];
            const std::int64_t day = (n - 1 - master_accounts) * 336 / (records - master_accounts);
            std::snprintf(text, sizeof text, "%02d-%02d-1994", static_cast<int>(1 + day / 28),
                          static_cast<int>(1 + day % 28));
            if (n % 2000 == 0) std::snprintf(text, sizeof text, "12-28-1994");
            block.replace(
                static_cast<std::size_t>(n - first) * TransactionRecord::size + date.offset,
                date.width, text, date.width);
        }
        file.write_bytes(at, block);
    }
    file.close();
}

struct Shop {
    TempDir dir;
    std::filesystem::path journal = dir / "shop.journal";
    explicit Shop(bool in_entry_order = false) {
        std::filesystem::create_directory(dir / "data");
        bench::write_master(dir / "data" / transactions_file, master_records, master_accounts,
                            true);
        if (in_entry_order) date_in_entry_order(dir / "data" / transactions_file);
    }
    // The export as a process; its exit status, -1 when it did not end by
    // itself.
    int export_as(const char* format, const std::filesystem::path& output) const {
        const bench::Ran ran = bench::run_process(
            bench::Command{{petalyx_program(), "--export", format, "--data",
                            (dir / "data").string(), "--output", output.string()}});
        export_peak_mb = std::max(export_peak_mb, ran.peak_mb);
        return ran.status;
    }
};

const Shop& shop() {
    static const Shop s;
    return s;
}
const Shop& shop_in_entry_order() {
    static const Shop s(true);
    return s;
}

// Runs a reader on the journal, its output thrown away (no shell); the exit
// status, or -1 when it cannot be started.
int run_reader(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The export timed against cp of the file it wrote (its page cache warm,
// as the export's own input is), and against cp and sync of it: the export
// replaces its output as a whole and flushes it to disk before the rename,
// which cp does not do. Each iteration starts with nothing left to flush.
// From the second iteration on the export replaces the output of the one
// before, as a shop's next export does, and cp writes over its copy of the
// one before: both let the old file go. x_cp_new is the export beside cp
// to a new file, which has no old file to let go.
void export_beside_cp(benchmark::State& state, const char* format,
                      const std::filesystem::path& output, double limit, const Shop& s = shop()) {
    export_peak_mb = 0;
    const std::filesystem::path copy = output.string() + ".cp",
                                fresh_copy = output.string() + ".new";
    double exporting = 0, copying = 0, copying_anew = 0, copying_and_syncing = 0;
    for (auto _ : state) {
        ::sync();
        auto start = std::chrono::steady_clock::now();
        if (s.export_as(format, output) != 0) state.SkipWithError("the export failed");
        exporting += seconds_since(start);
        ::sync();
        start = std::chrono::steady_clock::now();
        if (run_reader({"cp", output.string(), copy.string()}) != 0)
            state.SkipWithError("cp failed");
        copying += seconds_since(start);
        ::sync();
        start = std::chrono::steady_clock::now();
        if (run_reader({"cp", output.string(), fresh_copy.string()}) != 0)
            state.SkipWithError("cp failed");
        copying_anew += seconds_since(start);
        std::filesystem::remove(fresh_copy);
        copying_and_syncing += bench::cp_and_sync(output, {output.string() + ".synced"});
    }
    std::filesystem::remove(copy);
    bench::held_to(state, "x_cp", exporting / std::max(copying, 1e-6), limit);
    const auto runs = static_cast<double>(state.iterations());
    state.counters["export_s"] = exporting / runs;
    state.counters["cp_s"] = copying / runs;
    state.counters["x_cp_new"] = exporting / std::max(copying_anew, 1e-6);
    state.counters["x_cp_sync"] = exporting / std::max(copying_and_syncing, 1e-6);
    state.counters["output_MB"] =
        static_cast<double>(std::filesystem::file_size(output)) / (1 << 20);
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(master_records * state.iterations()), benchmark::Counter::kIsRate);
    bench::held_to(state, "peak_MB", export_peak_mb, 32.0);
}

// The worst case: its limit is what writing the journal by dates costs
// (4.4-4.8x cp at 1M when it came in, against 2.2x in file order).
void BM_ExportLedger(benchmark::State& state) {
    export_beside_cp(state, "ledger", shop().journal, 6.0);
}
BENCHMARK(BM_ExportLedger)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExportLedgerInEntryOrder(benchmark::State& state) {
    const Shop& s = shop_in_entry_order();
    export_beside_cp(state, "ledger", s.journal, 3.0, s);
}
BENCHMARK(BM_ExportLedgerInEntryOrder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExportCsvTransactions(benchmark::State& state) {
    export_beside_cp(state, "csv-transactions", shop().dir / "master.csv", 3.0);
}
BENCHMARK(BM_ExportCsvTransactions)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The readers run after the export above has left its journal.
void reader_benchmark(benchmark::State& state, std::vector<std::string> command) {
    const Shop& s = shop();
    if (!std::filesystem::exists(s.journal) && s.export_as("ledger", s.journal) != 0) {
        state.SkipWithError("the export failed");
        return;
    }
    command.insert(command.begin() + 1, {"-f", s.journal.string()});
    for (auto _ : state) {
        if (run_reader(command) != 0) state.SkipWithError((command[0] + " failed").c_str());
    }
}

void BM_HledgerStats(benchmark::State& state) {
    reader_benchmark(state, {"hledger", "stats"});
}
BENCHMARK(BM_HledgerStats)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_LedgerStats(benchmark::State& state) {
    reader_benchmark(state, {"ledger", "stats"});
}
BENCHMARK(BM_LedgerStats)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
