// PETALYX, the main program: its context (settings, working values, open
// files, the current failure handler). Each step does one screen and says
// where to go next; the steps are declared by their groups: menus.h,
// accounts.h, month_end.h, utilities.h, handlers.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "petalyx/shop_settings.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "store/records.h"
#include "text/money.h"

namespace px {

// The working values of one lookup, handed to the new-account form and the
// account card.
struct AccountSession {
    std::string typed_last, typed_first;
    double account_record_number = 0;
    bool account_found = false;
    bool transactions_found = false;
    Money charges_total;
    Money payments_total;
    std::string last_description, last_date;
    // The whole MASTER.DAT records the totals cover: what another terminal
    // appends later is added under the write lock of the next write.
    std::int64_t verified_records = 0;
    // MASTER.DAT records the repair would drop (a partial last one
    // included), counted by the same pass: the card says so.
    std::int64_t damaged_records = 0;
};

// The account card's working values that outlive one step: the card
// balance for the first transaction, and the balance carried from one order
// to the next.
struct CardValues {
    Money card_balance;
    Money carried_balance;
    bool continuing = false;
};

// What the last failure that reached a handler was, for the handlers that
// answer each kind in its own way.
enum class FailureKind { none, settings_missing, settings_unreadable, file, other };

struct Petalyx;
using Next = NextOf<Petalyx>;
using Step = Next::Step;

struct Petalyx : ProgramContext<Petalyx> {
    using ProgramContext::ProgramContext;

    ShopSettings shop;
    AccountSession session;
    CardValues card;
    TransactionFile master;  // file slot 2
    AccountFile names;       // file slot 3
    // What the last job did, for the main menu to say until the next key
    // ("12 STATEMENTS AND THE RUN TOTALS WRITTEN TO PRINTER.TXT").
    std::string menu_notice;

    // The kind of the last failure, noted on its way to the handler.
    FailureKind last_failure_kind = FailureKind::none;
    // The last failure left its transaction in the journal (TransactionPending).
    bool transaction_pending = false;
    // What is on disk since the last write ("PAYMENT", "ORDER", "ACCOUNT"),
    // until the screens after it are done: a failure meanwhile (reading
    // back, drawing, closing) says it was stored, so nobody enters it again.
    std::string stored_transaction;
    // The same for a whole job that has done its work ("THE CHANGE IS
    // STORED; ..."): the line a later failure shows above its own words,
    // until the main menu has read CONFIG.DAT again.
    std::string done_line;
    bool done_to_say() const { return !stored_transaction.empty() || !done_line.empty(); }

    std::filesystem::path file(std::string_view name) const { return platform.data_file(name); }
    // Closes the data file slots 1 to 3 (slot 1 and 4 files are read whole
    // and never held open).
    void close_files() {
        close_file(master);
        close_file(names);
    }
    // Every file is closed before another program takes over.
    void before_chain() { close_files(); }
    void note_failure(const Failure& failure);
};

}  // namespace px
