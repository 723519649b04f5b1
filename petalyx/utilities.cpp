// Housekeeping of the data files: the backup of every .DAT file to drive A,
// deleting accounts by marking them, and the list of all accounts.
#include "petalyx/utilities.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "petalyx/reread.h"
#include "platform/command_processor.h"
#include "platform/data_folder.h"
#include "platform/drives.h"
#include "platform/settings.h"
#include "screen/matched_accounts.h"
#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "screen/textio.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "store/records.h"
#include "text/masks.h"
#include "text/money.h"
#include "text/text_case.h"

namespace px {

namespace {

using A = AccountRecord;

// How long the command's lines stay up after a backup that went well.
constexpr int backup_report_ms = 1500;
constexpr int accounts_per_page = 18;

// The data folder's .DAT files (any case), in name order.
std::vector<std::filesystem::path> data_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (upper(name).ends_with(".DAT") && entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// COPY *.DAT A: done in-process, the data folder only read. Every copy is
// made whole on the drive before any replaces its old one, so the drive
// holds the last backup or this one, whole; the drive's names are
// replaced, never followed.
CommandReport copy_to_drive(const std::filesystem::path& data_dir,
                            const std::filesystem::path& drive) {
    CommandReport report;
    if (!drive_ready(drive)) {
        report.ok = false;
        report.reason = "Not ready";
        report.failure = "Not ready: the folder " + drive.string() + " is not there";
        report.lines = {"Not ready error writing drive A",
                        "Drive A: is the folder " + drive.string() + ", which is not there",
                        "        0 file(s) copied"};
        return report;
    }
    const auto sources = data_files(data_dir);
    // A drive that is the data folder would write over the files being
    // backed up.
    std::error_code ec;
    if (!sources.empty() && std::filesystem::equivalent(drive, data_dir, ec)) {
        report.ok = false;
        report.reason = "File cannot be copied onto itself";
        report.failure = report.reason + ": drive A is the data folder";
        report.lines = {upper(sources.front().filename().string()), report.reason,
                        "        0 file(s) copied"};
        return report;
    }
    std::vector<FileCopy> copies;
    for (const auto& source : sources) {
        // A file of the same name in any case is the one replaced.
        auto target = find_data_file(drive, source.filename().string());
        if (!std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
            target = drive / source.filename();
        copies.push_back({source, target});
    }
    return copy_set_command(copies,
                            "THE BACKUP IS STORED ON DRIVE A; THE NEXT START PUTS IT IN PLACE");
}

std::string mark_deleted(std::string_view record) {
    std::string marked(record);
    std::string first(1, '*');
    first.append(A::first_name_field.of(record));
    marked.replace(A::first_name_field.offset, A::first_name_field.width,
                   fit_left(first, A::first_name_field.width));
    marked.replace(A::street_field.offset, A::street_field.width,
                   fit_left("DELETE", A::street_field.width));
    return marked;
}

// A text on one row of the screen.
std::string within_row(std::string text) {
    if (text.size() > 78) text.resize(78);
    return text;
}

// An account the typed names matched, as the list showed it: its stored
// balance field, and what the list said of that balance.
struct MatchedAccount {
    std::int64_t record;
    std::string balance_field;
    std::string owed;  // "BALANCE DUE 15.94", "CREDIT 22.94", "" when none
};

std::string shown_money(Money amount) {
    const std::string text = format_mask("######.##", amount);
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// What a deletion leaves unpaid: the stored balance, as the list shows it.
// A balance too large to read is named by its text.
std::string owed_text(std::string_view balance_field) {
    try {
        const Money balance = read_money(balance_field, Precision::single);
        if (balance.is_zero()) return {};
        if (balance > Money{}) return "BALANCE DUE " + shown_money(balance);
        return "CREDIT " + shown_money(-balance);
    } catch (const Failure&) {
        const auto from = balance_field.find_first_not_of(' ');
        const auto to = balance_field.find_last_not_of(' ');
        return "BALANCE " + std::string(from == std::string_view::npos
                                            ? ""
                                            : balance_field.substr(from, to - from + 1));
    }
}

enum class Marked { marked, gone, balance_changed };

// Marks account n deleted as it is now, under the folder's write lock and
// through the journal (a refused write is taken back whole). An account
// renamed or marked at another terminal since the scan is left alone, and
// so is one whose balance changed there: the question named the balance.
Marked mark_account_deleted(Petalyx& ctx, const MatchedAccount& account, std::string_view last,
                            std::string_view first) {
    FolderWriteLock write_lock(ctx.platform.data_dir());
    auto n = static_cast<double>(account.record);
    const std::string scanned = ctx.names.file.read(n);
    // NAMES.DAT replaced by a whole-file job since the scan (a statement
    // run renumbers it): the account is looked for again by its names.
    if (open_files_again_if_replaced(ctx)) {
        n = static_cast<double>(account_with_names(ctx.names.file, A::last_name_field.of(scanned),
                                                   A::first_name_field.of(scanned)));
        if (n == 0) return Marked::gone;
    }
    const std::string now = ctx.names.file.read(n);
    if (!names_match(A::last_name_field.of(now), A::first_name_field.of(now), last, first))
        return Marked::gone;
    if (A::balance_field.of(now) != account.balance_field) return Marked::balance_changed;
    write_records_together(ctx.platform.data_dir(), {{&ctx.names.file, n, mark_deleted(now)}});
    return Marked::marked;
}

// The second question for an account that leaves a balance: its names and
// the amount. True for "Y".
bool delete_with_balance(Petalyx& ctx, const MatchedAccount& account) {
    Console& screen = ctx.screen;
    const std::string record = ctx.names.file.read(static_cast<double>(account.record));
    auto trimmed = [](std::string_view field) {
        return std::string(field.substr(0, field.find_last_not_of(' ') + 1));
    };
    const std::string who =
        trimmed(A::last_name_field.of(record)) + " " + trimmed(A::first_name_field.of(record));
    screen.colour(ink::normal, 0);
    screen.cls();
    screen.print_at(10, 2, within_row(who));
    screen.colour(ink::warning, 0);
    screen.print_at(12, 2, within_row("HAS A " + account.owed));
    screen.colour(ink::normal, 0);
    screen.print_at(14, 2, within_row("DELETE IT WITH ITS " + account.owed + " (Y/N) ? "));
    return wait_yes_no(ctx.platform) == "Y";
}

std::string accounts_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " ACCOUNT" : " ACCOUNTS");
}

void print_list_heading(Console& screen) {
    ScreenOut out(screen);
    out.text("FIRSTNAME                   LASTNAME            PHONE#               BAL. ")
        .end_line();
    out.text(std::string(76, '-')).end_line();
}

}  // namespace

Next run_backup(Petalyx& ctx) {
    // A consistent set: no write at another terminal between two files.
    if (!hold_shop_alone(ctx.platform, "PETALYX backup")) return Next::to(after_shop_alone_refused);
    const InstallSettings settings = load_install_settings(ctx.platform.data_dir());
    Console& screen = ctx.screen;
    screen.colour(ink::menu_item, 0);
    screen.cls();
    ScreenOut out(screen);
    out.end_line();
    out.text("This utility will copy all Account information to the A: drive").end_line();
    out.end_line();
    out.text("When ready to start you will be prompted for things to do.").end_line();
    out.text("You MUST have a formatted disk in the A: drive to store data files.").end_line();
    out.text("When finished .. the program will revert back to the Main Menu").end_line();
    out.end_line();
    const std::string key = ctx.platform.wait_key([&] {
        screen.print_at(20, 1,
                        "PUT A FORMATTED DISK INTO DRIVE A: AND PRESS RETURN OR (X) TO QUIT ");
    });
    if (key == "X") {
        ctx.platform.beep();
        screen.cls();
        return Next::to(enter_main_menu);
    }

    screen.cls();
    ctx.platform.show_now();
    const CommandReport report = copy_to_drive(
        ctx.platform.data_dir(), *drive_folder("A", settings, ctx.platform.data_dir()));
    show_command_report(screen, report);
    // What the copy reports stays until it has been read, and in the log;
    // PETALYX goes on.
    if (!report.ok) log_failure(ctx.platform, "Backup to drive A failed: " + report.failure);
    if (report.ok) {
        ctx.platform.pause(backup_report_ms);
    } else {
        ctx.platform.beep();
        out.end_line();
        out.text("PRESS ANY KEY TO RETURN TO MENU ");
        ctx.platform.wait_key();
    }

    ctx.close_files();
    ctx.install_handler(general_error_stop);
    // The settings read again may fail: the backup made stays said.
    if (report.ok) ctx.done_line = "THE BACKUP IS WHOLE ON DRIVE A";
    if (report.stored)
        ctx.done_line = "THE BACKUP IS STORED ON DRIVE A; THE NEXT START PUTS IT IN PLACE";
    load_settings(ctx);
    return Next::to(enter_main_menu);
}

Next delete_account(Petalyx& ctx) {
    Console& screen = ctx.screen;
    Platform& platform = ctx.platform;
    std::string last, first;
    for (;;) {
        screen.cls();
        ctx.close_files();
        screen.colour(ink::normal, 0);
        screen.print_at(1, 4, "ENTER 'X' IN EITHER FIELD TO RETURN TO MENU");
        screen.colour(ink::warning, 0);
        screen.print_at(
            3, 4, " ** REMEMBER TO CLEAR THE ACCOUNT BALANCE AFTER YOU DELETE THE ACCOUNT **");
        screen.colour(ink::normal, 0);
        screen.print_at(5, 4, "ENTER LASTNAME OF ACCOUNT TO DELETE >>");
        last = line_input(platform, "");
        if (last.empty()) {
            platform.beep();
            continue;
        }
        if (last == "X") {
            platform.beep();
            screen.cls();
            return Next::to(enter_main_menu);
        }
        screen.print_at(7, 4, "ENTER FIRSTNAME OF ACCOUNT TO DELETE >");
        first = line_input(platform, "");
        if (first.empty()) {
            platform.beep();
            continue;
        }
        if (first == "X") {
            platform.beep();
            screen.cls();
            return Next::to(enter_main_menu);
        }
        break;
    }
    screen.locate(11, 4);
    ScreenOut(screen).text("DELETING ACCOUNT > ").text(first).zone().text(last).end_line();

    std::string_view failed = "CANNOT OPEN ";
    try {
        open_account_file(ctx.names, platform.data_dir());
        failed = "CANNOT READ ";
        // Every account the typed names match, shown before anything
        // changes, then one question for them all.
        std::vector<MatchedAccount> matched;
        std::size_t owing = 0;
        ctx.names.file.scan([&](std::int64_t n, std::string_view record) {
            if (!names_match(A::last_name_field.of(record), A::first_name_field.of(record), last,
                             first))
                return;
            const std::string_view balance = A::balance_field.of(record);
            matched.push_back({n, std::string(balance), owed_text(balance)});
            owing += !matched.back().owed.empty();
        });
        const std::string typed = "  " + last + " / " + first;
        if (matched.empty()) {
            close_file(ctx.names);
            screen.colour(ink::normal, 0);
            screen.cls();
            screen.print_at(10, 2, within_row("NO ACCOUNT MATCHES" + typed));
            screen.print_at(12, 2, "NOTHING WAS DELETED");
            platform.wait_key();
            return Next::to(enter_main_menu);
        }
        show_matched_accounts(platform, within_row("ACCOUNTS WHOSE NAMES BEGIN WITH" + typed),
                              matched.size(), [&](std::size_t i) {
                                  const std::string record =
                                      ctx.names.file.read(static_cast<double>(matched[i].record));
                                  return ListedAccount{std::string(A::last_name_field.of(record)),
                                                       std::string(A::first_name_field.of(record)),
                                                       matched[i].balance_field, matched[i].owed};
                              });
        screen.colour(ink::normal, 0);
        screen.print_at(listed_free_row, 2, accounts_text(matched.size()) + " WILL BE DELETED");
        if (owing > 0)
            screen.print_at(listed_free_row + 1, 2,
                            "AN ACCOUNT WITH A BALANCE IS ASKED FOR AGAIN, ON ITS OWN");
        screen.print_at(listed_free_row + 2, 2, "DELETE THEM (Y/N) ? ");
        if (wait_yes_no(platform) != "Y") {
            close_file(ctx.names);
            screen.cls();
            return Next::to(enter_main_menu);
        }
        // A balance is written off only when it was named and confirmed.
        std::size_t changed = 0, kept = 0, moved = 0;
        for (const MatchedAccount& account : matched) {
            failed = "CANNOT READ ";
            if (!account.owed.empty() && !delete_with_balance(ctx, account)) {
                ++kept;
                continue;
            }
            failed = "CANNOT WRITE ";
            switch (mark_account_deleted(ctx, account, last, first)) {
                case Marked::marked:
                    ++changed;
                    break;
                case Marked::balance_changed:
                    ++moved;
                    break;
                case Marked::gone:
                    break;
            }
        }
        close_file(ctx.names);
        screen.colour(ink::normal, 0);
        screen.cls();
        // An account renamed or marked at another terminal meanwhile is not counted.
        screen.print_at(10, 2, accounts_text(changed) + " DELETED");
        if (kept > 0) screen.print_at(12, 2, accounts_text(kept) + " WITH A BALANCE KEPT");
        if (moved > 0)
            screen.print_at(
                13, 2, accounts_text(moved) + " KEPT: THE BALANCE CHANGED AT ANOTHER TERMINAL");
        platform.wait_key();
        return Next::to(enter_main_menu);
    } catch (const Failure& failure) {
        // The refused record is as it was; closing must not hide why.
        try {
            close_file(ctx.names);
        } catch (const Failure&) {
        }
        // Left in the journal: the handler says that it will be completed.
        if (dynamic_cast<const TransactionPending*>(&failure)) throw;
        return report_file_failure(ctx, failed, accounts_file, failure_reason(failure));
    }
    return Next::to(enter_main_menu);
}

Next list_accounts(Petalyx& ctx) {
    Console& screen = ctx.screen;
    Platform& platform = ctx.platform;
    screen.cls();
    screen.colour(ink::normal, 0);
    try {
        open_account_file(ctx.names, platform.data_dir());
    } catch (const Failure& failure) {
        return report_file_failure(ctx, "CANNOT OPEN ", accounts_file, failure_reason(failure));
    }
    print_list_heading(screen);

    enum class After { next, top, quit };
    int lines = 0;
    for (After after = After::top; after == After::top;) {
        after = After::next;
        try {
            ctx.names.file.scan([&](std::int64_t, std::string_view record) {
                if (after != After::next) return;
                ScreenOut out(screen);
                out.text(A::first_name_field.of(record)).zone().text(A::last_name_field.of(record));
                out.text(" ").text(A::phone_field.of(record)).text("     ");
                out.text(listed_balance(A::balance_field.of(record))).end_line();
                if (++lines < accounts_per_page) return;
                screen.print_at(22, 25, "(* firstname )= deleted account");
                screen.print_at(23, 13, "<< Press any key to continue 'T' FOR TOP OR X TO QUIT >>");
                const std::string key = platform.wait_key();
                lines = 0;
                screen.cls();
                print_list_heading(screen);
                if (key == "T") after = After::top;
                if (key == "X") after = After::quit;
            });
        } catch (const Failure& failure) {
            return report_file_failure(ctx, "CANNOT READ ", accounts_file, failure_reason(failure));
        }
        if (after == After::quit) return Next::to(enter_main_menu);
    }
    screen.print_at(22, 25, "(* firstname ) = deleted account");
    screen.print_at(23, 29, " Press any key for menu ");
    platform.wait_key();
    close_file(ctx.names);
    return Next::to(enter_main_menu);
}

}  // namespace px
