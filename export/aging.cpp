// The aging report: the statement balances of the accounts the printing
// bills, split by the age of the charges that make them up.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "export/batch.h"
#include "export/field_cents.h"
#include "export/in_ranges.h"
#include "export/names_hash.h"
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

// Splits what each billed account owes by the age of its charges. aging_report goes through the
// accounts first, giving each set of names one Owing, then through the transactions, adding each
// to the Owing of its names, and last spreads the charges over four buckets. The order matters,
// because a transaction whose names are not yet known is passed over. Amounts stay in floating
// point while they are added and become whole cents when a line is filled, after which only
// integers are added, apart from the single-precision run total. run_aging_report opens the files,
// has the report written as text or CSV and prints it in one piece.
constexpr const char* bucket_names[4] = {"CURRENT", "31-60", "61-90", "OVER 90"};

// Days since 03-01-0000 of a calendar date (the civil-from-days count).
std::int64_t day_number(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the year, where it shifts no later month.
    year -= month <= 2;
    const std::int64_t era = year / 400;
    const std::int64_t of_era = year - era * 400;
    // Days since March 1: March 31 gives (0 + 2) / 5 + 30 = 30 and April 1 gives (153 + 2) / 5 + 0
    // = 31.
    const std::int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // 146097 is the number of days in 400 years. 03-31-1994 has era 4, of_era 394 and of_year 30:
    // 584388 + 143810 + 98 - 3 + 30 = 728323.
    return era * 146097 + of_era * 365 + of_era / 4 - of_era / 100 + of_year;
}

std::optional<std::int64_t> day_of(std::string_view date) {
    char iso[10];
    if (!exporting::put_journal_date(date, iso)) return std::nullopt;
    auto number = [&](std::size_t at, std::size_t width) {
        int v = 0;
        for (std::size_t i = at; i < at + width; ++i) v = v * 10 + (iso[i] - '0');
        return v;
    };
    return day_number(number(0, 4), number(5, 2), number(8, 2));
}

// The upper limits are inclusive: 30 days is bucket 0, 31 and 60 are 1, 61 and 90 are 2, and 91 is
// 3. The result indexes left, buckets and bucket_names alike.
int bucket_of(std::int64_t age) {
    if (age <= 30) return 0;  // a charge dated after the report's day is current too
    if (age <= 60) return 1;
    if (age <= 90) return 2;
    return 3;
}

// "1234.56", "-0.05".
std::string cents_text(std::int64_t cents) {
    const std::string money = exporting::money_text(cents);
    // Drops the one character money_text puts in front, ahead of any minus sign.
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
};

// The day of the last record before `first` whose date can be read, or
// `otherwise` when none can.
std::int64_t day_before(const RecordFile& file, std::int64_t first, std::int64_t otherwise) {
    for (std::int64_t end = first - 1; end >= 1;) {
        const std::int64_t begin = std::max<std::int64_t>(1, end - 8191);
        std::optional<std::int64_t> found;
        file.scan(
            [&](std::int64_t, std::string_view record) {
                if (const auto day = day_of(T::date_field.of(record))) found = day;
            },
            begin, end);
        if (found) return *found;
        end = begin - 1;
    }
    return otherwise;
}

// Last name then first name, whole fields, to the set of names that owes.
using Names = std::array<char, 36>;
Names names_of(std::string_view last, std::string_view first) {
    Names names;
    std::memcpy(names.data(), last.data(), 18);
    std::memcpy(names.data() + 18, first.data(), 18);
    return names;
}

// The names of the billed accounts, an open table of a size fixed by the
// accounts: a transaction is looked up without building a text. A slot
// holds the index and a part of the names' hash (8 bytes), the names are
// kept once beside.
class OwingIndex {
public:
    // The index of `names`, a new one when they are new.
    std::pair<std::uint32_t, bool> add(const Names& names) {
        if ((names_.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t h = hash(names);
        Slot& slot = slots_[place(names, h)];
        if (slot.owing != 0) return {slot.owing - 1, false};
        names_.push_back(names);
        slot = {static_cast<std::uint32_t>(names_.size()), tag_of(h)};
        return {slot.owing - 1, true};
    }
    // The index of `names`, or none.
    std::optional<std::uint32_t> find(const Names& names) const {
        if (names_.empty()) return std::nullopt;
        const Slot& slot = slots_[place(names, hash(names))];
        if (slot.owing == 0) return std::nullopt;
        return slot.owing - 1;
    }

private:
    struct Slot {
        std::uint32_t owing = 0;  // the index + 1; 0 for a free slot
        std::uint32_t tag = 0;    // the high half of the hash
    };
    static std::size_t hash(const Names& names) { return exporting::names_hash(names); }
    static std::uint32_t tag_of(std::size_t h) { return static_cast<std::uint32_t>(h >> 32); }
    // The slot of `names`, or the free one where they would go.
    std::size_t place(const Names& names, std::size_t h) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = tag_of(h);
        std::size_t at = h & mask;
        while (slots_[at].owing != 0 &&
               (slots_[at].tag != tag || names_[slots_[at].owing - 1] != names))
            at = (at + 1) & mask;
        return at;
    }
    void grow() {
        std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.owing == 0) continue;
            std::size_t at = hash(names_[slot.owing - 1]) & mask;
            while (slots_[at].owing != 0) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }
    std::vector<Slot> slots_;
    std::vector<Names> names_;  // by index
};

}  // namespace

