// The clearing itself: a pass over MASTER.DAT, then one over NAMES.DAT,
// each streamed a block at a time into a new file beside the old one (a
// cleared record is its names and a tail of bytes made once), then both new
// files put in place as one; then what was cleared, the closing prompt, or
// the failure screen, and PETALYX.
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "screen/palette.h"
#include "screen/screen_kit.h"
#include "store/data_names.h"
#include "store/files.h"
#include "store/kept_history.h"
#include "text/text_case.h"
#include "zerobal/zerobal.h"

namespace px {

namespace {

using A = AccountRecord;
using T = TransactionRecord;

// A cleared transaction keeps its names (the first 36 bytes); every field
// after them is the same for every record cleared today: amounts, quantity
// and balance "0", the description, no status, today's date.
constexpr std::size_t transaction_tail_at = T::charge_field.offset;
std::string cleared_transaction_tail(std::string_view description, const std::string& today) {
    T r;
    for (std::string* amount :
         {&r.charge, &r.tax, &r.delivery, &r.payment, &r.quantity, &r.balance})
        amount->assign(1, '0');
    r.description.assign(description);
    r.status.assign(1, ' ');
    r.date = today;
    return r.encode().substr(transaction_tail_at);
}

// A cleared account keeps all but its flag "P" and balance "0", the last
// two fields.
constexpr std::size_t account_tail_at = A::flag_field.offset;
std::string cleared_account_tail() {
    A a;
    a.flag.assign(1, 'P');
    a.balance.assign(1, '0');
    return a.encode().substr(account_tail_at);
}

// Shows the screen at most a few times a second while a pass goes.
class ScreenPace {
public:
    explicit ScreenPace(ScreenIo& io) : io_(io) {}
    void tick() {
        const auto now = std::chrono::steady_clock::now();
        if (io_.screen().version() == shown_ || now - last_ < std::chrono::milliseconds(250))
            return;
        io_.show_now();
        shown_ = io_.screen().version();
        last_ = now;
    }

private:
    ScreenIo& io_;
    std::uint64_t shown_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

// Copies a data file into its new file a block of whole records at a
// time; `clear(record)` says whether a record is to be cleared, and a
// cleared one gets `tail` from `tail_at` on. A partial record at the end
// is no record: it goes over as it was, so the file keeps its length.
// Every record whose bytes change is kept first, as it was, by
// `keep(number, record)`; after each block `kept()` writes what was kept.
// Returns the records cleared; `changed` tells whether a byte changed.
template <class Matches, class Keep, class Kept>
std::int64_t stream_records(const RecordFile& from, FileReplacement& to, std::size_t tail_at,
                            std::string_view tail, Matches&& clear, Keep&& keep, Kept&& kept,
                            ScreenPace& pace, bool& changed) {
    const std::size_t size = from.record_size();
    const std::size_t block_bytes = std::max<std::size_t>(1, (1 << 20) / size) * size;
    std::string block(block_bytes, '\0');
    const std::int64_t total = from.size_in_bytes();
    std::int64_t cleared = 0;
    changed = false;
    DropBehind drop = from.drop_behind();
    for (std::int64_t at = 0; at < total;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(block_bytes, total - at));
        const std::size_t got = from.read_into(at, block.data(), want);
        if (got == 0) break;  // the file shrank under us
        const std::size_t whole = got / size;
        for (std::size_t i = 0; i < whole; ++i) {
            char* record = block.data() + i * size;
            if (!clear(std::string_view(record, size))) continue;
            ++cleared;
            char* rest = record + tail_at;
            if (std::memcmp(rest, tail.data(), tail.size()) == 0) continue;
            keep(at / static_cast<std::int64_t>(size) + static_cast<std::int64_t>(i) + 1,
                 std::string_view(record, size));
            std::memcpy(rest, tail.data(), tail.size());
            changed = true;
        }
        kept();
        to.write(std::string_view(block.data(), got));
        at += static_cast<std::int64_t>(got);
        drop.read_up_to(static_cast<off_t>(at));
        pace.tick();
    }
    return cleared;
}

bool typed_names_match(const Zerobal& ctx, std::string_view last, std::string_view first) {
    return names_match(last, first, ctx.typed_last, ctx.typed_first);
}

// What the passes keep of the records they change, written to the new
// CLEARED.DAT a block at a time (the file started with what it held).
class KeptRecords {
public:
    KeptRecords(Zerobal& ctx, char kind)
        : ctx_(ctx), kind_(kind), date_(ctx.platform.date_text()) {}
    void keep(std::int64_t number, std::string_view record) {
        append_cleared_record(bytes_, kind_, number, record, date_);
    }
    void write() {
        if (bytes_.empty()) return;
        if (!ctx_.new_history) {
            const auto file = ctx_.platform.data_file(cleared_records_file);
            ctx_.new_history = std::make_unique<FileReplacement>(file);
            copy_history_so_far(*ctx_.new_history, file, ClearedRecord::size);
        }
        ctx_.new_history->write(bytes_);
        bytes_.clear();
    }

private:
    Zerobal& ctx_;
    char kind_;
    std::string date_, bytes_;
};

std::string state_of_files(const Zerobal& ctx) {
    const std::string both = std::string(transactions_file) + " AND " + accounts_file;
    switch (ctx.reached) {
        case Together::none:
            return both + " ARE AS THEY WERE";
        case Together::at_next_start:
            return both + " ARE CLEARED WHEN PETALYX STARTS";
        case Together::done:
            return both + " ARE CLEARED";
    }
    return {};
}

}  // namespace

Next clear_master_file(Zerobal& ctx) {
    ctx.platform.show_now();
    ctx.reached = Together::none;
    ctx.accounts_cleared = ctx.transactions_cleared = 0;
    // NAMES.DAT must open before anything is written, so that a file in its
    // way is found before the work is done.
    AccountFile names;
    open_account_file(names, ctx.platform.data_dir());
    // One account whose names match no transaction leaves MASTER.DAT alone.
    if (!ctx.clear_all && ctx.transactions_matched == 0) return Next::to(clear_names_file);

    Console& screen = ctx.screen;
    ScreenPace pace(ctx.platform);
    const std::string tail = cleared_transaction_tail(
        ctx.clear_all ? "" : "CLEARED ACCOUNT BALANCE", ctx.platform.date_text());
    auto replacement = std::make_unique<FileReplacement>(ctx.master.file.path());
    KeptRecords kept(ctx, ClearedRecord::transaction);
    bool shown = false, changed = false;
    ctx.transactions_cleared = stream_records(
        ctx.master.file, *replacement, transaction_tail_at, tail,
        [&](std::string_view record) {
            if (ctx.clear_all) return true;
            if (!typed_names_match(ctx, T::last_name_field.of(record),
                                   T::first_name_field.of(record)))
                return false;
            if (!shown) screen.print_at(8, 20, "CLEARED MASTER ACCT.");
            shown = true;
            return true;
        },
        [&](std::int64_t number, std::string_view record) { kept.keep(number, record); },
        [&] { kept.write(); }, pace, changed);
    if (changed) ctx.new_master = std::move(replacement);
    return Next::to(clear_names_file);
}

Next clear_names_file(Zerobal& ctx) {
    Console& screen = ctx.screen;
    AccountFile names;
    open_account_file(names, ctx.platform.data_dir());
    ScreenPace pace(ctx.platform);
    const std::string tail = cleared_account_tail();
    auto replacement = std::make_unique<FileReplacement>(names.file.path());
    KeptRecords kept(ctx, ClearedRecord::account);
    bool changed = false;
    ctx.accounts_cleared = stream_records(
        names.file, *replacement, account_tail_at, tail,
        [&](std::string_view record) {
            if (!ctx.clear_all) {
                if (!typed_names_match(ctx, A::last_name_field.of(record),
                                       A::first_name_field.of(record)))
                    return false;
                ctx.platform.beep();
            }
            screen.print_at(12, 20, "ACCOUNT FILE SAVED AND BALANCE IS CLEARED");
            return true;
        },
        [&](std::int64_t number, std::string_view record) { kept.keep(number, record); },
        [&] { kept.write(); }, pace, changed);
    if (changed) ctx.new_names = std::move(replacement);
    return Next::to(put_cleared_files_in_place);
}

Next put_cleared_files_in_place(Zerobal& ctx) {
    std::vector<FileReplacement*> files;
    for (auto* file : {ctx.new_master.get(), ctx.new_names.get(), ctx.new_history.get()})
        if (file) files.push_back(file);
    if (!files.empty()) replace_files_together(ctx.platform.data_dir(), files, ctx.reached);
    ctx.new_master.reset();
    ctx.new_names.reset();
    ctx.new_history.reset();
    ctx.screen.colour(ink::normal, 0);
    ctx.screen.print_at(16, 20,
                        counts_text(ctx.accounts_cleared, ctx.transactions_cleared) + " CLEARED");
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
    // New files not yet handed to the journal go.
    ctx.new_master.reset();
    ctx.new_names.reset();
    ctx.new_history.reset();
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
