// The journal: one balanced entry per transaction record of MASTER.DAT.
#include <cstring>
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

namespace {

std::size_t hash_of(const std::array<char, 36>& names) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::size_t at = 0; at < 32; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, names.data() + at, 8);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 29;
    }
    std::uint32_t tail;
    std::memcpy(&tail, names.data() + 32, 4);
    h = (h ^ tail) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

}  // namespace

const std::string& JournalWriter::account_of(std::string_view last, std::string_view first) {
    Names names;
    std::memcpy(names.data(), last.data(), 18);
    std::memcpy(names.data() + 18, first.data(), 18);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash_of(names) & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.account == 0) break;
        if (slot.names == names) return accounts_[slot.account - 1];
    }
    accounts_.push_back(receivable_account(last, first));
    if (accounts_.size() * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        mask = slots_.size() - 1;
        for (const Slot& moved : old) {
            if (moved.account == 0) continue;
            std::size_t at = hash_of(moved.names) & mask;
            while (slots_[at].account != 0) at = (at + 1) & mask;
            slots_[at] = moved;
        }
    }
    std::size_t at = hash_of(names) & mask;
    while (slots_[at].account != 0) at = (at + 1) & mask;
    slots_[at] = {names, static_cast<std::uint32_t>(accounts_.size())};
    return accounts_.back();
}

void JournalWriter::posting(std::string_view account, std::int64_t cents) {
    out_ += "    ";
    out_ += account;
    const std::size_t used = 4 + account.size();
    out_.append(used + 2 < amount_column ? amount_column - used : 2, ' ');
    append_money(out_, cents);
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
    out_ += ' ';
    const std::size_t before_description = out_.size();
    append_journal_text(out_, T::description_field.of(record));
    if (out_.size() == before_description) out_.pop_back();  // no description: no blank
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
