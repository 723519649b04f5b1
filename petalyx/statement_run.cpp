// The month-end statement run: the last-run check, the account file put in
// print order without the deleted accounts, and the question whether to
// print the statements now.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "petalyx/month_end.h"
#include "petalyx/statement_order.h"
#include "platform/data_folder.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/failure_log.h"
#include "store/files.h"
#include "store/journal.h"
#include "store/removed_accounts.h"

namespace px {

namespace {

Next sort_accounts(Petalyx& ctx);
Next ask_print_now(Petalyx& ctx);
Next show_write_failure(Petalyx& ctx);

}  // namespace

// The screen message for a data file that could not be read or written.
Next report_file_failure(Petalyx& ctx, std::string_view what, std::string_view file,
                         std::string_view reason) {
    ctx.last_failure = file_failure_message(what, file, reason);
    log_failure(ctx.platform, ctx.last_failure);
    return Next::to(show_write_failure);
}

namespace {

Next show_write_failure(Petalyx& ctx) {
    ctx.close_files();
    // Printed statements are said above a failure after them.
    show_file_failure(ctx.platform, ctx.last_failure, std::exchange(ctx.done_line, {}));
    return Next::to(enter_main_menu);
}

// The sorted account file is written in pieces of about this size.
constexpr std::size_t write_block = 1 << 20;

// NAMES2.DAT is the sorted copy of an account file while a run makes it;
// one still there is left from a run cut off, and goes before anything is
// written. Not when the account file is empty: then it may be the only
// copy of the accounts (a run cut off between removing NAMES.DAT and
// renaming its copy), and it is kept for the shop to put back. Failure
// when it cannot be removed.
void remove_stale_sorted_copy(Petalyx& ctx, bool accounts_empty) {
    const std::filesystem::path stale = ctx.file(sorted_accounts_file);
    struct stat st {};
    if (::lstat(stale.c_str(), &st) != 0) return;
    if (accounts_empty && S_ISREG(st.st_mode) &&
        st.st_size >= static_cast<off_t>(AccountRecord::size))
        return;
    erase_file(stale);
}

// The first line of a text file, without its line end.
std::string first_line(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find_first_of("\r\n")));
}

