// The month-end printing of 999 statements over a million-record
// MASTER.DAT: the one-pass printer against the rescan of the whole file per
// account; the statements of a shop of the real shape (one account per 100
// transactions, PX_BENCH_RECORDS and PX_BENCH_ACCOUNTS) to a real file
// destination against a plain snprintf formatter that reads the records
// already in print order; and the print-order sort against the plain
// exchange sort.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "petalyx/statement_layout.h"
#include "petalyx/statement_order.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "store/files.h"
#include "support/fake_platform.h"
#include "support/statement_reference.h"

namespace px {
namespace {

constexpr std::int64_t billed_accounts = 999;
const std::int64_t transaction_records = bench::bench_records(1'000'000);

const StatementHead shop{"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"};

// One generated shop per process, every account with a balance.
struct ShopFiles {
    TempDir dir;
    ShopFiles() {
        auto balances =
            bench::write_master(dir / transactions_file, transaction_records, billed_accounts);
        for (float& b : balances)
            if (b < 0.01f) b = 1.0f;
        bench::write_names(dir / accounts_file, billed_accounts, balances);
    }
};

const ShopFiles& shop_files() {
    static const ShopFiles files;
    return files;
}

template <class Print>
void run_statements(benchmark::State& state, Print print) {
    const ShopFiles& files = shop_files();
    RecordFile accounts(files.dir / accounts_file, AccountRecord::size);
    RecordFile transactions(files.dir / transactions_file, TransactionRecord::size);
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

// The month end of a shop of the real shape, every account billed, printed
// to a real file destination; beside it the same lines from a plain
// formatter (snprintf into a 64 KiB buffer, written out when full) reading
// the records already in print order from one file (made before the clock
// runs), the speed a printer of text can hope for.
struct PlainAccount {
    std::string record;
    std::int64_t records = 0;
    bool owns_last = false;  // its last record is the file's last
};

struct LargeShopFiles {
    TempDir dir;
    std::filesystem::path ordered =
        dir.path().parent_path() / (dir.path().filename().string() + ".ordered");
    std::vector<PlainAccount> plain;
    LargeShopFiles() {
        const std::int64_t accounts = bench::bench_accounts(transaction_records);
        auto balances = bench::write_master(dir / transactions_file, transaction_records, accounts);
        for (float& b : balances)
            if (b < 0.01f) b = 1.0f;
        bench::write_names(dir / accounts_file, accounts, balances);
        RecordFile names(dir / accounts_file, AccountRecord::size);
        RecordFile master(dir / transactions_file, TransactionRecord::size);
        StatementRecords records = gather_statements(names, master);
        RecordFile out(ordered, TransactionRecord::size);
        std::string block;
        std::int64_t at = 0;
        for (const StatementRecords::Billed& account : records.billed) {
            PlainAccount& p = plain.emplace_back();
            p.record = account.record;
            records.each_own(account.list, [&](std::string_view record, bool last_of_file) {
                ++p.records;
                p.owns_last = last_of_file;
                block.append(record);
                if (block.size() >= (1 << 20)) {
                    out.write_bytes(at, block);
                    at += static_cast<std::int64_t>(block.size());
                    block.clear();
                }
            });
        }
        out.write_bytes(at, block);
    }
    ~LargeShopFiles() { std::filesystem::remove(ordered); }
};

const LargeShopFiles& large_shop_files() {
    static const LargeShopFiles files;
    return files;
}

// Text to a file in 64 KiB writes.
class PlainWriter {
public:
    explicit PlainWriter(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + path.string());
    }
    ~PlainWriter() {
        flush();
        ::close(fd_);
    }
    template <class... Args>
    void line(const char* format, Args... args) {
        if (used_ + max_line > sizeof buffer_) flush();
        int n = 0;
        if constexpr (sizeof...(Args) == 0)
            n = std::snprintf(buffer_ + used_, max_line, "%s", format);
        else
            n = std::snprintf(buffer_ + used_, max_line, format, args...);
        used_ += static_cast<std::size_t>(std::min(n, max_line - 1));
        buffer_[used_++] = '\r';
        buffer_[used_++] = '\n';
    }

private:
    static constexpr int max_line = 256;
    void flush() {
        for (std::size_t done = 0; done < used_;) {
            ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n <= 0) throw std::runtime_error("cannot write");
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }
    int fd_;
    char buffer_[64 * 1024];
    std::size_t used_ = 0;
};

// An amount as the masks show it: the value's 16-digit decimal form
// rounded half away from zero to cents, right-aligned in `width`, with "%"
// in front when it is wider.
struct Amount {
    char text[32];
    Amount(double v, int width) {
        char digits[32];  // d.ddddddddddddddde+XX
        std::snprintf(digits, sizeof digits, "%.15e", std::fabs(v));
        const char sixteen[16] = {digits[0],  digits[2],  digits[3],  digits[4],
                                  digits[5],  digits[6],  digits[7],  digits[8],
                                  digits[9],  digits[10], digits[11], digits[12],
                                  digits[13], digits[14], digits[15], digits[16]};
        const int keep = std::atoi(digits + 18) + 3;  // digits down to the cents
        long long cents = 0;
        for (int i = 0; i < keep; ++i) cents = cents * 10 + (i < 16 ? sixteen[i] - '0' : 0);
        if (keep >= 0 && keep < 16 && sixteen[keep] >= '5') ++cents;
        std::snprintf(text, sizeof text, "%*s%lld.%02lld", 0, v < 0 && cents ? "-" : "",
                      cents / 100, cents % 100);
        const int n = static_cast<int>(std::strlen(text));
        if (n > width) {  // too wide: marked, as the masks do
            std::memmove(text + 1, text, static_cast<std::size_t>(n) + 1);
            text[0] = '%';
        } else if (n < width) {
            std::memmove(text + (width - n), text, static_cast<std::size_t>(n) + 1);
            std::memset(text, ' ', static_cast<std::size_t>(width - n));
        }
    }
};

// The statements of print_account_statements and its run summary, the
// records read in print order from one file and formatted with snprintf
// (the generated quantities keep every line within 80 columns, so nothing
// wraps).
RunTotals plain_statements(PlainWriter& out, const LargeShopFiles& files, const StatementHead& head,
                           const char* today) {
    RecordFile ordered = RecordFile::open_existing(files.ordered, TransactionRecord::size);
    std::string block(8192 * TransactionRecord::size, '\0');
    std::size_t in_block = 0, at_block = 0;
    std::int64_t offset = 0;
    auto next_record = [&]() -> std::string_view {
        if (at_block == in_block) {
            in_block = ordered.read_into(offset, block.data(), block.size());
            offset += static_cast<std::int64_t>(in_block);
            at_block = 0;
        }
        const std::string_view record(block.data() + at_block, TransactionRecord::size);
        at_block += TransactionRecord::size;
        return record;
    };

    auto centred = [&](const std::string& text) {
        out.line("%*s%s", centring_column(text.size()) - 1, "", text.c_str());
    };
    auto field = [](std::string_view record, Field f) { return f.of(record).data(); };
    const std::string equals(80, '=');
    RunTotals totals;
    for (const PlainAccount& account : files.plain) {
        using A = AccountRecord;
        const std::string_view r = account.record;
        centred(head.business_name);
        centred(head.business_street);
        centred(head.business_city_state_zip);
        centred(head.business_phone);
        for (int i = 0; i < 5; ++i) out.line("");
        out.line("Today is %-33s       *** STATEMENT OF ACCOUNT ***", today);
        out.line("");
        out.line("       STATEMENT OF:");
        out.line("");
        out.line("       %.18s%.18s", field(r, A::first_name_field), field(r, A::last_name_field));
        out.line("       %.30s", field(r, A::street_field));
        out.line("       %.30s%.10s", field(r, A::city_state_field), field(r, A::zip_field));
        for (int i = 0; i < 4; ++i) out.line("");
        out.line("%s", equals.c_str());
        int line_count = head_line_count;
        StatementSums sums;
        for (std::int64_t i = 0; i < account.records; ++i) {
            const bool last_of_file = account.owns_last && i + 1 == account.records;
            const StatementEntry e = read_statement_entry(next_record());
            sums.add(e);
            if (e.kind == StatementEntry::Kind::order) {
                out.line("QTY  %g   DESC = %.30s AMOUNT  %s      %.10s", e.quantity,
                         e.description.data(), Amount(e.charge.dollars(), 8).text, e.date.data());
                ++line_count;
            } else if (e.kind == StatementEntry::Kind::payment) {
                out.line("PMT      DESC = %.30s PAYMNT  %s      %.10s", e.description.data(),
                         Amount(e.payment.dollars(), 8).text, e.date.data());
                ++line_count;
            }
            if (!last_of_file && line_count == page_line_count) {
                out.line("\f");
                line_count = 0;
            }
        }
        out.line("");
        out.line("TOTAL PURCHASES         = $%s", Amount((sums.purchases()).dollars(), 8).text);
        out.line("TOTAL TAXES             = $%s", Amount((sums.taxes).dollars(), 8).text);
        out.line("TOTAL DELIVERY CHARGES  = $%s", Amount((sums.deliveries).dollars(), 8).text);
        out.line("TOTAL PAYMENTS ON ACCT  = $%s", Amount((sums.payments).dollars(), 8).text);
        out.line("");
        out.line("%s", equals.c_str());
        out.line("");
        out.line("");
        out.line("BALANCE ** DUE ** TO DATE IS    *** $%s ***",
                 Amount((sums.balance()).dollars(), 8).text);
        out.line("%38s=======", "");
        out.line("\f");
        totals.add(sums);
    }
    for (int i = 0; i < 4; ++i) out.line("");
    out.line("          TOTAL INVOICE INFORMATION PRINTED %s", today);
    out.line("%.78s", equals.c_str());
    out.line("");
    auto summary = [&](const char* label, Money amount) {
        out.line("%14s%-28s%s", "", label, Amount(amount.dollars(), 9).text);
    };
    summary("TOTAL BALANCES DUE ", totals.balances_due);
    out.line("");
    summary("TOTAL PAID IN ", totals.paid_in);
    summary("TOTAL TAXES COLLECTED ", totals.taxes_collected);
    summary("TOTAL SERVICE CHARGES ", totals.service_charges);
    out.line("\f");
    return totals;
}

void print_to_file(const std::filesystem::path& out_file) {
    const LargeShopFiles& files = large_shop_files();
    RecordFile accounts(files.dir / accounts_file, AccountRecord::size);
    RecordFile transactions(files.dir / transactions_file, TransactionRecord::size);
    auto job = open_printer_destination("file:" + out_file.string(), files.dir.path());
    PrinterOut out(*job);
    RunTotals totals = print_account_statements(out, accounts, transactions, shop, "03-15-1994");
    print_run_summary(out, totals, "03-15-1994");
    job->finish();
}

void print_plainly(const std::filesystem::path& out_file) {
    PlainWriter out(out_file);
    plain_statements(out, large_shop_files(), shop, "03-15-1994");
}

// Returns the mean milliseconds of one printing.
template <class Print>
double run_to_file(benchmark::State& state, Print print, double* peak_mb = nullptr,
                   double* written = nullptr) {
    // The shop's files are made before the clock runs.
    const std::filesystem::path out_file = large_shop_files().dir / delivered_printer_file;
    std::uintmax_t size = 0;
    double total_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(out_file);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bench::JobMeter meter;
        print(out_file);
        if (peak_mb) *peak_mb = std::max(*peak_mb, meter.peak_mb());
        if (written) *written = meter.written_bytes();
        total_ms +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.PauseTiming();
        size = std::filesystem::file_size(out_file);
        state.ResumeTiming();
    }
    state.counters["printed_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    return state.iterations() > 0 ? total_ms / static_cast<double>(state.iterations()) : 0;
}

// The statement printing beside its limit: no slower than the plain
// formatter (ratio_to_plain at most ratio_limit), timed in the same run.
void BM_StatementsToFile(benchmark::State& state) {
    const std::filesystem::path plain = large_shop_files().dir / "PLAIN.TXT";
    double plain_ms = 0;
    for (int i = 0; i < 2; ++i) {
        std::filesystem::remove(plain);
        const auto start = std::chrono::steady_clock::now();
        print_plainly(plain);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        plain_ms = i == 0 ? ms : std::min(plain_ms, ms);
    }
    std::filesystem::remove(plain);
    double peak_mb = 0, written = 0;
    const double ms = run_to_file(state, print_to_file, &peak_mb, &written);
    state.counters["plain_formatter_ms"] = plain_ms;
    bench::held_to(state, "ratio_to_plain", plain_ms > 0 ? ms / plain_ms : 0, 1.0);
    bench::held_to(state, "peak_MB", peak_mb, 64.0);
    // Bytes written beside the printout: none.
    bench::held_to(state, "MB_written_beside_printout",
                   (written - state.counters["printed_bytes"]) / (1 << 20), 0.0);
}
BENCHMARK(BM_StatementsToFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatementsPlainFormatter(benchmark::State& state) {
    // Both print the same bytes, or the comparison means nothing.
    const std::filesystem::path real = large_shop_files().dir / "REAL.TXT";
    const std::filesystem::path plain = large_shop_files().dir / "PLAIN.TXT";
    print_to_file(real);
    print_plainly(plain);
    if (read_file(real).bytes != read_file(plain).bytes)
        state.SkipWithError("the plain formatter prints other bytes than the statement printing");
    std::filesystem::remove(real);
    std::filesystem::remove(plain);
    run_to_file(state, print_plainly);
}
BENCHMARK(BM_StatementsPlainFormatter)->Unit(benchmark::kMillisecond)->Iterations(5);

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

PX_BENCHMARK_MAIN();
