/*
 * Puts several copies into one folder so that a kill midway can be made good later. Copying
 * streams each source into a flushed temporary, writes a record naming the temporaries, renames
 * them over their targets and removes the record. The record is the turning point: before it a
 * failure drops the temporaries, after it the renames can only go forward. Finishing replays a
 * record found in the folder, and the incompleteness check reads the same record without changing
 * anything.
 */
#include "store/file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "store/data_folder.h"
#include "store/files.h"
#include "store/internal/data_folder.h"
#include "text/failure.h"

namespace px {

namespace {

constexpr std::string_view record_heading = "PETALYX FILE SET\n";
constexpr std::string_view record_end = "END\n";
constexpr std::size_t copy_block = 1 << 20;

// The record lists the temporary files, one a line; each stands in for the
// name it begins with.
std::string encode_record(const std::vector<std::string>& temporaries) {
    // A set of two might list NAMES.DAT.812-1.tmp and MASTER.DAT.812-2.tmp; the target is worked
    // out from the temporary name, so it is not stored.
    std::string out(record_heading);
    for (const std::string& name : temporaries) out.append(name).append("\n");
    out.append(record_end);
    return out;
}

// The temporary names of a whole record of ours; nothing for another file.
std::optional<std::vector<std::string>> decode_record(std::string_view bytes) {
    // The end line shows that the list is whole. The heading does not itself end in it, so bytes
    // passing both tests are long enough for both cuts below.
    if (!bytes.starts_with(record_heading) || !bytes.ends_with(record_end)) return std::nullopt;
    bytes.remove_prefix(record_heading.size());
    bytes.remove_suffix(record_end.size());
    std::vector<std::string> names;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view name = bytes.substr(0, end);
        // Only a temporary name of this folder: never a path.
        if (name.find('/') != std::string_view::npos || !is_temporary_name(name))
            return std::nullopt;
        names.emplace_back(name);
        bytes.remove_prefix(end + 1);
    }
    return names;
}

void flush_folder_or_fail(const std::filesystem::path& folder, const char* what) {
    if (int err = fileop::flush_folder(folder)) throw FileFailure(what, file_set_record, err);
}

// One copy streamed into its replacement and flushed there, not yet in place.
std::unique_ptr<FileReplacement> prepare_copy(const FileCopy& copy) {
    UniqueFd source = open_regular_file_if_there(copy.from, O_RDONLY);
    const std::string name = copy.from.filename().string();
    // An empty descriptor means the source is not there; other open failures have already thrown.
    if (!source) throw FileFailure("Cannot read", name, ENOENT);
    struct stat st {};
    if (::fstat(source.get(), &st) != 0) throw FileFailure("Cannot read", name, errno);
    // The mode and owners come from the open descriptor, so they belong to the very file being
    // read.
    auto replacement = std::make_unique<FileReplacement>(
        copy.to, ReplaceRules{.follow_link = false,
                              .rights = FileRights{st.st_mode & 07777, st.st_uid, st.st_gid}});
    std::string block(copy_block, '\0');
    for (off_t at = 0;;) {
        std::size_t got = 0;
        if (int err =
                fileop::pread_all(source.get(), block.data(), block.size(), at, copy.from, got))
            throw FileFailure("Cannot read", name, err);
        if (got == 0) break;
        replacement->write(std::string_view(block.data(), got));
        at += static_cast<off_t>(got);
        // pread_all fills the block unless the file ends, so a short block is the last. A file of
        // 2.5 blocks takes three reads; one of exactly one block takes a second read that gets 0.
        if (got < block.size()) break;
    }
    // Flushes and closes the temporary without renaming it: the renames must wait for the record.
    replacement->prepare();
    return replacement;
}

}  // namespace