Next sort_accounts(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    open_account_file(ctx.names, ctx.platform.data_dir());
    const std::int64_t count = ctx.names.file.whole_count();

    screen.cls();
    screen.print_at(11, 23, "Initializing the DATA array now.......");
    ctx.platform.show_now();
    std::string records;
    std::vector<SortKey> keys;
    records.reserve(static_cast<std::size_t>(count) * AccountRecord::size);
    keys.reserve(static_cast<std::size_t>(count));

    screen.cls();
    screen.print_at(11, 23, "Reading the data now...Please wait ");
    ctx.platform.show_now();
    ctx.names.file.scan([&](std::int64_t, std::string_view record) {
        records.append(record);
        keys.push_back(sort_key(AccountRecord::last_name_field.of(record)));
    });
    close_file(ctx.names);

    screen.cls();
    screen.print_at(11, 30, "Sorting data now ..");
    screen.colour(ink::warning, 0);
    screen.print_at(15, 30, "PLEASE BE PATIENT !!");
    screen.colour(ink::normal, 0);
    ctx.platform.show_now();
    const std::vector<std::int64_t> order = print_order(keys);

    screen.cls();
    screen.print_at(11, 30, " Finished sort");
    screen.print_at(13, 30, "Writing to disk.....");
    ctx.platform.show_now();

    try {
        remove_stale_sorted_copy(ctx, count == 0);
    } catch (const Failure& failure) {
        return report_file_failure(ctx, "CANNOT ERASE ", sorted_accounts_file,
                                   failure_reason(failure));
    }

    // The sorted copy is written as it is made, and takes the account
    // file's name only once it is whole on disk, so the account file is
    // whole at every moment. The print order that numbers its records and
    // the accounts it leaves out, added to DELETED.DAT (the transactions of
    // a deleted account stay known as hers), go in place in the same unit
    // of work.
    Together reached = Together::none;
    try {
        FileOut index;
        for (std::int64_t number : order) index.number(static_cast<double>(number)).end_line();
        FileReplacement print_order(ctx.file(print_order_file));
        print_order.write(index.bytes());
        FileReplacement sorted(ctx.file(accounts_file));
        std::string removed;
        std::string block;
        block.reserve(write_block);
        bool written = false;
        for (std::int64_t number : order) {
            std::string_view record = std::string_view(records).substr(
                static_cast<std::size_t>(number - 1) * AccountRecord::size, AccountRecord::size);
            if (is_deleted_account(record)) {
                removed += removed_account_record(record, ctx.platform.date_text());
                continue;
            }
            block.append(record);
            if (block.size() + AccountRecord::size > write_block) {
                sorted.write(block);
                block.clear();
                written = true;
            }
        }
        if (!block.empty() || !written) sorted.write(block);
        std::optional<FileReplacement> history;
        if (!removed.empty()) {
            history.emplace(ctx.file(deleted_accounts_file));
            history->write(removed_accounts_so_far(ctx.platform.data_dir()) + removed);
        }
        std::vector<FileReplacement*> files{&print_order, &sorted};
        if (history) files.push_back(&*history);
        replace_files_together(ctx.platform.data_dir(), files, reached);
    } catch (const Failure& failure) {
        const auto* file = dynamic_cast<const FileFailure*>(&failure);
        // The new files go in place at the next start: the screen says so.
        if (reached == Together::at_next_start && file) throw TransactionPending(*file);
        const std::string failed = file && !file->file().empty() ? file->file() : accounts_file;
        return report_file_failure(ctx, "CANNOT WRITE ", failed, failure_reason(failure));
    }

    // The printing works from the data files alone.
    ctx.close_files();
    ctx.shop = {};
    ctx.session = {};
    return Next::to(ask_print_now);
}

Next ask_print_now(Petalyx& ctx) {
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    std::string key = ctx.platform.wait_key(
        [&] { screen.print_at(11, 18, "DO YOU WANT TO PRINT INVOICES NOW ???? Y/N "); });
    if (key == "Y" || key == "y") return Next::to(print_statements);
    return Next::to(enter_main_menu);
}

}  // namespace

Next statement_run(Petalyx& ctx) {
    // The run renumbers NAMES.DAT: nobody else may hold a record number.
    if (!hold_shop_alone(ctx.platform, "PETALYX statement run"))
        return Next::to(after_shop_alone_refused);
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    const auto invdate = ctx.file(statement_date_file);
    const std::string today = ctx.platform.date_text();
    const FileRead stored = read_settings_file(invdate);
    // A date file that is there but cannot be read is not a missing one:
    // overwriting it would lose the date of the last printing.
    if (stored.state == FileRead::State::unreadable)
        return report_file_failure(ctx, "CANNOT READ ", statement_date_file, stored.reason);
    if (stored.bytes.empty()) {
        try {
            replace_file(invdate, today + "\r\n");
        } catch (const Failure& failure) {
            return report_file_failure(ctx, "CANNOT WRITE ", statement_date_file,
                                       failure_reason(failure));
        }
        return Next::to(statement_run);
    }
    const std::string last_run = first_line(stored.bytes);
    // Only the month is compared, so the same month of an earlier year asks too.
    if (last_run.substr(0, 2) != today.substr(0, 2)) return Next::to(sort_accounts);

    draw_box(screen, 9, 9, 11, 70, 0);
    // A damaged date file must not run the text off its row.
    screen.print_at(10, 19, "Last invoices were printed on " + last_run.substr(0, 31));
    std::string key =
        ctx.platform.wait_key([&] { screen.print_at(14, 30, "<<< CONTINUE Y/N >>>"); });
    if (key == "Y") return Next::to(sort_accounts);
    if (key != "N") ctx.platform.beep();
    return Next::to(enter_main_menu);
}

}  // namespace px
