// Deterministic shop data for benchmarks: MASTER.DAT and NAMES.DAT files of
// any size, every record built through the record types. The same arguments
// always give the same bytes.
//
//   write_master(dir / transactions_file, 1'000'000, 10'000);
//   write_names(dir / accounts_file, 10'000);
//   write_shop(dir, 1'000'000, 10'000);  // both, kept in PX_BENCH_CACHE when set
//   BenchName who = bench_name(4242);  // typed as who.last, who.first
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/data_names.h"
#include "store/records.h"
#include "text/numbers.h"

namespace px::bench {

// The number of transaction records a benchmark works on: `normal` (its
// figure of record, usually 1,000,000), or PX_BENCH_RECORDS when set, so CI
// runs every benchmark briefly (PX_BENCH_RECORDS=20000) and the 10M figures
// come from the same binaries (PX_BENCH_RECORDS=10000000).
inline std::int64_t bench_records(std::int64_t normal) {
    if (const char* text = std::getenv("PX_BENCH_RECORDS")) {
        char* end = nullptr;
        const long long n = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && n > 0) return n;
    }
    return normal;
}

// A fixed mixing of a number, for choices that look random but never change.
inline std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

struct BenchName {
    std::string last, first;
};

// The names of account i (from 0). Every last name is a surname and five
// digits, so no account's names begin with another account's: typing an
// account's names finds it and sums its own transactions only.
inline BenchName bench_name(std::int64_t i) {
    static const char* const surnames[] = {
        "SMITH",    "JOHNSON",  "WILLIAMS", "BROWN",    "JONES",    "MILLER", "DAVIS",   "GARCIA",
        "WILSON",   "ANDERSON", "TAYLOR",   "THOMAS",   "MOORE",    "MARTIN", "JACKSON", "WHITE",
        "HARRIS",   "CLARK",    "LEWIS",    "WALKER",   "HALL",     "ALLEN",  "YOUNG",   "KING",
        "WRIGHT",   "HILL",     "SCOTT",    "GREEN",    "ADAMS",    "BAKER",  "NELSON",  "CARTER",
        "MITCHELL", "ROBERTS",  "TURNER",   "PHILLIPS", "CAMPBELL", "PARKER", "EVANS",   "EDWARDS"};
    static const char* const first_names[] = {
        "JOHN",    "MARY",      "JAMES",   "PATRICIA", "ROBERT",  "LINDA",    "MICHAEL", "BARBARA",
        "DAVID",   "ELIZABETH", "RICHARD", "SUSAN",    "JOSEPH",  "JESSICA",  "THOMAS",  "SARAH",
        "CHARLES", "KAREN",     "DANIEL",  "NANCY",    "MATTHEW", "LISA",     "ANTHONY", "BETTY",
        "MARK",    "HELEN",     "DONALD",  "SANDRA",   "PAUL",    "DONNA",    "STEVEN",  "CAROL",
        "ANDREW",  "RUTH",      "KENNETH", "SHARON",   "GEORGE",  "MICHELLE", "EDWARD",  "LAURA"};
    constexpr std::int64_t n_surnames = sizeof surnames / sizeof surnames[0];
    constexpr std::int64_t n_first = sizeof first_names / sizeof first_names[0];
    char digits[32];
    std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(i / n_surnames));
    return {std::string(surnames[i % n_surnames]) + digits,
            first_names[mix(static_cast<std::uint64_t>(i)) % n_first]};
}

// The account (from 0) that transaction record i (from 1) belongs to.
inline std::int64_t account_of_record(std::int64_t i, std::int64_t accounts) {
    return static_cast<std::int64_t>(mix(static_cast<std::uint64_t>(i) * 2 + 1) %
                                     static_cast<std::uint64_t>(accounts));
}

// A date of 1994 for record i of `records`: the months run through the year
// in record order, as a year of entry would.
inline std::string bench_date(std::int64_t i, std::int64_t records) {
    int month = 1 + static_cast<int>((i - 1) * 12 / (records > 0 ? records : 1));
    int day = 1 + static_cast<int>(mix(static_cast<std::uint64_t>(i)) % 28);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-1994", month, day);
    return text;
}

