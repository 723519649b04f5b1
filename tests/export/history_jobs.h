// The whole-file jobs whose history the export reads, each run through its
// steps on a data folder as a clerk runs it, on the day given (MM-DD-YYYY).
// Each program in a source file of its own: their step types share names.
#pragma once

#include <filesystem>
#include <string>

namespace px::history_jobs {

// ZEROBAL clearing the accounts of these names.
void clear_balance(const std::filesystem::path& dir, const std::string& today,
                   const std::string& last, const std::string& first);
// PETALYX deleting the account of these names, a balance due or not.
void delete_account(const std::filesystem::path& dir, const std::string& today,
                    const std::string& last, const std::string& first);
// PETALYX's statement run, the statements not printed: the deleted
// accounts leave NAMES.DAT for DELETED.DAT.
void statement_run(const std::filesystem::path& dir, const std::string& today);
// ANNUVO with `typed` as the date of the last invoices.
void new_year(const std::filesystem::path& dir, const std::string& today, const std::string& typed);

}  // namespace px::history_jobs
