// The balances a rebuild carries, added up from the old year's transactions
// before the file is replaced. The table holds sets of names, once each,
// with their sum, and the accounts are matched to it as the new file is
// written; it grows with the accounts or with the names the old year has,
// whichever are fewer. A large year is read in ranges on threads: with
// fewer accounts than transactions the table is made of the accounts'
// names first and every range adds into cents of its own beside it; with
// more, each range fills a table of its own and the tables are added up.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "annuvo/annuvo.h"
#include "store/field_cents.h"
#include "store/files.h"
#include "store/record_ranges.h"
#include "store/records.h"
#include "text/failure.h"
#include "text/money.h"
#include "text/numbers.h"

namespace px {

namespace {

using A = AccountRecord;
using T = TransactionRecord;

constexpr std::size_t name_bytes = A::last_name_field.width + A::first_name_field.width;
static_assert(T::last_name_field.width == A::last_name_field.width &&
              T::first_name_field.width == A::first_name_field.width);

// An amount's cents as its statement line prints them: the plain text of
// exact cents read as its digits, any other text the shop's usual way.
std::int64_t cents_of(std::string_view field, Precision precision, std::string_view file,
                      std::int64_t record, std::string_view name) {
    std::int64_t cents = 0;
    if (plain_cents(field, cents)) return cents;
    return money_in_field(field, precision, file, record, name).in_cents;
}

// What a transaction adds to its names' balance: its charge less its
// payment, the charge read first (a record with both out of range is named
// for its charge).
std::int64_t added_by(std::string_view record, std::string_view file, std::int64_t n) {
    const std::int64_t charge =
        cents_of(T::charge_field.of(record), Precision::double_, file, n, "charge");
    return charge - cents_of(T::payment_field.of(record), Precision::single, file, n, "payment");
}

}  // namespace

// The sum of each set of names of MASTER.DAT, found by the bytes of a
// record's two name fields, in an open-addressed table kept under half full.
class CarriedBalances::NameSums {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    void add(std::string_view last, std::string_view first, std::int64_t cents) {
        if ((size() + 1) * 2 > slots_.size()) grow();
        const std::size_t at = slot_of(last, first);
        if (slots_[at] == none) {
            slots_[at] = static_cast<std::uint32_t>(sums_.size());
            names_.append(last).append(first);
            sums_.push_back(cents);
            return;
        }
        sums_[slots_[at]] += cents;
    }
    // Room for `sets` sets without growing.
    void reserve(std::size_t sets) {
        names_.reserve(sets * name_bytes);
        sums_.reserve(sets);
        std::size_t slots = 1024;
        while (slots < sets * 2) slots *= 2;
        if (slots > slots_.size()) place_in(slots);
    }
    // Every set of another table added to this one's.
    void add_all(const NameSums& other) {
        for (std::uint32_t set = 0; set < other.sums_.size(); ++set) {
            const std::string_view names(other.names_.data() + std::size_t{set} * name_bytes,
                                         name_bytes);
            add(names.substr(0, A::last_name_field.width), names.substr(A::last_name_field.width),
                other.sums_[set]);
        }
    }
    // Cents added to every set, one figure a set in set order.
    void add_to_each(const std::vector<std::int64_t>& cents) {
        for (std::size_t set = 0; set < cents.size() && set < sums_.size(); ++set)
            sums_[set] += cents[set];
    }
    std::uint32_t find(std::string_view last, std::string_view first) const {
        return slots_.empty() ? none : slots_[slot_of(last, first)];
    }
    std::int64_t sum(std::uint32_t set) const { return sums_[set]; }
    std::size_t size() const { return sums_.size(); }

    // Records' cents added into `cents` (a figure a set) by their names, a
    // batch at a time: the slot and then the names each lookup needs are
    // fetched for the whole batch before any is compared, so the misses of
    // a large table overlap rather than follow one another. Names of no
    // set add up nowhere.
    class AddingAhead {
    public:
        AddingAhead(const NameSums& table, std::vector<std::int64_t>& cents)
            : table_(table), cents_(cents) {}
        void add(std::string_view last, std::string_view first, std::int64_t cents) {
            if (table_.slots_.empty()) return;
            Pending& p = batch_[pending_++];
            std::memcpy(p.names, last.data(), last.size());
            std::memcpy(p.names + last.size(), first.data(), first.size());
            p.at = hash_of(last, first) & (table_.slots_.size() - 1);
            p.cents = cents;
            __builtin_prefetch(&table_.slots_[p.at]);
            if (pending_ == batch_.size()) settle();
        }
        void settle() {
            for (std::size_t i = 0; i < pending_; ++i) {
                const std::uint32_t set = table_.slots_[batch_[i].at];
                if (set == none) continue;
                __builtin_prefetch(table_.names_.data() + std::size_t{set} * name_bytes);
                __builtin_prefetch(&cents_[set]);
            }
            for (std::size_t i = 0; i < pending_; ++i) {
                const Pending& p = batch_[i];
                const std::uint32_t set = table_.set_from(p.at, p.names);
                if (set != none) cents_[set] += p.cents;
            }
            pending_ = 0;
        }

