// ANNUVO, the new-year rebuild: MASTER.DAT replaced by one balance brought
// forward per account of NAMES.DAT. Its context and steps.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/steps.h"

namespace px {

struct Annuvo;
using Next = NextOf<Annuvo>;
using Step = Next::Step;

struct Annuvo : ProgramContext<Annuvo> {
    using ProgramContext::ProgramContext;

    std::string typed_date;                 // as typed, at least 10 characters
    std::optional<std::string> new_master;  // the new file once it is built

    std::filesystem::path file(std::string_view name) const { return platform.data_file(name); }
    // No file is held open between steps; a chaining that fails is reported
    // and ends the program.
    void before_chain();
};

// The job from its start: date, confirmation, the rebuild, PETALYX.
Next rebuild_for_new_year(Annuvo& ctx);
Next ask_date(Annuvo& ctx);
Next confirm_date(Annuvo& ctx);
Next rebuild_master(Annuvo& ctx);
// Any failure of the rebuild: what went wrong, a key, and PETALYX.
Next rebuild_failed(Annuvo& ctx);

// The new MASTER.DAT for an account file: for each whole account record, in
// order, its balance-brought-forward record dated with the first 10
// characters of `date`. A partial last account record is left out.
std::string brought_forward_file(std::string_view account_file, std::string_view date);

}  // namespace px
