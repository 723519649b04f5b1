// The balances a rebuild carries, added up from the old year's transactions
// before the file is replaced. The table holds the names found in MASTER.DAT,
// once each, with their sum: it grows with the names the old year has, not
// with the accounts, and the accounts are matched to it as the new file is
// written.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "annuvo/annuvo.h"
#include "store/files.h"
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
    std::uint32_t find(std::string_view last, std::string_view first) const {
        return slots_.empty() ? none : slots_[slot_of(last, first)];
    }
    std::int64_t sum(std::uint32_t set) const { return sums_[set]; }
    std::size_t size() const { return sums_.size(); }

private:
    static std::uint64_t mixed(std::uint64_t h, std::string_view text) {
        std::size_t at = 0;
        for (; at + 8 <= text.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, sizeof word);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        for (; at < text.size(); ++at)
            h = (h ^ static_cast<unsigned char>(text[at])) * 0x100000001B3ull;
        return h;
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
    void grow() {
        slots_.assign(std::max<std::size_t>(1024, slots_.size() * 2), none);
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

    auto sums = std::make_shared<CarriedBalances::NameSums>();
    const std::string file = master_path.filename().string();
    master.scan([&](std::int64_t n, std::string_view record) {
        const Money charge =
            money_in_field(T::charge_field.of(record), Precision::double_, file, n, "charge");
        const Money payment =
            money_in_field(T::payment_field.of(record), Precision::single, file, n, "payment");
        sums->add(T::last_name_field.of(record), T::first_name_field.of(record),
                  (charge - payment).in_cents);
    });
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
