// The repair job: MASTER.DAT checked to be records at their places, kept
// as MASTER.OLD, every whole record tested, the passing ones stored at
// their record numbers in CORRECT.DAT and in the new MASTER.DAT, the three
// put in place as one. A partial record at the end is left behind (MASTER.OLD keeps
// it). The files go through in blocks, copies in the kernel, and the
// screen is shown a few times a second, so a file of any size takes the
// same memory and about the time of copying it twice: MASTER.OLD is the old
// file itself under a second name where the folder allows it.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/command_processor.h"
#include "screen/textio.h"
#include "store/data_names.h"
#include "store/failure_log.h"
#include "store/files.h"
#include "store/journal.h"
#include "store/records.h"
#include "text/failure.h"
#include "verifax/verifax.h"

namespace px {

namespace {

using T = TransactionRecord;

// How often the screen is shown while the records go by.
constexpr std::chrono::milliseconds screen_interval{250};

// The log lines of the records dropped, written in large pieces.
class DroppedLog {
public:
    explicit DroppedLog(Platform& platform)
        : platform_(platform), date_(platform.date_text()), time_(platform.time_text()) {}
    ~DroppedLog() { flush(); }
    DroppedLog(const DroppedLog&) = delete;
    DroppedLog& operator=(const DroppedLog&) = delete;

    // What the record held goes with it, so the shop can enter it again.
    void dropped(std::int64_t number, std::string_view record) {
        const auto code = static_cast<unsigned char>(record.front());
        add(std::string(transactions_file) + " record " + std::to_string(number) +
            " fails the record test (first character code " + std::to_string(code) +
            "): left out of the repair: " + dropped_record_text(record));
    }
    void cut_off(std::int64_t number, std::string_view tail) {
        add(std::string(transactions_file) + " ends in " + std::to_string(tail.size()) +
            " bytes that are not a whole record (record " + std::to_string(number) +
            "): left out of the repair: " + dropped_record_text(tail));
    }
    void flush() {
        if (lines_.empty()) return;
        append_failure_log(platform_.data_dir(), lines_);
        lines_.clear();
    }

private:
    void add(const std::string& what) {
        lines_ += failure_log_line(date_, time_, logging_program(), what);
        if (lines_.size() >= (1 << 16)) flush();
    }

    Platform& platform_;
    std::string date_, time_, lines_;
};

// The whole records of the file and the bytes of a partial one after them.
struct MasterSize {
    std::int64_t whole = 0;
    std::size_t partial = 0;
};
MasterSize size_of(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileFailure("Cannot read", path.filename().string(), errno);
    return {st.st_size / static_cast<off_t>(T::size),
            static_cast<std::size_t>(st.st_size % static_cast<off_t>(T::size))};
}

// CORRECT.DAT as it goes: the records of a block up to its last passing one
// in one write, the failed ones among them as bytes of value 0; failed
// records after the last passing one of a block wait for a later passing
// record, so failures at the end leave no slot.
class RepairedFile {
public:
    explicit RepairedFile(FileReplacement& out) : out_(out) {}

    void block(std::string_view records, std::size_t kept_bytes) {
        if (kept_bytes > 0) {
            write_waiting_slots();
            write(records.substr(0, kept_bytes));
            written_ = true;
        }
        waiting_ += (records.size() - kept_bytes) / T::size;
    }
    // An empty repaired file is written too, as one write of nothing.
    void finish() {
        if (!written_) write({});
    }
    // The same bytes go to a second file as well (the new MASTER.DAT).
    void also_to(FileReplacement& copy) { copy_ = &copy; }

private:
    void write_waiting_slots() {
        if (waiting_ == 0) return;
        const std::size_t per_block = std::max<std::size_t>(1, stream_block_bytes() / T::size);
        const std::string zeros(std::min<std::int64_t>(waiting_, per_block) * T::size, '\0');
        while (waiting_ > 0) {
            const auto slots = std::min<std::int64_t>(waiting_, per_block);
            write(std::string_view(zeros).substr(0, slots * T::size));
            waiting_ -= slots;
        }
    }
    void write(std::string_view bytes) {
        out_.write(bytes);
        if (copy_) copy_->write(bytes);
    }

