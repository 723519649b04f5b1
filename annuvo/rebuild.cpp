// The rebuild itself. The new MASTER.DAT is made whole beside the old one and
// put in its place in one unit of work with the old year kept whole
// (MASTER.1994, and CLEARED.1994 beside it when the year had clearings, with
// CLEARED.DAT begun again), so a failure or a kill at any point leaves the
// old year's files or the new ones, never a part of either. The old files
// become the archives by second names for them, so the old year is not
// written again. The accounts are read and the records written in blocks as
// they go; what grows is the table of names that adds the old year up
// (carried_balances.cpp, some 60 bytes a name, and 8 a name for each thread
// that reads a range of the year).
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "annuvo/annuvo.h"
#include "platform/chaining_failure.h"
#include "platform/command_processor.h"
#include "screen/palette.h"
#include "store/data_names.h"
#include "store/files.h"
#include "store/journal.h"
#include "store/kept_history.h"
#include "store/records.h"
#include "text/failure.h"
#include "text/text_case.h"

namespace px {

namespace {

constexpr const char* main_program = "petalyx";
constexpr int bright_white = 15;

Next petalyx_not_started(Annuvo& ctx) {
    show_chaining_failure(ctx.platform, main_program, ctx.last_failure);
    return Next::exit(chaining_failed_status);
}

// A chaining that fails is reported and ends the program.
Next back_to_petalyx() {
    return Next::chain(main_program).on_failure(petalyx_not_started);
}

// What erasing the old file would show: nothing when it is there, the
// command processor's notice when it is not. The erase itself is the
// replacement that follows.
CommandReport erase_notice(const std::filesystem::path& master) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(master, ec))) return {};
    return erase_command(master);
}

// One brought-forward record per whole account record of NAMES.DAT, in
// order, carrying its balance, written block by block; a partial last
// account is left out. An
// empty account file gives an empty file (one write of nothing).
void write_brought_forward(int names, const std::filesystem::path& names_path, FileReplacement& out,
                           std::string_view date, CarriedBalances& carried) {
    struct stat st {};
    if (::fstat(names, &st) != 0)
        throw FileFailure("Cannot read", names_path.filename().string(), errno);
    const std::int64_t accounts = st.st_size / static_cast<off_t>(AccountRecord::size);
    const BroughtForwardRecord record(date);
    const std::size_t per_block =
        std::max<std::size_t>(1, stream_block_bytes() / TransactionRecord::size);
    std::string in(per_block * AccountRecord::size, '\0');
    std::string records(per_block * TransactionRecord::size, '\0');
    bool written = false;
    for (std::int64_t n = 0; n < accounts;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(per_block), accounts - n));
        std::size_t got = 0;
        if (int err =
                fileop::pread_all(names, in.data(), want * AccountRecord::size,
                                  static_cast<off_t>(n) * AccountRecord::size, names_path, got))
            throw FileFailure("Cannot read", names_path.filename().string(), err);
        const std::size_t whole = got / AccountRecord::size;
        if (whole == 0) break;  // the file shrank under us
        for (std::size_t i = 0; i < whole; ++i) {
            const std::string_view account =
                std::string_view(in).substr(i * AccountRecord::size, AccountRecord::size);
            record.write_for(account, carried.field_for(n + static_cast<std::int64_t>(i), account),
                             records.data() + i * TransactionRecord::size);
        }
        out.write(std::string_view(records).substr(0, whole * TransactionRecord::size));
        written = true;
        n += static_cast<std::int64_t>(whole);
    }
    if (!written) out.write({});
}

// An old file kept under its archive's name: the file itself, by a second
// name for it, so the year is not written again. Through a link, or where
// the folder has no such names, it is copied.
void keep_old_file(FileReplacement& archive, const std::filesystem::path& path, int fd,
                   const struct stat& opened) {
    struct stat named {};
    const bool plain = ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                       named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
    if (!plain || !archive.link_from(path)) archive.copy_from(fd);
}

// The year of the last record of MASTER.DAT whose date can be read
// (MM-DD-YYYY), looked for from the end a block at a time; 0 when none can.
int year_of_last_record(int master, const std::filesystem::path& path) {
    struct stat st {};
    if (::fstat(master, &st) != 0)
        throw FileFailure("Cannot read", path.filename().string(), errno);
    using T = TransactionRecord;
    const std::size_t per_block = std::max<std::size_t>(1, stream_block_bytes() / T::size);
    std::string block(per_block * T::size, '\0');
    for (std::int64_t end = st.st_size / static_cast<off_t>(T::size); end > 0;) {
        const std::int64_t from =
            std::max<std::int64_t>(0, end - static_cast<std::int64_t>(per_block));
        std::size_t got = 0;
        const auto want = static_cast<std::size_t>(end - from) * T::size;
        if (int err = fileop::pread_all(master, block.data(), want,
                                        static_cast<off_t>(from) * T::size, path, got))
            throw FileFailure("Cannot read", path.filename().string(), err);
        for (std::size_t i = got / T::size; i > 0; --i) {
            const std::string_view date =
                T::date_field.of(std::string_view(block).substr((i - 1) * T::size, T::size));
            if (date.size() < 10 || (date[2] != '-' && date[2] != '/')) continue;
            int year = 0;
            bool digits = true;
            for (char c : date.substr(6, 4)) {
                digits &= c >= '0' && c <= '9';
                year = year * 10 + (c - '0');
            }
            if (digits && year >= 1900) return year;
        }
        end = from;
    }
    return 0;
}

