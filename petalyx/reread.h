// What a write of an account reads again under the folder's write lock
// (FolderWriteLock), just before it writes: another terminal may have
// written since.
#pragma once

#include "petalyx/petalyx.h"

namespace px {

enum class AccountNow {
    same,             // as the session knew it: write
    balance_changed,  // transactions of the account came in since: show the new balance first
    gone,             // renamed or marked deleted elsewhere: write nothing
};
// For a payment or an order: the account record read again into the
// image (what an edit elsewhere changed stays), and the transactions
// appended since added into the totals. MASTER.DAT's true end is where
// the next record goes.
AccountNow read_account_again(Petalyx& ctx);
// The open data files that a whole-file job at another terminal replaced
// since they were opened (a statement run renumbers NAMES.DAT, ANNUVO
// rewrites MASTER.DAT) opened again at their names, the images kept. True
// when one was: record numbers and totals from before no longer hold.
bool open_files_again_if_replaced(Petalyx& ctx);
// The balance the account's transactions give, as the card shows it.
Money verified_balance(const Petalyx& ctx);
// After a transaction written: its record added into the totals.
void count_own_transaction(Petalyx& ctx);
// The notice that nothing was written because the account changed at
// another terminal, a key, then the main menu.
Next account_changed_elsewhere(Petalyx& ctx);
// The same for a new account whose names were opened elsewhere meanwhile.
Next account_opened_elsewhere(Petalyx& ctx);

}  // namespace px
