// DELETED.DAT, the accounts the statement run took out of NAMES.DAT: one
// record per account, appended in the same unit of work as the new
// NAMES.DAT and never rewritten, so the transactions of an account deleted
// in an earlier period are still known as its own, and a later job can
// read the accounts' history. A record is the account record as it stood
// when it was removed (its first name marked "*", its street "DELETE"),
// then the date of the run.
//
//   removed_account_record(marked_account, "03-31-1994")
//   // the 129 bytes of the account, then 03-31-1994: 139 bytes
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/records.h"

namespace px {

struct RemovedAccountRecord {
    std::string account, removed_on;

    static const RecordLayout<RemovedAccountRecord, 2> layout;
    static const std::size_t size;
    static const Field account_field, removed_on_field;
};

inline constexpr RecordLayout<RemovedAccountRecord, 2> RemovedAccountRecord::layout{{{
    {"account", AccountRecord::size, Justified::left, &RemovedAccountRecord::account},
    {"removed_on", 10, Justified::left, &RemovedAccountRecord::removed_on},
}}};
inline constexpr std::size_t RemovedAccountRecord::size = layout.size();
inline constexpr Field RemovedAccountRecord::account_field =
    layout.field(&RemovedAccountRecord::account);
inline constexpr Field RemovedAccountRecord::removed_on_field =
    layout.field(&RemovedAccountRecord::removed_on);

// The record of an account removed on `date` (MM-DD-YYYY).
std::string removed_account_record(std::string_view account_record, std::string_view date);

// DELETED.DAT as it is, to be written again with records after it: its
// bytes, a partial last record (a damaged file) filled out with blanks so
// that what follows stands at its places. "" when the file is missing.
// FileFailure when it is there and cannot be read.
std::string removed_accounts_so_far(const std::filesystem::path& data_dir);

}  // namespace px
