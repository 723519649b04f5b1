// ANNUVO, the new-year rebuild: MASTER.DAT replaced by one balance brought
// forward per account of NAMES.DAT. Its context and steps.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/steps.h"
#include "store/journal.h"

namespace px {

struct Annuvo;
using Next = NextOf<Annuvo>;
using Step = Next::Step;

struct Annuvo : ProgramContext<Annuvo> {
    using ProgramContext::ProgramContext;

    std::string typed_date;             // as typed, at least 10 characters
    bool new_master_in_place = false;   // renamed over the old one (a failure after that)
    Together reached = Together::none;  // the new year's files with the old year kept

    std::filesystem::path file(std::string_view name) const { return platform.data_file(name); }
};

// The job from its start: date, confirmation, the rebuild, PETALYX.
Next rebuild_for_new_year(Annuvo& ctx);
Next ask_date(Annuvo& ctx);
Next confirm_date(Annuvo& ctx);
Next rebuild_master(Annuvo& ctx);
// Any failure of the rebuild: what went wrong, a key, and PETALYX.
Next rebuild_failed(Annuvo& ctx);

// The brought-forward record of a rebuild, its fixed fields made once:
// each account's names and carried balance text copied into place.
//   BroughtForwardRecord record("01-05-1995");
//   record.write_for(account, carried, out);  // 132 bytes at out
class BroughtForwardRecord {
public:
    // Dated with the first 10 characters of `date`.
    explicit BroughtForwardRecord(std::string_view date);
    // The record for a whole 129-byte account record and its carried
    // balance field (10 characters), into 132 bytes at `out`.
    void write_for(std::string_view account, std::string_view carried, char* out) const;

private:
    std::array<char, 132> image_{};
};

// The balance each account carries into the new year: what its own
// transactions give (those under its names whole), in cents, a credit
// included, each amount as its statement line prints it. The account's
// stored text is kept where it reads as those cents (a blank balance of an
// account without transactions stays blank); otherwise the field holds the
// number text of the cents, left-justified, cut to the field. Two accounts
// of the same names share their transactions: the first carries them, the
// later ones 0, so the year's money is carried once and each card shows
// it as before. An account marked deleted carries its stored text (its
// transactions stand under its old names), and so does every account when
// there is no MASTER.DAT to add up.
//   CarriedBalances carried = add_up_carried_balances(names_fd, names, master);
//   carried.field_for(0, account_record);  // " 42.5     "
class CarriedBalances {
public:
    // Account `index` (from 0) and its record, asked in NAMES.DAT order.
    std::string_view field_for(std::int64_t index, std::string_view account);
    class NameSums;

private:
    friend CarriedBalances add_up_carried_balances(int names_fd,
                                                   const std::filesystem::path& names_path,
                                                   const std::filesystem::path& master);
    static constexpr std::int64_t no_owner = -1;
    std::int64_t accounts_ = 0;        // the whole account records added up for
    bool added_up_ = false;            // false: every account keeps its stored text
    std::shared_ptr<NameSums> sums_;   // in cents, per set of names
    std::vector<std::int64_t> owner_;  // per set: the account that carries its sum
    std::string field_;
};
// Reads the whole accounts of NAMES.DAT and the whole records of MASTER.DAT
// (a missing one has nothing to add). Failure when one cannot be read or
// holds an amount of 10^14 dollars or more (named with its record).
CarriedBalances add_up_carried_balances(int names_fd, const std::filesystem::path& names_path,
                                        const std::filesystem::path& master);

}  // namespace px