namespace detail {

// The number text of an amount, which must fit its field whole: a text cut
// by its field ("9.100001E" of 9.100001E-02) is a damaged record that no
// reader takes, and a benchmark on it measures the wrong thing.
template <class Number>
std::string fitting_text(Number value, std::size_t width) {
    std::string text = number_text(value);
    if (text.size() > width)
        throw std::logic_error("bench data: " + text + " does not fit a field of " +
                               std::to_string(width));
    return text;
}

// An amount in whole cents, as the shop's amounts are.
inline float cents(float value) {
    return std::round(value * 100.0f) / 100.0f;
}

// Collects record images and writes them in large pieces.
class BlockWriter {
public:
    explicit BlockWriter(const std::filesystem::path& path)
        : path_(path), file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) throw std::runtime_error("cannot create " + path.string());
        buffer_.reserve(block);
    }
    ~BlockWriter() {
        if (file_) std::fclose(file_);
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void add(const std::string& image) {
        buffer_ += image;
        if (buffer_.size() >= block) flush();
    }
    void finish() {
        flush();
        std::FILE* f = file_;
        file_ = nullptr;
        if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path_.string());
    }

private:
    static constexpr std::size_t block = 1 << 20;
    void flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            throw std::runtime_error("cannot write " + path_.string());
        buffer_.clear();
    }
    std::filesystem::path path_;
    std::FILE* file_;
    std::string buffer_;
};

}  // namespace detail

// Transaction record i (from 1) for the account with these names: mostly
// orders (amounts left-justified, the delivery right-justified, as the card
// writes them), one in five a payment.
inline TransactionRecord bench_transaction(const BenchName& name, std::int64_t i,
                                           std::int64_t records, float balance_after) {
    using detail::cents;
    using detail::fitting_text;
    const std::uint64_t h = mix(static_cast<std::uint64_t>(i) ^ 0x5eedULL);
    TransactionRecord t;
    t.first_name = name.first;
    t.last_name = name.last;
    t.date = bench_date(i, records);
    t.balance = fitting_text(balance_after, 10);
    if (h % 5 == 0) {
        t.charge = std::string("0");
        t.tax = std::string("0");
        t.delivery = std::string("0");
        t.payment = fitting_text(static_cast<float>(5 + h % 200), 10);
        t.quantity = std::string("0");
        t.description = std::string("PAY ON ACCT.");
        t.status = std::string(balance_after < 0.01f ? "N" : "P");
    } else {
        const float price = static_cast<float>(100 + (h >> 8) % 9900) / 100.0f;
        const float quantity = static_cast<float>(1 + (h >> 24) % 4);
        const float tax = cents(price * quantity * 0.05f);
        const float delivery = ((h >> 32) % 3 == 0) ? 5.0f : 0.0f;
        const double charge = static_cast<double>(cents(price * quantity)) + tax + delivery;
        t.charge = fitting_text(static_cast<float>(charge), 10);
        t.tax = fitting_text(tax, 10);
        t.delivery = fit_right(fitting_text(delivery, 10), 10);
        t.payment = fitting_text(0.0f, 10);
        t.quantity = fitting_text(quantity, 5);
        t.description = std::string((h >> 40) % 2 ? "ROSES DOZEN RED" : "SPRING ARRANGEMENT");
        t.status = std::string(" ");
    }
    return t;
}

// The charge and payment that record i adds to its account (what a reader
// gets back from the stored texts).
inline double bench_charge(const TransactionRecord& t) {
    return text_to_number(t.charge);
}
inline double bench_payment(const TransactionRecord& t) {
    return text_to_number(t.payment);
}

