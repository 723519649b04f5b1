// The journal: one balanced entry per transaction record of MASTER.DAT.
#include <optional>
#include <string>
#include <vector>

#include "export/export.h"
#include "store/records.h"

namespace px::exporting {

namespace {

using T = TransactionRecord;

constexpr std::size_t amount_column = 48;  // accounts padded so amounts line up

struct FieldNote {
    const char* name;
    Field field;
};

}  // namespace

void JournalWriter::header() {
    out_ += "; The shop's charge accounts, exported by PETALYX from ";
    out_ += transactions_file;
    out_ +=
        ": one entry per\n"
        "; transaction record, its record number in parentheses. Amounts in dollars.\n\n";
}

const std::string& JournalWriter::account_of(std::string_view last, std::string_view first) {
    key_.assign(last).append(first);
    auto found = accounts_.find(std::string_view(key_));
    if (found != accounts_.end()) return found->second;
    return accounts_.emplace(key_, receivable_account(last, first)).first->second;
}

void JournalWriter::posting(std::string_view account, std::int64_t cents) {
    out_ += "    ";
    out_ += account;
    const std::size_t used = 4 + account.size();
    out_.append(used + 2 < amount_column ? amount_column - used : 2, ' ');
    out_ += money_text(cents);
    out_ += '\n';
}

void JournalWriter::add(std::int64_t number, std::string_view record) {
    const std::string_view first = T::first_name_field.of(record);
    const std::string_view last = T::last_name_field.of(record);
    const Kind kind = kind_of(record);

    std::vector<std::string> notes;
    auto note_start = [&] {
        std::string note = "record ";
        append_number(note, number);
        note += ": ";
        return note;
    };

    const std::string_view stored_date = T::date_field.of(record);
    std::optional<std::string> date = journal_date(stored_date);
    if (date) {
        last_good_date_ = date;
    } else {
        std::string note =
            note_start() + "date \"" + journal_text(stored_date) + "\" cannot be read; ";
        if (last_good_date_) {
            note += "dated as the record before it";
            date = last_good_date_;
        } else {
            note += "no good date before it, dated 1900-01-01";
            date = "1900-01-01";
        }
        notes.push_back(std::move(note));
    }

    static const FieldNote amount_fields[] = {{"charge", T::charge_field},
                                              {"tax", T::tax_field},
                                              {"delivery", T::delivery_field},
                                              {"payment", T::payment_field}};
    // Each amount to the cent as the statement prints it: the charge is
    // held in double, tax, delivery and payment in single (a payment of
    // 38.245 prints 38.24).
    std::int64_t cents[4];
    for (int i = 0; i < 4; ++i) {
        const std::string_view stored = amount_fields[i].field.of(record);
        const Amount amount = read_amount(stored);
        cents[i] = i == 0 ? cents_of(amount) : cents_of_single(amount);
        if (amount.ok()) continue;
        notes.push_back(note_start() + amount_fields[i].name + " \"" + journal_text(stored) +
                        (amount.status == Amount::Status::not_a_number ? "\" is not a number"
                                                                       : "\" is out of range") +
                        "; taken as " + money_text(cents[i]));
    }
    const auto [charge, tax, delivery, payment] = cents;
    if (!notes.empty()) marked_.push_back(number);

    out_ += *date;
    out_ += " (";
    append_number(out_, number);
    out_ += ')';
    const std::string description = journal_text(T::description_field.of(record));
    if (!description.empty()) {
        out_ += ' ';
        out_ += description;
    }
    out_ += '\n';
    for (const std::string& note : notes) {
        out_ += "    ; ";
        out_ += note;
        out_ += '\n';
    }

    const std::string& receivable = account_of(last, first);
    bool posted = false;
    auto post = [&](std::string_view account, std::int64_t amount) {
        if (amount == 0) return;
        posting(account, amount);
        posted = true;
    };
    // The charge holds the tax and the delivery; the rest is the sale (or,
    // brought forward, the opening balance), so the entry balances exactly.
    post(receivable, charge);
    post(kind == Kind::brought_forward ? "Equity:Opening Balances" : "Income:Sales",
         -(charge - tax - delivery));
    post("Liabilities:Sales Tax", -tax);
    post("Income:Delivery", -delivery);
    post("Assets:Cash", payment);
    post(receivable, -payment);
    if (!posted) posting(receivable, 0);  // a cleared record: an entry of nothing
    out_ += '\n';
}

}  // namespace px::exporting