SetFinish finish_file_set(const std::filesystem::path& folder) {
    const auto record = folder / file_set_record;
    SetFinish finished = SetFinish::none;
    struct stat st {};
    // lstat with the regular-file test keeps a link under the record's name from being followed.
    if (::lstat(record.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        const FileRead read = read_file(record);
        if (!read.ok()) throw FileFailure("Cannot read", file_set_record, read.reason);
        // A file that does not decode as a record is left where it is, and only the clean-up below
        // runs.
        if (const auto temporaries = decode_record(read.bytes)) {
            for (const std::string& name : *temporaries) {
                const auto temporary = folder / name;
                struct stat t {};
                // Put in place before the kill: nothing left to do for it.
                if (::lstat(temporary.c_str(), &t) != 0 || !S_ISREG(t.st_mode)) continue;
                // A failure here leaves the record in place, and a later try skips the names
                // already renamed.
                if (int err = fileop::rename(temporary, folder / replaced_by_temporary(name)))
                    throw FileFailure("Cannot replace", replaced_by_temporary(name), err);
            }
            // The renames must reach the disk before the record goes; otherwise a crash could keep
            // the removal and lose a rename.
            flush_folder_or_fail(folder, "Cannot write");
            if (int err = fileop::remove(record))
                throw FileFailure("Cannot erase", file_set_record, err);
            flush_folder_or_fail(folder, "Cannot erase");
            finished = SetFinish::completed;
        }
    }
    // Comes last because the temporaries of a recorded set are still needed until their renames
    // are done. A throw above skips it too.
    remove_stale_drive_temporaries(folder);
    return finished;
}

namespace {

// In a sticky folder (a drive folder shared as /tmp is) a name that
// belongs to another user cannot be replaced by this one: refused before
// anything is written, rather than stopping between the renames with the
// copies left behind.
void check_replaceable(const std::filesystem::path& target) {
    struct stat folder {
    }, st{};
    // Without the sticky bit, or when the folder cannot be examined, nothing is refused here and
    // the rename itself decides.
    if (::stat(target.parent_path().c_str(), &folder) != 0 || !(folder.st_mode & S_ISVTX)) return;
    if (::lstat(target.c_str(), &st) != 0) return;
    const uid_t me = ::geteuid();
    // The sticky rule lets root, the file's owner and the folder's owner replace a name.
    if (me == 0 || st.st_uid == me || folder.st_uid == me) return;
    throw FileFailure("Cannot replace", target.filename().string(),
                      "it belongs to another user in a folder where only its owner may replace it");
}

}  // namespace

bool file_set_incomplete(const std::filesystem::path& folder) {
    const auto record = folder / file_set_record;
    struct stat st {};
    if (::lstat(record.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const FileRead read = read_file(record);
    // The record went away between the lstat and the read, so no set is pending any more.
    if (read.state == FileRead::State::missing) return false;
    if (!read.ok()) return true;
    const auto temporaries = decode_record(read.bytes);
    if (!temporaries) return false;
    // With three names and one already renamed, both flags are set and the answer is true. With
    // none or all three renamed, only one flag is set and the answer is false.
    bool waiting = false, in_place = false;
    for (const std::string& name : *temporaries) {
        struct stat t {};
        if (::lstat((folder / name).c_str(), &t) == 0 && S_ISREG(t.st_mode)) {
            waiting = true;
        } else {
            in_place = true;
        }
    }
    return waiting && in_place;
}

SetCopy copy_files_together(const std::vector<FileCopy>& copies) {
    SetCopy result;
    // No copies is a success with nothing copied; front() below needs at least one.
    if (copies.empty()) return result;
    const std::filesystem::path folder = copies.front().to.parent_path();
    std::vector<std::unique_ptr<FileReplacement>> prepared;
    const FileCopy* current = nullptr;
    try {
        // An earlier set must be finished before the new record replaces its record, or the list
        // of its waiting copies would be lost.
        finish_file_set(folder);
        check_replaceable(folder / file_set_record);
        for (const FileCopy& copy : copies) {
            current = &copy;
            check_replaceable(copy.to);
        }
        // A loop of its own, so every target has passed the check before the first byte is copied.
        for (const FileCopy& copy : copies) {
            current = &copy;
            prepared.push_back(prepare_copy(copy));
        }
        // A failure from here on belongs to the set as a whole, so no source is named for it.
        current = nullptr;
        // The copies' names are on disk before the record names them.
        flush_folder_or_fail(folder, "Cannot write");
        std::vector<std::string> temporaries;
        for (const auto& p : prepared) temporaries.push_back(p->temporary().filename().string());
        replace_file(folder / file_set_record, encode_record(temporaries),
                     ReplaceRules{.follow_link = false, .rights = std::nullopt});
    } catch (const Failure& failure) {
        // Nothing replaced: the old files stay, the copies go with `prepared`.
        result.ok = false;
        result.failed = current ? current->from.filename().string() : "";
        result.failure = failure.what();
        result.reason = failure_reason(failure);
        return result;
    }
    // From here the record completes the set after a kill; a failure leaves
    // the rest to the next finish_file_set.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> renames;
    // The record now names these temporaries, so they must outlive `prepared` even if a rename
    // below fails.
    for (const auto& p : prepared) {
        renames.emplace_back(p->temporary(), p->target());
        p->keep_temporary();
    }
    // `prepared` was filled in the order of `copies`, so index i means the same file in both
    // lists.
    for (std::size_t i = 0; i < renames.size(); ++i) {
        const auto& [temporary, target] = renames[i];
        if (int err = fileop::rename(temporary, target)) {
            result.ok = false;
            result.failed = copies[i].from.filename().string();
            const FileFailure failure("Cannot replace", target.filename().string(), err);
            result.failure = failure.what();
            result.reason = failure.reason();
            // If the second of three renames fails, `copied` is 1 and the record stays, with two
            // copies waiting for finish_file_set.
            result.completed_later = true;
            return result;
        }
        ++result.copied;
    }
    try {
        flush_folder_or_fail(folder, "Cannot write");
        // Removed only once the renames are flushed, in the same order as finish_file_set.
        if (int err = fileop::remove(folder / file_set_record))
            throw FileFailure("Cannot erase", file_set_record, err);
        flush_folder_or_fail(folder, "Cannot erase");
    } catch (const Failure& failure) {
        // Every copy is in place by now, so `copied` keeps the full count although `ok` is false.
        // If the record is still there, finish_file_set finds no temporaries waiting and just
        // removes it.
        result.ok = false;
        result.failure = failure.what();
        result.reason = failure_reason(failure);
        result.completed_later = true;
    }
    return result;
}

}  // namespace px
