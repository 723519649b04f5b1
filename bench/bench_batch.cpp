// The summing reads as a clerk runs them: `petalyx --check` and
// `petalyx --report aging` (text and CSV), each started as a process on a
// generated shop (PX_BENCH_RECORDS transactions over PX_BENCH_ACCOUNTS
// accounts, 1M / 10K unless set), beside `cat` of the files it reads,
// started the same way, one after the other in each of 3 rounds (the
// medians compared). x_cat is the job's time over cat's, held to 3; peak_MB
// the job's own peak memory (its process's, from wait4), held to 32 MB.
//
// The shop of the year kept is the one after a new year: MASTER.1994 holds
// the year, MASTER.DAT opens with each account's closing balance brought
// forward, then the new year's transactions; both jobs read the kept year
// too, and cat reads all three files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "bench/bench_process.h"
#include "store/records.h"
#include "support/fake_platform.h"
#include "text/money.h"

namespace px {
namespace {

using T = TransactionRecord;

const std::int64_t master_records = bench::bench_records(1'000'000);
const std::int64_t master_accounts = bench::bench_accounts(master_records);
constexpr const char* kept_year_file = "MASTER.1994";

// What each account's transactions in `file` give, as the card adds them;
// the generator's record n is account_of_record's, or account n - 1 in the
// balances a year opens with.
std::vector<Money> sums_of(const std::filesystem::path& file, bool opened) {
    std::vector<Money> sums(static_cast<std::size_t>(master_accounts));
    RecordFile(file, T::size).scan([&](std::int64_t n, std::string_view record) {
        const std::int64_t a =
            opened && n <= master_accounts ? n - 1 : bench::account_of_record(n, master_accounts);
        sums[static_cast<std::size_t>(a)] +=
            read_money(T::charge_field.of(record), Precision::double_) -
            read_money(T::payment_field.of(record), Precision::single);
    });
    return sums;
}

// NAMES.DAT storing what MASTER.DAT gives: a clean shop. The generator keeps
// its balances in single precision; the stored text is the number text of
// the cents, as the card stores it.
void write_clean_names(const std::filesystem::path& data) {
    const std::vector<Money> sums = sums_of(data / transactions_file, true);
    bench::detail::BlockWriter out(data / accounts_file);
    for (std::int64_t a = 0; a < master_accounts; ++a) {
        AccountRecord account = bench::bench_account(a, 0.0f);
        account.balance = money_text(sums[static_cast<std::size_t>(a)]);
        out.add(account.encode());
    }
    out.finish();
}

struct Shop {
    TempDir dir;
    std::filesystem::path data = dir / "data";
    std::vector<std::string> files;  // what the jobs read

    explicit Shop(bool kept_year) {
        std::filesystem::create_directory(data);
        files = {accounts_file, transactions_file};
        if (!kept_year) {
            bench::write_master(data / transactions_file, master_records, master_accounts, true);
        } else {
            // The kept year, then the new one opened by its closing balances.
            bench::write_master(data / kept_year_file, master_records, master_accounts, false);
            const std::vector<Money> closing = sums_of(data / kept_year_file, false);
            bench::detail::BlockWriter out(data / transactions_file);
            bench::detail::MasterRecords year(master_records, master_accounts, true);
            for (std::int64_t a = 0; a < master_accounts && !year.done(); ++a) {
                year.next();  // the generator's own opening, replaced
                T carried = bench::bench_balance_forward(bench::bench_name(a), 0.0f);
                carried.charge = carried.balance = money_text(closing[static_cast<std::size_t>(a)]);
                carried.date = "01-05-1995";
                out.add(carried.encode());
            }
            while (!year.done()) out.add(year.next());
            out.finish();
            files.push_back(kept_year_file);
        }
        write_clean_names(data);
        for (const std::string& file : files) bench::read_through({data / file});
    }
};

const Shop& shop(bool kept_year) {
    if (kept_year) {
        static const Shop s(true);
        return s;
    }
    static const Shop s(false);
    return s;
}

// The job, then cat of the files it reads, in each of 3 rounds.
void beside_cat(benchmark::State& state, const std::vector<std::string>& job, bool kept_year) {
    const Shop& s = shop(kept_year);
    bench::Command command{{bench::built_program("petalyx")}};
    command.argv.insert(command.argv.end(), job.begin(), job.end());
    command.argv.insert(command.argv.end(), {"--data", s.data.string()});
    std::vector<std::filesystem::path> read;
    for (const std::string& name : s.files) read.push_back(s.data / name);
    for (auto _ : state) {
        const bench::Paired paired = bench::run_paired(
            3, [&] { return bench::run_process(command); }, [&] { return bench::cat_files(read); });
        // The generated shop is clean: anything but 0 is a failed job.
        if (paired.failed() > 0) {
            bench::Command said = command;
            said.output = (s.dir / "said.txt").string();
            bench::run_process(said);
            std::ifstream in(said.output);
            std::string line;
            for (int lines = 0; lines < 5 && std::getline(in, line); ++lines)
                std::fprintf(stderr, "%s\n", line.c_str());
        }
        bench::report_paired(state, "x_cat", paired, 3.0, bench::Pick::median);
        if (paired.failed() == 0) bench::held_to(state, "peak_MB", paired.peak_mb(), 32.0);
        state.SetIterationTime(paired.job_median());
    }
}

void BM_Check(benchmark::State& state) {
    beside_cat(state, {"--check"}, false);
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_AgingReport(benchmark::State& state) {
    beside_cat(state, {"--report", "aging", "--as-of", "12-31-1994"}, false);
}
BENCHMARK(BM_AgingReport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_AgingReportCsv(benchmark::State& state) {
    beside_cat(state, {"--report", "aging", "--as-of", "12-31-1994", "--format", "csv"}, false);
}
BENCHMARK(BM_AgingReportCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_CheckKeptYear(benchmark::State& state) {
    beside_cat(state, {"--check"}, true);
}
BENCHMARK(BM_CheckKeptYear)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_AgingReportKeptYear(benchmark::State& state) {
    beside_cat(state, {"--report", "aging", "--as-of", "03-31-1995"}, true);
}
BENCHMARK(BM_AgingReportKeptYear)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
}  // namespace px

PX_BENCHMARK_MAIN();
