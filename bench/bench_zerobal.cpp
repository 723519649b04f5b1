// ZEROBAL's clearing as the clerk waits for it: the program started in the
// shop's folder in a pty, the names (or the keyword) typed, and the time
// from the key that starts the clearing to "END OF DATABASE" (both files in
// place), for every account and for one. On PX_BENCH_RECORDS transactions
// (1,000,000 unless set) over PX_BENCH_ACCOUNTS accounts (one per 100
// transactions unless set).
//
// The clearing writes MASTER.DAT and NAMES.DAT anew and adds what it cleared
// to CLEARED.DAT: it is held beside `cp` of those files as it left them and
// a `sync` of the copies (x_cp_sync, at most 1.2), paired
// in each of three rounds, medians taken. peak_MB is the process's peak
// memory, written_MB what it handed to write calls (the screen's bytes
// included), disk_MB what it sent to the disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_keyed_job.h"
#include "bench/bench_limits.h"
#include "bench/bench_process.h"
#include "store/data_names.h"
#include "store/files.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

const std::int64_t master_records = bench::bench_records(1'000'000);
const std::int64_t accounts = bench::bench_accounts(master_records);
constexpr std::int64_t cleared_account = 4242;
constexpr double job_timeout_s = 600;
const std::string done = "END OF DATABASE";

// The shop as generated, kept aside; each run starts from a fresh copy.
struct Shop {
    TempDir dir;
    std::filesystem::path kept = dir / "kept", data = dir / "data", copies = dir / "copies";
    Shop() {
        for (const auto& d : {kept, data, copies}) std::filesystem::create_directory(d);
        const auto balances =
            bench::write_master(kept / transactions_file, master_records, accounts, true);
        bench::write_names(kept / accounts_file, accounts, balances);
        dir.write("data/CONFIG.DAT", config_dat());
    }
    // The two files as generated, no history of earlier clearings, nothing
    // unwritten.
    void restore() const {
        for (const char* f : {cleared_records_file, "PETALYX.LCK", "PETALYX.LOG"})
            std::filesystem::remove(data / f);
        for (const char* f : {transactions_file, accounts_file})
            copy_file_whole(kept / f, data / f);
        bench::read_through({data / transactions_file, data / accounts_file});
        ::sync();
    }
};

const Shop& shop() {
    static const Shop s;
    return s;
}

// `cp` of each file the clearing wrote (MASTER.DAT, NAMES.DAT and the
// history of clearings, CLEARED.DAT, which keeps every record cleared) as
// it left them, and one `sync` of the copies: what writing them anew costs.
// The copies go afterwards, untimed.
bench::Ran copy_what_was_written(const Shop& s) {
    ::sync();
    bench::Ran all;
    all.status = 0;
    const auto start = std::chrono::steady_clock::now();
    bench::Command sync_copies{{"sync"}};
    std::vector<std::filesystem::path> copies;
    for (const char* f : {transactions_file, accounts_file, cleared_records_file}) {
        if (!std::filesystem::exists(s.data / f)) continue;
        const bench::Ran cp = bench::run_process(
            bench::Command{{"cp", (s.data / f).string(), (s.copies / f).string()}});
        if (!cp.ok()) all.status = 1;
        copies.push_back(s.copies / f);
        sync_copies.argv.push_back(copies.back().string());
    }
    if (!bench::run_process(sync_copies).ok()) all.status = 1;
    all.seconds = bench::detail::seconds_since(start);
    for (const auto& copy : copies) std::filesystem::remove(copy);
    return all;
}

void clearing_beside_copies(benchmark::State& state, const std::vector<bench::Answer>& before,
                            const bench::Answer& start) {
    const Shop& s = shop();
    for (auto _ : state) {
        const bench::Paired paired = bench::run_paired(
            3,
            [&] {
                return bench::run_keyed_job("zerobal", s.data, before, start, done, job_timeout_s);
            },
            [&] { return copy_what_was_written(s); }, [&] { s.restore(); });
        state.SetIterationTime(paired.job_median());
        bench::report_paired(state, "x_cp_sync", paired, 1.2, bench::Pick::median);
    }
    state.counters["records"] = static_cast<double>(master_records);
}

void BM_ClearAll(benchmark::State& state) {
    // The keyword, an unused first name; the empty answer starts it.
    clearing_beside_copies(
        state,
        {{"ENTER LASTNAME OF ACCOUNT", "WIPE UP\r"}, {"NOW ENTER FIRSTNAME OF ACCOUNT", "\r"}},
        {"SURE ?? YOU WANT TO CLEAR ALL", "\r"});
}
BENCHMARK(BM_ClearAll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ClearOneAccount(benchmark::State& state) {
    const bench::BenchName who = bench::bench_name(cleared_account % accounts);
    // The names; the answer to the question starts it.
    clearing_beside_copies(state,
                           {{"ENTER LASTNAME OF ACCOUNT", who.last + "\r"},
                            {"NOW ENTER FIRSTNAME OF ACCOUNT", who.first + "\r"}},
                           {"CLEAR THEM (Y/N)", "Y"});
}
BENCHMARK(BM_ClearOneAccount)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
