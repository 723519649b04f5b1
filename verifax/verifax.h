// VERIFAX, the transaction-file repair: it keeps MASTER.DAT as it was in
// MASTER.OLD, drops the records whose first name begins with a character
// below "A", trims a partial last record and puts the repaired file in
// place. It always ends by starting PETALYX.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/steps.h"
#include "screen/console.h"

namespace px {

struct Verifax;
using Next = NextOf<Verifax>;
using Step = Next::Step;

struct Verifax {
    explicit Verifax(Platform& p) : platform(p), screen(p.screen()) {}

    Platform& platform;
    Console& screen;
    Step handler = nullptr;    // the current failure handler
    std::string last_failure;  // what the last failure said

    // What a failure leaves in MASTER.DAT: told on the failure screen.
    enum class MasterState { unchanged, repaired, unknown };
    MasterState master = MasterState::unchanged;
    bool chaining = false;  // PETALYX is being started

    // No file is held open between steps; nothing to close.
    void before_chain() { chaining = true; }
};

// The program's one name for PETALYX.
inline constexpr const char* petalyx_program = "petalyx";

// Program entry: Caps Lock on, the notice, Enter to begin.
Next show_repair_notice(Verifax& ctx);
// The job: MASTER.OLD, the record test, CORRECT.DAT, the new MASTER.DAT.
Next repair_transaction_file(Verifax& ctx);
// The failure handler: what failed, where MASTER.DAT stands, a key, PETALYX.
Next report_repair_failure(Verifax& ctx);
// No MASTER.DAT in the folder: said so, nothing written, a key, PETALYX.
Next report_nothing_to_repair(Verifax& ctx);

// A record passes when the first byte of its first name is "A" (65) or
// above; every byte from 65 to 255 passes.
bool passes_record_test(std::string_view record);

// What the record test made of MASTER.DAT's whole records.
struct CheckedRecords {
    // CORRECT.DAT: each passing record at its own record number, the slot of
    // a failed one as zero bytes, ending with the last record that passed.
    std::string repaired;
    std::int64_t failed = 0;
};
// Tests every whole record of `master` in order and reports on the screen:
// a failed record with its first byte's code and its record number at the
// cursor, a passing one with its names and number on row 2.
CheckedRecords check_records(std::string_view master, Console& screen);

}  // namespace px
