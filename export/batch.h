// PETALYX's batch commands: what its command line asks for, and the jobs
// that answer it without the terminal. Each reads the data folder under the
// shared hold (no program of the shop writes meanwhile) and writes no data
// file.
//
//   petalyx --check --data /srv/shop      # 0 clean, 1 problems, 2 usage, 3 in use
//   petalyx --report aging --as-of 03-31-1994 --format csv [--csv-dialect excel]
//   petalyx --export ledger --output shop.journal
//
// A data check of a folder whose account SMITH JOHN stores 26 but whose
// transactions give 30 prints, on standard output,
//
//   NAMES.DAT record 1, SMITH JOHN: the stored balance is 26.00, its transactions give 30.00
//   1 problem in /srv/shop
//
// and ends with status 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/export.h"
#include "store/records.h"

namespace px {

// Exit statuses of the batch commands.
inline constexpr int batch_ok = 0;
inline constexpr int batch_failed = 1;  // problems found, or the job could not be done
inline constexpr int batch_usage = 2;
inline constexpr int batch_in_use = 3;  // --check and --report: another terminal holds the folder

// What the options ask for. `options` are the options as the command line
// gave them, by full name and value: {{"--check", ""}, {"--data", "shop"}}.
struct BatchCommand {
    enum class Kind { terminal, export_books, check, aging_report, usage_error };
    enum class ReportFormat { text, csv };
    Kind kind = Kind::terminal;
    std::filesystem::path data_dir = ".";
    bool data_given = false;
    exporting::Options export_options;  // export_books
    std::optional<std::string> as_of;   // aging_report: MM-DD-YYYY, today when not given
    ReportFormat report_format = ReportFormat::text;
    std::string error;  // usage_error: why
};
BatchCommand batch_command_of(const std::vector<std::pair<std::string, std::string>>& options);

// Runs a batch command (not terminal or usage_error); the exit status.
int run_batch_command(const BatchCommand& command);

// How a batch job that reads the shop begins: the data folder is there; it
// is held shared beside the terminals, so their writes wait for the job's
// reads (a job that has the shop alone refuses it, a folder that cannot be
// locked is a warning); and, for a job that needs the two files to agree,
// no transaction is cut off. Its messages begin "petalyx --COMMAND: ".
struct BatchRead {
    const char* command;        // "export"
    const char* when_in_use;    // what to do then: "try again when that program has ended"
    int in_use_status;          // the exit status then
    const char* after_cut_off;  // "then export"; none: the job reads the files as they are
    // The exit status when the data folder is not there: --check's 1 means
    // problems found in the data, so a wrong --data is its usage error (2).
    int no_folder_status = batch_failed;
};
// The exit status to end with when the job cannot begin; none when it may.
std::optional<int> begin_batch_read(const std::filesystem::path& data_dir, const BatchRead& job);

// A data file a batch job reads (not open when it is missing), a partial
// last record warned of on standard error, as warn_partial_record says.
// Failure when it is there and cannot be read.
RecordFile open_batch_file(const BatchRead& job, const std::filesystem::path& file,
                           std::size_t record_size);
// "petalyx --report: warning: MASTER.DAT ends in 3 bytes that are not a whole
// record; they are not counted" (`left_out` "counted"), when the file ends so.
void warn_partial_record(const char* command, const RecordFile& file, const char* left_out);
// The same for a file read and closed before its warnings are said: its
// name and the bytes past its last whole record.
void warn_partial_bytes(const char* command, const std::string& name, std::size_t bytes,
                        const char* left_out);

// What a batch job writes to standard output, gathered in text() and written
// 64 KiB at a time as written() is called; finish() writes the rest. A
// failure to write is said once, "petalyx --check: cannot write standard
// output", and finish() is then false.
class BatchOutput {
public:
    explicit BatchOutput(const BatchRead& job) : command_(job.command) {}
    std::string& text() { return text_; }
    void written() {
        if (text_.size() >= (64u << 10)) write();
    }
    bool finish();

private:
    void write();
    const char* command_;
    std::string text_;
    bool failed_ = false;
};

// The export of the books (export/command.cpp).
int run_export(const exporting::Options& options);

// ---------------------------------------------------------------------------
// The data check

// One thing the check found. `order` sorts the findings: NAMES.DAT's by
// record, then MASTER.DAT's, then the folder's, then the year kept last's.
struct Finding {
    int file = 0;  // 0 NAMES.DAT, 1 MASTER.DAT, 2 the folder, 3 MASTER.<year>
    std::int64_t record = 0;
    std::string text;     // the whole line
    bool problem = true;  // false: a note that does not make the folder unclean
};
struct CheckResult {
    std::vector<Finding> findings;  // in order
    std::int64_t accounts = 0, transactions = 0;
    std::size_t problems() const;
};

// Reads the two data files and the folder and finds, without changing
// anything:
// - an account whose stored balance differs, to the cent as the card shows
//   both, from its transactions added up as the card adds them; a
//   transaction is the account's when its stored last and first name
//   fields equal the account's whole fields, exact case (an account marked
//   deleted owes nothing, as on the card, and is not compared);
// - an account with the same names as an earlier one;
// - a transaction whose names match no account (nor a deleted account's
//   old names);
// - a damaged record: an amount that is not a number or out of range, a
//   transaction date that is not a calendar date, bytes of value 0 in a
//   text field, a transaction whose first name begins below "A" (which the
//   repair drops), an account record of bytes of value 0 only;
// - a misaligned transaction record: its date found a few bytes off its
//   place, as after a byte lost or added earlier in the file;
// - a partial last record, a left journal, a stale temporary file.
// A transaction record of bytes of value 0 only (a place a repair left
// empty) is a note. A data file that cannot be read is a problem.
// MASTER.DAT is read in ranges of at least `least_range` records on
// threads of their own; the findings are those of one pass whatever the
// ranges.
CheckResult check_data_folder(const std::filesystem::path& data_dir,
                              std::int64_t least_range = 1 << 16);

// `petalyx --check`: the findings on standard output, one a line, then a
// summary line; the exit status.
int run_check(const std::filesystem::path& data_dir);

// ---------------------------------------------------------------------------
// The aging report

// One account's balance by the age of its charges on the report's day:
// current (0 to 30 days), 31 to 60, 61 to 90 and over 90 days, in cents.
struct AgingLine {
    std::int64_t record = 0;            // in NAMES.DAT
    std::string last_name, first_name;  // as stored
    std::int64_t buckets[4] = {0, 0, 0, 0};
    std::int64_t balance = 0;  // the statement's balance, to the cent as it prints it
};
struct AgingReport {
    std::vector<AgingLine> lines;
    std::int64_t totals[4] = {0, 0, 0, 0};
    std::int64_t total_balance = 0;  // the lines' balances added up
    // The run summary's TOTAL BALANCES DUE: the same balances' cents added
    // as the statement run adds them.
    std::int64_t run_total_due = 0;
    std::size_t accounts = 0;  // the lines made, kept or not
};

// The accounts the statement printing bills (a stored balance that neither
// reads as 0 nor begins with "-", not marked deleted), in NAMES.DAT order,
// each with its statement balance split by age: its charges (an order's,
// a brought-forward balance, a payment taken back) dated by their records,
// what it paid (payments, amounts paid with orders, credits) applied to
// the oldest charges first. A record whose date cannot be read is dated as
// the record before it. The buckets add up to the balance: what the
// rounding of single amounts leaves (a cent or so) goes to the newest
// charges, and a credit left over to the current bucket. The text shows
// the run summary's total as well when it differs. Failure naming
// the record when an amount is out of range, as the printing would stop.
// The transactions are read in ranges of at least `least_range` records on
// threads of their own, in the memory of the accounts only; the report is
// that of one pass whatever the ranges.
// With `last_year`, the MASTER.<year> the new-year rebuild filed away last,
// a balance brought forward is aged by the charges that year leaves unpaid,
// at their own dates (its payments paying its oldest charges first), where
// that year's transactions of the account's names give the balance brought
// forward to the cent; otherwise, and without it, as a charge of its date.
AgingReport aging_report(const RecordFile& accounts, const RecordFile& transactions,
                         std::string_view as_of, std::int64_t least_range = 1 << 16,
                         const RecordFile* last_year = nullptr);

// MASTER.<year> of the year the folder keeps last, open to read; not open
// when it keeps none. Failure when it is there and cannot be read.
RecordFile kept_year_transactions(const std::filesystem::path& data_dir);

// The days from the first MM-DD-YYYY date to the second; nothing when
// either is not a calendar date.
std::optional<std::int64_t> days_between(std::string_view from, std::string_view to);

std::string aging_text(const AgingReport& report, std::string_view as_of);
// One row per account, keyed by its names (the record number is its place
// in NAMES.DAT, which a statement run changes); the names guarded as every
// CSV text is.
std::string aging_csv(const AgingReport& report,
                      exporting::CsvDialect dialect = exporting::CsvDialect::rfc4180);

// `petalyx --report aging`: the report on standard output; the exit status.
int run_aging_report(const std::filesystem::path& data_dir, std::string_view as_of,
                     BatchCommand::ReportFormat format,
                     exporting::CsvDialect dialect = exporting::CsvDialect::rfc4180);

}  // namespace px