    FileReplacement& out_;
    FileReplacement* copy_ = nullptr;
    std::int64_t waiting_ = 0;  // failed records not yet written as slots
    bool written_ = false;
};

// Tests every whole record of MASTER.DAT and writes the repaired records
// to CORRECT.DAT and to the new MASTER.DAT as they go, neither put in
// place; returns the number of records that failed.
std::int64_t repair_records(Verifax& ctx, const std::filesystem::path& master,
                            FileReplacement& correct, FileReplacement& repaired) {
    constexpr std::size_t size = T::size;
    const UniqueFd in = open_to_read(master);
    const MasterSize sizes = size_of(in.get(), master);
    const std::int64_t whole = sizes.whole;
    RepairedFile out(correct);
    out.also_to(repaired);
    RecordDisplay display(ctx.screen);
    DroppedLog log(ctx.platform);
    std::int64_t failed = 0;
    auto shown = std::chrono::steady_clock::now();

    const std::size_t per_block = std::max<std::size_t>(1, stream_block_bytes() / size);
    std::string block(per_block * size, '\0');
    for (std::int64_t n = 1; n <= whole;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(per_block), whole - n + 1));
        std::size_t got = 0;
        if (int err = fileop::pread_all(in.get(), block.data(), want * size,
                                        static_cast<off_t>(n - 1) * static_cast<off_t>(size),
                                        master, got))
            throw FileFailure("Cannot read", transactions_file, err);
        const std::size_t records = got / size;
        if (records == 0) break;  // the file shrank under us
        std::size_t kept_bytes = 0;
        for (std::size_t i = 0; i < records; ++i, ++n) {
            char* record = block.data() + i * size;
            const std::string_view bytes(record, size);
            if (passes_record_test(bytes)) {
                display.passed(n, bytes);
                kept_bytes = (i + 1) * size;
                continue;
            }
            // The place an earlier repair left stays as it is.
            if (is_dropped_record_place(bytes)) continue;
            display.failed(n, static_cast<unsigned char>(record[0]));
            log.dropped(n, bytes);
            ++failed;
            std::memset(record, 0, size);
        }
        out.block(std::string_view(block.data(), records * size), kept_bytes);
        const auto now = std::chrono::steady_clock::now();
        if (now - shown >= screen_interval) {
            display.draw();
            ctx.platform.show_now();
            shown = now;
        }
    }
    // A partial record at the end is left behind, and said so with what it
    // held: it counts as a record corrected.
    if (sizes.partial > 0) {
        std::string tail(sizes.partial, '\0');
        std::size_t got = 0;
        if (int err = fileop::pread_all(in.get(), tail.data(), tail.size(),
                                        static_cast<off_t>(whole) * static_cast<off_t>(size),
                                        master, got))
            throw FileFailure("Cannot read", transactions_file, err);
        tail.resize(got);
        if (!tail.empty()) {
            display.cut_off(whole + 1, tail.size());
            log.cut_off(whole + 1, tail);
            ++failed;
        }
    }
    display.draw();
    ctx.platform.show_now();
    log.flush();
    out.finish();
    return failed;
}