// The balance-forward record that opens a year for an account.
inline TransactionRecord bench_balance_forward(const BenchName& name, float balance) {
    const std::string unfilled(10, '\0');
    TransactionRecord t;
    t.first_name = name.first;
    t.last_name = name.last;
    t.charge = detail::fitting_text(balance, 10);
    t.tax = unfilled;
    t.delivery = unfilled;
    t.payment = std::string("0");
    t.quantity = std::string("0");
    t.description = std::string("Bal. Brougt. Fwd.");
    t.status = std::string(1, '\0');
    t.date = std::string("12-31-1993");
    t.balance = detail::fitting_text(balance, 10);
    return t;
}

namespace detail {

// The transaction records of a generated MASTER.DAT, one after the other,
// with each account's balance after its last record so far.
class MasterRecords {
public:
    MasterRecords(std::int64_t records, std::int64_t accounts, bool balance_forward_first)
        : records_(records),
          accounts_(accounts),
          balance_forward_first_(balance_forward_first),
          balances_(static_cast<std::size_t>(accounts), 0.0f) {
        if (accounts <= 0) throw std::invalid_argument("write_master: no accounts");
    }
    bool done() const { return i_ > records_; }
    // The image of the next record.
    std::string next() {
        const std::int64_t i = i_++;
        if (balance_forward_first_ && i <= accounts_) {
            const std::int64_t a = i - 1;
            float opening = static_cast<float>(mix(static_cast<std::uint64_t>(a)) % 20000) / 100.0f;
            balances_[static_cast<std::size_t>(a)] = opening;
            return bench_balance_forward(bench_name(a), opening).encode();
        }
        const std::int64_t a = account_of_record(i, accounts_);
        float& balance = balances_[static_cast<std::size_t>(a)];
        // Work out the amounts first, then store the balance they leave.
        TransactionRecord t = bench_transaction(bench_name(a), i, records_, 0.0f);
        // Kept in whole cents, so that a long run of single-precision sums
        // never leaves a balance whose text is cut by its field.
        balance = cents(static_cast<float>(balance + bench_charge(t)) -
                        static_cast<float>(bench_payment(t)));
        if (balance < 0.01f) balance = 0.0f;
        t.balance = fitting_text(balance, 10);
        if (t.description == "PAY ON ACCT.") t.status = std::string(balance < 0.01f ? "N" : "P");
        return t.encode();
    }
    const std::vector<float>& balances() const { return balances_; }

private:
    std::int64_t records_, accounts_;
    bool balance_forward_first_;
    std::vector<float> balances_;
    std::int64_t i_ = 1;
};

}  // namespace detail

// Writes MASTER.DAT of `records` transactions spread over `accounts`
// accounts (optionally opened by one balance-forward record per account,
// counted in `records`). Returns each account's balance after its last record.
inline std::vector<float> write_master(const std::filesystem::path& path, std::int64_t records,
                                       std::int64_t accounts, bool balance_forward_first = false) {
    detail::MasterRecords generated(records, accounts, balance_forward_first);
    detail::BlockWriter out(path);
    while (!generated.done()) out.add(generated.next());
    out.finish();
    return generated.balances();
}

// Account record of account i with the given stored balance.
inline AccountRecord bench_account(std::int64_t i, float balance) {
    const BenchName name = bench_name(i);
    const std::uint64_t h = mix(static_cast<std::uint64_t>(i) ^ 0xacc7ULL);
    char phone[32];
    std::snprintf(phone, sizeof phone, "%03d %03d %04d", 200 + static_cast<int>(h % 800),
                  200 + static_cast<int>((h >> 10) % 800), static_cast<int>((h >> 20) % 10000));
    AccountRecord r;
    r.last_name = name.last;
    r.first_name = name.first;
    r.street = std::to_string(1 + h % 9999) + " MAIN ST";
    r.city_state = std::string("SPRINGFIELD IL");
    r.zip = std::to_string(60000 + (h >> 40) % 2000);
    r.phone = phone;
    r.flag = std::string((h >> 50) % 50 == 0 ? "X" : " ");
    r.balance = detail::fitting_text(balance, 10);
    return r;
}

