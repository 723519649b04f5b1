// ANNUVO's rebuild, run as the program runs it, beside `cp` of the new
// MASTER.DAT's bytes and `sync`: at the shop's shape (PX_BENCH_RECORDS
// transactions in the old year, 1,000,000 unless set, over PX_BENCH_ACCOUNTS
// accounts, one per 100 transactions unless set), and a shop of a million
// accounts over 10,000 transactions of the old year. The counter x_cp_sync
// is the ratio; x_read_cp_sync the ratio beside a read of the old year as
// well (limit 1.2); peak_MB the rebuild's own peak memory above what
// the process held before it, MB_written what it handed to write calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "annuvo/annuvo.h"
#include "bench/bench_copy.h"
#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "store/data_names.h"
#include "store/files.h"
#include "support/fake_platform.h"

namespace px {
namespace {

struct Shop {
    TempDir dir;
    std::filesystem::path data = dir / "data";
    std::filesystem::path old_year = dir / "old_year.dat";
    Shop(std::int64_t transactions, std::int64_t accounts) {
        std::filesystem::create_directory(data);
        const auto balances = bench::write_master(old_year, transactions, accounts);
        bench::write_names(data / accounts_file, accounts, balances);
    }
    void restore() const { copy_file_whole(old_year, data / transactions_file); }
};

void rebuild(benchmark::State& state, const Shop& s) {
    double peak_mb = 0, written = 0;
    bench::time_beside_cp_and_sync(
        state, [&] { s.restore(); },
        [&] {
            const bench::JobMeter meter;
            FakePlatform fake(s.data);
            fake.line("01-05-1995").type("Y");
            Annuvo ctx(fake);
            const bool chained =
                run_program(ctx, fake, rebuild_for_new_year).chained_to == "petalyx";
            peak_mb = std::max(peak_mb, meter.peak_mb());
            written = meter.written_bytes();
            return chained;
        },
        s.data / transactions_file, {s.dir / "COPY.DAT"});
    state.counters["new_file_MB"] =
        static_cast<double>(std::filesystem::file_size(s.data / transactions_file)) / (1 << 20);
    // The old year has to be read to be added up: the limit is a read of it
    // (`cp` to /dev/null) beside the cp + sync of the new file.
    s.restore();
    const auto start = std::chrono::steady_clock::now();
    bench::run_program_file({"cp", (s.data / transactions_file).string(), "/dev/null"});
    const double read_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double job_s = state.counters["x_cp_sync"] * state.counters["cp_sync_s"];
    bench::held_to(state, "x_read_cp_sync", job_s / (read_s + state.counters["cp_sync_s"]), 1.2);
    state.counters["MB_written"] = written / (1 << 20);
    state.counters["peak_MB"] = peak_mb;
}

void BM_AnnuvoRebuild(benchmark::State& state) {
    const std::int64_t transactions = bench::bench_records(1'000'000);
    static const Shop s(transactions, bench::bench_accounts(transactions));
    rebuild(state, s);
}
BENCHMARK(BM_AnnuvoRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_AnnuvoRebuildMillionAccounts(benchmark::State& state) {
    static const Shop s(10'000, 1'000'000);
    rebuild(state, s);
}
BENCHMARK(BM_AnnuvoRebuildMillionAccounts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
