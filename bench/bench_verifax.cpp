// VERIFAX's repair of a MASTER.DAT of a million transactions (ten million
// with PX_BENCH_RECORDS=10000000), run as the program runs it, beside `cp`
// of the same bytes to two files and `sync`: the repair writes the repaired
// file twice (CORRECT.DAT and the new MASTER.DAT) and keeps the old file
// as MASTER.OLD under a second name. The counter x_cp_sync is the ratio
// (limit 1.2); written_x_file the bytes the job sent to storage
// (/proc/self/io write_bytes) over the size of MASTER.DAT (at most 2);
// peak_rss_MB the process's peak memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_copy.h"
#include "bench/bench_data.h"
#include "store/data_names.h"
#include "store/files.h"
#include "support/fake_platform.h"
#include "verifax/verifax.h"

namespace px {
namespace {

constexpr std::int64_t accounts = 10'000;
// One record in this many has lost its first name: the repair drops it.
constexpr std::int64_t damaged_every = 100'000;

struct Shop {
    TempDir dir;
    std::int64_t records = bench::bench_records(1'000'000);
    std::filesystem::path pristine = dir / "pristine.dat";
    std::filesystem::path data = dir / "data";
    Shop() {
        std::filesystem::create_directory(data);
        bench::write_master(pristine, records, accounts);
        std::fstream file(pristine, std::ios::in | std::ios::out | std::ios::binary);
        for (std::int64_t i = damaged_every; i <= records; i += damaged_every) {
            file.seekp((i - 1) * static_cast<std::int64_t>(TransactionRecord::size));
            file.put(' ');
        }
    }
    // The damaged file in place, no file of an earlier run.
    void restore() const {
        for (const char* name :
             {old_transactions_file, repaired_transactions_file, failure_log_file})
            std::filesystem::remove(data / name);
        copy_file_whole(pristine, data / transactions_file);
    }
};

// The bytes this process has caused to be sent to storage so far.
double bytes_written() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "write_bytes:") return value;
    return 0;
}

const Shop& shop() {
    static const Shop s;
    return s;
}

void BM_VerifaxRepair(benchmark::State& state) {
    const Shop& s = shop();
    double written = 0;
    bench::time_beside_cp_and_sync(
        state, [&] { s.restore(); },
        [&] {
            const double before = bytes_written();
            FakePlatform fake(s.data);
            fake.type("\r ");
            Verifax ctx(fake);
            const bool ended = run_program(ctx, fake, show_repair_notice).chained_to == "petalyx";
            written += bytes_written() - before;
            return ended;
        },
        s.data / transactions_file, {s.dir / "COPY1.DAT", s.dir / "COPY2.DAT"});
    const auto size = static_cast<double>(std::filesystem::file_size(s.pristine));
    state.counters["MB"] = size / (1 << 20);
    state.counters["written_x_file"] = written / static_cast<double>(state.iterations()) / size;
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}
BENCHMARK(BM_VerifaxRepair)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace px

BENCHMARK_MAIN();