// Writes NAMES.DAT of `accounts` accounts in account order; the stored
// balances are taken from `balances` (as write_master returns them) when
// given, otherwise 0.
inline void write_names(const std::filesystem::path& path, std::int64_t accounts,
                        const std::vector<float>& balances = {}) {
    detail::BlockWriter out(path);
    for (std::int64_t a = 0; a < accounts; ++a) {
        const float balance = static_cast<std::size_t>(a) < balances.size()
                                  ? balances[static_cast<std::size_t>(a)]
                                  : 0.0f;
        out.add(bench_account(a, balance).encode());
    }
    out.finish();
}

// The folder where generated shops are kept between runs (PX_BENCH_CACHE),
// empty when none is given.
inline std::filesystem::path shop_cache() {
    const char* folder = std::getenv("PX_BENCH_CACHE");
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

namespace detail {

// Bumped whenever the generator's bytes change: a shop kept by an older
// generator is then never used.
constexpr int generator_version = 1;

inline std::string file_head(const std::filesystem::path& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

// A kept shop is used only when it is whole and its first records are the
// ones the generator makes now.
inline bool kept_shop_fits(const std::filesystem::path& kept, std::int64_t records,
                           std::int64_t accounts, bool balance_forward_first) {
    std::error_code ec;
    const auto master_size = std::filesystem::file_size(kept / transactions_file, ec);
    if (ec || master_size != static_cast<std::uintmax_t>(records) * TransactionRecord::size)
        return false;
    const auto names_size = std::filesystem::file_size(kept / accounts_file, ec);
    if (ec || names_size != static_cast<std::uintmax_t>(accounts) * AccountRecord::size)
        return false;
    MasterRecords generated(records, accounts, balance_forward_first);
    std::string first;
    for (int n = 0; n < 256 && !generated.done(); ++n) first += generated.next();
    std::string first_account;
    if (accounts > 0) first_account = bench_account(0, 0.0f).encode().substr(0, 60);
    return file_head(kept / transactions_file, first.size()) == first &&
           file_head(kept / accounts_file, first_account.size()) == first_account;
}

}  // namespace detail

// Writes a shop's MASTER.DAT (write_master) and its NAMES.DAT with the
// balances that leaves (write_names) into `dir`. With a cache folder (by
// default PX_BENCH_CACHE) the shop of this shape is generated once, kept
// there, and copied from there on later runs: the same bytes, without the
// minutes a 10M shop takes to make. A kept shop that does not fit is made
// again; two runs making the same shape at once each keep a whole one.
inline void write_shop(const std::filesystem::path& dir, std::int64_t records,
                       std::int64_t accounts, bool balance_forward_first = false,
                       const std::filesystem::path& cache = shop_cache()) {
    const auto make = [&](const std::filesystem::path& into) {
        const auto balances =
            write_master(into / transactions_file, records, accounts, balance_forward_first);
        write_names(into / accounts_file, accounts, balances);
    };
    if (cache.empty()) return make(dir);
    const std::string shape = "shop-v" + std::to_string(detail::generator_version) + "-" +
                              std::to_string(records) + "-" + std::to_string(accounts) +
                              (balance_forward_first ? "-forward" : "");
    const std::filesystem::path kept = cache / shape;
    if (!detail::kept_shop_fits(kept, records, accounts, balance_forward_first)) {
        std::filesystem::create_directories(cache);
        const std::filesystem::path making =
            cache / (".making-" + std::to_string(::getpid()) + "-" + shape);
        std::filesystem::remove_all(making);
        std::filesystem::create_directory(making);
        make(making);
        std::filesystem::remove_all(kept);
        std::error_code ec;
        std::filesystem::rename(making, kept, ec);
        // Another run kept it first: that one is as good.
        if (ec) std::filesystem::remove_all(making);
    }
    for (const char* file : {transactions_file, accounts_file})
        std::filesystem::copy_file(kept / file, dir / file,
                                   std::filesystem::copy_options::overwrite_existing);
}

// Reads generated files once, so every run starts from the same warm cache.
inline void read_through(std::initializer_list<std::filesystem::path> files) {
    std::string block(1 << 20, '\0');
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
}

}  // namespace px::bench
