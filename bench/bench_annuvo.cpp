// ANNUVO's rebuild as the clerk waits for it: the program started in the
// shop's folder in a pty, the date typed, and the time from the "Y" of the
// confirmation to PETALYX's first screen (ANNUVO starts it once the new year
// is in place). At the shop's shape: PX_BENCH_RECORDS transactions in the
// old year (1,000,000 unless set) over PX_BENCH_ACCOUNTS accounts (one per
// 100 transactions unless set); and a shop of a million accounts over
// 10,000 transactions.
//
// The limit: the rebuild must read the old year once to carry what each
// account's transactions give, file the old year away under its new name,
// write the new file and start PETALYX. So it is held beside `cat` of the
// old MASTER.DAT, `mv` of it to MASTER.1994, `cp` of the new MASTER.DAT's
// bytes with a `sync` of the copy, and PETALYX started to its first screen
// (x_limit, at most 1.2), paired in each of three rounds, medians taken;
// petalyx_s is that start alone, in the limit. peak_MB is the process's peak memory, written_MB
// what it handed to write calls (the screen's bytes included), disk_MB what it sent to the disk.
#include <benchmark/benchmark.h>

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

// The longest the rebuild is waited for: a year of 10M transactions is 1.3 GB.
constexpr double job_timeout_s = 600;
// PETALYX's first screen, which ANNUVO starts once the new year is in place.
const std::string first_screen = "Not responsible for loss incurred by use of this program";

struct Shop {
    TempDir dir;
    std::filesystem::path data = dir / "data";
    std::filesystem::path old_year = dir / "old_year.dat";
    std::filesystem::path new_year = dir / "new_year.dat";
    Shop(std::int64_t transactions, std::int64_t accounts) {
        std::filesystem::create_directory(data);
        const auto balances = bench::write_master(old_year, transactions, accounts);
        bench::write_names(data / accounts_file, accounts, balances);
        dir.write("data/CONFIG.DAT", config_dat());
    }
    // The old year in place, nothing of an earlier rebuild, nothing unwritten.
    void restore() const {
        for (const auto& e : std::filesystem::directory_iterator(data)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("MASTER.") || name == "PETALYX.LCK" || name == "PETALYX.LOG")
                std::filesystem::remove(e.path());
        }
        copy_file_whole(old_year, data / transactions_file);
        bench::read_through({data / transactions_file, data / accounts_file});
        ::sync();
    }
};

bench::Ran rebuild(const Shop& s) {
    return bench::run_keyed_job("annuvo", s.data, {{"(ex: MM-DD-YYYY)", "01-05-1995\r"}},
                                {"is this correct Y/N", "Y"}, first_screen, job_timeout_s);
}

// What the rebuild cannot do without: read the old year, give it its new
// name, write the new file and flush it.
bench::Ran fair_limit(const Shop& s, std::vector<double>& petalyx_seconds) {
    s.restore();
    const std::filesystem::path master = s.data / transactions_file;
    const bench::Ran read = bench::cat_files({master});
    const bench::Ran moved = bench::run_process(
        bench::Command{{"mv", master.string(), (s.data / "MASTER.1994").string()}});
    const bench::Ran written = bench::cp_and_sync(s.new_year, {master});
    copy_file_whole(s.new_year, master);  // what PETALYX starts on (untimed)
    const bench::Ran petalyx = bench::start_to_screen("petalyx", s.data, first_screen, 60);
    petalyx_seconds.push_back(petalyx.seconds);
    bench::Ran all;
    all.status = read.ok() && moved.ok() && written.ok() && petalyx.ok() ? 0 : 1;
    all.seconds = read.seconds + moved.seconds + written.seconds + petalyx.seconds;
    return all;
}

void rebuild_beside_limit(benchmark::State& state, const Shop& s) {
    // The new year's bytes, for the limit's copy (and a first run of the job).
    s.restore();
    if (!rebuild(s).ok()) {
        state.SkipWithError("ANNUVO did not rebuild the year");
        return;
    }
    copy_file_whole(s.data / transactions_file, s.new_year);
    std::vector<double> petalyx_seconds;
    for (auto _ : state) {
        const bench::Paired paired = bench::run_paired(
            3, [&] { return rebuild(s); }, [&] { return fair_limit(s, petalyx_seconds); },
            [&] { s.restore(); });
        state.SetIterationTime(paired.job_median());
        bench::report_paired(state, "x_limit", paired, 1.2, bench::Pick::median);
    }
    state.counters["petalyx_s"] = bench::Paired::median_of(petalyx_seconds);
    state.counters["old_year_MB"] =
        static_cast<double>(std::filesystem::file_size(s.old_year)) / 1e6;
    state.counters["new_year_MB"] =
        static_cast<double>(std::filesystem::file_size(s.new_year)) / 1e6;
}

void BM_AnnuvoRebuild(benchmark::State& state) {
    const std::int64_t transactions = bench::bench_records(1'000'000);
    static const Shop s(transactions, bench::bench_accounts(transactions));
    rebuild_beside_limit(state, s);
}
BENCHMARK(BM_AnnuvoRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_AnnuvoRebuildMillionAccounts(benchmark::State& state) {
    static const Shop s(10'000, bench::brief_run() ? 20'000 : 1'000'000);
    rebuild_beside_limit(state, s);
}
BENCHMARK(BM_AnnuvoRebuildMillionAccounts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
