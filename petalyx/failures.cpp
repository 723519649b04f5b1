// What PETALYX notes about a failure on its way to the handler, and the
// screen that shows one in words.
#include "petalyx/petalyx.h"
#include "screen/folder_screens.h"
#include "screen/screen_kit.h"
#include "store/journal.h"
#include "text/text_case.h"

namespace px {

void Petalyx::note_failure(const Failure& failure) {
    transaction_pending = dynamic_cast<const TransactionPending*>(&failure) != nullptr;
    if (dynamic_cast<const SettingsUnreadable*>(&failure))
        last_failure_kind = FailureKind::settings_unreadable;
    else if (dynamic_cast<const SettingsMissing*>(&failure))
        last_failure_kind = FailureKind::settings_missing;
    else if (dynamic_cast<const FileFailure*>(&failure))
        last_failure_kind = FailureKind::file;
    else
        last_failure_kind = FailureKind::other;
}

Next show_failure(Petalyx& ctx) {
    ctx.last_failure_kind = FailureKind::none;
    // The files of the failed function are closed first: nothing more of it
    // is written.
    try {
        ctx.close_files();
    } catch (const Failure&) {
        // Closed anyway; the failure on the screen is the one that counts.
    }
    if (ctx.transaction_pending) {
        // Its journal stays: the next start writes it, so nobody may enter it again.
        ctx.transaction_pending = false;
        show_transaction_left(ctx.platform, upper(ctx.last_failure));
    } else {
        show_file_failure(ctx.platform, upper(ctx.last_failure));
    }
    return Next::to(enter_main_menu);
}

}  // namespace px
