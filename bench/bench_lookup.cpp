// The account lookup as the clerk waits for it: PETALYX started as a
// process in a pty (80x24) in the shop's folder, "1" at the main menu, the
// last name, and the time from the Enter on the first name to the drawn
// card (the search of NAMES.DAT and the verification pass over MASTER.DAT,
// warm cache), at 1,000,000 transactions (PX_BENCH_RECORDS) over one
// account per 100 (PX_BENCH_ACCOUNTS). Beside it, in the same rounds, `cat`
// of MASTER.DAT started as a process: ratio_to_cat (medians) at most 1.1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "bench/bench_process.h"
#include "support/petalyx_harness.h"

namespace px {
namespace {

const std::int64_t transactions = bench::bench_records(1'000'000);
const std::int64_t accounts = bench::bench_accounts(transactions);
// The longest a screen is waited for.
constexpr double screen_timeout_s = 120;
constexpr int rounds = 5;

struct ShopFiles {
    TempDir dir;
    ShopFiles() {
        bench::write_shop(dir.path(), transactions, accounts);
        dir.write("CONFIG.DAT", config_dat());
        bench::read_through({dir / transactions_file, dir / accounts_file});
    }
};

const ShopFiles& shop_files() {
    static const ShopFiles files;
    return files;
}

// state.range(0): the account looked up (its place in NAMES.DAT). One
// PETALYX at the terminal looks it up `rounds` times, back to the menu
// after each card; `cat` runs after each lookup.
void BM_LookupToCard(benchmark::State& state) {
    const ShopFiles& files = shop_files();
    const bench::BenchName who = bench::bench_name(state.range(0));
    std::vector<bench::Ran> lookups, cats;
    double peak_mb = 0;
    for (auto _ : state) {
        bench::PtyProgram clerk(
            bench::Command{{bench::built_program("petalyx")}, files.dir.path()});
        if (!clerk.wait_for("PRESS ANY KEY TO CONTINUE", screen_timeout_s) ||
            clerk.key_to_screen(" ", "Choose", screen_timeout_s) < 0) {
            state.SkipWithError("PETALYX did not reach its main menu");
            return;
        }
        for (int i = 0; i < rounds; ++i) {
            // The card is drawn when its last line, the key help, is shown.
            bench::Ran lookup;
            if (clerk.key_to_screen("1", "LASTNAME", screen_timeout_s) < 0 ||
                clerk.key_to_screen(who.last + "\r", "FIRST NAME", screen_timeout_s) < 0 ||
                (lookup.seconds =
                     clerk.key_to_screen(who.first + "\r", "ENTER = MENU", screen_timeout_s)) < 0 ||
                clerk.key_to_screen("\r", "Choose", screen_timeout_s) < 0) {
                state.SkipWithError("the lookup did not reach the card");
                return;
            }
            lookup.status = 0;
            lookups.push_back(lookup);
            cats.push_back(bench::cat_files({files.dir / transactions_file}));
        }
        clerk.send("8");
        clerk.wait_for("Quit?", screen_timeout_s);
        clerk.send("Y");
        peak_mb = std::max(peak_mb, clerk.finish(screen_timeout_s).peak_mb);
    }
    bench::Paired paired{lookups, cats};
    if (paired.failed() > 0) {
        state.SkipWithError("cat of MASTER.DAT did not run");
        return;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(lookups.size()) * transactions);
    state.counters["lookup_ms"] = paired.job_median() * 1000;
    state.counters["lookup_best_ms"] = paired.job_best() * 1000;
    state.counters["cat_ms"] = paired.limit_median() * 1000;
    state.counters["peak_MB"] = peak_mb;
    bench::held_to(state, "ratio_to_cat", paired.job_median() / paired.limit_median(), 1.1);
}
BENCHMARK(BM_LookupToCard)
    ->Arg(0)
    ->Arg(accounts - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
