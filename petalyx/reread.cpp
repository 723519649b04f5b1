// What a payment or an order reads again at the moment of writing, under
// the folder's write lock: the account record as it is now, and the
// account's transactions that other terminals appended since the lookup.
// So a stored balance is always the one the transactions give, and an
// edit made elsewhere is not written over.
#include "petalyx/reread.h"

#include <string>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "store/failure_log.h"
#include "store/records.h"

namespace px {

bool open_files_again_if_replaced(Petalyx& ctx) {
    const bool master_replaced = ctx.master.is_open() && !ctx.master.file.is_at_its_name();
    const bool names_replaced = ctx.names.is_open() && !ctx.names.file.is_at_its_name();
    if (!master_replaced && !names_replaced) return false;
    log_failure(ctx.platform, std::string(master_replaced ? "MASTER.DAT" : "") +
                                  (master_replaced && names_replaced ? " and " : "") +
                                  (names_replaced ? "NAMES.DAT" : "") +
                                  " replaced by another program since opened; opened again and "
                                  "the account read again before writing");
    if (master_replaced) {
        const TransactionRecord image = ctx.master.image;
        open_transaction_file(ctx.master, ctx.platform.data_dir());
        ctx.master.image = image;
    }
    if (names_replaced) {
        const AccountRecord image = ctx.names.image;
        open_account_file(ctx.names, ctx.platform.data_dir());
        ctx.names.image = image;
    }
    return true;
}

namespace {

// After the files were replaced: the account found again by its names (a
// renumbered NAMES.DAT moves it) and its totals worked out again from all
// of MASTER.DAT (a rewritten one has other record numbers).
AccountNow read_account_afresh(Petalyx& ctx) {
    AccountSession& s = ctx.session;
    const AccountRecord known = ctx.names.image;
    const Money before = verified_balance(ctx);
    const std::int64_t n = account_with_names(ctx.names.file, known.last_name, known.first_name);
    if (n == 0) return AccountNow::gone;
    s.account_record_number = static_cast<double>(n);
    read_record(ctx.names, static_cast<double>(n));
    s.charges_total = Money{};
    s.payments_total = Money{};
    s.transactions_found = false;
    s.last_description.clear();
    s.last_date.clear();
    s.verified_records = 0;
    s.damaged_records = ctx.master.file.trailing_bytes() > 0;
    add_account_transactions(ctx, 1, ctx.master.file.whole_count());
    return verified_balance(ctx) == before ? AccountNow::same : AccountNow::balance_changed;
}

}  // namespace

AccountNow read_account_again(Petalyx& ctx) {
    if (open_files_again_if_replaced(ctx)) return read_account_afresh(ctx);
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
