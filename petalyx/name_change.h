// The editor's write of an account's edited fields: onto the record as it
// is now, under the folder's write lock; after a change of names, with the
// account's own transactions carried to the new names, both files replaced
// as one (the caller holds the shop alone for that).
#pragma once

#include <cstdint>
#include <string>

#include "petalyx/petalyx.h"
#include "store/records.h"

namespace px {

struct NameChange {
    enum class Outcome {
        written,
        changed_elsewhere,  // renamed or deleted at another terminal: nothing written
        names_taken,        // another account took the new names meanwhile: nothing written
    } outcome = Outcome::written;
    bool renamed = false;
    std::int64_t moved = 0;     // transactions carried to the new names
    bool names_shared = false;  // another account has the old names too: none carried
};
NameChange write_account_edits(Petalyx& ctx, std::int64_t record_number,
                               const AccountRecord& found);
// "3 TRANSACTIONS MOVED TO THE NEW NAME"
std::string moved_text(const NameChange& change);
// The new names were taken at another terminal: a notice, the main menu.
Next names_taken_elsewhere(Petalyx& ctx);

}  // namespace px
