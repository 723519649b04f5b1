// The shop's kept history: what a whole-file job takes out of the data
// files, kept in the data folder in the same unit of work as the job's
// new files, so that nothing a job overwrote is lost to the books.
//
//   CLEARED.DAT    every record a clearing changed, as it stood before,
//                  with its file, its record number and the clearing's date
//   MASTER.1994    the year's MASTER.DAT as the new-year rebuild found it
//   CLEARED.1994   CLEARED.DAT of that year, filed beside it
//   DELETED.DAT    the accounts the statement run removed (removed_accounts.h)
//
// A cleared record, 153 bytes:
//   cleared_record('T', 12, wreath_record, "03-15-1994")
//   // "T", "        12", the 132 bytes as they were, "03-15-1994"
// An account record (129 bytes) is followed by 3 blanks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace px {

class FileReplacement;

struct ClearedRecord {
    std::string kind, number, record, cleared_on;

    // The file a record came from.
    static constexpr char transaction = 'T';  // MASTER.DAT
    static constexpr char account = 'A';      // NAMES.DAT

    static const RecordLayout<ClearedRecord, 4> layout;
    static const std::size_t size;
    static const Field kind_field, number_field, record_field, cleared_on_field;
};

inline constexpr RecordLayout<ClearedRecord, 4> ClearedRecord::layout{{{
    {"kind", 1, Justified::left, &ClearedRecord::kind},
    {"number", 10, Justified::by_writer, &ClearedRecord::number},
    {"record", TransactionRecord::size, Justified::left, &ClearedRecord::record},
    {"cleared_on", 10, Justified::left, &ClearedRecord::cleared_on},
}}};
inline constexpr std::size_t ClearedRecord::size = layout.size();
inline constexpr Field ClearedRecord::kind_field = layout.field(&ClearedRecord::kind);
inline constexpr Field ClearedRecord::number_field = layout.field(&ClearedRecord::number);
inline constexpr Field ClearedRecord::record_field = layout.field(&ClearedRecord::record);
inline constexpr Field ClearedRecord::cleared_on_field = layout.field(&ClearedRecord::cleared_on);

// Appends the cleared record of `record` (record number `number` of the
// file `kind` names), cleared on `date` (MM-DD-YYYY), to `out`.
void append_cleared_record(std::string& out, char kind, std::int64_t number,
                           std::string_view record, std::string_view date);

// Starts a history file's new copy with what it holds so far: its bytes, a
// partial last record (a damaged file) filled out with blanks so that what
// follows stands at its places. Nothing when the file is missing.
// FileFailure when it is there and cannot be read.
void copy_history_so_far(FileReplacement& to, const std::filesystem::path& file,
                         std::size_t record_size);

// The name suffix a year's archive takes: "1994", or "1994.2", "1994.3"
// when a file of that year is there already under any of `bases`
// ("MASTER", "CLEARED"), so no archive is ever written over.
std::string year_archive_suffix(const std::filesystem::path& data_dir, int year,
                                const std::vector<std::string>& bases);

// A year the new-year rebuild filed away: MASTER.<suffix>, and CLEARED.<suffix>
// when that year had clearings (an empty path when not).
struct KeptYear {
    int year = 0;
    int number = 1;  // 2 for MASTER.1994.2, a second rebuild of one year
    std::filesystem::path transactions, cleared;
};

// The years kept in `data_dir`, oldest first (by year, then number), found
// without regard to case: "master.1994" is the year 1994. Names that are not
// a year's archive (MASTER.OLD, MASTER.BAK, MASTER.19) are not years.
//   kept_years(dir)   // {1993, 1, MASTER.1993, ""}, {1994, 1, MASTER.1994, CLEARED.1994}
std::vector<KeptYear> kept_years(const std::filesystem::path& data_dir);

}  // namespace px
