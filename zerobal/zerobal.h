// ZEROBAL, the balance clearing: one account's balance (every account whose
// names begin with the typed ones) or, after the clear-all keyword and a
// confirmation, every account's, set to zero in both data files. It always
// ends by starting PETALYX again.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/steps.h"
#include "store/records.h"

namespace px {

struct Zerobal;
using Next = NextOf<Zerobal>;
using Step = Next::Step;

struct Zerobal {
    explicit Zerobal(Platform& p) : platform(p), screen(p.screen()) {}

    Platform& platform;
    Console& screen;
    Step handler = nullptr;
    std::string last_failure;

    // Typed as the last name, it selects clearing every account. Never
    // shown, logged or written.
    std::string clear_all_keyword;
    // MASTER.DAT, opened (created when missing) at the start.
    TransactionFile master;

    bool clear_all = false;
    std::string typed_last, typed_first;  // one-account mode

    // Each data file is replaced whole or not at all; what a failure
    // screen says about them.
    bool master_cleared = false;
    bool names_cleared = false;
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
// The clear-all question: only "N" cancels.
Next confirm_clear_all(Zerobal& ctx);
// The two passes, each written to a new file that replaces the old one
// whole once the pass is done.
Next clear_master_file(Zerobal& ctx);
Next clear_names_file(Zerobal& ctx);
// "END OF DATABASE", a key, PETALYX.
Next closing_prompt(Zerobal& ctx);
// The failure handler: what failed, what state the two files are in, a
// key, PETALYX. A chaining that failed ends the program with its reason.
Next report_failure(Zerobal& ctx);

// The names PETALYX is started by.
inline constexpr const char* petalyx_program = "PETALYX.EXE";
inline constexpr const char* petalyx_after_cancel = "petalyx";

}  // namespace px
