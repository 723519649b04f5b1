// The editor's write: the edited fields onto the account as it is now, and
// after a change of names the account's own transactions (those carrying
// its old names, whole fields) carried to the new names in the same unit of
// work. With transactions to carry, both data files are streamed into new
// files beside them and put in place as one (the replacement journal), the
// shop held alone meanwhile; a kill at any point leaves both old or both new.
#include "petalyx/name_change.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "petalyx/menus.h"
#include "petalyx/reread.h"
#include "screen/screen_kit.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "store/journal.h"
#include "text/numbers.h"

namespace px {

namespace {

using A = AccountRecord;
using T = TransactionRecord;

// A transaction begins with its first and then its last name.
constexpr std::size_t transaction_names_size = T::first_name_field.width + T::last_name_field.width;

std::string transaction_names(const AccountRecord& account) {
    return fit_left(account.first_name, T::first_name_field.width) +
           fit_left(account.last_name, T::last_name_field.width);
}

// Copies a record file into its new file a block of whole records at a
// time, `edit(number, record)` changing a record in place; a partial record
// at the end goes over as it was, so the file keeps its length.
template <class Edit>
void stream_records(const RecordFile& from, FileReplacement& to, Edit&& edit) {
    const std::size_t size = from.record_size();
    const std::size_t block_bytes = std::max<std::size_t>(1, (1 << 20) / size) * size;
    std::string block(block_bytes, '\0');
    const std::int64_t total = from.size_in_bytes();
    DropBehind drop = from.drop_behind();
    std::int64_t number = 1;
    for (std::int64_t at = 0; at < total;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(block_bytes, total - at));
        const std::size_t got = from.read_into(at, block.data(), want);
        if (got == 0) break;  // the file shrank under us
        for (std::size_t i = 0; i < got / size; ++i, ++number)
            edit(number, block.data() + i * size);
        to.write(std::string_view(block.data(), got));
        at += static_cast<std::int64_t>(got);
        drop.read_up_to(static_cast<off_t>(at));
    }
}

std::int64_t own_transactions(const RecordFile& master, const AccountNames& own) {
    std::int64_t count = 0;
    master.scan([&](std::int64_t, std::string_view record) { count += own.owns(record); });
    return count;
}

// Both files anew: the account record `record_number` as `account`, its
// own transactions under the new names.
void replace_both_files(Petalyx& ctx, std::int64_t record_number, const AccountNames& own,
                        const AccountRecord& account) {
    const std::string new_names = transaction_names(account);
    const std::string account_image = account.encode();
    FileReplacement master(ctx.master.file.path()), names(ctx.names.file.path());
    stream_records(ctx.master.file, master, [&](std::int64_t, char* record) {
        if (own.owns(std::string_view(record, T::size)))
            std::memcpy(record, new_names.data(), transaction_names_size);
    });
    stream_records(ctx.names.file, names, [&](std::int64_t n, char* record) {
        if (n == record_number) std::memcpy(record, account_image.data(), A::size);
    });
    Together reached = Together::none;
    try {
        replace_files_together(ctx.platform.data_dir(), {&master, &names}, reached);
    } catch (const Failure&) {
        // Once the journal is whole the change is made, whatever failed after.
        if (reached == Together::at_next_start)
            ctx.done_line = "THE CHANGE IS STORED; THE NEXT START PUTS IT IN PLACE";
        else if (reached == Together::done)
            ctx.done_line = "THE CHANGE IS STORED; DO NOT MAKE IT AGAIN";
        throw;
    }
}

}  // namespace

NameChange write_account_edits(Petalyx& ctx, std::int64_t record_number,
                               const AccountRecord& found) {
    NameChange change;
    FolderWriteLock write_lock(ctx.platform.data_dir());
    const AccountRecord edited = ctx.names.image;
    // NAMES.DAT replaced by a whole-file job since the lookup (a statement
    // run renumbers it): the account is looked for again by its names.
    if (open_files_again_if_replaced(ctx)) {
        ctx.names.image = edited;
        record_number = account_with_names(ctx.names.file, found.last_name, found.first_name);
        if (record_number == 0) {
            change.outcome = NameChange::Outcome::changed_elsewhere;
            return change;
        }
    }
    AccountRecord now =
        AccountRecord::decode(ctx.names.file.read(static_cast<double>(record_number)));
    if (now.last_name != found.last_name || now.first_name != found.first_name) {
        change.outcome = NameChange::Outcome::changed_elsewhere;
        return change;
    }
    // What an edit elsewhere changed meanwhile (a payment's balance and
    // flag) stays, unless this edit changed the same field.
    auto take = [](std::string& into, const std::string& was, const std::string& is) {
        if (is != was) into = is;
    };
    take(now.last_name, found.last_name, edited.last_name);
    take(now.first_name, found.first_name, edited.first_name);
    take(now.street, found.street, edited.street);
    take(now.city_state, found.city_state, edited.city_state);
    take(now.zip, found.zip, edited.zip);
    take(now.phone, found.phone, edited.phone);
    take(now.flag, found.flag, edited.flag);
    change.renamed = now.last_name != found.last_name || now.first_name != found.first_name;
    if (change.renamed &&
        account_with_names(ctx.names.file, now.last_name, now.first_name, record_number) != 0) {
        change.outcome = NameChange::Outcome::names_taken;
        return change;
    }
    ctx.names.image = now;

    if (change.renamed) {
        const AccountNames own = AccountNames::of(found);
        // Two accounts of the old names: their transactions cannot be told
        // apart, so they stay with the other one.
        change.names_shared = account_with_names(ctx.names.file, found.last_name, found.first_name,
                                                 record_number) != 0;
        open_transaction_file(ctx.master, ctx.platform.data_dir());
        if (!change.names_shared) change.moved = own_transactions(ctx.master.file, own);
        if (change.moved > 0) {
            replace_both_files(ctx, record_number, own, now);
            close_file(ctx.master);
            // The account file was replaced: open the new one.
            close_file(ctx.names);
            open_account_file(ctx.names, ctx.platform.data_dir());
            ctx.names.image = now;
            return change;
        }
        close_file(ctx.master);
    }
    write_records_together(ctx.platform.data_dir(),
                           {{&ctx.names.file, static_cast<double>(record_number), now.encode()}});
    return change;
}

std::string moved_text(const NameChange& change) {
    if (change.names_shared) return "NO TRANSACTION MOVED: ANOTHER ACCOUNT HAS THE OLD NAMES TOO";
    if (change.moved == 1) return "1 TRANSACTION MOVED TO THE NEW NAME";
    return std::to_string(change.moved) + " TRANSACTIONS MOVED TO THE NEW NAME";
}

Next names_taken_elsewhere(Petalyx& ctx) {
    close_file(ctx.names);
    show_file_failure(ctx.platform,
                      "AN ACCOUNT OF THIS NAME EXISTS: ADD AN INITIAL. NOTHING WAS WRITTEN");
    return Next::to(enter_main_menu);
}

}  // namespace px
