// The account lookup from the typed names to the account card on the
// screen: the search of NAMES.DAT (10,000 accounts) and the verification pass
// over MASTER.DAT (1,000,000 transactions), warm cache.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/bench_data.h"
#include "petalyx/petalyx.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

constexpr std::int64_t accounts = 10'000;
const std::int64_t transactions = bench::bench_records(1'000'000);

struct ShopFiles {
    TempDir dir;
    ShopFiles() {
        const auto balances = bench::write_master(dir / transactions_file, transactions, accounts);
        bench::write_names(dir / accounts_file, accounts, balances);
        // Read both once so every run starts from the same warm cache.
        for (const char* name : {transactions_file, accounts_file}) {
            std::ifstream in(dir / name, std::ios::binary);
            std::string block(1 << 20, '\0');
            while (in.read(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
    }
};

const ShopFiles& shop_files() {
    static const ShopFiles files;
    return files;
}

// state.range(0): the account looked up (its place in NAMES.DAT).
void BM_LookupToCard(benchmark::State& state) {
    const ShopFiles& files = shop_files();
    const bench::BenchName who = bench::bench_name(state.range(0));
    for (auto _ : state) {
        FakePlatform fake(files.dir.path());
        Petalyx ctx(fake);
        ctx.shop.sales_tax_rate = 0.05f;
        ctx.shop.ftd_discount_rate = 0.2f;
        ctx.handler = run_configuration;
        fake.line(who.last).line(who.first);
        // The script is used up at the card's key wait.
        const RunResult result = run_petalyx(ctx, fake, lookup_account);
        if (result.end != RunResult::End::script_used_up || !ctx.session.account_found ||
            !ctx.session.transactions_found) {
            state.SkipWithError("the lookup did not reach the card");
            break;
        }
        benchmark::DoNotOptimize(ctx.session.charges_total);
    }
    state.SetItemsProcessed(state.iterations() * transactions);
}
BENCHMARK(BM_LookupToCard)->Arg(0)->Arg(accounts - 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace px

BENCHMARK_MAIN();