// Negative when the second date is the earlier one; 03-01-1994 to 03-31-1994 gives 30.
// batch_command_of passes one date twice just to learn whether it is a date.
std::optional<std::int64_t> days_between(std::string_view from, std::string_view to) {
    const auto a = day_of(from), b = day_of(to);
    if (!a || !b) return std::nullopt;
    return *b - *a;
}

AgingReport aging_report(const RecordFile& accounts, const RecordFile& transactions,
                         std::string_view as_of, std::int64_t least_range) {
    const std::optional<std::int64_t> today = day_of(as_of);
    if (!today) throw Failure("not a date: " + std::string(as_of));

    AgingReport report;
    std::vector<std::uint32_t> owing_of_line;
    std::vector<Owing> owing;
    OwingIndex owing_of_names;
    if (accounts.is_open()) {
        report.lines.reserve(static_cast<std::size_t>(accounts.whole_count()));
        accounts.scan([&](std::int64_t n, std::string_view record) {
            if (!has_statement_balance(record) || is_deleted_account(record)) return;
            AgingLine line;
            line.record = n;
            line.last_name = A::last_name_field.of(record);
            line.first_name = A::first_name_field.of(record);
            const auto [index, fresh] = owing_of_names.add(
                names_of(A::last_name_field.of(record), A::first_name_field.of(record)));
            if (fresh) owing.emplace_back();
            owing_of_line.push_back(index);
            report.lines.push_back(std::move(line));
        });
    }

    if (transactions.is_open() && !owing.empty()) {
        const std::string file = transactions.path().filename().string();
        // The file in ranges, each summed on its own thread into owings of
        // its own (as many as 16 MB of them hold); what each account owes
        // is their sum.
        const std::size_t per_range = owing.size() * sizeof(Owing);
        const std::vector<exporting::RecordRange> ranges = exporting::record_ranges(
            transactions.whole_count(), least_range,
            static_cast<unsigned>(std::clamp<std::size_t>((16u << 20) / per_range, 1, 8)));
        std::vector<std::vector<Owing>> owing_in(ranges.size());
        exporting::in_ranges(ranges, [&](std::size_t i, const exporting::RecordRange& range) {
            std::vector<Owing>& sums = i == 0 ? owing : owing_in[i];
            if (i > 0) sums.resize(owing.size());
            std::int64_t last_good_day = day_before(transactions, range.first, *today);
            transactions.scan(
                [&](std::int64_t n, std::string_view record) {
                    const auto found = owing_of_names.find(
                        names_of(T::last_name_field.of(record), T::first_name_field.of(record)));
                    // A record's own date dates the records after it that
                    // have none.
                    if (const auto day = day_of(T::date_field.of(record))) last_good_day = *day;
                    if (!found) return;
                    // The cents the statement's lines print: the charge read
                    // in double, the rest in single; an amount of 10^14
                    // dollars or more (or beyond single precision) stops the
                    // job.
                    auto money = [&](Field field, Precision precision, const char* name) {
                        std::int64_t cents = 0;
                        if (exporting::plain_cents(field.of(record), cents))
                            return Money::cents(cents);
                        return money_in_field(field.of(record), precision, file, n, name);
                    };
                    const Money charge = money(T::charge_field, Precision::double_, "charge");
                    money(T::tax_field, Precision::single, "tax");
                    money(T::delivery_field, Precision::single, "delivery");
                    const Money payment = money(T::payment_field, Precision::single, "payment");
                    Owing& o = sums[*found];
                    // A negative charge (a credit brought forward) pays; a
                    // negative payment (one taken back) charges, on its own
                    // day.
                    Money& charged = o.charged[bucket_of(*today - last_good_day)];
                    if (charge > Money{}) charged += charge;
                    if (charge < Money{}) o.paid -= charge;
                    if (payment > Money{}) o.paid += payment;
                    if (payment < Money{}) charged -= payment;
                },
                range.first, range.last);
        });
        for (std::size_t i = 1; i < ranges.size(); ++i)
            for (std::size_t k = 0; k < owing.size(); ++k) {
                for (int b = 0; b < 4; ++b) owing[k].charged[b] += owing_in[i][k].charged[b];
                owing[k].paid += owing_in[i][k].paid;
            }
    }

    Money due;
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        AgingLine& line = report.lines[i];
        const Owing& o = owing[owing_of_line[i]];
        Money paid = o.paid;
        Money left[4];
        for (int b = 3; b >= 0; --b) {
            const Money applied = std::min(paid, o.charged[b]);
            paid -= applied;
            left[b] = o.charged[b] - applied;
        }
        const Money balance = o.charged[0] + o.charged[1] + o.charged[2] + o.charged[3] - o.paid;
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
    }
    report.run_total_due = due.in_cents;
    return report;
}

