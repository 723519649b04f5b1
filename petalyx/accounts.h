// The steps of one account: the lookup, the new-account form, the account
// card with its payment and order, the editor, and the account's history
// (detail and the viewer of a backup).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "petalyx/petalyx.h"
#include "screen/matched_accounts.h"

namespace px {

Next lookup_account(Petalyx& ctx);
// The accounts of NAMES.DAT records `choices`, which the typed names begin,
// listed for the clerk to pick one (screen/matched_accounts.h).
Pick pick_account(Petalyx& ctx, std::string_view typed_last, std::string_view typed_first,
                  const std::vector<std::int64_t>& choices, PickOffer offer);
// Adds the account's transactions among MASTER.DAT records `first` to
// `last` into the session's totals; the totals then cover up to `last`.
void add_account_transactions(Petalyx& ctx, std::int64_t first, std::int64_t last);

Next new_account_form(Petalyx& ctx);
Next show_account_card(Petalyx& ctx);
Next enter_payment(Petalyx& ctx);
Next enter_order(Petalyx& ctx);
Next edit_account(Petalyx& ctx);

// The transaction history of one account: from MASTER.DAT, or from the
// MASTER.DAT of a backup drive.
Next show_account_detail(Petalyx& ctx);
Next view_stored_account(Petalyx& ctx);

}  // namespace px