// The way back: MASTER.OLD made the file MASTER.DAT is now, by a second
// name for it where the folder allows, else by a copy; whole and flushed
// beside its name, not yet in place. Nothing when there is no MASTER.DAT.
std::unique_ptr<FileReplacement> keep_old_master(const std::filesystem::path& master,
                                                 const std::filesystem::path& old) {
    UniqueFd source = open_regular_file_if_there(master, O_RDONLY);
    if (!source) return nullptr;
    struct stat st {};
    if (::fstat(source.get(), &st) != 0) throw FileFailure("Cannot read", transactions_file, errno);
    auto kept = std::make_unique<FileReplacement>(
        old, ReplaceRules{.follow_link = true,
                          .rights = FileRights{st.st_mode & 07777, st.st_uid, st.st_gid}});
    // Only a file of the folder itself: through a link, MASTER.OLD would
    // share its name with the installation's own file.
    struct stat named {};
    const bool plain = ::lstat(master.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                       named.st_ino == st.st_ino && named.st_dev == st.st_dev;
    if (!plain || !kept->link_from(master)) kept->copy_from(source.get());
    kept->prepare();
    return kept;
}

// The inode MASTER.DAT has now, to tell afterwards whether it was replaced.
std::optional<std::pair<dev_t, ino_t>> file_id(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

CommandReport one_file_copied() {
    CommandReport report;
    report.lines.push_back("        1 file(s) copied");
    return report;
}

}  // namespace

Next repair_transaction_file(Verifax& ctx) {
    Console& screen = ctx.screen;
    Platform& platform = ctx.platform;
    const auto master = platform.data_file(transactions_file);
    const auto old = platform.data_file(old_transactions_file);
    const auto correct = platform.data_file(repaired_transactions_file);

    screen.cls();
    // Records out of their places would pass the test as garbage: such a
    // file is refused before anything is written. A MASTER.DAT that cannot
    // be opened is left to the copy, which says why.
    try {
        if (UniqueFd in = open_regular_file_if_there(master, O_RDONLY)) {
            if (auto found = find_misalignment(in.get(), master)) {
                ctx.misaligned = *found;
                return Next::to(report_misaligned_master);
            }
        }
    } catch (const FileFailure& failure) {
        if (failure.operation() == "Cannot read") throw;
    }

    // MASTER.OLD, CORRECT.DAT and the repaired MASTER.DAT are written
    // beside their names and then put in place as one: after a kill at any
    // point the next start finds all three new or all three as they were.
    std::unique_ptr<FileReplacement> kept;
    try {
        kept = keep_old_master(master, old);
    } catch (const Failure& failure) {
        // Without the way back the records are not touched.
        throw Failure(std::string("Cannot copy ") + transactions_file + " to " +
                      old_transactions_file + ": " + failure_reason(failure));
    }
    if (!kept) {
        std::error_code ec;
        if (!std::filesystem::exists(master, ec)) return Next::to(report_nothing_to_repair);
        throw Failure(std::string("Cannot copy ") + transactions_file + " to " +
                      old_transactions_file + ": " + reason_of(ENOENT));
    }
    show_command_report(screen, one_file_copied());

    const auto before = file_id(master);
    FileReplacement correct_file(correct);
    FileReplacement repaired(master);
    ctx.corrected = repair_records(ctx, master, correct_file, repaired);

    platform.set_keyboard_locks(false, false);
    Together reached = Together::none;
    try {
        replace_files_together(platform.data_dir(), {kept.get(), &correct_file, &repaired},
                               reached);
    } catch (const Failure&) {
        if (reached == Together::none) {
            ctx.master = Verifax::MasterState::unchanged;
        } else if (file_id(master) != before) {
            ctx.master = Verifax::MasterState::repaired;
        } else {
            ctx.master = Verifax::MasterState::at_next_start;
        }
        throw;
    }
    show_command_report(screen, one_file_copied());
    ctx.master = Verifax::MasterState::repaired;
    log_failure(platform, std::string(transactions_file) + " repaired: Records corrected " +
                              std::to_string(ctx.corrected));
    return Next::to(show_records_corrected);
}

Next show_records_corrected(Verifax& ctx) {
    Console& screen = ctx.screen;
    screen.cls();
    ScreenOut out(screen);
    out.text("Records corrected ").number(static_cast<double>(ctx.corrected)).end_line();
    out.text("End of function").end_line();
    screen.print_at(4, 1, "PRESS ANY KEY TO START PETALYX ");
    screen.show_cursor(true);
    ctx.platform.wait_key();
    screen.show_cursor(false);
    return Next::chain(petalyx_program);
}

}  // namespace px