namespace {

// The report's text into `out`, handed to `written(out)` after each line
// (which may take it away), so a report of any size is written in the
// memory of a few lines.
template <class Written>
void put_aging_text(const AgingReport& report, std::string_view as_of, std::string& out,
                    Written&& written) {
    constexpr std::size_t name_width = 36;
    out += "AGING OF THE CHARGE ACCOUNTS AS OF " + std::string(as_of) + "\n\n";
    auto amounts = [&](const std::int64_t* buckets, std::int64_t balance) {
        char text[128];
        std::snprintf(text, sizeof text, " %11s %11s %11s %11s %11s\n",
                      cents_text(buckets[0]).c_str(), cents_text(buckets[1]).c_str(),
                      cents_text(buckets[2]).c_str(), cents_text(buckets[3]).c_str(),
                      cents_text(balance).c_str());
        out += text;
    };
    auto name_column = [&](const std::string& name) {
        // Padded by characters, not bytes: a name may hold CP437 letters.
        std::size_t shown = 0;
        for (unsigned char c : name) shown += (c & 0xC0) != 0x80;
        out += name;
        if (shown < name_width) out.append(name_width - shown, ' ');
    };
    name_column("NAME");
    char head[128];
    std::snprintf(head, sizeof head, " %11s %11s %11s %11s %11s\n", bucket_names[0],
                  bucket_names[1], bucket_names[2], bucket_names[3], "BALANCE");
    out += head;
    for (const AgingLine& line : report.lines) {
        name_column(exporting::display_text(line.last_name) + " " +
                    exporting::display_text(line.first_name));
        amounts(line.buckets, line.balance);
        written(out);
    }
    out += "\n";
    name_column("TOTAL OF " + std::to_string(report.lines.size()) +
                (report.lines.size() == 1 ? " ACCOUNT" : " ACCOUNTS"));
    amounts(report.totals, report.total_balance);
    if (report.run_total_due != report.total_balance)
        out +=
            "The statement run's TOTAL BALANCES DUE is " + cents_text(report.run_total_due) + ".\n";
}

template <class Written>
void put_aging_csv(const AgingReport& report, exporting::CsvDialect dialect, std::string& out,
                   Written&& written) {
    if (dialect == exporting::CsvDialect::excel) out += "\xEF\xBB\xBF";
    out += "record,last_name,first_name,current,days_31_60,days_61_90,over_90,balance\r\n";
    for (const AgingLine& line : report.lines) {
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
        written(out);
    }
}

}  // namespace

std::string aging_text(const AgingReport& report, std::string_view as_of) {
    std::string out;
    put_aging_text(report, as_of, out, [](std::string&) {});
    return out;
}

std::string aging_csv(const AgingReport& report, exporting::CsvDialect dialect) {
    std::string out;
    put_aging_csv(report, dialect, out, [](std::string&) {});
    return out;
}

int run_aging_report(const std::filesystem::path& data_dir, std::string_view as_of,
                     BatchCommand::ReportFormat format, exporting::CsvDialect dialect) {
    if (auto refused = begin_batch_read(
            data_dir,
            {"report", "try again when that program has ended", batch_in_use, "then report"}))
        return *refused;
    std::optional<AgingReport> report;
    try {
        const RecordFile accounts =
            RecordFile::open_existing(find_data_file(data_dir, accounts_file), A::size);
        const RecordFile transactions =
            RecordFile::open_existing(find_data_file(data_dir, transactions_file), T::size);
        for (const RecordFile* file : {&accounts, &transactions})
            if (file->is_open() && file->trailing_bytes() > 0)
                std::fprintf(stderr,
                             "petalyx --report: warning: %s ends in %zu bytes that are not a "
                             "whole record; they are not counted\n",
                             file->path().filename().string().c_str(), file->trailing_bytes());
        report = aging_report(accounts, transactions, as_of);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "petalyx --report: %s\n", e.what());
        return batch_failed;
    }
    // Written as it is made, 64 KiB at a time: nothing of a report that
    // cannot be made, and no copy of the whole text in memory.
    std::string out;
    bool failed = false;
    auto written = [&](std::string& text) {
        if (text.size() < (64u << 10)) return;
        failed = failed || std::fwrite(text.data(), 1, text.size(), stdout) != text.size();
        text.clear();
    };
    if (format == BatchCommand::ReportFormat::csv)
        put_aging_csv(*report, dialect, out, written);
    else
        put_aging_text(*report, as_of, out, written);
    failed = failed || std::fwrite(out.data(), 1, out.size(), stdout) != out.size();
    if (failed || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "petalyx --report: cannot write standard output\n");
        return batch_failed;
    }
    return batch_ok;
}

}  // namespace px
