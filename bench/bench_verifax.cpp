// VERIFAX's repair as the clerk waits for it: the program started in the
// shop's folder in a pty, and the time from the Enter on its notice to
// "Records corrected" (the three files in place). On PX_BENCH_RECORDS
// transactions (1,000,000 unless set) over PX_BENCH_ACCOUNTS accounts (one
// per 100 transactions unless set), one record in 100,000 damaged.
//
// The repair writes the repaired records twice (CORRECT.DAT and the new
// MASTER.DAT) and keeps the old file as MASTER.OLD under a second name: it
// is held beside `cp` of MASTER.DAT to two files and a `sync` of the copies
// (x_cp_sync, at most 1.2), paired in each of three rounds, medians taken;
// and to at most two copies' worth of bytes written (written_x_file: what it
// handed to write calls over the size of MASTER.DAT, the screen's bytes
// allowed for). peak_MB is the process's peak memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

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

// One record in this many has lost its first name: the repair drops it.
constexpr std::int64_t damaged_every = 100'000;
constexpr double job_timeout_s = 600;

struct Shop {
    TempDir dir;
    std::int64_t records = bench::bench_records(1'000'000);
    std::filesystem::path pristine = dir / "pristine.dat";
    std::filesystem::path data = dir / "data";
    Shop() {
        std::filesystem::create_directory(data);
        const std::int64_t accounts = bench::bench_accounts(records);
        const auto balances = bench::write_master(pristine, records, accounts);
        bench::write_names(data / accounts_file, accounts, balances);
        dir.write("data/CONFIG.DAT", config_dat());
        std::fstream file(pristine, std::ios::in | std::ios::out | std::ios::binary);
        for (std::int64_t i = damaged_every; i <= records; i += damaged_every) {
            file.seekp((i - 1) * static_cast<std::int64_t>(TransactionRecord::size));
            file.put(' ');
        }
    }
    // The damaged file in place, no file of an earlier run, nothing unwritten.
    void restore() const {
        for (const char* name :
             {old_transactions_file, repaired_transactions_file, failure_log_file, "PETALYX.LCK"})
            std::filesystem::remove(data / name);
        copy_file_whole(pristine, data / transactions_file);
        bench::read_through({data / transactions_file});
        ::sync();
    }
};

const Shop& shop() {
    static const Shop s;
    return s;
}

bench::Ran repair(const Shop& s) {
    return bench::run_keyed_job("verifax", s.data, {}, {"PRESS ANY KEY TO CONTINUE", "\r"},
                                "Records corrected", job_timeout_s);
}

void BM_VerifaxRepair(benchmark::State& state) {
    const Shop& s = shop();
    for (auto _ : state) {
        const bench::Paired paired = bench::run_paired(
            3, [&] { return repair(s); },
            [&] {
                return bench::cp_and_sync(s.data / transactions_file,
                                          {s.dir / "COPY1.DAT", s.dir / "COPY2.DAT"});
            },
            [&] { s.restore(); });
        state.SetIterationTime(paired.job_median());
        bench::report_paired(state, "x_cp_sync", paired, 1.2, bench::Pick::median);
        const auto size = static_cast<double>(std::filesystem::file_size(s.pristine));
        // What it handed to write calls: the two files and the screen's few
        // bytes. On the disk a page where two blocks meet can go twice, as
        // each block is sent on its way when written (disk_x_file, shown).
        bench::held_to(state, "written_x_file", static_cast<double>(paired.written()) / size,
                       2.001);
        state.counters["disk_x_file"] = static_cast<double>(paired.disk_written()) / size;
        state.counters["file_MB"] = size / 1e6;
    }
}
BENCHMARK(BM_VerifaxRepair)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