    private:
        struct Pending {
            char names[name_bytes];
            std::size_t at;
            std::int64_t cents;
        };
        const NameSums& table_;
        std::vector<std::int64_t>& cents_;
        std::array<Pending, 16> batch_{};
        std::size_t pending_ = 0;
    };

private:
    // The set of these names (last name and first name, whole), looked for
    // from slot `at` on.
    std::uint32_t set_from(std::size_t at, const char* names) const {
        const std::size_t mask = slots_.size() - 1;
        for (;; at = (at + 1) & mask) {
            const std::uint32_t set = slots_[at];
            if (set == none ||
                std::memcmp(names_.data() + std::size_t{set} * name_bytes, names, name_bytes) == 0)
                return set;
        }
    }
    static std::uint64_t word_at(const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    static std::uint64_t mixed(std::uint64_t h, std::uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 32);
    }
    static std::uint64_t mixed(std::uint64_t h, std::string_view text) {
        // A name field of 8 to 16 bytes is two words, the second ending with
        // the field (overlapping the first).
        if (text.size() >= 8 && text.size() <= 16)
            return mixed(mixed(h, word_at(text.data())), word_at(text.data() + text.size() - 8));
        std::size_t at = 0;
        for (; at + 8 <= text.size(); at += 8) h = mixed(h, word_at(text.data() + at));
        if (at == text.size()) return h;
        // The last part of the field, as a word that ends with it.
        if (text.size() >= 8) return mixed(h, word_at(text.data() + text.size() - 8));
        std::uint64_t word = 0;
        std::memcpy(&word, text.data(), text.size());
        return mixed(h, word);
    }
    static std::size_t hash_of(std::string_view last, std::string_view first) {
        const std::uint64_t h = mixed(mixed(0x9E3779B97F4A7C15ull, last), first);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    std::size_t slot_of(std::string_view last, std::string_view first) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash_of(last, first) & mask;; at = (at + 1) & mask) {
            const std::uint32_t set = slots_[at];
            if (set == none) return at;
            const char* names = names_.data() + static_cast<std::size_t>(set) * name_bytes;
            if (std::memcmp(names, last.data(), last.size()) == 0 &&
                std::memcmp(names + last.size(), first.data(), first.size()) == 0)
                return at;
        }
    }
    void grow() { place_in(std::max<std::size_t>(1024, slots_.size() * 2)); }
    // The sets there are placed in a table of `slots` slots (a power of 2).
    void place_in(std::size_t slots) {
        slots_.assign(slots, none);
        const std::size_t mask = slots_.size() - 1;
        for (std::uint32_t set = 0; set < sums_.size(); ++set) {
            const std::string_view names(names_.data() + std::size_t{set} * name_bytes, name_bytes);
            std::size_t at = hash_of(names.substr(0, A::last_name_field.width),
                                     names.substr(A::last_name_field.width)) &
                             mask;
            while (slots_[at] != none) at = (at + 1) & mask;
            slots_[at] = set;
        }
    }
    std::vector<std::uint32_t> slots_;
    std::string names_;
    std::vector<std::int64_t> sums_;
};

namespace {

// The names of the first `accounts` account records of NAMES.DAT, each set
// once, with nothing added yet.
void add_names_of_accounts(int names_fd, const std::filesystem::path& names_path,
                           std::int64_t accounts, CarriedBalances::NameSums& sums) {
    sums.reserve(static_cast<std::size_t>(accounts));
    const std::size_t per_block = std::max<std::size_t>(1, stream_block_bytes() / A::size);
    std::string block(per_block * A::size, '\0');
    for (std::int64_t n = 0; n < accounts;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(per_block), accounts - n));
        std::size_t got = 0;
        if (int err = fileop::pread_all(names_fd, block.data(), want * A::size,
                                        static_cast<off_t>(n) * A::size, names_path, got))
            throw FileFailure("Cannot read", names_path.filename().string(), err);
        const std::size_t whole = got / A::size;
        if (whole == 0) break;  // the file shrank under us
        for (std::size_t i = 0; i < whole; ++i) {
            const std::string_view account = std::string_view(block).substr(i * A::size, A::size);
            sums.add(A::last_name_field.of(account), A::first_name_field.of(account), 0);
        }
        n += static_cast<std::int64_t>(whole);
    }
}

}  // namespace

