// The month-end printing of 999 statements over a million-record
// MASTER.DAT: the one-pass printer against the rescan of the whole file per
// account; the month end of a shop of the real shape (one account per 100
// transactions, PX_BENCH_RECORDS and PX_BENCH_ACCOUNTS) as the clerk waits
// for it, PETALYX a process in a pty, against a plain snprintf formatter
// that reads the shop's files as they lie; and the print-order sort
// against the plain exchange sort.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_limits.h"
#include "bench/bench_process.h"
#include "petalyx/statement_layout.h"
#include "petalyx/statement_order.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "store/files.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"
#include "support/statement_reference.h"

namespace px {
namespace {

// Used both to generate the shop and as the smallest size in the sort benchmarks.
constexpr std::int64_t billed_accounts = 999;
const std::int64_t transaction_records = bench::bench_records(1'000'000);

// The statement printing and the plain formatter both get this one head, since the byte comparison
// in BM_StatementsPlainFormatter covers the head lines too.
const StatementHead shop{"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"};

// One generated shop per process, every account with a balance.
struct ShopFiles {
    TempDir dir;
    ShopFiles() {
        auto balances =
            bench::write_master(dir / transactions_file, transaction_records, billed_accounts);
        // Only the copy bound for NAMES.DAT is raised: a balance of -12.50 or 0 becomes 1.00
        // there, while the transactions already written stay as they are. The stored balance
        // therefore need not equal the sum of the account's records.
        for (float& b : balances)
            if (b < 0.01f) b = 1.0f;
        bench::write_names(dir / accounts_file, billed_accounts, balances);
    }
};

// Built on the first call and kept until the process exits, so a run filtered to the sorts never
// generates the million records.
const ShopFiles& shop_files() {
    static const ShopFiles files;
    return files;
}

template <class Print>
void run_statements(benchmark::State& state, Print print) {
    // Fetched before the loop, so generating the shop is not timed; opening the two record files
    // is outside the loop as well.
    const ShopFiles& files = shop_files();
    RecordFile accounts(files.dir / accounts_file, AccountRecord::size);
    RecordFile transactions(files.dir / transactions_file, TransactionRecord::size);
    std::size_t printed = 0;
    for (auto _ : state) {
        // A new job for each iteration, so that bytes holds one printing and printed_bytes does
        // not grow with the iteration count.
        CollectedJob job;
        PrinterOut out(job);
        RunTotals totals = print(out, accounts, transactions);
        benchmark::DoNotOptimize(totals);
        printed = job.bytes.size();
    }
    // Reported for both printers so that their output sizes can be set side by side; nothing here
    // compares them.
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
// One iteration, because a pass over the file for each of 999 accounts comes to about a billion
// record reads at a million transactions.
BENCHMARK(BM_StatementsRescanPerAccount)->Unit(benchmark::kMillisecond)->Iterations(1);

// The month end of a shop of the real shape, every account billed, as the
// clerk waits for it: PETALYX started in a pty in the shop's folder, "2" at
// the main menu and "Y" to print at once, timed from the "2" to the main
// menu that says where the statements went (the run's sort and its files,
// then the printing to PRINTER.TXT). Beside it, in the same rounds, a plain
// formatter of the same bytes: it reads NAMES.DAT and MASTER.DAT as they
// lie (MASTER.DAT whole into memory, memory no object), takes each
// account's records by its names, and writes the same printout with
// snprintf into a 64 KiB buffer, written out when full.
struct LargeShopFiles {
    TempDir dir;
    std::string names;  // NAMES.DAT before a run sorts it
    LargeShopFiles() {
        const std::int64_t accounts = bench::bench_accounts(transaction_records);
        auto balances = bench::write_master(dir / transactions_file, transaction_records, accounts);
        for (float& b : balances)
            if (b < 0.01f) b = 1.0f;
        bench::write_names(dir / accounts_file, accounts, balances);
        dir.write("CONFIG.DAT", config_dat());
        names = dir.read(accounts_file);
        bench::read_through({dir / transactions_file, dir / accounts_file});
    }
    // The shop as it was before the run: unsorted, last printed in another
    // month (no question before the sort), no printout.
    void restore() const {
        dir.write(accounts_file, names);
        dir.write(statement_date_file, "06-15-1994\r\n");
        std::filesystem::remove(dir / print_order_file);
        std::filesystem::remove(dir / delivered_printer_file);
        bench::read_through({dir / accounts_file});
        ::sync();
    }
};

const LargeShopFiles& large_shop_files() {
    static const LargeShopFiles files;
    return files;
}

// Text to a file in 64 KiB writes.
class PlainWriter {
public:
    // Opened for append and not truncated: a file already there is extended. Whoever prints to the
    // same path again has to remove the file first.
    explicit PlainWriter(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
        // A throwing constructor means the destructor does not run, so no close is tried on the
        // invalid descriptor.
        if (fd_ < 0) throw std::runtime_error("cannot open " + path.string());
    }
    // The last partly filled buffer reaches the file only here, so the file is complete once the
    // writer has gone out of scope, not after the last line().
    ~PlainWriter() {
        flush();
        ::close(fd_);
    }
    template <class... Args>
    void line(const char* format, Args... args) {
        if (used_ + max_line > sizeof buffer_) flush();
        int n = 0;
        // Without arguments the text goes through "%s", so a percent sign in it is printed and not
        // read as a conversion.
        if constexpr (sizeof...(Args) == 0)
            n = std::snprintf(buffer_ + used_, max_line, "%s", format);
        else
            n = std::snprintf(buffer_ + used_, max_line, format, args...);
        // snprintf returns the length it wanted to write, not what it stored: a 300-character line
        // returns 300 though only 255 characters are in the buffer, hence the cap.
        used_ += static_cast<std::size_t>(std::min(n, max_line - 1));
        buffer_[used_++] = '\r';
        buffer_[used_++] = '\n';
    }

private:
    // An int, so that std::min can take it together with snprintf's result.
    static constexpr int max_line = 256;
    void flush() {
        // write may accept only part of the data, so the loop goes on from where it stopped. An
        // empty buffer makes no call at all.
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
    // The text lives inside the object: a temporary such as Amount(e.charge, 8).text stays valid
    // until the end of the full out.line call, but the pointer must not be kept longer.
    char text[32];
    Amount(double v, int width) {
        char digits[32];  // d.ddddddddddddddde+XX
        // Rounding starts from 16 significant digits, not from the binary value. 2.675 is stored
        // slightly below itself, and "%.2f" would give 2.67; here its digits read 2675000..., the
        // digit after the cents is 5, and the result is 2.68.
        std::snprintf(digits, sizeof digits, "%.15e", std::fabs(v));
        // Index 1 is skipped because it holds the decimal point; the exponent's sign is at index
        // 18.
        const char sixteen[16] = {digits[0],  digits[2],  digits[3],  digits[4],
                                  digits[5],  digits[6],  digits[7],  digits[8],
                                  digits[9],  digits[10], digits[11], digits[12],
                                  digits[13], digits[14], digits[15], digits[16]};
        // The exponent plus one digit before the point plus two for cents. 1234.5 is 1.2345e+03,
        // so keep is 6 and the digits 123450 are the cents. 0.05 has exponent -2, so keep is 1 and
        // cents is 5.
        const int keep = std::atoi(digits + 18) + 3;  // digits down to the cents
        long long cents = 0;
        // Places past the sixteenth digit are filled with zeros. With keep zero or negative the
        // loop does nothing and cents stays 0.
        for (int i = 0; i < keep; ++i) cents = cents * 10 + (i < 16 ? sixteen[i] - '0' : 0);
        // At keep 0 the first digit alone decides: 0.005 becomes 0.01 and 0.004 becomes 0.00.
        // Below that keep is negative, there is no digit to look at, and the amount stays 0.00.
        if (keep >= 0 && keep < 16 && sixteen[keep] >= '5') ++cents;
        // The sign depends on the rounded cents, so -0.004 shows as 0.00 and not as -0.00. The
        // "%*s" has width 0 and only places the sign.
        std::snprintf(text, sizeof text, "%*s%lld.%02lld", 0, v < 0 && cents ? "-" : "",
                      cents / 100, cents % 100);
        const int n = static_cast<int>(std::strlen(text));
        if (n > width) {  // too wide: marked, as the masks do
            // The count n + 1 moves the terminating null along, and memmove is needed because the
            // ranges overlap. In width 8, 123456.78 becomes %123456.78.
            std::memmove(text + 1, text, static_cast<std::size_t>(n) + 1);
            text[0] = '%';
        } else if (n < width) {
            // 12.50 in width 8 moves right by three, then the gap is filled with blanks. A text of
            // exactly the width is left as it is.
            std::memmove(text + (width - n), text, static_cast<std::size_t>(n) + 1);
            std::memset(text, ' ', static_cast<std::size_t>(width - n));
        }
    }
};

// Today as the program dates its statements.
std::string today_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &local);
    return text;
}

// The statements and the run summary of the month end, from the shop's
// files as they lie.
RunTotals plain_statements(PlainWriter& out, const std::filesystem::path& dir,
                           const StatementHead& head, const std::string& today) {
    using A = AccountRecord;
    using T = TransactionRecord;
    const std::string names = read_file(dir / accounts_file).bytes;
    const std::string master = read_file(dir / transactions_file).bytes;
    const std::size_t accounts = names.size() / A::size;
    const std::size_t records = master.size() / T::size;
    std::vector<SortKey> keys;
    for (std::size_t i = 0; i < accounts; ++i)
        keys.push_back(
            sort_key(A::last_name_field.of(std::string_view(names).substr(i * A::size, A::size))));
    const std::vector<std::int64_t> order = print_order(keys);
    // Each name pair's records (the first 36 bytes of a record: its first
    // and last name), in file order.
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> own;
    for (std::size_t i = 0; i < records; ++i)
        own[std::string_view(master).substr(i * T::size, 36)].push_back(
            static_cast<std::uint32_t>(i));

    auto centred = [&](const std::string& text) {
        out.line("%*s%s", centring_column(text.size()) - 1, "", text.c_str());
    };
    auto field = [](std::string_view record, Field f) { return f.of(record).data(); };
    const std::string equals(80, '=');
    const std::vector<std::uint32_t> none;
    RunTotals totals;
    for (const std::int64_t number : order) {
        const std::string_view r =
            std::string_view(names).substr(static_cast<std::size_t>(number - 1) * A::size, A::size);
        if (!has_statement_balance(r)) continue;
        const std::string key =
            std::string(A::first_name_field.of(r)) + std::string(A::last_name_field.of(r));
        const auto found = own.find(key);
        const std::vector<std::uint32_t>& list = found == own.end() ? none : found->second;
        centred(head.business_name);
        centred(head.business_street);
        centred(head.business_city_state_zip);
        centred(head.business_phone);
        for (int i = 0; i < 5; ++i) out.line("");
        out.line("Today is %-33s       *** STATEMENT OF ACCOUNT ***", today.c_str());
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
        for (const std::uint32_t i : list) {
            const bool last_of_file = i + 1 == records;
            const StatementEntry e = read_statement_entry(
                std::string_view(master).substr(std::size_t{i} * T::size, T::size));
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
    out.line("          TOTAL INVOICE INFORMATION PRINTED %s", today.c_str());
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

// Compares two files a block at a time.
bool same_files(const std::filesystem::path& a, const std::filesystem::path& b) {
    RecordFile x = RecordFile::open_existing(a, 1), y = RecordFile::open_existing(b, 1);
    std::string bx(1 << 20, '\0'), by(1 << 20, '\0');
    for (std::int64_t at = 0;;) {
        const std::size_t nx = x.read_into(at, bx.data(), bx.size());
        const std::size_t ny = y.read_into(at, by.data(), by.size());
        if (nx != ny || std::memcmp(bx.data(), by.data(), nx) != 0) return false;
        if (nx == 0) return true;
        at += static_cast<std::int64_t>(nx);
    }
}

constexpr double screen_timeout_s = 600;

// A figure of /proc/PID/status in MB ("VmHWM:"), 0 when it cannot be read.
double status_mb(pid_t pid, const char* name) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, std::strlen(name)) == 0)
            kb = std::atof(line + std::strlen(name));
    std::fclose(f);
    return kb / 1024;
}

// One month end at the terminal: the seconds from the "2" to the main menu
// after the printing (-1 when a screen did not come), with what the process
// cost.
double month_end_at_terminal(const std::filesystem::path& dir, bench::Ran& ran,
                             std::size_t& screen_bytes, double& peak_mb) {
    bench::PtyProgram clerk(bench::Command{{bench::built_program("petalyx")}, dir});
    if (!clerk.wait_for("PRESS ANY KEY TO CONTINUE", screen_timeout_s) ||
        clerk.key_to_screen(" ", "Choose", screen_timeout_s) < 0)
        return -1;
    clerk.mark();
    const auto start = std::chrono::steady_clock::now();
    if (!clerk.send("2") || !clerk.wait_for("PRINT INVOICES NOW", screen_timeout_s) ||
        !clerk.send("Y") || !clerk.wait_for("AND THE RUN TOTALS", screen_timeout_s))
        return -1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The program's own peak, read while it runs: the peak wait4 gives
    // counts the benchmark's memory the pty's child held before its exec.
    peak_mb = status_mb(clerk.pid(), "VmHWM:");
    clerk.wait_for("Choose", screen_timeout_s);
    clerk.send("8");
    clerk.wait_for("Quit?", screen_timeout_s);
    clerk.send("Y");
    ran = clerk.finish(screen_timeout_s);
    screen_bytes = clerk.written().size();
    return seconds;
}

// The month end beside the plain formatter, three rounds: ratio_to_plain
// (medians) at most 1.0, the process's peak memory under 64 MB, and
// nothing written but the printout, the screen and the run's own files
// (NAMES.DAT, PRTNDX.DAT, INVDATE.DAT), the lock's and the journal's few
// bytes aside.
void BM_MonthEndAtTheTerminal(benchmark::State& state) {
    const LargeShopFiles& files = large_shop_files();
    const std::filesystem::path& dir = files.dir.path();
    const std::filesystem::path plain = dir.parent_path() / (dir.filename().string() + ".plain");
    std::vector<double> job_s, plain_s;
    double peak_mb = 0, beside = 0;
    for (auto _ : state) {
        files.restore();
        std::filesystem::remove(plain);
        ::sync();
        auto start = std::chrono::steady_clock::now();
        {
            PlainWriter out(plain);
            plain_statements(out, dir, shop, today_text());
        }
        plain_s.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bench::Ran ran;
        std::size_t screen = 0;
        double peak = 0;
        const double seconds = month_end_at_terminal(dir, ran, screen, peak);
        if (seconds < 0 || !ran.ok()) {
            state.SkipWithError("the month end did not reach the main menu");
            break;
        }
        job_s.push_back(seconds);
        peak_mb = std::max(peak_mb, peak);
        const auto size = [&](const char* name) {
            return static_cast<double>(std::filesystem::file_size(dir / name));
        };
        const double printout = size(delivered_printer_file);
        beside = std::max(beside, static_cast<double>(ran.written) - printout -
                                      size(accounts_file) - size(print_order_file) -
                                      size(statement_date_file) - static_cast<double>(screen));
        state.counters["printed_bytes"] = printout;
        // Both print the same bytes, or the comparison means nothing.
        if (job_s.size() == 1 && !same_files(dir / delivered_printer_file, plain)) {
            state.SkipWithError("the plain formatter prints other bytes than the month end");
            break;
        }
    }
    std::filesystem::remove(plain);
    if (job_s.empty()) return;
    const double job = bench::Paired::median_of(job_s), limit = bench::Paired::median_of(plain_s);
    state.counters["job_s"] = job;
    state.counters["plain_formatter_s"] = limit;
    bench::held_to(state, "ratio_to_plain", job / limit, 1.0);
    bench::held_to(state, "peak_MB", peak_mb, 64.0);
    // Beside them only the holder's line in PETALYX.LCK (160 bytes, once
    // at the start, once for the run and once for the printing) and the
    // journal that puts PRTNDX.DAT and NAMES.DAT in place together (about
    // 100 bytes, removed at the end): no working copy of anything.
    bench::held_to(state, "bytes_written_beside_printout_and_files", beside, 1024);
}
BENCHMARK(BM_MonthEndAtTheTerminal)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// Keys of two capitals drawn at random: 676 distinct keys, the hardest case
// a shop's names give.
std::vector<SortKey> sort_keys(std::int64_t n) {
    // A fixed seed, so both sorts get the same keys at the same size and their times can be
    // compared.
    std::mt19937 rng(1994);
    std::uniform_int_distribution<int> letter('A', 'Z');
    std::vector<SortKey> keys(static_cast<std::size_t>(n));
    // One letter in the high byte and one in the low, so comparing numbers compares the letters in
    // order: "AB" is 65 * 256 + 66 = 16706 and sorts before "BA", 16961.
    for (auto& k : keys) k = static_cast<SortKey>(letter(rng) << 8 | letter(rng));
    return keys;
}

void BM_PrintOrder(benchmark::State& state) {
    const auto keys = sort_keys(state.range(0));
    // The keys are const, so each iteration starts from the same unsorted order.
    for (auto _ : state) benchmark::DoNotOptimize(print_order(keys));
}
BENCHMARK(BM_PrintOrder)->Arg(999)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_PlainExchangeSort(benchmark::State& state) {
    const auto keys = sort_keys(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(plain_exchange_order(keys));
}
// A single iteration, as an exchange sort compares on the order of n * (n - 1) / 2 pairs: nearly 5
// billion for 100,000 keys.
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
    // Built before the loop, so making the names and their keys is not timed.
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
