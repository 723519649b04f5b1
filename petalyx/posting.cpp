/*
 * Stores a transaction as one MASTER.DAT record and one NAMES.DAT record, handed to the journal
 * together. Both functions take the folder lock first, bring the files up to date, and return
 * without writing if the account no longer fits what the clerk saw. The images in ctx are encoded
 * only after those checks.
 */
#include "petalyx/posting.h"

#include "petalyx/reread.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "store/records.h"

namespace px {

Posting post_card_transaction(Petalyx& ctx, Money balance_before,
                              const std::function<void(Money balance)>& settle,
                              std::string_view stored_as) {
    ctx.stored_transaction.clear();
    FolderWriteLock write_lock(ctx.platform.data_dir());
    if (read_account_again(ctx) == AccountNow::gone) return {Posted::account_gone, Money{}};
    const Money now = verified_balance(ctx);
    // The caller's balance decides, since the session totals keep what the reread added: worked on
    // at 50.00 with 20.00 paid elsewhere, this returns 30.00, and a retry on 30.00 passes.
    if (now != balance_before) return {Posted::balance_changed, now};
    settle(now);
    write_records_together(
        ctx.platform.data_dir(),
        {{&ctx.master.file, static_cast<double>(ctx.master.file.append_place()),
          ctx.master.image.encode()},
         {&ctx.names.file, ctx.session.account_record_number, ctx.names.image.encode()}});
    // On disk from here: whatever fails later says so.
    ctx.stored_transaction.assign(stored_as);
    // Needs the lock still held: every record appended since the last count is taken for this one.
    count_own_transaction(ctx);
    return {Posted::stored, now};
}

bool post_new_account(Petalyx& ctx) {
    AccountSession& session = ctx.session;
    ctx.stored_transaction.clear();
    FolderWriteLock write_lock(ctx.platform.data_dir());
    // Comes before the name check, so that the search and both append places use the files now at
    // their names.
    open_files_again_if_replaced(ctx);
    // One account per name: opened at another terminal since the lookup, or
    // there all along (found while MASTER.DAT was empty), it is that account.
    if (account_with_names(ctx.names.file, session.typed_last, session.typed_first) != 0)
        return false;
    write_records_together(ctx.platform.data_dir(),
                           {{&ctx.master.file, static_cast<double>(ctx.master.file.append_place()),
                             ctx.master.image.encode()},
                            {&ctx.names.file, static_cast<double>(ctx.names.file.append_place()),
                             ctx.names.image.encode()}});
    ctx.stored_transaction = "ACCOUNT";
    return true;
}

}  // namespace px
