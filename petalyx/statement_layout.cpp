#include "petalyx/statement_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "text/failure.h"

namespace px {

namespace {

template <std::size_t N>
std::string_view text_of(const std::array<char, N>& a) {
    return {a.data(), a.size()};
}

template <std::size_t N>
std::array<char, N> copy_field(std::string_view text) {
    std::array<char, N> out;
    out.fill(' ');
    // A field a short record lacks is empty and may have no bytes at all.
    if (!text.empty()) std::memcpy(out.data(), text.data(), std::min(N, text.size()));
    return out;
}

float single(double v) {
    return static_cast<float>(v);
}

void print_centred_line(PrinterOut& out, std::string_view text) {
    out.text(std::string(static_cast<std::size_t>(centring_column(text.size()) - 1), ' '))
        .text(text)
        .end_line();
}

void empty_lines(PrinterOut& out, int count) {
    for (int i = 0; i < count; ++i) out.end_line();
}

// The summary lines: an empty first item, the label in the next zone and
// the amount in the zone after it (column 43).
void summary_line(PrinterOut& out, std::string_view label, float amount) {
    out.text("").zone().text(label).zone().masked("######.##", amount).end_line();
}

}  // namespace

int centring_column(std::size_t length) {
    int column = round_half_even((79.0 - static_cast<double>(length)) / 2.0);
    return std::max(column, 1);
}

StatementEntry read_statement_entry(std::string_view record) {
    using T = TransactionRecord;
    StatementEntry entry;
    std::string_view description = T::description_field.within(record);
    if (description.starts_with("PAY"))
        entry.kind = StatementEntry::Kind::payment;
    else if (description.starts_with("CLEARED"))
        entry.kind = StatementEntry::Kind::cleared;
    entry.charge = text_to_number(T::charge_field.within(record));
    entry.tax = single(text_to_number(T::tax_field.within(record)));
    entry.delivery = single(text_to_number(T::delivery_field.within(record)));
    entry.payment = single(text_to_number(T::payment_field.within(record)));
    entry.quantity = single(text_to_number(T::quantity_field.within(record)));
    entry.description = copy_field<T::description_field.width>(description);
    entry.date = copy_field<T::date_field.width>(T::date_field.within(record));
    return entry;
}

void RunTotals::add(const StatementSums& sums) {
    taxes_collected += sums.taxes;
    service_charges += sums.deliveries;
    paid_in += sums.payments;
    balances_due += sums.balance();
}

namespace {

// The last name then the first name; blanks for a record too short to hold
// both.
NamePair name_pair(std::string_view last, std::string_view first) {
    NamePair names;
    names.fill(' ');
    if (last.empty() || first.empty()) return names;
    std::memcpy(names.data(), last.data(), last.size());
    std::memcpy(names.data() + last.size(), first.data(), first.size());
    return names;
}

}  // namespace

NamePair account_names(std::string_view record) {
    using A = AccountRecord;
    return name_pair(A::last_name_field.within(record), A::first_name_field.within(record));
}

namespace {
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}  // namespace

std::string statement_document_name(std::string_view account_record, std::string_view today) {
    std::string name(trimmed(AccountRecord::last_name_field.within(account_record)));
    name += '_';
    name += trimmed(AccountRecord::first_name_field.within(account_record));
    name += '_';
    name += today;
    return name;
}

std::string run_totals_document_name(std::string_view today) {
    return "RUN_TOTALS_" + std::string(today);
}

NamePair transaction_names(std::string_view record) {
    using T = TransactionRecord;
    return name_pair(T::last_name_field.within(record), T::first_name_field.within(record));
}

StatementIndex index_statements(
    const RecordFile& accounts, const RecordFile& transactions,
    const std::function<void(std::int64_t number, std::string_view record)>& check) {
    struct NamePairHash {
        std::size_t operator()(const NamePair& names) const noexcept {
            return std::hash<std::string_view>{}(std::string_view(names.data(), names.size()));
        }
    };
    StatementIndex index;
    std::unordered_map<NamePair, std::uint32_t, NamePairHash> list_of;
    accounts.scan([&](std::int64_t, std::string_view record) {
        if (!has_statement_balance(record)) return;
        auto [found, fresh] =
            list_of.try_emplace(account_names(record), static_cast<std::uint32_t>(list_of.size()));
        index.billed.push_back({std::string(record), found->second});
    });
    index.starts.assign(list_of.size() + 1, 0);
    if (index.billed.empty() || transactions.whole_count() <= 0) return index;
    if (transactions.whole_count() > std::numeric_limits<std::uint32_t>::max())
        throw FileFailure("Cannot read " + transactions.path().filename().string() +
                          ": too many records for one run");

    // Counted at the list after each one's own, then made the starts.
    transactions.scan([&](std::int64_t number, std::string_view record) {
        auto found = list_of.find(transaction_names(record));
        if (found == list_of.end()) return;
        if (check) check(number, record);
        ++index.starts[found->second + 1];
    });
    for (std::size_t l = 1; l < index.starts.size(); ++l) index.starts[l] += index.starts[l - 1];
    index.numbers.resize(index.starts.back());
    std::vector<std::uint32_t> next(index.starts.begin(), index.starts.end() - 1);
    transactions.scan([&](std::int64_t number, std::string_view record) {
        auto found = list_of.find(transaction_names(record));
        if (found == list_of.end()) return;
        std::uint32_t& at = next[found->second];
        // The file grew between the passes: its new records are not this run's.
        if (at == index.starts[found->second + 1]) return;
        index.numbers[at++] = static_cast<std::uint32_t>(number);
    });
    return index;
}

void print_statement_head(PrinterOut& out, const StatementHead& head, std::string_view today,
                          std::string_view account) {
    using A = AccountRecord;
    const std::string indent(7, ' ');
    print_centred_line(out, head.business_name);
    print_centred_line(out, head.business_street);
    print_centred_line(out, head.business_city_state_zip);
    print_centred_line(out, head.business_phone);
    empty_lines(out, 5);
    out.text("Today is ")
        .text(today)
        .zone()
        .text("")
        .zone()
        .text("       *** STATEMENT OF ACCOUNT ***")
        .end_line();
    out.end_line();
    out.text(indent).text("STATEMENT OF:").end_line();
    out.end_line();
    out.text(indent)
        .text(A::first_name_field.within(account))
        .text(A::last_name_field.within(account))
        .end_line();
    out.text(indent).text(A::street_field.within(account)).end_line();
    out.text(indent)
        .text(A::city_state_field.within(account))
        .text(A::zip_field.within(account))
        .end_line();
    empty_lines(out, 4);
    out.text(std::string(80, '=')).end_line();
}

bool print_statement_line(PrinterOut& out, const StatementEntry& entry) {
    switch (entry.kind) {
        case StatementEntry::Kind::order:
            out.text("QTY ")
                .number(entry.quantity)
                .text("  DESC = ")
                .text(text_of(entry.description))
                .text(" AMOUNT  ")
                .masked("#####.##", entry.charge)
                .text("      ")
                .text(text_of(entry.date))
                .end_line();
            return true;
        case StatementEntry::Kind::payment:
            out.text("PMT     ")
                .text(" DESC = ")
                .text(text_of(entry.description))
                .text(" PAYMNT  ")
                .masked("#####.##", entry.payment)
                .text("      ")
                .text(text_of(entry.date))
                .end_line();
            return true;
        case StatementEntry::Kind::cleared:
            return false;
    }
    return false;
}

void print_statement_foot(PrinterOut& out, const StatementSums& sums) {
    out.end_line();
    out.text("TOTAL PURCHASES         = $").masked("#####.##", sums.purchases()).end_line();
    out.text("TOTAL TAXES             = $").masked("#####.##", sums.taxes).end_line();
    out.text("TOTAL DELIVERY CHARGES  = $").masked("#####.##", sums.deliveries).end_line();
    out.text("TOTAL PAYMENTS ON ACCT  = $").masked("#####.##", sums.payments).end_line();
    out.end_line();
    out.text(std::string(80, '=')).end_line();
    empty_lines(out, 2);
    out.text("BALANCE ** DUE ** TO DATE IS    *** $")
        .masked("#####.##", sums.balance())
        .text(" ***")
        .end_line();
    out.text(std::string(38, ' ')).text("=======").end_line();
    out.form_feed();
}

void print_run_summary(PrinterOut& out, const RunTotals& totals, std::string_view today) {
    empty_lines(out, 4);
    out.text("          TOTAL INVOICE INFORMATION PRINTED ").text(today).end_line();
    out.text(std::string(78, '=')).end_line();
    out.end_line();
    summary_line(out, "TOTAL BALANCES DUE ", totals.balances_due);
    out.end_line();
    summary_line(out, "TOTAL PAID IN ", totals.paid_in);
    summary_line(out, "TOTAL TAXES COLLECTED ", totals.taxes_collected);
    summary_line(out, "TOTAL SERVICE CHARGES ", totals.service_charges);
    out.form_feed();
}

}  // namespace px
