// The balances a rebuild carries, added up from the old year's transactions
// before the file is replaced. The names of the accounts are held once each
// in an open-addressed table (a million accounts take some 60 MB); the
// transactions are read block by block.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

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

// The names of each set of accounts, found by the bytes of a record's two
// name fields.
class NameTable {
public:
    explicit NameTable(std::int64_t accounts) {
        std::size_t slots = 16;
        while (slots < static_cast<std::size_t>(accounts) * 2) slots *= 2;
        slots_.assign(slots, empty);
        names_.reserve(static_cast<std::size_t>(accounts) * name_bytes);
    }
    static constexpr std::uint32_t empty = 0xFFFFFFFF;

    // The set of these names, a new one when none has them.
    std::uint32_t add(std::string_view last, std::string_view first) {
        std::size_t at = slot_of(last, first);
        if (slots_[at] == empty) {
            slots_[at] = static_cast<std::uint32_t>(names_.size() / name_bytes);
            names_.append(last).append(first);
        }
        return slots_[at];
    }
    std::uint32_t find(std::string_view last, std::string_view first) const {
        return slots_[slot_of(last, first)];
    }
    std::size_t size() const { return names_.size() / name_bytes; }

private:
    std::size_t slot_of(std::string_view last, std::string_view first) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at =
            (std::hash<std::string_view>{}(last)*31 + std::hash<std::string_view>{}(first)) & mask;
        for (;; at = (at + 1) & mask) {
            const std::uint32_t set = slots_[at];
            if (set == empty) return at;
            const char* names = names_.data() + static_cast<std::size_t>(set) * name_bytes;
            if (std::memcmp(names, last.data(), last.size()) == 0 &&
                std::memcmp(names + last.size(), first.data(), first.size()) == 0)
                return at;
        }
    }
    std::vector<std::uint32_t> slots_;
    std::string names_;
};

// Each whole account record of NAMES.DAT in order, read block by block.
template <class Visit>
void each_account(int names, const std::filesystem::path& names_path, Visit&& visit) {
    struct stat st {};
    if (::fstat(names, &st) != 0)
        throw FileFailure("Cannot read", names_path.filename().string(), errno);
    const std::int64_t accounts = st.st_size / static_cast<off_t>(A::size);
    const std::size_t per_block = std::max<std::size_t>(1, stream_block_bytes() / A::size);
    std::string in(per_block * A::size, '\0');
    for (std::int64_t n = 0; n < accounts;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(per_block), accounts - n));
        std::size_t got = 0;
        if (int err = fileop::pread_all(names, in.data(), want * A::size,
                                        static_cast<off_t>(n) * A::size, names_path, got))
            throw FileFailure("Cannot read", names_path.filename().string(), err);
        const std::size_t whole = got / A::size;
        if (whole == 0) break;  // the file shrank under us
        for (std::size_t i = 0; i < whole; ++i)
            visit(n + static_cast<std::int64_t>(i),
                  std::string_view(in).substr(i * A::size, A::size));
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
    const std::int64_t accounts = st.st_size / static_cast<off_t>(A::size);
    carried.sum_of_.assign(static_cast<std::size_t>(accounts), CarriedBalances::stored_text);
    // Nothing to add up: every account carries its stored balance.
    if (!master.is_open()) return carried;

    NameTable table(accounts);
    std::vector<bool> owned;  // a set of names whose first account carries its sum
    each_account(names_fd, names_path, [&](std::int64_t n, std::string_view account) {
        if (static_cast<std::size_t>(n) >= carried.sum_of_.size()) return;
        if (is_deleted_account(account)) return;
        const std::uint32_t set =
            table.add(A::last_name_field.of(account), A::first_name_field.of(account));
        if (set == owned.size()) owned.push_back(false);
        // The first account of these names carries them; a later one carries 0.
        carried.sum_of_[static_cast<std::size_t>(n)] = owned[set] ? set | 0x80000000u : set;
        owned[set] = true;
    });
    carried.sums_.assign(table.size(), 0);
    const std::string file = master_path.filename().string();
    master.scan([&](std::int64_t n, std::string_view record) {
        const std::uint32_t set =
            table.find(T::last_name_field.of(record), T::first_name_field.of(record));
        if (set == NameTable::empty) return;
        const Money charge =
            money_in_field(T::charge_field.of(record), Precision::double_, file, n, "charge");
        const Money payment =
            money_in_field(T::payment_field.of(record), Precision::single, file, n, "payment");
        carried.sums_[set] += (charge - payment).in_cents;
    });
    return carried;
}

std::string_view CarriedBalances::field_for(std::int64_t index, std::string_view account) {
    const std::string_view stored = A::balance_field.of(account);
    const std::uint32_t of = index >= 0 && static_cast<std::size_t>(index) < sum_of_.size()
                                 ? sum_of_[static_cast<std::size_t>(index)]
                                 : stored_text;
    if (of == stored_text) return stored;
    const Money cents =
        of & 0x80000000u ? Money{} : Money::cents(sums_[static_cast<std::size_t>(of)]);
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
