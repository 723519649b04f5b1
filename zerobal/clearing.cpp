// The clearing itself: a pass over MASTER.DAT, then one over NAMES.DAT.
// Each pass builds the new file from the old one's records and replaces it
// whole, so a file is either as it was or fully cleared; then the closing
// prompt, or the failure screen, and PETALYX.
#include <algorithm>
#include <optional>
#include <string>

#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "store/files.h"
#include "text/text_case.h"
#include "zerobal/zerobal.h"

namespace px {

namespace {

// A transaction with its amounts, quantity and balance "0", no status and
// today's date; the names stay.
std::string zeroed_transaction(std::string_view record, std::string_view description,
                               const std::string& today) {
    TransactionRecord r = TransactionRecord::decode(record);
    for (std::string* amount :
         {&r.charge, &r.tax, &r.delivery, &r.payment, &r.quantity, &r.balance})
        amount->assign(1, '0');
    r.description.assign(description);
    r.status.assign(1, ' ');
    r.date = today;
    return r.encode();
}

std::string cleared_account(std::string_view record) {
    AccountRecord a = AccountRecord::decode(record);
    a.flag.assign(1, 'P');
    a.balance.assign(1, '0');
    return a.encode();
}

// The bytes of a data file that was just opened for record access.
std::string read_data_file(const std::filesystem::path& path) {
    FileRead read = read_file(path);
    if (read.state == FileRead::State::unreadable)
        throw Failure("Cannot read " + path.filename().string() + ": " + read.reason);
    return std::move(read.bytes);
}

// Gives each whole record to `change`, which returns its new image or
// nothing to keep it. A partial record at the end is no record: it stays
// as it was, so the file keeps its length. True when a byte changed.
template <class Change>
bool change_records(std::string& bytes, std::size_t size, Change&& change) {
    bool changed = false;
    const std::size_t whole = bytes.size() / size;
    for (std::size_t i = 0; i < whole; ++i) {
        const std::string_view record(bytes.data() + i * size, size);
        const std::optional<std::string> now = change(record);
        if (!now || *now == record) continue;
        std::copy(now->begin(), now->end(), bytes.begin() + static_cast<std::ptrdiff_t>(i * size));
        changed = true;
    }
    return changed;
}

// Replaces a data file whole. When that fails, `replaced` tells whether the
// new file took its place all the same (a failure after the rename).
void replace_data_file(const std::filesystem::path& path, const std::string& bytes,
                       bool& replaced) {
    try {
        replace_file(path, bytes);
        replaced = true;
    } catch (const Failure&) {
        const FileRead now = read_file(path);
        replaced = now.ok() && now.bytes == bytes;
        throw;
    }
}

std::string state_of_files(const Zerobal& ctx) {
    if (!ctx.master_cleared && !ctx.names_cleared)
        return std::string(transactions_file) + " AND " + accounts_file + " ARE AS THEY WERE";
    auto state = [](bool cleared) { return cleared ? "IS CLEARED" : "IS AS IT WAS"; };
    return std::string(transactions_file) + " " + state(ctx.master_cleared) + ", " + accounts_file +
           " " + state(ctx.names_cleared);
}

}  // namespace

Next clear_master_file(Zerobal& ctx) {
    Console& screen = ctx.screen;
    ctx.platform.show_now();
    const std::filesystem::path path = ctx.master.file.path();
    std::string bytes = read_data_file(path);
    close_file(ctx.master);
    {
        // NAMES.DAT must open before MASTER.DAT changes, so that a file in
        // its way does not leave the transactions cleared and the account not.
        AccountFile names;
        open_account_file(names, ctx.platform.data_dir());
    }
    const std::string today = ctx.platform.date_text();
    const bool changed = change_records(
        bytes, TransactionRecord::size, [&](std::string_view record) -> std::optional<std::string> {
            if (ctx.clear_all) return zeroed_transaction(record, "", today);
            if (!names_match(TransactionRecord::last_name_field.of(record),
                             TransactionRecord::first_name_field.of(record), ctx.typed_last,
                             ctx.typed_first))
                return std::nullopt;
            screen.print_at(8, 20, "CLEARED MASTER ACCT.");
            return zeroed_transaction(record, "CLEARED ACCOUNT BALANCE", today);
        });
    if (changed) replace_data_file(path, bytes, ctx.master_cleared);
    return Next::to(clear_names_file);
}

Next clear_names_file(Zerobal& ctx) {
    Console& screen = ctx.screen;
    AccountFile names;
    open_account_file(names, ctx.platform.data_dir());
    const std::filesystem::path path = names.file.path();
    std::string bytes = read_data_file(path);
    close_file(names);
    const bool changed = change_records(
        bytes, AccountRecord::size, [&](std::string_view record) -> std::optional<std::string> {
            if (!ctx.clear_all) {
                if (!names_match(AccountRecord::last_name_field.of(record),
                                 AccountRecord::first_name_field.of(record), ctx.typed_last,
                                 ctx.typed_first))
                    return std::nullopt;
                ctx.platform.beep();
            }
            screen.print_at(12, 20, "ACCOUNT FILE SAVED AND BALANCE IS CLEARED");
            return cleared_account(record);
        });
    if (changed) replace_data_file(path, bytes, ctx.names_cleared);
    return Next::to(closing_prompt);
}

Next closing_prompt(Zerobal& ctx) {
    Console& screen = ctx.screen;
    screen.print_at(22, 2, "END OF DATABASE....PRESS ANY KEY NOW > ");
    screen.show_cursor(true);
    ctx.platform.wait_key();
    screen.show_cursor(false);
    screen.cls();
    return Next::chain(petalyx_program);
}

Next report_failure(Zerobal& ctx) {
    // PETALYX could not be started: nothing left to return to.
    if (ctx.chaining) return Next::exit(1);
    try {
        close_file(ctx.master);
    } catch (const Failure&) {
        // It was only read; the failure being reported is the one that counts.
    }
    Console& screen = ctx.screen;
    screen.colour(ink::normal, 0);
    screen.cls();
    ctx.platform.beep();
    const std::string message = upper(ctx.last_failure).substr(0, 78);
    screen.colour(ink::warning, 0);
    print_centred(screen, 11, message);
    screen.colour(ink::normal, 0);
    print_centred(screen, 13, state_of_files(ctx));
    screen.show_cursor(true);
    ctx.platform.wait_key([&] { screen.print_at(16, 24, "PRESS ANY KEY TO RETURN TO MENU "); });
    screen.show_cursor(false);
    screen.cls();
    return Next::chain(petalyx_program);
}

}  // namespace px
