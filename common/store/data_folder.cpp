/*
 * Tells temporaries, named NAME.PID-N.tmp, from other files, and finds or removes those left in a
 * folder. The name test comes first everywhere, because the code that takes a name apart relies on
 * its form. It also tells whether a folder already holds a shop's files and words the note on what
 * became of the journal.
 */
#include "store/data_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <string>

#include "store/data_names.h"
#include "store/internal/data_folder.h"
#include "store/journal.h"

namespace px {

namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The process number in a temporary's name, NAME.PID-N.tmp.
long writer_of(std::string_view name) {
    // Needs a name that passed is_temporary_name: a shorter one could not lose four characters. A
    // process number too large for long leaves pid at 0, which counts as not running.
    name.remove_suffix(4);
    std::string_view tag = name.substr(name.rfind('.') + 1);
    tag = tag.substr(0, tag.find('-'));
    long pid = 0;
    std::from_chars(tag.data(), tag.data() + tag.size(), pid);
    return pid;
}

bool process_runs(long pid) {
    // Zero and negative numbers would make kill address process groups, and a number that pid_t
    // cannot hold would name another process.
    if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
    // Signal 0 delivers nothing and only checks; EPERM means that the process exists but belongs
    // to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

bool is_temporary_name(std::string_view name) {
    if (!name.ends_with(".tmp")) return false;
    name.remove_suffix(4);
    const std::size_t dot = name.rfind('.');
    // A dot at the very start would leave no name to be replaced, as in ".512-3.tmp".
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view tag = name.substr(dot + 1);
    const std::size_t dash = tag.find('-');
    return dash != std::string_view::npos && all_digits(tag.substr(0, dash)) &&
           all_digits(tag.substr(dash + 1));
}

std::string replaced_by_temporary(std::string_view name) {
    if (!is_temporary_name(name)) return {};
    name.remove_suffix(4);
    // "A.DAT.512-3.tmp" loses ".tmp", then everything from the last dot, and gives "A.DAT".
    return std::string(name.substr(0, name.rfind('.')));
}

bool folder_holds_a_shop(const std::filesystem::path& dir) {
    for (const char* name : {shop_settings_file, accounts_file, transactions_file,
                             statement_date_file, install_settings_file, folder_lock_file}) {
        struct stat st {};
        // Any one of the files is enough, and lstat counts a link even when its target is gone.
        if (::lstat(find_data_file(dir, name).c_str(), &st) == 0) return true;
    }
    return false;
}

std::vector<std::filesystem::path> stale_temporaries(const std::filesystem::path& data_dir) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives no entries, so the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(data_dir, ec)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        if (is_temporary_name(name) && ::lstat(entry.path().c_str(), &st) == 0 &&
            S_ISREG(st.st_mode) && !process_runs(writer_of(name)))
            found.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// Unlike stale_temporaries, this does not ask whether the writer still runs, so no other process
// may be writing in the folder when it is called. Links and folders stay, whatever their names.
void remove_stale_temporaries(const std::filesystem::path& data_dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir, ec)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        if (is_temporary_name(name) && ::lstat(entry.path().c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            ::unlink(entry.path().c_str());
    }
}

void remove_stale_drive_temporaries(const std::filesystem::path& drive) {
    for (const auto& path : stale_temporaries(drive)) ::unlink(path.c_str());
}

std::string replay_note(Replay replay) {
    switch (replay) {
        case Replay::none:
            return {};
        case Replay::completed:
            return "A transaction cut off by the last run was completed from " +
                   std::string(journal_file);
        case Replay::torn:
            return "A transaction cut off by the last run before its " + std::string(journal_file) +
                   " was whole was not written";
        case Replay::stale:
            return std::string(journal_file) + " no longer fitted the data files and was dropped";
        case Replay::in_place:
            return "A transaction stored by the last run had left its " +
                   std::string(journal_file) + "; it is removed";
    }
    return {};
}

}  // namespace px
