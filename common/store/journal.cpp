#include "store/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <system_error>

#include "store/data_names.h"
#include "store/failure_log.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "store/internal/files.h"
#include "store/internal/journal.h"
#include "text/failure.h"

namespace px {

namespace {

constexpr std::string_view journal_head = "PETALYX JOURNAL 1\n";
constexpr std::string_view check_word = "CHECK ";
constexpr std::size_t largest_record = 1 << 16;
constexpr std::int64_t largest_offset = std::int64_t{1} << 50;
constexpr std::size_t most_entries = 1 << 20;

// FNV-1a, 64 bits: enough to tell a whole journal from a torn one.
std::uint64_t check_value(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex16(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// A plain name of a file in the data folder, nothing that leads elsewhere.
bool plain_file_name(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Reads the journal text front to back; any surprise makes it not whole.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : rest_(bytes) {}
    bool take(std::string_view expected) {
        if (!rest_.starts_with(expected)) return false;
        rest_.remove_prefix(expected.size());
        return true;
    }
    bool word(std::string& out) {
        std::size_t end = 0;
        while (end < rest_.size() && rest_[end] != ' ' && rest_[end] != '\n') ++end;
        if (end == 0) return false;
        out.assign(rest_.substr(0, end));
        rest_.remove_prefix(end);
        return true;
    }
    template <class Int>
    bool number(Int& out, Int largest) {
        const char* first = rest_.data();
        auto [ptr, ec] = std::from_chars(first, first + rest_.size(), out);
        if (ec != std::errc() || ptr == first || out < 0 || out > largest) return false;
        rest_.remove_prefix(static_cast<std::size_t>(ptr - first));
        return true;
    }
    bool bytes(std::string& out, std::size_t n) {
        if (rest_.size() < n) return false;
        out.assign(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return true;
    }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

}  // namespace

namespace {

// A journal's text with its check line after it, and the text back from
// such bytes: nothing when the check line is missing or does not fit.
std::string sealed(std::string text) {
    const std::uint64_t check = check_value(text);
    text += std::string(check_word) + hex16(check) + "\n";
    return text;
}

std::optional<std::string_view> unsealed(std::string_view bytes) {
    const std::size_t check_at = bytes.rfind(check_word);
    if (check_at == std::string_view::npos) return std::nullopt;
    if (bytes.substr(check_at) !=
        std::string(check_word) + hex16(check_value(bytes.substr(0, check_at))) + "\n")
        return std::nullopt;
    return bytes.substr(0, check_at);
}

}  // namespace

std::string encode_journal(const std::vector<JournalEntry>& entries) {
    std::string out(journal_head);
    out += std::to_string(entries.size()) + "\n";
    for (const JournalEntry& e : entries) {
        out += e.file + " " + std::to_string(e.record_size) + " " + std::to_string(e.offset) + " " +
               std::to_string(e.old_size) + " " + std::to_string(e.before.size()) + " " +
               std::to_string(e.after.size()) + "\n";
        out += e.before;
        out += e.after;
        out += "\n";
    }
    return sealed(std::move(out));
}

std::optional<std::vector<JournalEntry>> decode_journal(std::string_view bytes) {
    const auto body = unsealed(bytes);
    if (!body) return std::nullopt;
    Cursor in(*body);
    std::size_t count = 0;
    if (!in.take(journal_head) || !in.number(count, most_entries) || !in.take("\n"))
        return std::nullopt;
    std::vector<JournalEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        JournalEntry e;
        std::size_t before = 0, after = 0;
        if (!in.word(e.file) || !plain_file_name(e.file) || !in.take(" ") ||
            !in.number(e.record_size, largest_record) || e.record_size == 0 || !in.take(" ") ||
            !in.number(e.offset, largest_offset) || !in.take(" ") ||
            !in.number(e.old_size, largest_offset) || !in.take(" ") ||
            !in.number(before, e.record_size) || !in.take(" ") ||
            !in.number(after, e.record_size) || after != e.record_size || !in.take("\n") ||
            !in.bytes(e.before, before) || !in.bytes(e.after, after) || !in.take("\n"))
            return std::nullopt;
        entries.push_back(std::move(e));
    }
    if (!in.rest().empty()) return std::nullopt;
    return entries;
}

namespace {

constexpr std::string_view replacements_head = "PETALYX REPLACEMENTS 1\n";

}  // namespace

std::string encode_replacements(const std::vector<ReplacementEntry>& entries) {
    std::string out(replacements_head);
    out += std::to_string(entries.size()) + "\n";
    for (const ReplacementEntry& e : entries)
        out += e.file + " " + e.suffix + " " + std::to_string(e.size) + "\n";
    return sealed(std::move(out));
}

std::optional<std::vector<ReplacementEntry>> decode_replacements(std::string_view bytes) {
    const auto body = unsealed(bytes);
    if (!body) return std::nullopt;
    Cursor in(*body);
    std::size_t count = 0;
    if (!in.take(replacements_head) || !in.number(count, most_entries) || !in.take("\n"))
        return std::nullopt;
    std::vector<ReplacementEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        ReplacementEntry e;
        if (!in.word(e.file) || !plain_file_name(e.file) || !in.take(" ") || !in.word(e.suffix) ||
            !is_temporary_suffix(e.suffix) || !in.take(" ") || !in.number(e.size, largest_offset) ||
            !in.take("\n"))
            return std::nullopt;
        entries.push_back(std::move(e));
    }
    if (!in.rest().empty()) return std::nullopt;
    return entries;
}

namespace {

[[noreturn]] void journal_failure(const char* what, int err) {
    throw FileFailure(what, journal_file, err);
}

bool exists_as_anything(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes the journal whole and on disk, replacing whatever had its name.
void store_journal(const std::filesystem::path& path, std::string_view bytes) {
    if (exists_as_anything(path)) {
        if (int err = fileop::remove(path)) journal_failure("Cannot write", err);
    }
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) journal_failure("Cannot write", errno);
    int err = fileop::write_all(fd.get(), bytes, path);
    if (err == 0) err = fileop::flush(fd.get(), path);
    if (int close_err = fd.reset(); err == 0) err = close_err;
    if (err == 0) err = fileop::flush_folder(path.parent_path());
    if (err != 0) {
        ::unlink(path.c_str());
        journal_failure("Cannot write", err);
    }
}

// Puts back what the first `count` changes overwrote; false when that too
// fails (the journal then stays, and the next start completes it).
bool take_back(const std::vector<JournalEntry>& entries, const std::vector<RecordChange>& changes,
               std::size_t count) {
    try {
        // What is still as it was (a write refused before its first byte)
        // needs nothing: on a disk that refuses every write, that is all.
        for (std::size_t i = count; i-- > 0;) {
            const JournalEntry& e = entries[i];
            if (!e.before.empty() &&
                changes[i].file->read_bytes(e.offset, e.record_size) != e.before)
                changes[i].file->write_bytes(e.offset, e.before);
        }
        for (std::size_t i = 0; i < count; ++i) {
            RecordFile& file = *changes[i].file;
            if (file.size_in_bytes() > entries[i].old_size) file.truncate(entries[i].old_size);
        }
        for (std::size_t i = 0; i < count; ++i) changes[i].file->flush();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

}  // namespace

void write_records_together(const std::filesystem::path& data_dir,
                            const std::vector<RecordChange>& changes) {
    if (changes.empty()) return;
    FolderWriteLock write_lock(data_dir);
    std::vector<JournalEntry> entries;
    std::error_code ec;
    for (const RecordChange& c : changes) {
        RecordFile& file = *c.file;
        if (c.image.size() != file.record_size())
            throw Failure("Record of " + std::to_string(c.image.size()) + " bytes for " +
                          file.path().filename().string());
        // The journal names files of the data folder only.
        if (!std::filesystem::equivalent(file.path().parent_path(), data_dir, ec))
            throw Failure(file.path().filename().string() + " is not in the data folder");
        // Never into a file that is no longer at its name: what goes there
        // is lost with it (a whole-file job replaced it meanwhile).
        if (!file.is_at_its_name())
            throw FileFailure("Cannot write", file.path().filename().string(),
                              "it was replaced by another program since it was opened; "
                              "nothing was written");
        JournalEntry e;
        e.file = file.path().filename().string();
        e.record_size = file.record_size();
        e.offset = file.offset_of(c.number);
        e.old_size = file.size_in_bytes();
        e.before = file.read_bytes(e.offset, e.record_size);
        e.after = c.image;
        entries.push_back(std::move(e));
    }
    const auto journal = find_data_file(data_dir, journal_file);
    store_journal(journal, encode_journal(entries));

    std::size_t attempted = 0;
    try {
        for (const RecordChange& c : changes) {
            ++attempted;
            c.file->write(c.number, c.image);
        }
        for (const RecordChange& c : changes) c.file->flush();
    } catch (const Failure& failure) {
        // Nothing of it may stay: put the old bytes back and drop the
        // journal, so the next start does not complete it either. A journal
        // that stays is completed by the next start, taken back or not.
        if (take_back(entries, changes, attempted) && fileop::remove(journal) == 0) throw;
        if (const auto* file = dynamic_cast<const FileFailure*>(&failure))
            throw TransactionPending(*file);
        throw TransactionPending(FileFailure("Cannot complete", journal_file, failure.what()));
    }
    // A journal that stays behind no longer fits the files once they change
    // again, and completing it now writes nothing new; the next start finds
    // its records in place and says that it was stored.
    if (int err = fileop::remove(journal))
        log_failure(data_dir, logging_program(),
                    std::string("Cannot erase ") + journal_file + ": " + reason_of(err) +
                        "; the transaction is stored and the next start removes it");
    // A partial last record (a torn write from elsewhere) that a new record
    // now covers: said once, as its bytes are gone from the file.
    for (const JournalEntry& e : entries)
        if (!e.before.empty() && e.before.size() < e.record_size &&
            e.offset + static_cast<std::int64_t>(e.before.size()) == e.old_size)
            log_failure(data_dir, logging_program(),
                        e.file + " ended in " + std::to_string(e.before.size()) +
                            " bytes that were not a whole record; the new record took their "
                            "place");
}

namespace {

// Makes the renames into each of these folders durable.
int flush_folders_of(const std::vector<std::filesystem::path>& targets) {
    std::vector<std::filesystem::path> done;
    for (const auto& target : targets) {
        const auto folder = target.parent_path();
        if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
        done.push_back(folder);
        if (int err = fileop::flush_folder(folder)) return err;
    }
    return 0;
}

}  // namespace

void replace_files_together(const std::filesystem::path& data_dir,
                            const std::vector<FileReplacement*>& files, Together& reached) {
    reached = Together::none;
    if (files.size() == 1) {
        files.front()->commit();
        reached = Together::done;
        return;
    }
    // The new files, each once flushed: from then on this job renames or
    // removes them.
    struct Prepared {
        std::filesystem::path named, target, temporary;
    };
    std::vector<Prepared> prepared;
    auto remove_prepared = [&] {
        for (const auto& p : prepared) ::unlink(p.temporary.c_str());
    };
    std::vector<ReplacementEntry> entries;
    try {
        for (FileReplacement* file : files) {
            file->prepare();
            prepared.push_back({file->named(), file->target(), file->temporary()});
            file->keep_temporary();
            const Prepared& p = prepared.back();
            std::error_code ec;
            // The journal names files of the data folder only.
            if (!std::filesystem::equivalent(p.named.parent_path(), data_dir, ec))
                throw Failure(p.named.filename().string() + " is not in the data folder");
            struct stat st {};
            if (::lstat(p.temporary.c_str(), &st) != 0)
                throw FileFailure("Cannot write", p.named.filename().string(), errno);
            std::string suffix = p.temporary.filename().string();
            suffix.erase(0, p.target.filename().string().size());
            entries.push_back({p.named.filename().string(), suffix, st.st_size});
        }
        store_journal(find_data_file(data_dir, journal_file), encode_replacements(entries));
    } catch (...) {
        remove_prepared();
        throw;
    }
    // From here the new files are the folder's: now, or at the next start.
    reached = Together::at_next_start;
    const auto journal = find_data_file(data_dir, journal_file);
    std::vector<std::filesystem::path> targets;
    for (const auto& p : prepared) {
        if (int err = fileop::rename(p.temporary, p.target)) {
            // Nothing is in place yet: the old files can still stay whole.
            if (targets.empty() && fileop::remove(journal) == 0) {
                reached = Together::none;
                remove_prepared();
            }
            throw FileFailure("Cannot replace", p.named.filename().string(), err);
        }
        targets.push_back(p.target);
    }
    // Until the renames are durable the journal stays, so that the next
    // start does them again should they be lost.
    if (int err = flush_folders_of(targets))
        throw FileFailure("Cannot write", prepared.front().named.filename().string(), err);
    reached = Together::done;
    // A journal that stays behind names new files that are gone: the next
    // start drops it having nothing to do.
    (void)fileop::remove(journal);
}

namespace {

// What a file holds where an entry goes: the old bytes, the new ones, or
// the new ones cut off by a kill.
bool fits(const JournalEntry& e, const std::string& now) {
    return now == e.after || now == e.before ||
           (now.size() < e.after.size() && std::string_view(e.after).starts_with(now));
}

}  // namespace

namespace {

// The renames of a whole journal of replacements that were not done yet.
// A new file that is gone was put in place before the kill.
Replay replay_replacements(const std::filesystem::path& data_dir,
                           const std::filesystem::path& journal,
                           const std::vector<ReplacementEntry>& entries) {
    struct Pending {
        std::filesystem::path temporary, target;
    };
    std::vector<Pending> pending;
    for (const ReplacementEntry& e : entries) {
        const auto temporary = replacement_temporary(find_data_file(data_dir, e.file), e.suffix);
        struct stat st {};
        if (::lstat(temporary.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            throw FileFailure("Cannot read", temporary.filename().string(), errno);
        }
        // Not the file the journal was written for.
        if (!S_ISREG(st.st_mode) || st.st_size != e.size) {
            if (int err = fileop::remove(journal)) journal_failure("Cannot erase", err);
            return Replay::stale;
        }
        std::string name = temporary.filename().string();
        name.resize(name.size() - e.suffix.size());
        pending.push_back({temporary, temporary.parent_path() / name});
    }
    std::vector<std::filesystem::path> targets;
    for (const Pending& p : pending) {
        if (int err = fileop::rename(p.temporary, p.target))
            throw FileFailure("Cannot replace", p.target.filename().string(), err);
        targets.push_back(p.target);
    }
    if (int err = flush_folders_of(targets))
        throw FileFailure("Cannot write", targets.front().filename().string(), err);
    (void)fileop::remove(journal);
    return Replay::completed;
}

}  // namespace

std::string describe_journal(const std::vector<JournalEntry>& entries) {
    auto trimmed = [](std::string_view text) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        return text;
    };
    std::string text;
    for (const JournalEntry& e : entries) {
        if (e.record_size != TransactionRecord::size) continue;
        const std::string_view r = e.after;
        using T = TransactionRecord;
        const std::string_view description = trimmed(T::description_field.of(r));
        const bool payment = description.starts_with("PAY ON ACCT.");
        text.append(description.empty() ? std::string_view("AN ORDER") : description);
        text.append(" ").append(trimmed((payment ? T::payment_field : T::charge_field).of(r)));
        text.append(" FOR ").append(trimmed(T::first_name_field.of(r)));
        text.append(" ").append(trimmed(T::last_name_field.of(r)));
        const std::string_view date = trimmed(T::date_field.of(r));
        if (!date.empty()) text.append(" OF ").append(date);
        return printable_text(text);
    }
    for (const JournalEntry& e : entries) {
        if (e.record_size != AccountRecord::size) continue;
        const std::string_view r = e.after;
        text.append("THE ACCOUNT OF ").append(trimmed(AccountRecord::first_name_field.of(r)));
        text.append(" ").append(trimmed(AccountRecord::last_name_field.of(r)));
        return printable_text(text);
    }
    return "A TRANSACTION";
}

Replay replay_journal(const std::filesystem::path& data_dir, std::string* completed) {
    FolderWriteLock write_lock(data_dir);
    const auto journal = find_data_file(data_dir, journal_file);
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0) return Replay::none;
    auto drop = [&](Replay why) {
        if (int err = fileop::remove(journal)) journal_failure("Cannot erase", err);
        return why;
    };
    if (!S_ISREG(st.st_mode)) return drop(Replay::torn);
    const FileRead read = read_file(journal);
    if (read.state == FileRead::State::missing) return Replay::none;
    if (!read.ok()) throw FileFailure("Cannot read", journal_file, read.reason);
    if (std::string_view(read.bytes).starts_with(replacements_head)) {
        const auto replacements = decode_replacements(read.bytes);
        if (!replacements) return drop(Replay::torn);
        const Replay replay = replay_replacements(data_dir, journal, *replacements);
        if (completed && replay == Replay::completed) {
            std::string files;
            for (const ReplacementEntry& e : *replacements)
                files += (files.empty() ? "" : " ") + e.file;
            *completed = printable_text("THE NEW " + files);
        }
        return replay;
    }
    const auto entries = decode_journal(read.bytes);
    if (!entries) return drop(Replay::torn);

    // Every file once, each with the sizes its entries allow.
    struct Target {
        std::unique_ptr<RecordFile> file;
        std::int64_t smallest = 0, largest = 0;
    };
    std::map<std::string, Target> targets;
    for (const JournalEntry& e : *entries) {
        auto [it, fresh] = targets.try_emplace(e.file);
        Target& t = it->second;
        if (fresh) {
            t.file = std::make_unique<RecordFile>(find_data_file(data_dir, e.file), e.record_size);
            t.smallest = t.largest = e.old_size;
        }
        if (t.file->record_size() != e.record_size) return drop(Replay::stale);
        t.smallest = std::min(t.smallest, e.old_size);
        t.largest =
            std::max({t.largest, e.old_size, e.offset + static_cast<std::int64_t>(e.after.size())});
    }
    for (const auto& [name, t] : targets) {
        const std::int64_t size = t.file->size_in_bytes();
        if (size < t.smallest || size > t.largest) return drop(Replay::stale);
    }
    for (const JournalEntry& e : *entries) {
        if (!fits(e, targets[e.file].file->read_bytes(e.offset, e.record_size)))
            return drop(Replay::stale);
    }

    if (completed) *completed = describe_journal(*entries);
    // Every record in place already: the transaction was stored, and only
    // its journal stayed (a removal that failed, or a kill just before it).
    bool in_place = true;
    for (const JournalEntry& e : *entries) {
        const RecordFile& file = *targets[e.file].file;
        in_place = in_place && file.read_bytes(e.offset, e.record_size) == e.after &&
                   file.size_in_bytes() >= e.offset + static_cast<std::int64_t>(e.after.size());
    }
    // Written again all the same, and flushed: what was in place may not
    // have reached the disk before a kill.
    for (const JournalEntry& e : *entries) targets[e.file].file->write_bytes(e.offset, e.after);
    for (auto& [name, t] : targets) t.file->flush();
    (void)fileop::remove(journal);
    return in_place ? Replay::in_place : Replay::completed;
}

}  // namespace px
