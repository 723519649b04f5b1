// What a payment or an order reads again at the moment of writing, under
// the folder's write lock: the account record as it is now, and the
// account's transactions that other terminals appended since the lookup.
// So a stored balance is always the one the transactions give, and an
// edit made elsewhere is not written over.
#include <string>

#include "petalyx/petalyx.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "store/failure_log.h"
#include "store/records.h"

namespace px {

AccountNow read_account_again(Petalyx& ctx) {
    AccountSession& s = ctx.session;
    const AccountRecord known = ctx.names.image;
    const AccountRecord now = AccountRecord::decode(ctx.names.file.read(s.account_record_number));
    // The names are the account: a rename or a deletion mark elsewhere
    // makes it another one.
    if (now.last_name != known.last_name || now.first_name != known.first_name)
        return AccountNow::gone;
    ctx.names.image = now;
    const Money before = verified_balance(ctx);
    const std::int64_t end = ctx.master.file.whole_count();
    if (end <= s.verified_records) return AccountNow::same;
    add_account_transactions(ctx, s.verified_records + 1, end);
    return verified_balance(ctx) == before ? AccountNow::same : AccountNow::balance_changed;
}

Money verified_balance(const Petalyx& ctx) {
    // A deleted account owes nothing, whatever its transactions say.
    if (is_deleted_account(ctx.names.image)) return Money{};
    return ctx.session.charges_total - ctx.session.payments_total;
}

void count_own_transaction(Petalyx& ctx) {
    AccountSession& s = ctx.session;
    const std::int64_t end = ctx.master.file.whole_count();
    // Nobody else writes under the lock: the records since are this one.
    add_account_transactions(ctx, s.verified_records + 1, end);
    s.transaction_count = ctx.master.file.count();
}

Next account_changed_elsewhere(Petalyx& ctx) {
    const std::string what = "THE ACCOUNT WAS CHANGED AT ANOTHER TERMINAL: NOTHING WAS WRITTEN";
    log_failure(ctx.platform, "The account " + ctx.names.image.last_name +
                                  ctx.names.image.first_name +
                                  " was renamed or deleted at another terminal; nothing written");
    ctx.close_files();
    show_file_failure(ctx.platform, what);
    return Next::to(enter_main_menu);
}

Next account_opened_elsewhere(Petalyx& ctx) {
    log_failure(
        ctx.platform,
        "The account " + ctx.session.typed_last + " " + ctx.session.typed_first +
            (ctx.session.account_found ? " exists already; nothing written"
                                       : " was opened at another terminal; nothing written"));
    ctx.close_files();
    show_file_failure(ctx.platform,
                      ctx.session.account_found
                          ? "AN ACCOUNT OF THIS NAME EXISTS: NOTHING WAS WRITTEN"
                          : "THIS ACCOUNT WAS OPENED AT ANOTHER TERMINAL: NOTHING WAS WRITTEN");
    return Next::to(enter_main_menu);
}

}  // namespace px
