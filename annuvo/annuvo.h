// ANNUVO, the new-year rebuild: MASTER.DAT replaced by one balance brought
// forward per account of NAMES.DAT. Its context and steps.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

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
// each account's names and balance text copied into place.
//   BroughtForwardRecord record("01-05-1995");
//   record.write_for(account, out);  // 132 bytes at out
class BroughtForwardRecord {
public:
    // Dated with the first 10 characters of `date`.
    explicit BroughtForwardRecord(std::string_view date);
    // The record for a whole 129-byte account record, into 132 bytes at `out`.
    void write_for(std::string_view account, char* out) const;

private:
    std::array<char, 132> image_{};
};

}  // namespace px
