#include "platform/open_shop.h"

#include <cstdlib>
#include <string>

#include "platform/drives.h"
#include "platform/settings.h"
#include "screen/folder_screens.h"
#include "screen/palette.h"
#include "store/data_folder.h"
#include "store/failure_log.h"
#include "store/file_set.h"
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
            if (replay == Replay::in_place) show_transaction_stored(platform, completed);
            return true;
        } catch (const Failure& failure) {
            log_failure(platform, failure.what());
            if (!show_transaction_not_completed(platform, failure.what())) return false;
        }
    }
}

// A backup cut off by a kill is completed (or its copies dropped) on drive
// A where the drive is there now; otherwise the next backup does it.
void finish_cut_off_backup(Platform& platform) {
    const auto drive =
        drive_folder("A", load_install_settings(platform.data_dir()), platform.data_dir());
    if (!drive || !drive_ready(*drive)) return;
    try {
        if (finish_file_set(*drive) == SetFinish::completed)
            log_failure(platform, "A backup to drive A cut off by the last run was completed");
    } catch (const Failure& failure) {
        log_failure(platform, "A backup to drive A cut off by the last run is not completed: " +
                                  std::string(failure.what()));
    }
}

// A PETALYX.INI that is not used is said once a chain of programs (the
// satellites it starts inherit the mark), and logged with its reason.
void tell_settings_not_used(Platform& platform, const InstallSettings& settings) {
    static constexpr const char* told = "PETALYX_SETTINGS_NOT_USED_TOLD";
    if (settings.refused.empty()) return;
    const char* before = std::getenv(told);
    if (before && settings.refused == before) return;
    log_failure(platform, settings.refused + "; every setting has its delivered value");
    show_settings_not_used(platform, settings.refused);
    ::setenv(told, settings.refused.c_str(), 1);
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
    const InstallSettings settings = load_install_settings(platform.data_dir());
    apply_umask(settings);
    if (!hold_data_folder(platform, program, use)) return false;
    tell_settings_not_used(platform, settings);
    if (!finish_last_transaction(platform)) return false;
    // Another terminal's replacement may be under way; only alone is a
    // temporary surely left by a kill. A backup holds the folder alone, so
    // one cut off is not under way either.
    run_if_alone([&] {
        remove_stale_temporaries(platform.data_dir());
        finish_cut_off_backup(platform);
    });
    return true;
}

}  // namespace px
