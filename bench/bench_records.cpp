// The record store against the disk: summing one account's transactions
// over a million-record MASTER.DAT (PX_BENCH_RECORDS, over PX_BENCH_ACCOUNTS
// accounts), as the account lookup does, next to a plain `cat` of the same
// file (both warm-cache). BM_SumBesideCat runs the two alternately (cat
// started as a process, no shell), five rounds, and holds the median sum to
// the lookup's limit, 1.1x the median cat; peak_MB is what the sum held
// above the process before it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "bench/bench_process.h"
#include "screen/textio.h"
#include "store/records.h"
#include "support/fake_platform.h"

namespace px {
namespace {

const std::int64_t master_records = bench::bench_records(1'000'000);
const std::int64_t master_accounts = bench::bench_accounts(master_records);
const std::int64_t looked_up_account = 4242 % master_accounts;

// One generated shop per process (kept in PX_BENCH_CACHE when set), removed
// at exit.
struct MasterFile {
    TempDir dir;
    std::filesystem::path path = dir / transactions_file;
    MasterFile() {
        bench::write_shop(dir.path(), master_records, master_accounts);
        warm();
    }
    void warm() const { cat(); }
    int cat() const { return bench::cat_files({path}).status; }
};

const MasterFile& master() {
    static const MasterFile file;
    return file;
}

struct Totals {
    float charges = 0;
    float payments = 0;
    std::int64_t matches = 0;
};

// The lookup's verification pass: every record whose names begin with the
// typed ones adds its charge (read in double precision) and its payment.
Totals sum_account(const RecordFile& file, std::string_view last, std::string_view first) {
    Totals t;
    file.scan([&](std::int64_t, std::string_view r) {
        if (!names_match(TransactionRecord::last_name_field.of(r),
                         TransactionRecord::first_name_field.of(r), last, first))
            return;
        t.charges =
            static_cast<float>(t.charges + text_to_number(TransactionRecord::charge_field.of(r)));
        t.payments += static_cast<float>(text_to_number(TransactionRecord::payment_field.of(r)));
        ++t.matches;
    });
    return t;
}

void BM_LookupSum(benchmark::State& state) {
    const MasterFile& m = master();
    const bench::BenchName who = bench::bench_name(looked_up_account);
    Totals totals;
    for (auto _ : state) {
        RecordFile file(m.path, TransactionRecord::size);
        totals = sum_account(file, who.last, who.first);
        benchmark::DoNotOptimize(totals);
    }
    // The generated names are prefix-free, so the scan must find exactly the
    // account's own records.
    std::int64_t own = 0;
    for (std::int64_t i = 1; i <= master_records; ++i)
        own += bench::account_of_record(i, master_accounts) == looked_up_account;
    if (totals.matches == 0 || totals.matches != own)
        state.SkipWithError("the scan did not find the account's own transactions");
    state.counters["matches"] = static_cast<double>(totals.matches);
    state.SetBytesProcessed(state.iterations() * master_records * TransactionRecord::size);
}
BENCHMARK(BM_LookupSum)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything a lookup scan does except the name test and the numbers.
void BM_ScanOnly(benchmark::State& state) {
    const MasterFile& m = master();
    for (auto _ : state) {
        RecordFile file(m.path, TransactionRecord::size);
        std::uint64_t seen = 0;
        file.scan(
            [&](std::int64_t, std::string_view r) { seen += static_cast<unsigned char>(r[0]); });
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(state.iterations() * master_records * TransactionRecord::size);
}
BENCHMARK(BM_ScanOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Converting the charge of every record, to see what text-to-number costs
// on its own.
void BM_ChargeTextToNumber(benchmark::State& state) {
    const MasterFile& m = master();
    for (auto _ : state) {
        RecordFile file(m.path, TransactionRecord::size);
        double sum = 0;
        file.scan([&](std::int64_t, std::string_view r) {
            sum += text_to_number(TransactionRecord::charge_field.of(r));
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * master_records * TransactionRecord::size);
}
BENCHMARK(BM_ChargeTextToNumber)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sum and cat, one after the other in each round.
void BM_SumBesideCat(benchmark::State& state) {
    const MasterFile& m = master();
    const bench::BenchName who = bench::bench_name(looked_up_account);
    for (auto _ : state) {
        const bench::Paired paired = bench::run_paired(
            5,
            [&] {
                bench::Ran ran;
                const bench::JobMeter meter;
                const auto start = std::chrono::steady_clock::now();
                RecordFile file(m.path, TransactionRecord::size);
                const Totals totals = sum_account(file, who.last, who.first);
                ran.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ran.status = totals.matches > 0 ? 0 : 1;
                ran.peak_mb = meter.peak_mb();
                return ran;
            },
            [&] { return bench::cat_files({m.path}); });
        state.SetIterationTime(paired.job_median());
        bench::report_paired(state, "x_cat", paired, 1.1, bench::Pick::median);
    }
}
BENCHMARK(BM_SumBesideCat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_CatFile(benchmark::State& state) {
    const MasterFile& m = master();
    for (auto _ : state) {
        if (m.cat() != 0) {
            state.SkipWithError("cat failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * master_records * TransactionRecord::size);
}
BENCHMARK(BM_CatFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
