// The month-end printing of 999 statements over a million-record
// MASTER.DAT: the one-pass printer against the rescan of the whole file per
// account; and the print-order sort against the plain exchange sort.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "bench/bench_data.h"
#include "petalyx/statement_layout.h"
#include "petalyx/statement_order.h"
#include "support/fake_platform.h"
#include "support/statement_reference.h"

namespace px {
namespace {

constexpr std::int64_t billed_accounts = 999;
constexpr std::int64_t transaction_records = 1'000'000;

const StatementHead shop{"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"};

// One generated shop per process, every account with a balance.
struct ShopFiles {
    TempDir dir;
    ShopFiles() {
        auto balances =
            bench::write_master(dir / "MASTER.DAT", transaction_records, billed_accounts);
        for (float& b : balances)
            if (b < 0.01f) b = 1.0f;
        bench::write_names(dir / "NAMES.DAT", billed_accounts, balances);
    }
};

const ShopFiles& shop_files() {
    static const ShopFiles files;
    return files;
}

template <class Print>
void run_statements(benchmark::State& state, Print print) {
    const ShopFiles& files = shop_files();
    RecordFile accounts(files.dir / "NAMES.DAT", AccountRecord::size);
    RecordFile transactions(files.dir / "MASTER.DAT", TransactionRecord::size);
    std::size_t printed = 0;
    for (auto _ : state) {
        CollectedJob job;
        PrinterOut out(job);
        RunTotals totals = print(out, accounts, transactions);
        benchmark::DoNotOptimize(totals);
        printed = job.bytes.size();
    }
    state.counters["printed_bytes"] = static_cast<double>(printed);
}

void BM_StatementsOnePass(benchmark::State& state) {
    run_statements(state, [](PrinterOut& out, const RecordFile& a, const RecordFile& t) {
        return print_account_statements(out, a, t, shop, "03-15-1994");
    });
}
BENCHMARK(BM_StatementsOnePass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StatementsRescanPerAccount(benchmark::State& state) {
    run_statements(state, [](PrinterOut& out, const RecordFile& a, const RecordFile& t) {
        return reference_account_statements(out, a, t, shop, "03-15-1994");
    });
}
BENCHMARK(BM_StatementsRescanPerAccount)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keys of two capitals drawn at random: 676 distinct keys, the hardest case
// a shop's names give.
std::vector<SortKey> sort_keys(std::int64_t n) {
    std::mt19937 rng(1994);
    std::uniform_int_distribution<int> letter('A', 'Z');
    std::vector<SortKey> keys(static_cast<std::size_t>(n));
    for (auto& k : keys) k = static_cast<SortKey>(letter(rng) << 8 | letter(rng));
    return keys;
}

void BM_PrintOrder(benchmark::State& state) {
    const auto keys = sort_keys(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(print_order(keys));
}
BENCHMARK(BM_PrintOrder)->Arg(999)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_PlainExchangeSort(benchmark::State& state) {
    const auto keys = sort_keys(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(plain_exchange_order(keys));
}
BENCHMARK(BM_PlainExchangeSort)
    ->Arg(999)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Keys of generated surnames: a few dozen distinct keys, as a shop's names give.
std::vector<SortKey> surname_keys(std::int64_t n) {
    std::vector<SortKey> keys;
    for (std::int64_t i = 0; i < n; ++i) keys.push_back(sort_key(bench::bench_name(i).last));
    return keys;
}

void BM_PrintOrderSurnames(benchmark::State& state) {
    const auto keys = surname_keys(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(print_order(keys));
}
BENCHMARK(BM_PrintOrderSurnames)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_PlainExchangeSortSurnames(benchmark::State& state) {
    const auto keys = surname_keys(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(plain_exchange_order(keys));
}
BENCHMARK(BM_PlainExchangeSortSurnames)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace px

BENCHMARK_MAIN();