CarriedBalances add_up_carried_balances(int names_fd, const std::filesystem::path& names_path,
                                        const std::filesystem::path& master_path) {
    CarriedBalances carried;
    const RecordFile master = RecordFile::open_existing(master_path, T::size);
    struct stat st {};
    if (::fstat(names_fd, &st) != 0)
        throw FileFailure("Cannot read", names_path.filename().string(), errno);
    carried.accounts_ = st.st_size / static_cast<off_t>(A::size);
    // Nothing to add up: every account carries its stored balance.
    if (!master.is_open()) return carried;
    carried.added_up_ = true;

    const std::string file = master_path.filename().string();
    // The year is read on as many processors as there are (up to 16): the
    // clerk waits for nothing else.
    const std::vector<RecordRange> ranges = record_ranges(
        master.whole_count(), 1 << 16, std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    auto sums = std::make_shared<CarriedBalances::NameSums>();
    if (carried.accounts_ <= master.whole_count()) {
        // Fewer accounts than transactions: the table is made of the
        // accounts' names first, and every range reads it as it stands,
        // adding into cents of its own; names of no account add up nowhere.
        add_names_of_accounts(names_fd, names_path, carried.accounts_, *sums);
        std::vector<std::vector<std::int64_t>> in_range(ranges.size());
        in_ranges(ranges, [&](std::size_t i, const RecordRange& range) {
            in_range[i].assign(sums->size(), 0);
            CarriedBalances::NameSums::AddingAhead cents(*sums, in_range[i]);
            master.scan(
                [&](std::int64_t n, std::string_view record) {
                    cents.add(T::last_name_field.of(record), T::first_name_field.of(record),
                              added_by(record, file, n));
                },
                range.first, range.last);
            cents.settle();
        });
        for (const std::vector<std::int64_t>& cents : in_range) sums->add_to_each(cents);
        carried.owner_.assign(sums->size(), CarriedBalances::no_owner);
        carried.sums_ = std::move(sums);
        return carried;
    }
    // More accounts than transactions: the table holds the names the year
    // has, each range's its own.
    std::vector<CarriedBalances::NameSums> in_range(ranges.size());
    in_ranges(ranges, [&](std::size_t i, const RecordRange& range) {
        CarriedBalances::NameSums& sums = in_range[i];
        master.scan(
            [&](std::int64_t n, std::string_view record) {
                sums.add(T::last_name_field.of(record), T::first_name_field.of(record),
                         added_by(record, file, n));
            },
            range.first, range.last);
    });
    if (!in_range.empty()) {
        *sums = std::move(in_range.front());
        for (std::size_t i = 1; i < in_range.size(); ++i) {
            sums->add_all(in_range[i]);
            in_range[i] = {};
        }
    }
    carried.owner_.assign(sums->size(), CarriedBalances::no_owner);
    carried.sums_ = std::move(sums);
    return carried;
}

std::string_view CarriedBalances::field_for(std::int64_t index, std::string_view account) {
    const std::string_view stored = A::balance_field.of(account);
    if (!added_up_ || index < 0 || index >= accounts_ || is_deleted_account(account)) return stored;
    // The first account of these names carries their sum; a later one, and
    // one whose names have no transactions, carries 0.
    Money cents{};
    const std::uint32_t set =
        sums_->find(A::last_name_field.of(account), A::first_name_field.of(account));
    if (set != NameSums::none) {
        if (owner_[set] == no_owner) owner_[set] = index;
        if (owner_[set] == index) cents = Money::cents(sums_->sum(set));
    }
    // A stored text that reads as the cents is kept as it stands; most are
    // the number text of those cents already.
    const ShortText text = money_chars(cents);
    const std::string_view exact = text.view();
    if (stored.starts_with(exact) &&
        stored.find_first_not_of(' ', exact.size()) == std::string_view::npos)
        return stored;
    const double value = text_to_number(stored);
    if (std::fabs(value) < 1e14 && round_money(value) == cents) return stored;
    field_ = fit_left(money_text(cents), A::balance_field.width);
    return field_;
}

}  // namespace px
