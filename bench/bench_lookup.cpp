// The account lookup from the typed names to the account card on the
// screen: the search of NAMES.DAT and the verification pass over MASTER.DAT,
// warm cache, at 1,000,000 transactions (PX_BENCH_RECORDS) over one account
// per 100 (PX_BENCH_ACCOUNTS), beside `cat` of MASTER.DAT (limit 1.1).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "petalyx/accounts.h"
#include "petalyx/handlers.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

const std::int64_t transactions = bench::bench_records(1'000'000);
const std::int64_t accounts = bench::bench_accounts(transactions);

struct ShopFiles {
    TempDir dir;
    ShopFiles() {
        const auto balances = bench::write_master(dir / transactions_file, transactions, accounts);
        bench::write_names(dir / accounts_file, accounts, balances);
        bench::read_through({dir / transactions_file, dir / accounts_file});
    }
};

const ShopFiles& shop_files() {
    static const ShopFiles files;
    return files;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The best of a few runs of `cat MASTER.DAT > /dev/null`: the time it takes
// only to read the file. cat is started directly, no shell in between.
double cat_milliseconds(const std::filesystem::path& file) {
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string path = file.string();
        char* const argv[] = {const_cast<char*>("cat"), const_cast<char*>(path.c_str()), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 0;
        const double ms = milliseconds_since(start);
        posix_spawn_file_actions_destroy(&actions);
        best = i == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// state.range(0): the account looked up (its place in NAMES.DAT). Beside
// it `cat` of MASTER.DAT, timed in the same run: ratio_to_cat at most
// ratio_limit, the best run of each (the machine may be busy).
void BM_LookupToCard(benchmark::State& state) {
    const ShopFiles& files = shop_files();
    const bench::BenchName who = bench::bench_name(state.range(0));
    const double cat_ms = cat_milliseconds(files.dir / transactions_file);
    double best_ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FakePlatform fake(files.dir.path());
        Petalyx ctx(fake);
        ctx.shop.sales_tax_rate = 0.05f;
        ctx.shop.ftd_discount_rate = 0.2f;
        ctx.install_handler(run_configuration);
        fake.line(who.last).line(who.first);
        // The script is used up at the card's key wait.
        const RunResult result = run_petalyx(ctx, fake, lookup_account);
        if (result.end != RunResult::End::script_used_up || !ctx.session.account_found ||
            !ctx.session.transactions_found) {
            state.SkipWithError("the lookup did not reach the card");
            break;
        }
        benchmark::DoNotOptimize(ctx.session.charges_total);
        const double ms = milliseconds_since(start);
        best_ms = best_ms == 0 ? ms : std::min(best_ms, ms);
    }
    state.SetItemsProcessed(state.iterations() * transactions);
    if (cat_ms <= 0) state.SkipWithError("cat of MASTER.DAT did not run");
    state.counters["cat_ms"] = cat_ms;
    bench::held_to(state, "ratio_to_cat", cat_ms > 0 ? best_ms / cat_ms : 0, 1.1);
}
// One run each (a figure is held once).
BENCHMARK(BM_LookupToCard)->Arg(0)->Arg(accounts - 1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
