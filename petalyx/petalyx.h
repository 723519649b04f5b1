// PETALYX, the main program: its context (settings, working values, open
// files, the current failure handler) and its steps. Each step does one
// screen and says where to go next.
#pragma once

#include <string>
#include <vector>

#include "petalyx/pricing.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "screen/matched_accounts.h"
#include "store/records.h"
#include "text/item_reader.h"

namespace px {

// The shop's details from CONFIG.DAT.
struct ShopSettings {
    float sales_tax_rate = 0;  // a fraction: 0.05 for 5 %
    std::string business_name;
    std::string business_street;
    std::string business_city_state_zip;
    std::string business_phone;
    float ftd_discount_rate = 0;  // a fraction: 0.2 for 20 %
    // The two rates exactly as CONFIG.DAT's text gives them: what orders
    // are priced with (the single-precision values are what screens show).
    ShopRates rates;
};

// The working values of one lookup, handed to the new-account form and the
// account card. Counts are the real quotients of the record files (a
// damaged file has a fractional count).
struct AccountSession {
    std::string typed_last, typed_first;
    double transaction_count = 0;
    double account_count = 0;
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

// CONFIG.DAT missing or not six settings: what the first-run dialogue is for.
struct SettingsMissing : Failure {
    using Failure::Failure;
};
// CONFIG.DAT there but not readable (an I/O error, a folder in its place).
struct SettingsUnreadable : FileFailure {
    using FileFailure::FileFailure;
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
    Money shown_tax;         // the tax shown on the order screens
    std::string answer;      // the shared Y/N answer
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

// Start-up and menus. Start-up first holds the data folder.
Next start_petalyx(Petalyx& ctx);
Next enter_main_menu(Petalyx& ctx);
// A whole-file job whose wait for the shop alone the clerk gave up: back to
// the main menu, or the end of the program (status 1) when the shop is no
// longer held at all (it stood aside for another terminal's job and the
// clerk gave up coming back in too).
Next after_shop_alone_refused(Petalyx& ctx);
Next show_utilities_menu(Petalyx& ctx);
Next confirm_quit(Petalyx& ctx);
// A menu entry whose function is not in this build: a one-line notice.
Next function_not_available(Petalyx& ctx);

// The first-run dialogue: the six settings asked, CONFIG.DAT written, and
// PETALYX started afresh (the configuration handler's answer to a missing
// or short CONFIG.DAT).
Next configuration_dialogue(Petalyx& ctx);
// Reads the six settings of CONFIG.DAT: SettingsMissing when it is not
// there or not six settings, SettingsUnreadable when it cannot be read.
void load_settings(Petalyx& ctx);
// The six settings of CONFIG.DAT's bytes; SettingsMissing when unusable,
// SettingsUnreadable naming the line of a value the screens cannot show (a
// name or city line wider than the menus, a rate no number holds).
ShopSettings parse_settings(std::string_view bytes);
// A rate item of CONFIG.DAT on this line; SettingsUnreadable naming the
// line when no number holds it.
float settings_rate(ItemReader& reader, int line, const char* setting);

}  // namespace px
