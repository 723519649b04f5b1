// VERIFAX, the transaction-file repair: it keeps MASTER.DAT as it was in
// MASTER.OLD, drops the records whose first name begins with a character
// below "A", trims a partial last record and puts the repaired file in
// place. A file whose records no longer stand at their places is refused
// untouched. Every file is read and written in blocks as the job goes, so
// a file of any size takes the same memory. It always ends by starting
// PETALYX.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/steps.h"
#include "screen/console.h"
#include "store/record_check.h"

namespace px {

// Where MASTER.DAT stops being a file of records at their places.
struct Misalignment {
    std::int64_t record = 0;  // the first record not at its place
    std::int64_t byte = 0;    // where that record's place begins (from 0)
    int shift = 0;            // bytes the records stand off, when a date shows it
};

struct Verifax;
using Next = NextOf<Verifax>;
using Step = Next::Step;

struct Verifax : ProgramContext<Verifax> {
    using ProgramContext::ProgramContext;

    // What a failure leaves in MASTER.DAT: told on the failure screen.
    // at_next_start: the new files are whole and PETALYX's start puts them in place.
    enum class MasterState { unchanged, repaired, at_next_start, unknown };
    MasterState master = MasterState::unchanged;
    bool chaining = false;       // PETALYX is being started
    std::int64_t corrected = 0;  // records that failed the test
    Misalignment misaligned;     // when MASTER.DAT was refused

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
// The end: "Records corrected N" and "End of function" until a key, PETALYX.
Next show_records_corrected(Verifax& ctx);

// MASTER.DAT is refused untouched: where its records leave their places.
Next report_misaligned_master(Verifax& ctx);

// What a record's fields say of its place in the file (`following`: the
// bytes after it, which a date standing late reaches into).
struct RecordPlace {
    enum class Look { in_place, out_of_place, unknown, empty } look;
    int shift;  // out of place and a date elsewhere: how many bytes early
};
RecordPlace place_of_record(std::string_view record, std::string_view following);
// Reads the open MASTER.DAT through (twice when it is refused) and finds
// where, from a record to the end of the file, more records are out of
// place than in place; nothing when there is no such record. FileFailure
// when a read is refused.
std::optional<Misalignment> find_misalignment(int fd, const std::filesystem::path& path);

// The screen of the record test as the records go by: a failed record is
// drawn at once at the cursor; a passing one is drawn (names and number on
// row 2, "this is data written...." on row 19) when the next failure comes
// or draw() is called, so a long run of good records costs one drawing.
// The screen ends as if every record had been drawn in turn.
class RecordDisplay {
public:
    explicit RecordDisplay(Console& screen) : screen_(screen) {}
    void passed(std::int64_t number, std::string_view record);
    void failed(std::int64_t number, unsigned char code);
    // The partial record at the end of the file: its bytes, below the rest.
    void cut_off(std::int64_t number, std::size_t bytes);
    // Draws the passing record remembered, if any.
    void draw();

private:
    Console& screen_;
    std::array<char, 36> names_{};  // first and last name of the record remembered
    std::int64_t pending_ = 0;      // its number; 0: none
};

// What the record test made of MASTER.DAT's whole records.
struct CheckedRecords {
    // CORRECT.DAT: each passing record at its own record number, the slot of
    // a failed one as zero bytes, ending with the last record that passed.
    // A slot an earlier repair left (zero bytes only) stays a slot, not
    // counted again.
    std::string repaired;
    std::int64_t failed = 0;
};
// Tests every whole record of `master` in order and reports on the screen
// (RecordDisplay): a failed record with its first byte's code and its
// record number at the cursor, a passing one with its names and number on
// row 2. A partial record after the whole ones is a failed one too.
CheckedRecords check_records(std::string_view master, Console& screen);

}  // namespace px
