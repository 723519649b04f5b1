#include "petalyx/statement_layout.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "text/failure.h"
#include "text/masks.h"
#include "text/numbers.h"

namespace px {

namespace {

// What a failure of the statements' scratch file names.
constexpr const char* working_file_name = "the statements' working file";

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

// A line of items. Items that fit one line from its start together are
// placed as one text (the line-fit rule moves none of them), so they go to
// the printer in one write; any others one by one.
void print_items(PrinterOut& out, std::initializer_list<std::string_view> items) {
    char line[80];
    std::size_t size = 0;
    bool fits = out.column() == 1;
    for (std::string_view item : items) {
        if (!fits || size + item.size() > sizeof line) {
            fits = false;
            break;
        }
        std::copy(item.begin(), item.end(), line + size);
        size += item.size();
    }
    if (fits) {
        out.line({line, size});
        return;
    }
    for (std::string_view item : items) out.text(item);
    out.end_line();
}

constexpr std::string_view equals_line(
    "================================================================================");
constexpr std::string_view blanks(
    "                                                                                ");

void print_centred_line(PrinterOut& out, std::string_view text) {
    const auto indent = static_cast<std::size_t>(centring_column(text.size()) - 1);
    if (indent <= blanks.size()) return print_items(out, {blanks.substr(0, indent), text});
    out.text(std::string(indent, ' ')).text(text).end_line();
}

void empty_lines(PrinterOut& out, int count) {
    for (int i = 0; i < count; ++i) out.end_line();
}

// The summary lines: an empty first item, the label in the next zone and
// the amount in the zone after it (column 43).
void summary_line(PrinterOut& out, std::string_view label, Money amount) {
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
    entry.charge = read_money(T::charge_field.within(record), Precision::double_);
    entry.tax = read_money(T::tax_field.within(record), Precision::single);
    entry.delivery = read_money(T::delivery_field.within(record), Precision::single);
    entry.payment = read_money(T::payment_field.within(record), Precision::single);
    entry.quantity = static_cast<float>(text_to_number(T::quantity_field.within(record)));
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

namespace {
// "_140509" for "14:05:09"; nothing without a time.
std::string time_part(std::string_view time) {
    std::string part;
    for (char c : time)
        if (c >= '0' && c <= '9') part += c;
    return part.empty() ? part : "_" + part;
}
}  // namespace

std::string statement_document_name(std::string_view account_record, std::string_view today,
                                    std::string_view time) {
    std::string name(trimmed(AccountRecord::last_name_field.within(account_record)));
    name += '_';
    name += trimmed(AccountRecord::first_name_field.within(account_record));
    name += '_';
    name += today;
    return name + time_part(time);
}

std::string run_totals_document_name(std::string_view today, std::string_view time) {
    return "RUN_TOTALS_" + std::string(today) + time_part(time);
}

NamePair transaction_names(std::string_view record) {
    using T = TransactionRecord;
    return name_pair(T::last_name_field.within(record), T::first_name_field.within(record));
}

namespace {

constexpr std::size_t largest_piece = 256 << 10;
constexpr std::size_t outgoing_block = 1 << 20;

UniqueFd working_file(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a unique name, removed at once.
        std::string name = (folder / "PETALYX.WRK.XXXXXX").string();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) throw FileFailure("Cannot create", working_file_name, errno);
    return UniqueFd(fd);
}

}  // namespace

StatementRecords::StatementRecords(const std::filesystem::path& folder, std::size_t lists,
                                   std::size_t waiting_memory)
    : folder_(folder), waiting_(lists), pieces_(lists) {
    const std::size_t per_list = lists == 0 ? largest_piece : waiting_memory / lists;
    const std::size_t records =
        std::max<std::size_t>(4, std::min(per_list, largest_piece) / TransactionRecord::size);
    piece_bytes_ = records * TransactionRecord::size;
}

void StatementRecords::add(std::uint32_t list, std::string_view record, bool last_of_file) {
    if (last_of_file) last_owner_ = list;
    std::string& waiting = waiting_[list];
    // Room for one piece at once: growing by doubling would take twice the memory.
    if (waiting.capacity() < piece_bytes_) waiting.reserve(piece_bytes_);
    waiting.append(record);
    if (waiting.size() < piece_bytes_) return;
    if (!file_) file_ = working_file(folder_);
    pieces_[list].push_back({end_ + static_cast<std::int64_t>(outgoing_.size()),
                             static_cast<std::uint32_t>(waiting.size())});
    outgoing_.append(waiting);
    waiting.clear();
    if (outgoing_.size() >= outgoing_block) write_out();
}

void StatementRecords::write_out() {
    std::size_t done = 0;
    while (done < outgoing_.size()) {
        const ssize_t n = ::pwrite(file_.get(), outgoing_.data() + done, outgoing_.size() - done,
                                   static_cast<off_t>(end_ + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileFailure("Cannot write", working_file_name, n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    end_ += static_cast<std::int64_t>(outgoing_.size());
    outgoing_.clear();
}

void StatementRecords::finish() {
    if (!outgoing_.empty()) write_out();
    outgoing_.shrink_to_fit();
}

void StatementRecords::each_own(
    std::uint32_t list,
    const std::function<void(std::string_view record, bool last_of_file)>& visit) {
    const std::size_t size = TransactionRecord::size;
    const std::string& waiting = waiting_[list];
    const bool owns_last = last_owner_ == static_cast<std::int64_t>(list);
    auto visit_all = [&](std::string_view bytes, bool final_bytes) {
        for (std::size_t at = 0; at + size <= bytes.size(); at += size)
            visit(bytes.substr(at, size), final_bytes && owns_last && at + size == bytes.size());
    };
    std::string piece;
    const std::vector<Piece>& pieces = pieces_[list];
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        piece.resize(pieces[p].bytes);
        std::size_t got = 0;
        while (got < piece.size()) {
            const ssize_t n =
                ::pread(file_.get(), piece.data() + got, piece.size() - got,
                        static_cast<off_t>(pieces[p].offset) + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw FileFailure("Cannot read", working_file_name, n < 0 ? errno : EIO);
            got += static_cast<std::size_t>(n);
        }
        visit_all(piece, waiting.empty() && p + 1 == pieces.size());
    }
    visit_all(waiting, true);
}

StatementRecords gather_statements(
    const RecordFile& accounts, const RecordFile& transactions,
    const std::function<void(std::int64_t number, std::string_view record)>& check,
    std::size_t waiting_memory) {
    struct NamePairHash {
        std::size_t operator()(const NamePair& names) const noexcept {
            return std::hash<std::string_view>{}(std::string_view(names.data(), names.size()));
        }
    };
    std::vector<StatementRecords::Billed> billed;
    std::unordered_map<NamePair, std::uint32_t, NamePairHash> list_of;
    accounts.scan([&](std::int64_t, std::string_view record) {
        if (!has_statement_balance(record)) return;
        auto [found, fresh] =
            list_of.try_emplace(account_names(record), static_cast<std::uint32_t>(list_of.size()));
        billed.push_back({std::string(record), found->second});
    });
    StatementRecords records(transactions.path().parent_path(), list_of.size(), waiting_memory);
    records.billed = std::move(billed);
    const std::int64_t last = transactions.whole_count();
    if (records.billed.empty() || last <= 0) return records;
    transactions.scan([&](std::int64_t number, std::string_view record) {
        auto found = list_of.find(transaction_names(record));
        if (found == list_of.end()) return;
        if (check) check(number, record);
        records.add(found->second, record, number == last);
    });
    records.finish();
    return records;
}

void print_statement_head(PrinterOut& out, const StatementHead& head, std::string_view today,
                          std::string_view account) {
    using A = AccountRecord;
    const std::string_view indent = blanks.substr(0, 7);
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
    print_items(out, {indent, "STATEMENT OF:"});
    out.end_line();
    print_items(out,
                {indent, A::first_name_field.within(account), A::last_name_field.within(account)});
    print_items(out, {indent, A::street_field.within(account)});
    print_items(out, {indent, A::city_state_field.within(account), A::zip_field.within(account)});
    empty_lines(out, 4);
    out.line(equals_line);
}

bool print_statement_line(PrinterOut& out, const StatementEntry& entry) {
    switch (entry.kind) {
        case StatementEntry::Kind::order: {
            // The quantity's item is its number text and one blank.
            ShortText quantity = number_chars(entry.quantity);
            quantity.bytes[quantity.size++] = ' ';
            print_items(out, {"QTY ", quantity.view(), "  DESC = ", text_of(entry.description),
                              " AMOUNT  ", money_mask(5, entry.charge.dollars(), false).view(),
                              "      ", text_of(entry.date)});
            return true;
        }
        case StatementEntry::Kind::payment:
            print_items(out, {"PMT     ", " DESC = ", text_of(entry.description), " PAYMNT  ",
                              money_mask(5, entry.payment.dollars(), true).view(), "      ",
                              text_of(entry.date)});
            return true;
        case StatementEntry::Kind::cleared:
            return false;
    }
    return false;
}

namespace {

// "1234.56", "-0.05": cents as a statement shows them.
std::string cents_shown(std::int64_t cents) {
    const std::int64_t whole = cents < 0 ? -cents : cents;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>(whole / 100), static_cast<long long>(whole % 100));
    return text;
}

std::string right_in(std::string_view text, std::size_t width) {
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

void print_reminder(PrinterOut& out, const StatementReminder& reminder) {
    constexpr std::size_t label_width = 22, column_width = 14;
    out.end_line();
    if (reminder.aging) {
        std::string heading = "AGE OF BALANCE DUE";
        heading.resize(label_width, ' ');
        std::string amounts(label_width, ' ');
        const char* ages[4] = {"CURRENT", "31-60 DAYS", "61-90 DAYS", "OVER 90 DAYS"};
        for (std::size_t b = 0; b < 4; ++b) {
            heading += right_in(ages[b], column_width);
            amounts += right_in(cents_shown((*reminder.aging)[b]), column_width);
        }
        out.line(heading);
        out.line(amounts);
    }
    if (!reminder.pay_by.empty()) out.line("PLEASE PAY BY " + reminder.pay_by);
}

}  // namespace

std::string date_after(std::string_view date, int days) {
    using namespace std::chrono;
    auto digits = [&](std::size_t at, std::size_t width) -> int {
        int v = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (i >= date.size() || date[i] < '0' || date[i] > '9') return -1;
            v = v * 10 + (date[i] - '0');
        }
        return v;
    };
    if (date.size() != 10 || date[2] != '-' || date[5] != '-') return {};
    const int m = digits(0, 2), d = digits(3, 2), y = digits(6, 4);
    if (m < 0 || d < 0 || y < 0) return {};
    const year_month_day day{year{y}, month{static_cast<unsigned>(m)},
                             std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok()) return {};
    const year_month_day later{sys_days{day} + std::chrono::days{days}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(later.month()),
                  static_cast<unsigned>(later.day()), static_cast<int>(later.year()));
    return text;
}

std::string statement_customer(std::string_view account_record) {
    std::string name(trimmed(AccountRecord::first_name_field.within(account_record)));
    const std::string_view last = trimmed(AccountRecord::last_name_field.within(account_record));
    if (!name.empty() && !last.empty()) name += ' ';
    name += last;
    return name;
}

void print_statement_foot(PrinterOut& out, const StatementSums& sums,
                          const StatementReminder* reminder) {
    auto amount = [](Money v) { return money_mask(5, v.dollars(), false); };
    out.end_line();
    print_items(out, {"TOTAL PURCHASES         = $", amount(sums.purchases()).view()});
    print_items(out, {"TOTAL TAXES             = $", amount(sums.taxes).view()});
    print_items(out, {"TOTAL DELIVERY CHARGES  = $", amount(sums.deliveries).view()});
    print_items(out, {"TOTAL PAYMENTS ON ACCT  = $", amount(sums.payments).view()});
    out.end_line();
    out.line(equals_line);
    empty_lines(out, 2);
    print_items(out,
                {"BALANCE ** DUE ** TO DATE IS    *** $", amount(sums.balance()).view(), " ***"});
    print_items(out, {blanks.substr(0, 38), "======="});
    if (reminder) print_reminder(out, *reminder);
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
