// ANNUVO's rebuild from a NAMES.DAT of a million accounts (ten million with
// PX_BENCH_RECORDS=10000000), run as the program runs it, beside `cp` of
// the new MASTER.DAT's bytes and `sync`. The counter x_cp_sync is the
// ratio; peak_rss_MB the process's peak memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "annuvo/annuvo.h"
#include "bench/bench_copy.h"
#include "bench/bench_data.h"
#include "store/data_names.h"
#include "store/files.h"
#include "support/fake_platform.h"

namespace px {
namespace {

struct Shop {
    TempDir dir;
    std::int64_t accounts = bench::bench_records(1'000'000);
    std::filesystem::path data = dir / "data";
    std::filesystem::path old_year = dir / "old_year.dat";
    Shop() {
        std::filesystem::create_directory(data);
        bench::write_names(data / accounts_file, accounts);
        bench::write_master(old_year, 10'000, 1'000);
    }
    void restore() const { copy_file_whole(old_year, data / transactions_file); }
};

const Shop& shop() {
    static const Shop s;
    return s;
}

void BM_AnnuvoRebuild(benchmark::State& state) {
    const Shop& s = shop();
    bench::time_beside_cp_and_sync(
        state, [&] { s.restore(); },
        [&] {
            FakePlatform fake(s.data);
            fake.line("01-05-1995").type("Y");
            Annuvo ctx(fake);
            return run_program(ctx, fake, rebuild_for_new_year).chained_to == "petalyx";
        },
        s.data / transactions_file, {s.dir / "COPY.DAT"});
    state.counters["MB_written"] =
        static_cast<double>(std::filesystem::file_size(s.data / transactions_file)) / (1 << 20);
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}
BENCHMARK(BM_AnnuvoRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace px

BENCHMARK_MAIN();
