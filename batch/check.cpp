// The data check: both data files and the folder read once, every finding
// with its file and record number.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "batch/batch.h"
#include "batch/field_cents.h"
#include "batch/in_ranges.h"
#include "batch/last_year.h"
#include "batch/names_table.h"
#include "batch/record_day.h"
#include "store/account_sums.h"
#include "store/data_folder.h"
#include "store/data_names.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "store/kept_history.h"
#include "store/record_check.h"
#include "store/records.h"
#include "store/removed_accounts.h"
#include "text/failure.h"
#include "text/masks.h"
#include "text/money.h"
#include "text/numbers.h"

namespace px {

namespace {

using exporting::Amount;
using exporting::RangeCents;
using A = AccountRecord;
using T = TransactionRecord;

constexpr int names_file = 0, master_file = 1, folder = 2, year_file = 3;

// Last name then first name, whole fields: how a transaction belongs to an
// account.
using exporting::Names;
using exporting::names_of;
struct NamesHash {
    std::size_t operator()(const Names& names) const noexcept {
        return exporting::names_hash(names);
    }
};

// The names a transaction of an account has once the account is marked
// deleted: "*" put before the first name, cut to its field.
Names deleted_names_of(std::string_view last, std::string_view first) {
    Names names;
    std::memcpy(names.data(), last.data(), 18);
    names[18] = '*';
    std::memcpy(names.data() + 19, first.data(), 17);
    return names;
}

std::string shown_names(std::string_view last, std::string_view first) {
    return exporting::display_text(last) + " " + exporting::display_text(first);
}

// Whether a text holds a byte of value 0, read eight bytes at a time.
bool has_zero_byte(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const auto zero_in = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        return ((word - ones) & ~word & highs) != 0;
    };
    if (text.size() < 8) return text.find('\0') != std::string_view::npos;
    // The last word overlaps the one before it when the size is no multiple of 8.
    for (std::size_t at = 0; at + 8 < text.size(); at += 8)
        if (zero_in(at)) return true;
    return zero_in(text.size() - 8);
}

bool all_zero(std::string_view bytes) {
    return bytes.find_first_not_of('\0') == std::string_view::npos;
}

// The amount as the card shows it: the single-precision value through the
// mask, blanks trimmed.
std::string shown_amount(const MaskValue& value) {
    const std::string text = format_mask("######.##", value);
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}
std::string shown_money(Money value) {
    const std::string text = format_mask("######.##", value);
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// A text field that a writer fills with text: a byte of value 0 there is
// damage (the unfilled fields of a brought-forward record are amounts).
struct TextField {
    const char* name;
    Field field;
};
constexpr TextField account_text_fields[] = {
    {"last name", A::last_name_field}, {"first name", A::first_name_field},
    {"street", A::street_field},       {"city and state", A::city_state_field},
    {"ZIP code", A::zip_field},        {"phone", A::phone_field}};
constexpr TextField transaction_text_fields[] = {{"first name", T::first_name_field},
                                                 {"last name", T::last_name_field},
                                                 {"description", T::description_field}};
struct AmountField {
    const char* name;
    Field field;
};
constexpr AmountField transaction_amounts[] = {{"charge", T::charge_field},
                                               {"tax", T::tax_field},
                                               {"delivery", T::delivery_field},
                                               {"payment", T::payment_field},
                                               {"balance", T::balance_field}};
constexpr std::size_t charge_at = 0, payment_at = 3;

// How far off its place a record's date stands, when a date is found a few
// bytes away and none at its place; 0 when it is in place or nowhere near.
int misalignment(std::string_view record) {
    constexpr int place = static_cast<int>(T::date_field.offset), width = 10;
    char iso[10];
    if (exporting::put_journal_date(T::date_field.of(record), iso)) return 0;
    for (int distance = 1; distance <= 10; ++distance) {
        for (int shift : {distance, -distance}) {
            const int at = place + shift;
            if (at < 0 || at + width > static_cast<int>(record.size())) continue;
            if (exporting::put_journal_date(record.substr(static_cast<std::size_t>(at), width),
                                            iso))
                return shift;
        }
    }
    return 0;
}

class Check {
public:
    Check(const std::filesystem::path& data_dir, std::int64_t least_range)
        : data_dir_(data_dir), least_range_(least_range) {}

    CheckResult run() {
        read_accounts();
        read_removed_accounts();
        last_year_ = exporting::last_kept_year(data_dir_);
        keeps_year_ = last_year_.has_value();
        // Without the transactions no balance can be verified.
        if (read_transactions()) {
            compare_balances();
            note_deleted_accounts();
            if (keeps_year_) {
                read_last_year();
                compare_carried();
            }
        }
        look_at_folder();
        std::stable_sort(result_.findings.begin(), result_.findings.end(),
                         [](const Finding& a, const Finding& b) {
                             return a.file != b.file ? a.file < b.file : a.record < b.record;
                         });
        return std::move(result_);
    }

private:
    static constexpr std::uint32_t no_account = 0xFFFFFFFF;
    // A balance-brought-forward record of MASTER.DAT: the account of its
    // names, or no_account and the place of its names among those of no
    // account, and what it carries.
    struct BroughtForward {
        std::int64_t record;
        Money amount;
        std::uint32_t account, other;
    };
    // What names that are no account's owed at the close of the year kept.
    struct ClosedNames {
        std::int64_t first;  // their first record there
        Money owed;
        bool unverifiable;
    };

    // An account by the index of its names in index_ (24 bytes; the rare
    // transaction the card cannot add kept beside, in out_of_range_).
    struct Account {
        Money stored;
        Money balance;  // its transactions, as the card adds them
        std::uint32_t record;
        bool stored_readable = true;
    };

    // An account deleted this period (marked in NAMES.DAT) or removed by a
    // statement run (DELETED.DAT): its transactions are its own, not names
    // that match no account. Those of a removed one are told as a note.
    struct DeletedAccount {
        std::int64_t marked = 0;   // its record in NAMES.DAT, or 0
        std::int64_t removed = 0;  // its record in DELETED.DAT, or 0
        std::string removed_on;
        std::int64_t first = 0, transactions = 0;  // in MASTER.DAT
        std::string names;
        Money balance;
    };

    void add(int file, std::int64_t record, std::string text, bool problem = true) {
        result_.findings.push_back({file, record, std::move(text), problem});
    }
    static void add_to(std::vector<Finding>& to, int file, std::int64_t record, std::string text,
                       bool problem = true) {
        to.push_back({file, record, std::move(text), problem});
    }

    // Records of bytes of value 0 one after another are one finding, so a
    // file that is mostly a hole (a sparse or zeroed file) is a line, not
    // a line per record. In NAMES.DAT they are damage; in MASTER.DAT the
    // places a repair leaves for dropped records, a note.
    struct ZeroRun {
        std::int64_t first = 0, last = 0;
        void add(std::int64_t n) {
            if (first == 0) first = n;
            last = n;
        }
        void end(Check& check, const RecordFile& file, int which) {
            if (first == 0) return;
            const bool names = which == names_file;
            const std::string name = file.path().filename().string();
            std::string text;
            if (first == last)
                text = names ? check.where(file, first) + ": holds only bytes of value 0"
                             : "note: " + check.where(file, first) +
                                   " holds only bytes of value 0, as a repair leaves a dropped "
                                   "record's place";
            else
                text = (names ? "" : "note: ") + name + " records " + std::to_string(first) +
                       " to " + std::to_string(last) +
                       (names ? ": hold only bytes of value 0"
                              : " hold only bytes of value 0, as a repair leaves dropped "
                                "records' places");
            check.add(which, first, std::move(text), names);
            first = last = 0;
        }
    };

    std::string where(const RecordFile& file, std::int64_t record) const {
        return file.path().filename().string() + " record " + std::to_string(record);
    }

    // A data file, or nothing when it is missing; one that cannot be read
    // is a problem of its own.
    std::optional<RecordFile> open(std::string_view name, std::size_t size, int file) {
        try {
            RecordFile opened = RecordFile::open_existing(find_data_file(data_dir_, name), size);
            if (!opened.is_open()) return std::nullopt;
            if (std::size_t partial = opened.trailing_bytes())
                add(file, INT64_MAX,
                    opened.path().filename().string() + " ends in " + std::to_string(partial) +
                        " bytes that are not a whole record");
            return opened;
        } catch (const std::exception& e) {
            add(file, 0, e.what());
            return std::nullopt;
        }
    }

    void text_fields(std::vector<Finding>& to, const RecordFile& file, int which, std::int64_t n,
                     std::string_view record, const TextField* fields, std::size_t count) const {
        bool any = false;
        for (std::size_t i = 0; i < count && !any; ++i)
            any = has_zero_byte(fields[i].field.of(record));
        if (!any) return;
        for (std::size_t i = 0; i < count; ++i)
            if (fields[i].field.of(record).find('\0') != std::string_view::npos)
                add_to(to, which, n,
                       where(file, n) + ": bytes of value 0 in the " + fields[i].name);
    }

    // An amount that is not a number or out of range: a problem; true when
    // the card can add it.
    bool amount(std::vector<Finding>& to, const RecordFile& file, int which, std::int64_t n,
                std::string_view stored, const char* name) const {
        const Amount a = exporting::read_amount(stored);
        if (a.ok()) return true;
        // 10^14 dollars or more has no cents.
        const bool range = a.status == Amount::Status::out_of_range;
        add_to(to, which, n,
               where(file, n) + ": the " + name + " \"" + exporting::display_text(stored) + "\" " +
                   (range ? "is out of range" : "is not a number"));
        return !range;
    }

    // Each record looked at as the scan reads it: only the names of the
    // accounts stay, so the memory is that of the accounts, never of the
    // file (a damaged NAMES.DAT of bytes of value 0 keeps nothing).
    void read_accounts() {
        auto file = open(accounts_file, A::size, names_file);
        if (!file) return;
        result_.accounts = file->whole_count();
        // Room for the accounts at once (a table that doubles as it fills
        // holds three times its accounts for a moment), but never for more
        // than a shop has: a damaged file of empty records keeps nothing.
        const auto room =
            static_cast<std::size_t>(std::min<std::int64_t>(result_.accounts, 1 << 17));
        accounts_.reserve(room);
        index_.reserve(room);

        ZeroRun zeros;
        file->scan([&](std::int64_t n, std::string_view record) {
            if (all_zero(record)) {
                zeros.add(n);
                return;
            }
            zeros.end(*this, *file, names_file);
            text_fields(result_.findings, *file, names_file, n, record, account_text_fields,
                        std::size(account_text_fields));
            const std::string_view last = A::last_name_field.of(record);
            const std::string_view first = A::first_name_field.of(record);
            const Names names = names_of(last, first);
            if (is_deleted_account(record)) {
                auto [at, fresh] = deleted_.try_emplace(names, deleted_accounts_.size());
                if (fresh) deleted_accounts_.push_back({});
                deleted_accounts_[at->second].marked = n;
                return;
            }
            Account account{{}, {}, static_cast<std::uint32_t>(n), true};
            const std::string_view balance = A::balance_field.of(record);
            account.stored_readable =
                amount(result_.findings, *file, names_file, n, balance, "balance");
            // The stored balance is the number text of its cents: read whole.
            if (account.stored_readable) account.stored = read_money(balance, Precision::double_);
            const auto [found, fresh] = index_.add(names);
            if (!fresh) {
                add(names_file, n,
                    where(*file, n) + ", " + shown_names(last, first) +
                        ": the same names as record " + std::to_string(accounts_[found].record) +
                        ", so each is billed for both; rename one in the editor (main menu 6), "
                        "adding an initial");
                return;
            }
            accounts_.push_back(account);
        });
        zeros.end(*this, *file, names_file);
        names_path_ = file->path();
    }

    // The accounts earlier statement runs removed; the latest removal of a
    // name is the one told, and a mark in NAMES.DAT before it.
    void read_removed_accounts() {
        using R = RemovedAccountRecord;
        auto file = open(deleted_accounts_file, R::size, folder);
        if (!file) return;
        file->scan([&](std::int64_t n, std::string_view record) {
            const std::string_view account = R::account_field.of(record);
            const Names names =
                names_of(A::last_name_field.of(account), A::first_name_field.of(account));
            auto [at, fresh] = deleted_.try_emplace(names, deleted_accounts_.size());
            if (fresh) deleted_accounts_.push_back({});
            DeletedAccount& deleted = deleted_accounts_[at->second];
            if (deleted.marked != 0) return;
            deleted.removed = n;
            deleted.removed_on = exporting::display_text(R::removed_on_field.of(record));
        });
        removed_name_ = file->path().filename().string();
    }

    // What one range of MASTER.DAT found, read on a thread of its own.
    struct TransactionsPart {
        std::vector<Finding> findings;
        std::vector<std::pair<std::int64_t, std::int64_t>> zero_runs;  // first, last
        RangeCents* cents = nullptr;  // by account, for every range
        std::size_t range = 0;
        // A transaction the card cannot add, by account, in file order.
        std::vector<std::pair<std::uint32_t, std::int64_t>> out_of_range;
        struct Deleted {
            std::int64_t first = 0, transactions = 0;
            std::string names;
            Money balance;
        };
        std::vector<Deleted> deleted;         // by deleted account
        std::vector<BroughtForward> carried;  // when a year is kept, in file order
        std::vector<Names> carried_names;     // of those of no account
    };

    // False when MASTER.DAT is there but cannot be read. The file is read
    // in ranges on threads of their own (as many as 16 MB of sums allow),
    // each finding what one pass finds there; the parts are then added up
    // in file order, so the findings are those of one pass.
    bool read_transactions() {
        const std::size_t before_open = result_.findings.size();
        auto file = open(transactions_file, T::size, master_file);
        if (!file) return result_.findings.size() == before_open;
        result_.transactions = file->whole_count();
        const std::size_t per_range = accounts_.size() * sizeof(std::int64_t) +
                                      deleted_accounts_.size() * sizeof(TransactionsPart::Deleted) +
                                      1;
        const std::vector<exporting::RecordRange> ranges = exporting::record_ranges(
            result_.transactions, least_range_,
            static_cast<unsigned>(std::clamp<std::size_t>((16u << 20) / per_range, 1, 8)));
        std::vector<TransactionsPart> parts(ranges.size());
        std::optional<RangeCents> cents_of_ranges(std::in_place, accounts_.size(), ranges.size());
        RangeCents& cents = *cents_of_ranges;
        exporting::in_ranges(ranges, [&](std::size_t i, const exporting::RecordRange& range) {
            TransactionsPart& part = parts[i];
            part.cents = &cents;
            part.range = i;
            part.deleted.resize(deleted_accounts_.size());
            exporting::scan_blocks(*file, range.first, range.last,
                                   [&](std::int64_t first, const char* block, std::size_t count) {
                                       exporting::visit_by_names(
                                           index_, block, count, T::size, first,
                                           [&](std::int64_t n, std::string_view record,
                                               std::optional<std::uint32_t> found) {
                                               read_transaction(*file, part, n, record, found);
                                           },
                                           [&](std::uint32_t k) { cents.fetch(i, k); });
                                   });
        });
        for (std::uint32_t k = 0; k < accounts_.size(); ++k)
            accounts_[k].balance = Money::cents(cents.total(k));
        cents_of_ranges.reset();
        std::size_t carried = 0;
        for (const TransactionsPart& part : parts) carried += part.carried.size();
        carried_.reserve(carried);
        std::pair<std::int64_t, std::int64_t> zeros{0, 0};
        auto end_zeros = [&] {
            if (zeros.first != 0) ZeroRun{zeros.first, zeros.second}.end(*this, *file, master_file);
        };
        for (TransactionsPart& part : parts) {
            for (Finding& finding : part.findings) result_.findings.push_back(std::move(finding));
            for (const auto& run : part.zero_runs) {
                if (zeros.first != 0 && zeros.second + 1 == run.first) {
                    zeros.second = run.second;
                    continue;
                }
                end_zeros();
                zeros = run;
            }
            for (const auto& [k, n] : part.out_of_range) out_of_range_.try_emplace(k, n);
            for (std::size_t k = 0; k < deleted_accounts_.size(); ++k) {
                DeletedAccount& account = deleted_accounts_[k];
                const TransactionsPart::Deleted& seen = part.deleted[k];
                if (seen.transactions == 0) continue;
                if (account.transactions == 0) {
                    account.first = seen.first;
                    account.names = seen.names;
                }
                account.transactions += seen.transactions;
                account.balance += seen.balance;
            }
            for (BroughtForward carried : part.carried) {
                if (carried.account == no_account) {
                    carried_names_.push_back(part.carried_names[carried.other]);
                    carried.other = static_cast<std::uint32_t>(carried_names_.size() - 1);
                }
                carried_.push_back(carried);
            }
            // What a range held is let go as soon as it is added.
            part = TransactionsPart{};
        }
        end_zeros();
        master_name_ = file->path().filename().string();
        return true;
    }

    // One transaction record, into the part of its range, with the account
    // its names are found as; reads only what every range shares (the
    // accounts' names).
    void read_transaction(const RecordFile& file, TransactionsPart& part, std::int64_t n,
                          std::string_view record, std::optional<std::uint32_t> found) const {
        if (all_zero(record)) {
            if (!part.zero_runs.empty() && part.zero_runs.back().second + 1 == n)
                part.zero_runs.back().second = n;
            else
                part.zero_runs.emplace_back(n, n);
            return;
        }
        std::vector<Finding>& found_here = part.findings;
        const std::size_t before = found_here.size();
        const std::string_view date = T::date_field.of(record);
        const bool dated = exporting::record_day(date).has_value();
        if (!dated) {
            if (const int shift = misalignment(record)) {
                add_to(found_here, master_file, n,
                       where(file, n) + ": misaligned, its date stands " +
                           std::to_string(std::abs(shift)) +
                           (std::abs(shift) == 1 ? " byte " : " bytes ") +
                           (shift > 0 ? "after" : "before") + " its place");
                return;
            }
        }
        const std::string_view last = T::last_name_field.of(record);
        const std::string_view first = T::first_name_field.of(record);
        const Names names = names_of(last, first);
        // ANNUVO brings a deleted account forward under its marked names,
        // a record the repair drops: that account's, not damage.
        const bool tested = passes_record_test(record);
        const auto carried_deleted = tested ? deleted_.end() : deleted_.find(names);
        if (!tested && carried_deleted == deleted_.end())
            add_to(found_here, master_file, n,
                   where(file, n) + ": the first name begins with character " +
                       std::to_string(static_cast<unsigned char>(record[0])) +
                       ", so the repair drops the record");
        text_fields(found_here, file, master_file, n, record, transaction_text_fields,
                    std::size(transaction_text_fields));
        // The card adds the charge and the payment only. A plain amount
        // (nearly every one) is its cents as it stands.
        bool addable = true;
        std::int64_t plain[std::size(transaction_amounts)];
        bool is_plain[std::size(transaction_amounts)];
        for (std::size_t i = 0; i < std::size(transaction_amounts); ++i) {
            const AmountField& f = transaction_amounts[i];
            const bool added = i == charge_at || i == payment_at;
            // Of the others only the form counts: their cents are not needed.
            std::int64_t unused = 0;
            is_plain[i] = exporting::plain_cents(f.field.of(record), added ? plain[i] : unused);
            const bool usable =
                is_plain[i] || amount(found_here, file, master_file, n, f.field.of(record), f.name);
            if (added) addable = addable && usable;
        }
        const auto money_at = [&](std::size_t i, Precision precision) {
            return is_plain[i] ? Money::cents(plain[i])
                               : read_money(transaction_amounts[i].field.of(record), precision);
        };
        if (!dated)
            add_to(found_here, master_file, n,
                   where(file, n) + ": the date \"" + exporting::display_text(date) +
                       "\" is not a date");
        const bool damaged = found_here.size() != before;
        const auto owed = [&] {
            return money_at(charge_at, Precision::double_) -
                   money_at(payment_at, Precision::single);
        };

        if (keeps_year_ && addable && exporting::is_brought_forward(record)) {
            if (!found) part.carried_names.push_back(names);
            part.carried.push_back(
                {n, owed(), found.value_or(no_account),
                 static_cast<std::uint32_t>(found ? 0 : part.carried_names.size() - 1)});
        }
        if (found) {
            // An amount that has no cents (10^14 dollars or more) is not
            // addable; the others are the cents their statement lines print.
            if (!addable)
                part.out_of_range.emplace_back(*found, n);
            else
                part.cents->add(part.range, *found, owed().in_cents);
            return;
        }
        if (damaged) return;
        const auto deleted = carried_deleted != deleted_.end()
                                 ? carried_deleted
                                 : deleted_.find(deleted_names_of(last, first));
        if (deleted != deleted_.end()) {
            TransactionsPart::Deleted& account = part.deleted[deleted->second];
            if (deleted == carried_deleted)
                add_to(found_here, master_file, n,
                       "note: " + where(file, n) + ", " + shown_names(last, first) +
                           ": the balance brought forward of a deleted account, " +
                           shown_money(owed()) + "; the repair drops the record",
                       false);
            if (account.transactions++ == 0) {
                account.first = n;
                account.names = shown_names(last, first);
            }
            account.balance += owed();
            return;
        }
        add_to(found_here, master_file, n,
               where(file, n) + ", " + shown_names(last, first) + ": its names match no account");
    }

    void compare_balances() {
        const std::string file = names_path_.filename().string();
        for (std::uint32_t k = 0; k < accounts_.size(); ++k) {
            const Account& account = accounts_[k];
            const std::string who = file + " record " + std::to_string(account.record) + ", " +
                                    shown_names(index_.last_name(k), index_.first_name(k));
            if (const auto out = out_of_range_.find(k); out != out_of_range_.end()) {
                add(names_file, account.record,
                    who + ": the balance cannot be verified, " + master_name_ + " record " +
                        std::to_string(out->second) + " holds an amount out of range");
                continue;
            }
            if (!account.stored_readable) continue;
            const std::string stored = shown_amount(account.stored);
            const std::string verified = shown_amount(account.balance);
            if (stored != verified)
                add(names_file, account.record,
                    who + ": the stored balance is " + stored + ", its transactions give " +
                        verified);
        }
    }

    // The year kept last: what each set of names owed at its close, as the
    // card adds its transactions (the accounts' in a table by account, the
    // other names' beside), read in ranges as MASTER.DAT is.
    struct YearPart {
        std::unordered_map<Names, ClosedNames, NamesHash> others;
        std::vector<std::uint32_t> unverifiable;  // accounts with an amount out of range
    };
    void read_last_year() {
        const std::filesystem::path& path = last_year_->transactions;
        year_name_ = path.filename().string();
        RecordFile year;
        try {
            year = RecordFile::open_existing(path, T::size);
        } catch (const std::exception& e) {
            add(year_file, 0, e.what());
            return;
        }
        if (!year.is_open()) return;
        const std::vector<exporting::RecordRange> ranges = exporting::record_ranges(
            year.whole_count(), least_range_,
            static_cast<unsigned>(std::clamp<std::size_t>(
                (16u << 20) / (accounts_.size() * sizeof(std::int64_t) + 1), 1, 8)));
        std::vector<YearPart> parts(ranges.size());
        // What MASTER.DAT's reading keeps is still held: less room here.
        RangeCents cents(accounts_.size(), ranges.size(), 2u << 20);
        exporting::in_ranges(ranges, [&](std::size_t i, const exporting::RecordRange& range) {
            YearPart& part = parts[i];
            const auto read_record = [&](std::int64_t n, std::string_view record,
                                         std::optional<std::uint32_t> found) {
                if (all_zero(record)) return;
                Money owed;
                bool addable = true;
                for (const std::size_t at : {charge_at, payment_at}) {
                    const std::string_view field = transaction_amounts[at].field.of(record);
                    std::int64_t cents = 0;
                    Money amount;
                    if (exporting::plain_cents(field, cents)) {
                        amount = Money::cents(cents);
                    } else if (exporting::read_amount(field).status ==
                               Amount::Status::out_of_range) {
                        addable = false;
                    } else {
                        amount = read_money(
                            field, at == charge_at ? Precision::double_ : Precision::single);
                    }
                    owed += at == charge_at ? amount : -amount;
                }
                if (found) {
                    if (!addable) part.unverifiable.push_back(*found);
                    cents.add(i, *found, owed.in_cents);
                    return;
                }
                const Names names =
                    names_of(T::last_name_field.of(record), T::first_name_field.of(record));
                auto [at, fresh] = part.others.try_emplace(names, ClosedNames{n, {}, false});
                at->second.owed += owed;
                at->second.unverifiable = at->second.unverifiable || !addable;
            };
            exporting::scan_blocks(year, range.first, range.last,
                                   [&](std::int64_t first, const char* block, std::size_t count) {
                                       exporting::visit_by_names(
                                           index_, block, count, T::size, first, read_record,
                                           [&](std::uint32_t k) { cents.fetch(i, k); });
                                   });
        });
        closing_.assign(accounts_.size(), Money{});
        closing_unverifiable_.assign(accounts_.size(), false);
        for (std::uint32_t k = 0; k < accounts_.size(); ++k)
            closing_[k] = Money::cents(cents.total(k));
        for (YearPart& part : parts) {
            for (const std::uint32_t k : part.unverifiable) closing_unverifiable_[k] = true;
            for (auto& [names, closed] : part.others) {
                auto [at, fresh] = closing_others_.try_emplace(names, closed);
                if (fresh) continue;
                at->second.owed += closed.owed;
                at->second.unverifiable = at->second.unverifiable || closed.unverifiable;
            }
            part = YearPart{};
        }
        year_read_ = true;
    }

    // Each balance brought forward is what its names owed at the close of
    // the year kept last (a record cleared since as it was brought forward;
    // a second one of the same names, 0), and each balance owed then is
    // brought forward, or is a deleted account's, which the books write off.
    void compare_carried() {
        if (!year_read_) return;
        exporting::ClearedRecords cleared;
        try {
            cleared = exporting::ClearedRecords::read(data_dir_);
        } catch (const std::exception& e) {
            add(folder, 0, e.what());
        }
        std::vector<bool> carried_account(accounts_.size(), false);
        std::unordered_map<Names, bool, NamesHash> carried_other;
        for (const BroughtForward& carried : carried_) {
            const Names& names = carried.account != no_account ? index_.names(carried.account)
                                                               : carried_names_[carried.other];
            const std::string_view last(names.data(), 18), first(names.data() + 18, 18);
            // A deleted account carries its stored balance under its marked
            // names, told as a note already.
            if (carried.account == no_account && deleted_.count(names) != 0) continue;
            Money brought = carried.amount;
            if (!cleared.empty()) {
                // What a clearing left of the record: its names.
                std::string stored(T::size, ' ');
                stored.replace(T::first_name_field.offset, 18, first);
                stored.replace(T::last_name_field.offset, 18, last);
                const std::string_view entered = cleared.as_entered(carried.record, stored);
                if (entered.data() != stored.data() && exporting::is_brought_forward(entered) &&
                    exporting::read_amount(T::charge_field.of(entered)).ok())
                    brought = read_money(T::charge_field.of(entered), Precision::double_) -
                              read_money(T::payment_field.of(entered), Precision::single);
            }
            Money owed;
            bool first_of_names = true, unverifiable = false;
            if (carried.account != no_account) {
                first_of_names = !carried_account[carried.account];
                carried_account[carried.account] = true;
                owed = closing_[carried.account];
                unverifiable = closing_unverifiable_[carried.account];
            } else {
                first_of_names = carried_other.emplace(names, true).second;
                if (const auto at = closing_others_.find(names); at != closing_others_.end()) {
                    owed = at->second.owed;
                    unverifiable = at->second.unverifiable;
                }
            }
            if (unverifiable) continue;
            if (!first_of_names) owed = Money{};
            if (shown_money(brought) == shown_money(owed)) continue;
            add(master_file, carried.record,
                master_name_ + " record " + std::to_string(carried.record) + ", " +
                    shown_names(last, first) + ": the balance brought forward is " +
                    shown_money(brought) + ", " +
                    (first_of_names ? "the close of " + year_name_ + " gives "
                                    : "its names brought forward already, so ") +
                    shown_money(owed));
        }
        const std::string names_name = names_path_.filename().string();
        for (std::uint32_t k = 0; k < accounts_.size(); ++k) {
            if (carried_account[k] || closing_unverifiable_[k] || closing_[k] == Money{}) continue;
            add(names_file, accounts_[k].record,
                names_name + " record " + std::to_string(accounts_[k].record) + ", " +
                    shown_names(index_.last_name(k), index_.first_name(k)) + ": owed " +
                    shown_money(closing_[k]) + " at the close of " + year_name_ +
                    ", not brought forward nor written off");
        }
        std::vector<std::pair<std::int64_t, const Names*>> not_carried;
        for (const auto& [names, closed] : closing_others_) {
            if (closed.unverifiable || closed.owed == Money{} || carried_other.count(names) != 0)
                continue;
            const std::string_view last(names.data(), 18), first(names.data() + 18, 18);
            // A deleted account's balance the books write off at the new year.
            if (deleted_.count(names) != 0 || deleted_.count(deleted_names_of(last, first)) != 0)
                continue;
            not_carried.emplace_back(closed.first, &names);
        }
        std::sort(not_carried.begin(), not_carried.end());
        for (const auto& [n, names] : not_carried) {
            const std::string_view last(names->data(), 18), first(names->data() + 18, 18);
            add(year_file, n,
                year_name_ + " record " + std::to_string(n) + ", " + shown_names(last, first) +
                    ": owed " + shown_money(closing_others_.at(*names).owed) +
                    " at the close of the year, not brought forward nor written off");
        }
    }

    void note_deleted_accounts() {
        for (const DeletedAccount& account : deleted_accounts_) {
            // A marked account is still in NAMES.DAT, its transactions its own.
            if (account.transactions == 0 || account.marked != 0) continue;
            add(master_file, account.first,
                "note: " + master_name_ + " record " + std::to_string(account.first) + ", " +
                    account.names + ": " + std::to_string(account.transactions) +
                    (account.transactions == 1 ? " transaction" : " transactions") +
                    " of an account deleted and removed by the statement run of " +
                    account.removed_on + " (" + removed_name_ + " record " +
                    std::to_string(account.removed) + "), balance " + shown_money(account.balance),
                false);
        }
    }

    void look_at_folder() {
        std::error_code ec;
        const auto journal = find_data_file(data_dir_, journal_file);
        if (std::filesystem::exists(journal, ec))
            add(folder, 0,
                journal.filename().string() +
                    ": a transaction was cut off; the next start of a program completes it");
        for (const auto& temporary : stale_temporaries(data_dir_))
            add(folder, 1,
                temporary.filename().string() +
                    ": a temporary file left by a program that ended; the next start removes "
                    "it");
    }

    std::filesystem::path data_dir_;
    std::int64_t least_range_;
    CheckResult result_;
    std::vector<Account> accounts_;
    exporting::NamesTable index_;  // the accounts' names, by account
    // A transaction the card cannot add, the first of its account.
    std::unordered_map<std::uint32_t, std::int64_t> out_of_range_;
    // Marked names (first name "*" and cut) to the deleted account.
    std::unordered_map<Names, std::size_t, NamesHash> deleted_;
    std::vector<DeletedAccount> deleted_accounts_;
    std::string removed_name_ = deleted_accounts_file;
    std::filesystem::path names_path_ = accounts_file;
    std::string master_name_ = transactions_file;

    // The year kept last, when the folder keeps one.
    std::optional<KeptYear> last_year_;
    bool keeps_year_ = false, year_read_ = false;
    std::string year_name_;
    std::vector<BroughtForward> carried_;  // MASTER.DAT's, in file order
    std::vector<Names> carried_names_;     // of those of no account
    std::vector<Money> closing_;           // by account
    std::vector<bool> closing_unverifiable_;
    std::unordered_map<Names, ClosedNames, NamesHash> closing_others_;
};

}  // namespace

std::size_t CheckResult::problems() const {
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                  [](const Finding& f) { return f.problem; }));
}

CheckResult check_data_folder(const std::filesystem::path& data_dir, std::int64_t least_range) {
    return Check(data_dir, least_range).run();
}

int run_check(const std::filesystem::path& data_dir) {
    // A cut-off transaction is one of the check's findings.
    const BatchRead job{"check", "check it when that program has ended", batch_in_use, nullptr,
                        batch_usage};
    if (auto refused = begin_batch_read(data_dir, job)) return *refused;
    const CheckResult result = check_data_folder(data_dir);
    BatchOutput output(job);
    std::string& out = output.text();
    for (const Finding& finding : result.findings) {
        out.append(finding.text).append("\n");
        output.written();
    }
    const std::size_t problems = result.problems();
    if (problems == 0)
        out += "No problems: " + std::to_string(result.accounts) + " account records, " +
               std::to_string(result.transactions) + " transaction records\n";
    else
        out += std::to_string(problems) + (problems == 1 ? " problem in " : " problems in ") +
               data_dir.string() + "\n";
    if (!output.finish()) return batch_failed;
    return problems == 0 ? batch_ok : batch_failed;
}

}  // namespace px
