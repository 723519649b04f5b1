// The repair's record test, shared by VERIFAX, which drops what fails it,
// and by the lookup, which tells the card how many records of MASTER.DAT a
// repair would drop, so the two always count the same records.
//
//   passes_record_test("JOHN  ...")       // true: the first byte is "A" or above
//   is_damaged_record(" OHN  ...")        // true: a blank first; the repair drops it
//   is_dropped_record_place(zeros(132))   // true: where a repair dropped one; not damage
//
// A record of bytes of value 0 only is the place a repair left for a record
// it dropped: it held nothing, so it is not counted again. A partial record
// at the end of the file counts as one damaged record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace px {

// A record passes when the first byte of its first name is "A" (65) or
// above; every byte from 65 to 255 passes.
bool passes_record_test(std::string_view record);

// Bytes of value 0 only: the place a repair keeps for a record it dropped.
bool is_dropped_record_place(std::string_view record);

// A whole record that a repair drops and that held something.
inline bool is_damaged_record(std::string_view record) {
    return !passes_record_test(record) && !is_dropped_record_place(record);
}

// What a dropped record held, for the failure log: its names, date, amounts
// and description as stored, blanks trimmed, a field that is blank or that
// the bytes do not hold whole (a partial record) left out. Control bytes are
// made safe by the log line itself.
//   PATRICK / O'NEIL, 02-11-1994, charge 29.32, payment 0, "ROSES"
std::string dropped_record_text(std::string_view record);

// "MASTER.DAT HAS 2 DAMAGED RECORDS: RUN UTILITIES 7", for `file` as its
// name is shown; "" when `damaged` is 0.
std::string damaged_records_notice(std::string_view file, std::int64_t damaged);

}  // namespace px
