// The journal across kept years: what each customer owed when a year was
// filed away, taken off the receivables at the turn of the year.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "export/export.h"
#include "store/records.h"

namespace px::exporting {

namespace {

using T = TransactionRecord;

constexpr std::size_t amount_column = 48;  // as the journal's own postings

void append_posting(std::string& out, std::string_view account, std::int64_t cents) {
    out += "    ";
    out += account;
    out.append(account.size() + 6 < amount_column ? amount_column - 4 - account.size() : 2, ' ');
    append_money(out, cents);
    out += '\n';
}

// The stored names of a transaction record, last then first: they key a
// customer as the journal's receivable does.
std::string names_of(std::string_view record) {
    std::string names(T::last_name_field.of(record));
    names += T::first_name_field.of(record);
    return names;
}

}  // namespace

YearTurn year_turn(const RecordFile& year, const ClearedRecords& year_kept, const RecordFile& next,
                   const ClearedRecords& next_kept) {
    YearTurn turn;
    // The year's entries per customer, as the journal posts them.
    std::unordered_map<std::string, std::int64_t> owed;
    std::string last_date;
    if (year.is_open()) {
        year.scan([&](std::int64_t n, std::string_view record) {
            record = year_kept.as_entered(n, record);
            const std::int64_t charge = cents_of(read_amount(T::charge_field.of(record)));
            const std::int64_t payment = cents_of_single(read_amount(T::payment_field.of(record)));
            owed[names_of(record)] += charge - payment;
            if (const auto date = journal_date(T::date_field.of(record)); date && *date > last_date)
                last_date = *date;
        });
    }
    std::unordered_map<std::string, std::int64_t> closing;
    for (const auto& [names, cents] : owed)
        closing[receivable_account(std::string_view(names).substr(0, 18),
                                   std::string_view(names).substr(18))] += cents;
    for (const ClearedRecords::WriteOff& w : year_kept.write_offs())
        closing[w.receivable] -= w.cents;

    // Whom the next file brings forward: its records from the first while
    // they are balances brought forward, as the rebuild wrote them.
    std::unordered_set<std::string> carried;
    std::string first_date;
    constexpr std::int64_t per_read = 4096;
    bool forward = next.is_open();
    for (std::int64_t from = 1; forward && from <= next.whole_count(); from += per_read) {
        next.scan(
            [&](std::int64_t n, std::string_view record) {
                if (!forward) return;
                record = next_kept.as_entered(n, record);
                const auto date = journal_date(T::date_field.of(record));
                if (first_date.empty() && date) first_date = *date;
                if (kind_of(record) != Kind::brought_forward) {
                    forward = false;
                    return;
                }
                carried.insert(receivable_account(T::last_name_field.of(record),
                                                  T::first_name_field.of(record)));
            },
            from, from + per_read - 1);
    }
    turn.date = !first_date.empty() ? first_date : !last_date.empty() ? last_date : "1900-01-01";
    for (const auto& [receivable, cents] : closing) {
        if (cents == 0) continue;
        (carried.contains(receivable) ? turn.carried : turn.not_carried)
            .push_back({receivable, cents});
    }
    const auto by_account = [](const YearTurn::Balance& a, const YearTurn::Balance& b) {
        return a.receivable < b.receivable;
    };
    std::sort(turn.carried.begin(), turn.carried.end(), by_account);
    std::sort(turn.not_carried.begin(), turn.not_carried.end(), by_account);
    return turn;
}

void append_year_turn(std::string& out, const YearTurn& turn, std::string_view write_off_account) {
    const auto entries = [&](const std::vector<YearTurn::Balance>& balances,
                             std::string_view description, std::string_view to) {
        for (const YearTurn::Balance& b : balances) {
            out += turn.date;
            out += ' ';
            out += description;
            out += '\n';
            append_posting(out, to, b.cents);
            append_posting(out, b.receivable, -b.cents);
            out += '\n';
        }
    };
    entries(turn.carried, "balance carried forward", "Equity:Opening Balances");
    entries(turn.not_carried, "balance not carried forward", write_off_account);
}

}  // namespace px::exporting
