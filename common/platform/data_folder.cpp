#include "platform/data_folder.h"

#include <string>

#include "platform/settings.h"
#include "screen/folder_screens.h"
#include "screen/palette.h"
#include "store/data_folder.h"
#include "store/failure_log.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "text/failure.h"

namespace px {

namespace {

// Until the journal is done with: false when the user quits instead.
bool finish_last_transaction(Platform& platform) {
    for (;;) {
        try {
            std::string completed;
            const Replay replay = replay_journal(platform.data_dir(), &completed);
            const std::string note = replay_note(replay);
            if (!note.empty())
                log_failure(platform, note + (completed.empty() ? "" : ": " + completed));
            // A clerk told that it failed must not enter it again.
            if (replay == Replay::completed) show_transaction_completed(platform, completed);
            return true;
        } catch (const Failure& failure) {
            log_failure(platform, failure.what());
            if (!show_transaction_not_completed(platform, failure.what())) return false;
        }
    }
}

}  // namespace

bool hold_data_folder(Platform& platform, std::string_view program, FolderUse use) {
    const std::string line = holder_line(program, platform.date_text(), platform.time_text());
    const auto& dir = platform.data_dir();
    const bool held = hold_data_folder(
        dir, line,
        [&](const LockAttempt& attempt, const std::function<bool()>& try_again) {
            return wait_while_folder_busy(platform, dir, attempt, try_again);
        },
        use);
    if (!held) return false;
    platform.screen().colour(ink::normal, 0);
    platform.screen().cls();
    return true;
}

bool hold_shop_alone(Platform& platform, std::string_view job) {
    if (held_lock_descriptor() < 0) return true;
    return hold_data_folder(platform, job, FolderUse::alone);
}

bool open_data_folder(Platform& platform, std::string_view program, FolderUse use) {
    set_logging_program(program);
    // Before the first file is made: a group-shared folder wants its files
    // group-writable (umask in PETALYX.INI).
    apply_umask(load_install_settings(platform.data_dir()));
    if (!hold_data_folder(platform, program, use)) return false;
    if (!finish_last_transaction(platform)) return false;
    // Another terminal's replacement may be under way; only alone is a
    // temporary surely left by a kill.
    run_if_alone([&] { remove_stale_temporaries(platform.data_dir()); });
    return true;
}

}  // namespace px
