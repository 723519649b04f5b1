// The aging report: the statement balances of the accounts the printing
// bills, split by the age of the charges that make them up.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "batch/batch.h"
#include "batch/field_cents.h"
#include "batch/in_ranges.h"
#include "batch/last_year.h"
#include "batch/names_table.h"
#include "batch/record_day.h"
#include "store/account_sums.h"
#include "store/data_names.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "store/records.h"
#include "text/failure.h"
#include "text/numbers.h"

namespace px {

namespace {

using A = AccountRecord;
using T = TransactionRecord;

constexpr const char* bucket_names[4] = {"CURRENT", "31-60", "61-90", "OVER 90"};

int bucket_of(std::int64_t age) {
    if (age <= 30) return 0;  // a charge dated after the report's day is current too
    if (age <= 60) return 1;
    if (age <= 90) return 2;
    return 3;
}

// "1234.56", "-0.05".
std::string cents_text(std::int64_t cents) {
    const std::string money = exporting::money_text(cents);
    return money.substr(1);
}

// What one set of names owes: its charges added up by the bucket their
// dates fall in, and what it paid; the statement's balance is the charges
// less what was paid. Paying the oldest charges first takes from the
// oldest bucket first, so the buckets are all an account carries however
// many transactions it has.
struct Owing {
    Money charged[4];
    Money paid;  // payments and credits, to be applied oldest first
    Money balance() const { return charged[0] + charged[1] + charged[2] + charged[3] - paid; }
    Owing& operator+=(const Owing& other) {
        for (int b = 0; b < 4; ++b) charged[b] += other.charged[b];
        paid += other.paid;
        return *this;
    }
};

// A record's charge and payment into what its names owe: a negative charge
// (a credit brought forward) pays; a negative payment (one taken back)
// charges, on its own day. The ranges of a file add into one table at once,
// so each addition is one that no other thread can split.
// With `sign` -1 the record is taken back out of what it was added to.
template <bool shared>
void add_to(Owing& o, int bucket, Money charge, Money payment, int sign = 1) {
    auto add = [sign](Money& to, Money amount) {
        if (sign < 0) amount = -amount;
        if constexpr (shared)
            std::atomic_ref<std::int64_t>(to.in_cents)
                .fetch_add(amount.in_cents, std::memory_order_relaxed);
        else
            to += amount;
    };
    if (charge > Money{}) add(o.charged[bucket], charge);
    if (charge < Money{}) add(o.paid, -charge);
    if (payment > Money{}) add(o.paid, payment);
    if (payment < Money{}) add(o.charged[bucket], -payment);
}

// The day of the last record before `first` whose date can be read, or
// `otherwise` when none can.
std::int64_t day_before(const RecordFile& file, std::int64_t first, std::int64_t otherwise) {
    for (std::int64_t end = first - 1; end >= 1;) {
        const std::int64_t begin = std::max<std::int64_t>(1, end - 8191);
        std::optional<std::int64_t> found;
        file.scan(
            [&](std::int64_t, std::string_view record) {
                if (const auto day = exporting::record_day(T::date_field.of(record))) found = day;
            },
            begin, end);
        if (found) return *found;
        end = begin - 1;
    }
    return otherwise;
}

// A balance-brought-forward record of a billed account, set aside while a
// kept year may tell its age.
struct Carried {
    std::uint32_t owing;
    std::int8_t bucket;
    Money charge;  // a record brought forward pays nothing
};

// Which accounts a file's records are added for, and how: all of them; only
// those marked (as 1); or, taken back, those marked.
struct AddedFor {
    const std::vector<char>* marked = nullptr;
    bool taken_back = false;
};

// Adds what each billed account owes by `file`'s records into `owing` (by
// the index of its names), read in ranges on threads of their own (added up
// in any order: they are whole cents). With `carried`, the records brought
// forward are set aside there instead, a list for each range in file order.
// Failure naming the record when an amount is out of range.
void add_owing(const RecordFile& file, const exporting::NamesTable& names, std::int64_t today,
               std::int64_t least_range, std::vector<Owing>& owing,
               std::vector<std::vector<Carried>>* carried, AddedFor added_for = {}) {
    const std::string name = file.path().filename().string();
    const std::vector<exporting::RecordRange> ranges =
        exporting::record_ranges(file.whole_count(), least_range);
    std::vector<std::vector<Carried>> carried_in(ranges.size());
    auto read_range = [&]<bool shared>(std::vector<Owing>& sums, std::size_t i,
                                       const exporting::RecordRange& range) {
        std::int64_t last_good_day = day_before(file, range.first, today);
        const auto read_record = [&](std::int64_t n, std::string_view record,
                                     std::optional<std::uint32_t> found) {
            // A record's own date dates the records after it that
            // have none.
            if (const auto day = exporting::record_day(T::date_field.of(record)))
                last_good_day = *day;
            if (!found) return;
            // The cents the statement's lines print: the charge read
            // in double, the rest in single; an amount of 10^14
            // dollars or more (or beyond single precision) stops the
            // job.
            auto money = [&](Field field, Precision precision, const char* what) {
                std::int64_t cents = 0;
                if (exporting::plain_cents(field.of(record), cents)) return Money::cents(cents);
                return money_in_field(field.of(record), precision, name, n, what);
            };
            const Money charge = money(T::charge_field, Precision::double_, "charge");
            money(T::tax_field, Precision::single, "tax");
            money(T::delivery_field, Precision::single, "delivery");
            const Money payment = money(T::payment_field, Precision::single, "payment");
            const int bucket = bucket_of(today - last_good_day);
            if (added_for.marked && !(*added_for.marked)[*found]) return;
            if (carried && payment == Money{} && exporting::is_brought_forward(record))
                carried_in[i].push_back({*found, static_cast<std::int8_t>(bucket), charge});
            else
                add_to<shared>(sums[*found], bucket, charge, payment,
                               added_for.taken_back ? -1 : 1);
        };
        exporting::scan_blocks(file, range.first, range.last,
                               [&](std::int64_t first, const char* block, std::size_t count) {
                                   exporting::visit_by_names(
                                       names, block, count, T::size, first, read_record,
                                       [&](std::uint32_t k) { __builtin_prefetch(&sums[k], 1); });
                               });
    };
    // Tables of a range's own (added up after) while they are few and small
    // enough to stay in the processors' caches; past that one table, the
    // ranges adding into it at once, so the memory is that of the accounts.
    const std::size_t own_tables = ranges.size() * owing.size() * sizeof(Owing);
    if (ranges.size() <= 1) {
        if (!ranges.empty()) read_range.template operator()<false>(owing, 0, ranges[0]);
    } else if (own_tables <= (8u << 20)) {
        std::vector<std::vector<Owing>> owing_in(ranges.size());
        exporting::in_ranges(ranges, [&](std::size_t i, const exporting::RecordRange& range) {
            if (i > 0) owing_in[i].resize(owing.size());
            read_range.template operator()<false>(i == 0 ? owing : owing_in[i], i, range);
        });
        for (std::size_t i = 1; i < ranges.size(); ++i)
            for (std::size_t k = 0; k < owing.size(); ++k) owing[k] += owing_in[i][k];
    } else {
        exporting::in_ranges(ranges, [&](std::size_t i, const exporting::RecordRange& range) {
            read_range.template operator()<true>(owing, i, range);
        });
    }
    if (carried) *carried = std::move(carried_in);
}

// The billed accounts of NAMES.DAT, in its order.
struct Billed {
    exporting::NamesTable names;          // the owing of each set of names
    std::vector<std::uint32_t> records;   // by line
    std::vector<std::uint32_t> owing_of;  // by line
};

Billed billed_accounts(const RecordFile& accounts) {
    Billed billed;
    if (!accounts.is_open()) return billed;
    // Room for the accounts at once (a table that doubles as it fills holds
    // half as much again), but never for more than a shop has.
    const auto room =
        static_cast<std::size_t>(std::min<std::int64_t>(accounts.whole_count(), 1 << 17));
    billed.names.reserve(room);
    billed.records.reserve(room);
    billed.owing_of.reserve(room);
    accounts.scan([&](std::int64_t n, std::string_view record) {
        if (!has_statement_balance(record) || is_deleted_account(record)) return;
        billed.records.push_back(static_cast<std::uint32_t>(n));
        billed.owing_of.push_back(billed.names
                                      .add(exporting::names_of(A::last_name_field.of(record),
                                                               A::first_name_field.of(record)))
                                      .first);
    });
    return billed;
}

// Each billed account's line, in NAMES.DAT order, to `each(line)`; the
// report's totals, with no lines.
template <class EachLine>
AgingReport age_accounts(const RecordFile& accounts, const RecordFile& transactions,
                         std::string_view as_of, std::int64_t least_range,
                         const RecordFile* last_year, EachLine&& each) {
    const std::optional<std::int64_t> today = exporting::record_day(as_of);
    if (!today) throw Failure("not a date: " + std::string(as_of));

    const Billed billed = billed_accounts(accounts);
    std::vector<Owing> owing(billed.names.size());
    if (transactions.is_open() && !owing.empty()) {
        // A balance brought forward is aged by the charges of the kept
        // year it is made of, where that year gives it to the cent.
        const bool by_year = last_year != nullptr && last_year->is_open();
        std::vector<std::vector<Carried>> carried;
        add_owing(transactions, billed.names, *today, least_range, owing,
                  by_year ? &carried : nullptr);
        if (by_year) {
            // The kept year added for the accounts that bring a balance
            // forward; where it does not give that balance, taken back
            // again (a damaged shop: the check says so) and the balance
            // brought forward aged as a charge of its own.
            // What each owes once the year is added, if the year gives
            // what it brought forward.
            std::vector<Money> given(owing.size());
            std::vector<char> marked(owing.size(), 0);
            for (const auto& part : carried)
                for (const Carried& c : part) {
                    given[c.owing] += c.charge;
                    marked[c.owing] = 1;
                }
            for (std::size_t k = 0; k < owing.size(); ++k) given[k] += owing[k].balance();
            add_owing(*last_year, billed.names, *today, least_range, owing, nullptr,
                      {&marked, false});
            bool any_other = false;
            for (std::size_t k = 0; k < owing.size(); ++k) {
                const bool gives_it = owing[k].balance() == given[k];
                marked[k] = marked[k] && !gives_it;
                any_other = any_other || marked[k];
            }
            if (any_other) {
                add_owing(*last_year, billed.names, *today, least_range, owing, nullptr,
                          {&marked, true});
                for (const auto& part : carried)
                    for (const Carried& c : part)
                        if (marked[c.owing])
                            add_to<false>(owing[c.owing], c.bucket, c.charge, Money{});
            }
        }
    }

    AgingReport report;
    Money due;
    AgingLine line;
    for (std::size_t i = 0; i < billed.records.size(); ++i) {
        const std::uint32_t k = billed.owing_of[i];
        const Owing& o = owing[k];
        line.record = billed.records[i];
        line.last_name.assign(billed.names.last_name(k));
        line.first_name.assign(billed.names.first_name(k));
        Money paid = o.paid;
        Money left[4];
        for (int b = 3; b >= 0; --b) {
            const Money applied = std::min(paid, o.charged[b]);
            paid -= applied;
            left[b] = o.charged[b] - applied;
        }
        const Money balance = o.balance();
        line.balance = balance.in_cents;
        due += balance;
        std::int64_t sum = 0;
        for (int b = 0; b < 4; ++b) sum += line.buckets[b] = left[b].in_cents;
        // A credit beyond every charge goes to the newest charges, so the
        // buckets make the balance.
        if (sum != line.balance) {
            int newest = 0;
            while (newest < 3 && line.buckets[newest] == 0) ++newest;
            if (line.buckets[newest] == 0) newest = 0;
            line.buckets[newest] += line.balance - sum;
        }
        for (int b = 0; b < 4; ++b) report.totals[b] += line.buckets[b];
        report.total_balance += line.balance;
        each(line);
    }
    report.run_total_due = due.in_cents;
    report.accounts = billed.records.size();
    return report;
}

}  // namespace

std::optional<std::int64_t> days_between(std::string_view from, std::string_view to) {
    const auto a = exporting::record_day(from), b = exporting::record_day(to);
    if (!a || !b) return std::nullopt;
    return *b - *a;
}

RecordFile kept_year_transactions(const std::filesystem::path& data_dir) {
    const auto kept = exporting::last_kept_year(data_dir);
    return kept ? RecordFile::open_existing(kept->transactions, T::size) : RecordFile();
}

AgingReport aging_report(const RecordFile& accounts, const RecordFile& transactions,
                         std::string_view as_of, std::int64_t least_range,
                         const RecordFile* last_year) {
    std::vector<AgingLine> lines;
    AgingReport report = age_accounts(accounts, transactions, as_of, least_range, last_year,
                                      [&](const AgingLine& line) { lines.push_back(line); });
    report.lines = std::move(lines);
    return report;
}

namespace {

// The report's text, a piece at a time: its head, a line per account, its
// foot with the totals.
void put_text_head(std::string& out, std::string_view as_of);
void put_name_column(std::string& out, const std::string& name) {
    // Padded by characters, not bytes: a name may hold CP437 letters.
    constexpr std::size_t name_width = 36;
    std::size_t shown = 0;
    for (unsigned char c : name) shown += (c & 0xC0) != 0x80;
    out += name;
    if (shown < name_width) out.append(name_width - shown, ' ');
}
void put_amounts(std::string& out, const std::int64_t* buckets, std::int64_t balance) {
    char text[128];
    std::snprintf(text, sizeof text, " %11s %11s %11s %11s %11s\n", cents_text(buckets[0]).c_str(),
                  cents_text(buckets[1]).c_str(), cents_text(buckets[2]).c_str(),
                  cents_text(buckets[3]).c_str(), cents_text(balance).c_str());
    out += text;
}
void put_text_head(std::string& out, std::string_view as_of) {
    out += "AGING OF THE CHARGE ACCOUNTS AS OF " + std::string(as_of) + "\n\n";
    put_name_column(out, "NAME");
    char head[128];
    std::snprintf(head, sizeof head, " %11s %11s %11s %11s %11s\n", bucket_names[0],
                  bucket_names[1], bucket_names[2], bucket_names[3], "BALANCE");
    out += head;
}
void put_text_line(std::string& out, const AgingLine& line) {
    put_name_column(out, exporting::display_text(line.last_name) + " " +
                             exporting::display_text(line.first_name));
    put_amounts(out, line.buckets, line.balance);
}
void put_text_foot(std::string& out, const AgingReport& report, std::size_t accounts) {
    out += "\n";
    put_name_column(
        out, "TOTAL OF " + std::to_string(accounts) + (accounts == 1 ? " ACCOUNT" : " ACCOUNTS"));
    put_amounts(out, report.totals, report.total_balance);
    if (report.run_total_due != report.total_balance)
        out +=
            "The statement run's TOTAL BALANCES DUE is " + cents_text(report.run_total_due) + ".\n";
}

void put_csv_head(std::string& out, exporting::CsvDialect dialect) {
    if (dialect == exporting::CsvDialect::excel) out += "\xEF\xBB\xBF";
    out += "record,last_name,first_name,current,days_31_60,days_61_90,over_90,balance\r\n";
}
void put_csv_line(std::string& out, const AgingLine& line, exporting::CsvDialect dialect) {
    exporting::append_number(out, line.record);
    out += ',';
    out += exporting::csv_text(line.last_name, dialect);
    out += ',';
    out += exporting::csv_text(line.first_name, dialect);
    for (std::int64_t amount : line.buckets) {
        out += ',';
        out += cents_text(amount);
    }
    out += ',';
    out += cents_text(line.balance);
    out += "\r\n";
}

}  // namespace

std::string aging_text(const AgingReport& report, std::string_view as_of) {
    std::string out;
    put_text_head(out, as_of);
    for (const AgingLine& line : report.lines) put_text_line(out, line);
    put_text_foot(out, report, report.lines.size());
    return out;
}

std::string aging_csv(const AgingReport& report, exporting::CsvDialect dialect) {
    std::string out;
    put_csv_head(out, dialect);
    for (const AgingLine& line : report.lines) put_csv_line(out, line, dialect);
    return out;
}

int run_aging_report(const std::filesystem::path& data_dir, std::string_view as_of,
                     BatchCommand::ReportFormat format, exporting::CsvDialect dialect) {
    const BatchRead job{"report", "try again when that program has ended", batch_in_use,
                        "then report"};
    if (auto refused = begin_batch_read(data_dir, job)) return *refused;
    const bool csv = format == BatchCommand::ReportFormat::csv;
    // The report's lines are made once every amount is read, and written as
    // they are made, 64 KiB at a time: nothing of a report that cannot be
    // made, and no copy of the whole text in memory.
    BatchOutput output(job);
    try {
        const RecordFile accounts =
            open_batch_file(job, find_data_file(data_dir, accounts_file), A::size);
        const RecordFile transactions =
            open_batch_file(job, find_data_file(data_dir, transactions_file), T::size);
        // The carried balances are aged by the year kept last, when there is one.
        RecordFile last_year;
        if (const auto kept = exporting::last_kept_year(data_dir))
            last_year = open_batch_file(job, kept->transactions, T::size);
        std::string& out = output.text();
        if (csv)
            put_csv_head(out, dialect);
        else
            put_text_head(out, as_of);
        const AgingReport totals = age_accounts(accounts, transactions, as_of, 1 << 16, &last_year,
                                                [&](const AgingLine& line) {
                                                    if (csv)
                                                        put_csv_line(out, line, dialect);
                                                    else
                                                        put_text_line(out, line);
                                                    output.written();
                                                });
        if (!csv) put_text_foot(out, totals, totals.accounts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "petalyx --report: %s\n", e.what());
        return batch_failed;
    }
    return output.finish() ? batch_ok : batch_failed;
}

}  // namespace px
