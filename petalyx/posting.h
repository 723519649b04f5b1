// The locked write of a transaction: the one place where a payment, an
// order and a new account are stored.
//
// Under the folder's write lock the account is read again with the
// transactions other terminals appended since the lookup; when its balance
// is still the one the transaction was worked on, the transaction record is
// appended at MASTER.DAT's true end and the account record rewritten, both
// through the journal, flushed, before the lock is let go. Only then may a
// screen show what was stored: a clerk who saw a new balance has it on disk.
//
//   Money before = ctx.card.card_balance;
//   for (;;) {
//       const Posting p = post_card_transaction(ctx, before, settle);
//       if (p.posted == Posted::stored) break;            // show the result now
//       if (p.posted == Posted::account_gone) ...         // nothing written
//       before = p.balance_now;  // changed elsewhere: asked again on it
//   }
#pragma once

#include <functional>
#include <string_view>

#include "petalyx/petalyx.h"

namespace px {

enum class Posted {
    stored,           // on disk, the journal flushed and removed
    balance_changed,  // another terminal changed the balance: nothing written
    account_gone,     // renamed or marked deleted elsewhere: nothing written
};

struct Posting {
    Posted posted = Posted::stored;
    Money balance_now;  // the balance the account's transactions give now
};

// A transaction of the account card, its image filled, worked on
// `balance_before`. `settle` sets what depends on the balance it is written
// on (the balance fields, the status, the account's flag) into the images;
// it runs under the lock after the account record was read again, so an
// edit made elsewhere is kept. The session's totals then cover the record.
// Once written, ctx.stored_transaction is `stored_as`, so a failure after
// it (reading back, drawing, closing) says it is stored.
//
// MASTER.DAT or NAMES.DAT replaced since the lookup (a whole-file job at a
// terminal that came in while the lock file was removed) is opened again,
// the account found again by its names and its balance worked out again:
// the write goes into the files at their names, or nothing is written.
Posting post_card_transaction(Petalyx& ctx, Money balance_before,
                              const std::function<void(Money balance)>& settle,
                              std::string_view stored_as);

// A new account with its first order, both images filled: the two records
// appended together, into the files at their names. False when an account
// of these names was opened at another terminal since the lookup (nothing
// written). Once written, ctx.stored_transaction is "ACCOUNT".
bool post_new_account(Petalyx& ctx);

}  // namespace px
