// ZEROBAL, the balance clearing: one account's balance (every account whose
// names begin with the typed ones, shown first and confirmed) or, after the
// clear-all keyword and a confirmation, every account's, set to zero in
// both data files as one change. It always ends by starting PETALYX again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/steps.h"
#include "store/journal.h"
#include "store/records.h"

namespace px {

struct Zerobal;
using Next = NextOf<Zerobal>;
using Step = Next::Step;

struct Zerobal : ProgramContext<Zerobal> {
    using ProgramContext::ProgramContext;

    // Typed as the last name, it selects clearing every account. Never
    // shown, logged or written.
    std::string clear_all_keyword;
    // MASTER.DAT, opened (created when missing) at the start.
    TransactionFile master;

    bool clear_all = false;
    std::string typed_last, typed_first;  // one-account mode
    // What the typed names match, found before anything is asked.
    std::int64_t accounts_matched = 0, transactions_matched = 0;

    // The new files, written as the passes go; nothing changes until both
    // passes are done and they go in place together.
    std::unique_ptr<FileReplacement> new_master, new_names;
    // CLEARED.DAT with every record the passes changed, as it stood, after
    // what it held; it goes in place with the two files.
    std::unique_ptr<FileReplacement> new_history;
    std::int64_t accounts_cleared = 0, transactions_cleared = 0;
    // How far the two files got (what a failure screen says about them).
    Together reached = Together::none;
    // A failure after this is a chaining that did not work.
    bool chaining = false;

    void before_chain() {
        chaining = true;
        close_file(master);
    }
};

// The program start: keyboard in capitals, the keyword, MASTER.DAT opened.
Next start_zerobal(Zerobal& ctx);
// The request screen: last and first name, "X" to leave, the keyword.
Next ask_account(Zerobal& ctx);
// The accounts the typed names match with their stored balances, and the
// question; a name that matches nothing says so.
Next show_matches(Zerobal& ctx);
// The clear-all question: only "N" cancels.
Next confirm_clear_all(Zerobal& ctx);
// The two passes, each streamed into a new file beside the old one.
Next clear_master_file(Zerobal& ctx);
Next clear_names_file(Zerobal& ctx);
// Both new files in place as one, and what was cleared.
Next put_cleared_files_in_place(Zerobal& ctx);
// "END OF DATABASE", a key, PETALYX.
Next closing_prompt(Zerobal& ctx);
// The failure handler: what failed, what state the two files are in, a
// key, PETALYX. A chaining that failed ends the program with its reason.
Next report_failure(Zerobal& ctx);

// "2 ACCOUNTS AND 1 TRANSACTION RECORD": what a clearing takes or took.
std::string counts_text(std::int64_t accounts, std::int64_t transactions);

// The names PETALYX is started by.
inline constexpr const char* petalyx_program = "PETALYX.EXE";
inline constexpr const char* petalyx_after_cancel = "petalyx";

}  // namespace px
