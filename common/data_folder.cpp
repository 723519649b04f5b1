/*
 * Readies the data folder at program start. open_data_folder names the program to the log first,
 * since the later steps may write there, then takes the hold on the folder, and only under that
 * hold replays the journal and deletes temporaries. The journal step repeats until replay_journal
 * returns without a Failure or the user quits, and quitting leaves the temporaries where they are.
 */
#include "common/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "common/failure.h"
#include "common/failure_log.h"
#include "common/folder_lock.h"
#include "common/journal.h"
#include "common/palette.h"
#include "common/screen_kit.h"
#include "common/text_case.h"

namespace px {

namespace {

bool all_digits(std::string_view s) {
    // An empty part is no number, so "A.DAT.-3.tmp" and "A.DAT.12-.tmp" are not taken for
    // temporaries.
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The form replace_file gives its temporary files: NAME.PID-N.tmp.
bool is_temporary_name(std::string_view name) {
    // "MASTER.DAT.812-3.tmp" loses its suffix, is split at the last dot and leaves the tag
    // "812-3", digits on both sides of the dash. "NOTES.tmp" has no dot left and is kept, as is
    // ".812-3.tmp", which has no name before the tag.
    if (!name.ends_with(".tmp")) return false;
    name.remove_suffix(4);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view tag = name.substr(dot + 1);
    const std::size_t dash = tag.find('-');
    return dash != std::string_view::npos && all_digits(tag.substr(0, dash)) &&
           all_digits(tag.substr(dash + 1));
}

void note_replay(Platform& platform, Replay replay) {
    switch (replay) {
        case Replay::none:
            break;
        case Replay::completed:
            log_failure(platform, "A transaction cut off by the last run was completed from " +
                                      std::string(journal_file));
            break;
        case Replay::torn:
            log_failure(platform, "A transaction cut off by the last run before its " +
                                      std::string(journal_file) + " was whole was not written");
            break;
        case Replay::stale:
            log_failure(platform, std::string(journal_file) +
                                      " no longer fitted the data files and was dropped");
            break;
    }
}

// Until the journal is done with: false when the user quits instead.
bool finish_last_transaction(Platform& platform) {
    for (;;) {
        try {
            note_replay(platform, replay_journal(platform.data_dir()));
            return true;
        } catch (const Failure& failure) {
            log_failure(platform, failure.what());
            Console& screen = platform.screen();
            screen.colour(ink::normal, 0);
            screen.cls();
            platform.beep();
            screen.colour(ink::warning, 0);
            print_centred(screen, 9, "THE LAST TRANSACTION CANNOT BE COMPLETED");
            screen.colour(ink::normal, 0);
            print_centred(screen, 11, upper(failure.what()).substr(0, 78));
            print_centred(screen, 13, "NOTHING ELSE IS DONE UNTIL IT IS");
            // Any key but X goes round the loop and replays the journal afresh, so a cause cleared
            // in the meantime lets the program go on.
            const std::string key = platform.wait_key(
                [&] { print_centred(screen, 16, "PRESS ANY KEY TO TRY AGAIN OR X TO QUIT"); });
            screen.cls();
            if (key == "X" || key == "x") return false;
        }
    }
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& data_dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir, ec)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        // lstat looks at the entry itself, not at what it points to: a symbolic link with a
        // matching name is no regular file and stays.
        if (is_temporary_name(name) && ::lstat(entry.path().c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            ::unlink(entry.path().c_str());
    }
}

bool open_data_folder(Platform& platform, std::string_view program) {
    set_logging_program(program);
    if (!hold_data_folder(platform, program)) return false;
    if (!finish_last_transaction(platform)) return false;
    remove_stale_temporaries(platform.data_dir());
    return true;
}

}  // namespace px
