// The files of the data folder, named once: every program, screen and test
// takes a file's name from here. A file is found without regard to case,
// so a folder copied from another machine ("names.dat") still works.
//
//   platform.data_file(accounts_file)   // <data>/NAMES.DAT, or <data>/names.dat
//                                       // when the folder has it so
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace px {

inline constexpr const char* accounts_file = "NAMES.DAT";          // one AccountRecord per account
inline constexpr const char* transactions_file = "MASTER.DAT";     // one TransactionRecord each
inline constexpr const char* shop_settings_file = "CONFIG.DAT";    // the shop's six settings
inline constexpr const char* statement_date_file = "INVDATE.DAT";  // date of the last statements
inline constexpr const char* print_order_file = "PRTNDX.DAT";      // the statement run's order
inline constexpr const char* sorted_accounts_file = "NAMES2.DAT";  // NAMES.DAT in print order
inline constexpr const char* deleted_accounts_file = "DELETED.DAT";  // accounts the run removed
inline constexpr const char* cleared_records_file = "CLEARED.DAT";   // what clearings took
inline constexpr const char* repaired_transactions_file = "CORRECT.DAT";  // the repair's copy
inline constexpr const char* old_transactions_file = "MASTER.OLD";   // MASTER.DAT before a repair
inline constexpr const char* install_settings_file = "PETALYX.INI";  // codes, printer, drives
inline constexpr const char* folder_lock_file = "PETALYX.LCK";       // who holds the folder
inline constexpr const char* journal_file = "PETALYX.JNL";           // a transaction being written
inline constexpr const char* failure_log_file = "PETALYX.LOG";
inline constexpr const char* file_set_record =
    "PETALYX.SET";  // a set of copies being put in place        // failures the shop saw
inline constexpr const char* delivered_printer_file = "PRINTER.TXT";  // the delivered printer

// Every name above, for a job that must leave the shop's own files alone.
std::span<const char* const> shop_file_names();

// Finds a file in a folder without regard to case; a file not there yet
// gets the upper-case name.
std::filesystem::path find_data_file(const std::filesystem::path& dir, std::string_view name);

}  // namespace px