// The year before the one typed (MM-DD-YYYY), for a year whose records
// carry no date that can be read.
int year_before(std::string_view typed) {
    int year = 0;
    for (char c : typed.substr(6, 4)) {
        if (c < '0' || c > '9') return 1900;
        year = year * 10 + (c - '0');
    }
    return std::max(1900, year - 1);
}

}  // namespace

Next rebuild_master(Annuvo& ctx) {
    Console& screen = ctx.screen;
    screen.cls();
    screen.print_at(4, 10, "standby....I'm working ");
    screen.end_line();
    const std::filesystem::path master = ctx.file(transactions_file);
    show_command_report(screen, erase_notice(master));
    ctx.platform.show_now();

    // A missing NAMES.DAT is refused: a rebuild from no accounts would throw
    // the year's transactions away and carry nothing forward.
    const std::filesystem::path names = ctx.file(accounts_file);
    const UniqueFd accounts = open_to_read(names);
    FileReplacement replacement(master);
    // The old year is read whole (once its file is known to be one) before
    // anything of the new one is written.
    CarriedBalances carried = add_up_carried_balances(accounts.get(), names, master);
    write_brought_forward(accounts.get(), names, replacement, ctx.typed_date, carried);

    // The old year, kept whole under a name no file has yet.
    std::vector<FileReplacement*> files{&replacement};
    std::optional<FileReplacement> year, cleared_year, cleared_again;
    const std::filesystem::path& dir = ctx.platform.data_dir();
    if (const UniqueFd old = open_regular_file_if_there(master, O_RDONLY)) {
        struct stat st {};
        if (::fstat(old.get(), &st) != 0)
            throw FileFailure("Cannot read", transactions_file, errno);
        if (st.st_size > 0) {
            int last_year = year_of_last_record(old.get(), master);
            if (last_year == 0) last_year = year_before(ctx.typed_date);
            const std::string suffix = year_archive_suffix(dir, last_year, {"MASTER", "CLEARED"});
            const ReplaceRules new_name{.follow_link = false, .rights = rights_of(master)};
            year.emplace(dir / ("MASTER." + suffix), new_name);
            keep_old_file(*year, master, old.get(), st);
            files.push_back(&*year);
            const std::filesystem::path cleared = ctx.file(cleared_records_file);
            if (const UniqueFd kept = open_regular_file_if_there(cleared, O_RDONLY)) {
                struct stat kst {};
                if (::fstat(kept.get(), &kst) == 0 && kst.st_size > 0) {
                    cleared_year.emplace(dir / ("CLEARED." + suffix), new_name);
                    keep_old_file(*cleared_year, cleared, kept.get(), kst);
                    cleared_again.emplace(cleared);
                    cleared_again->write({});
                    files.push_back(&*cleared_year);
                    files.push_back(&*cleared_again);
                }
            }
        }
    }
    try {
        replace_files_together(dir, files, ctx.reached);
    } catch (const Failure&) {
        ctx.new_master_in_place = replacement.in_place();
        throw;
    }
    return back_to_petalyx();
}

Next rebuild_failed(Annuvo& ctx) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    screen.colour(bright_white, 0);
    screen.print_at(4, 10, "error in execution .. returning to Petalyx");
    screen.colour(ink::normal, 0);
    screen.print_at(6, 10, upper(ctx.last_failure).substr(0, 70));
    // The replacement is all or nothing; only a failure after the new file
    // was put in place (its folder not flushed) leaves the new one there,
    // and one after the journal was written puts it there at the next start.
    const bool replaced = ctx.new_master_in_place || ctx.reached == Together::done;
    const bool pending = !replaced && ctx.reached == Together::at_next_start;
    screen.print_at(
        7, 10,
        replaced  ? std::string("THE NEW ") + transactions_file + " IS IN PLACE"
        : pending ? std::string("THE NEW ") + transactions_file + " IS IN PLACE WHEN PETALYX STARTS"
                  : std::string(transactions_file) + " IS UNCHANGED");
    ctx.platform.beep();
    ctx.platform.wait_key([&] { screen.print_at(22, 10, "PRESS ANY KEY TO CONTINUE >>"); });
    return back_to_petalyx();
}

}  // namespace px
