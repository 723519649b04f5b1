// What a printed statement of account looks like: the head, the order and
// payment lines, the foot and the run summary, and the sums behind them.
// The month-end printing and anything that has to reproduce its bytes use
// these same pieces.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/textio.h"
#include "store/account_sums.h"
#include "store/files.h"
#include "store/records.h"

namespace px {

// The shop lines at the top of every statement.
struct StatementHead {
    std::string business_name;
    std::string business_street;
    std::string business_city_state_zip;
    std::string business_phone;
    // The days the shop gives to pay a mailed (PDF) statement; 0: none said.
    int payment_terms_days = 0;
};

// What a statement to be mailed (a destination that makes documents)
// shows below its balance, and nothing else does: the balance by the age
// of its charges as the aging report splits it (current, 31-60, 61-90 and
// over 90 days, in cents), and the day to pay by. Either may be missing.
struct StatementReminder {
    std::optional<std::array<std::int64_t, 4>> aging;
    std::string pay_by;  // MM-DD-YYYY, or empty
};

// The day `days` after a MM-DD-YYYY date, in that form; empty when the
// date is not a calendar date.
//   date_after("03-15-1994", 30) == "04-14-1994"
std::string date_after(std::string_view date, int days);

// The customer as a statement names it at the top of its pages: the first
// and last name as stored, their blanks trimmed ("JOHN SMITH").
std::string statement_customer(std::string_view account_record);

// The line count of a page: the head leaves it at 18, and a page is full
// once it reaches 42.
inline constexpr int head_line_count = 18;
inline constexpr int page_line_count = 42;

// The start column of a centred head line: (79 - length) / 2, halves to
// the even neighbour, never left of column 1.
int centring_column(std::size_t length);

// The parts of a transaction record that a statement uses.
struct StatementEntry {
    enum class Kind : std::uint8_t { order, payment, cleared };
    Kind kind = Kind::order;
    // Each amount as its line prints it: the charge read in double
    // precision, the others in single, rounded to the cent.
    Money charge, tax, delivery, payment;
    float quantity = 0;
    std::array<char, TransactionRecord::description_field.width> description{};
    std::array<char, TransactionRecord::date_field.width> date{};
};
// An amount of 10^14 dollars or more is an overflow (the printing names
// such a record before it reads one).
StatementEntry read_statement_entry(std::string_view transaction_record);

// The sums of one statement: the cents its lines print, added exactly.
struct StatementSums : StatementAmounts {
    void add(const StatementEntry& entry) {
        StatementAmounts::add(entry.charge, entry.tax, entry.delivery, entry.payment);
    }
};

struct RunTotals {
    Money balances_due, paid_in, taxes_collected, service_charges;
    void add(const StatementSums& sums);
    bool operator==(const RunTotals&) const = default;
};

// The name bytes by which a transaction belongs to an account: last name
// then first name, whole fields.
using NamePair =
    std::array<char, AccountRecord::last_name_field.width + AccountRecord::first_name_field.width>;
NamePair account_names(std::string_view account_record);
NamePair transaction_names(std::string_view transaction_record);

// The names under which a destination that keeps documents apart files a
// statement and the run totals: "SMITH_JOHN_03-15-1994" (last and first
// name as stored, their blanks trimmed, then the date) and
// "RUN_TOTALS_03-15-1994"; with the time of the run ("14:05:09") after the
// date, "SMITH_JOHN_03-15-1994_140509", so a run's files never take the
// names of an earlier run's of the same day.
std::string statement_document_name(std::string_view account_record, std::string_view today,
                                    std::string_view time = {});
std::string run_totals_document_name(std::string_view today, std::string_view time = {});

// The billed accounts of a run with their own transaction records, found
// in two passes over the transaction file: the first counts each account's
// records, which cuts the accounts in print order into groups whose
// records fit the memory, and the second marks every record with its
// group in one byte. The records are read back from the file itself, a
// group at a time in file order, as the statements print (the run holds
// the shop alone, so the file stays as it was read): nothing is written
// beside it, and memory grows with the accounts and one byte a record, not
// with what the records hold.
//   StatementRecords records = gather_statements(accounts, transactions);
//   for (const auto& account : records.billed) {
//       std::string_view record = records.account_record(account);
//       records.each_own(account.list, [&](std::string_view record, bool last_of_file) {...});
//   }
// Memory for the records read back at once: the records of the accounts
// next in print order, in two groups of half of it each (one printed while
// the next is read). A file that would need more groups than one byte can
// name has its groups made larger, up to about two 128ths of the file
// each. A group's records are read in file order, those close together in
// one read; in a file of many records on a few threads, the next group
// while this one prints.
inline constexpr std::size_t statement_waiting_memory = 8 << 20;
// From this many records in the transaction file the records are read back
// on threads of their own (below it, on the printing thread, at its turn).
inline constexpr std::int64_t statement_threaded_from = 1 << 16;

class StatementNames;

class StatementRecords {
public:
    struct Billed {
        std::int64_t number;  // the account record's, from 1
        std::uint32_t list;   // its name pair's list (two accounts of the same names share one)
    };
    std::vector<Billed> billed;  // accounts with a balance, in record order

    // A billed account's record, read back from the account file as the
    // statements print (not held for the run); valid until the next call.
    // Called in the accounts' order, it reads the file ahead in blocks.
    std::string_view account_record(const Billed& account);
    // The own records of a list in file order; `last_of_file` for the
    // transaction file's last whole record. Called for the billed accounts
    // in their order, each list's records come from memory read ahead;
    // otherwise they are read on the spot.
    void each_own(std::uint32_t list,
                  const std::function<void(std::string_view record, bool last_of_file)>& visit);

    // The groups the billed accounts were cut into (for the tests of their
    // boundaries).
    std::size_t group_count() const { return plans_.size(); }

private:
    friend StatementRecords gather_statements(
        const RecordFile&, const RecordFile&,
        const std::function<void(std::int64_t, std::string_view)>&, std::size_t);
    StatementRecords(const RecordFile& transactions, std::size_t waiting_memory);

    static constexpr std::uint32_t no_group = 0xFFFFFFFF;
    struct List {
        std::int64_t count = 0;
        std::int64_t last_number = 0;      // its last record's
        std::uint32_t group = no_group;    // the group that reads it back
        std::uint32_t at = 0;              // where it starts in its group (a record count)
        std::uint32_t filled[2] = {0, 0};  // records placed so far in each slot
    };
    // The accounts billed[from, end) whose records are read back together;
    // `alone`: one account's records, more than a group holds, read on the
    // spot as it prints.
    struct Plan {
        std::size_t from = 0, end = 0;
        std::int64_t records = 0;
        std::int64_t first = 0, last = 0;  // its first and last record's numbers
        bool alone = false;
    };
    // A planned group read into memory: its records in file order, and
    // which of them each of its lists owns, list by list.
    struct Group {
        std::size_t plan = static_cast<std::size_t>(-1);  // none
        std::string bytes;
        std::vector<std::int64_t> numbers;  // each record's, in file order
        std::vector<std::uint32_t> order;   // indexes into `bytes`, list by list
        std::future<void> loading;          // the reads, when on another thread
    };
    // Cuts the billed accounts into groups of at most `group_bytes` each;
    // false when that needs more groups than a byte names.
    bool plan_groups(std::size_t group_bytes);
    // The numbers of the records of a planned group, in file order.
    void numbers_of(std::size_t plan, std::vector<std::int64_t>& numbers) const;
    // Makes the room for a planned group's records (on the printing thread).
    void prepare_group(Group& group, std::size_t plan);
    // Reads a planned group's records (on up to readers_ threads) and puts
    // them in list order.
    void read_group(Group& group);
    // What each reading thread reads at most at once.
    static constexpr std::size_t piece_read_bytes = 256 << 10;
    // The record-by-record reading of a list not read ahead.
    void read_on_the_spot(std::uint32_t list,
                          const std::function<void(std::string_view, bool)>& visit);
    void wait_for(Group& group);
    void start_group(std::size_t plan);

    const RecordFile* accounts_ = nullptr;
    std::string account_block_;  // account records from account_block_first_ on
    std::int64_t account_block_first_ = 0;
    const RecordFile* transactions_;
    std::int64_t last_record_ = 0;  // the file's last whole record when gathered
    std::size_t read_bytes_ = 0;
    std::shared_ptr<const StatementNames> names_;  // each list's name pair
    std::vector<List> lists_;
    std::vector<Plan> plans_;
    // Each record's group, from 1 (0: no billed account's).
    std::vector<std::uint8_t> record_groups_;
    mutable std::string buffer_;                      // the printing thread's reads
    mutable std::vector<std::string> piece_buffers_;  // each reading thread's
    std::size_t group_memory_ = 0;                    // for each of the two groups
    unsigned readers_ = 1;         // threads that read a group; 1: the printing one, at its turn
    std::size_t next_billed_ = 0;  // the billed account printed next
    std::size_t plan_ = 0;         // the group of the account printed last
    Group groups_[2];              // a plan's group is in slot (plan % 2)
};
// `check` sees every own record once, in file order, before anything is
// printed (a record whose amounts cannot be used stops the run there).
StatementRecords gather_statements(
    const RecordFile& accounts, const RecordFile& transactions,
    const std::function<void(std::int64_t number, std::string_view record)>& check = {},
    std::size_t waiting_memory = statement_waiting_memory);

void print_statement_head(PrinterOut& out, const StatementHead& head, std::string_view today,
                          std::string_view account_record);
// One line for an order or a payment; a cleared record prints nothing.
// True when a line was printed.
bool print_statement_line(PrinterOut& out, const StatementEntry& entry);
// The foot and the form feed that ends the statement; the reminder's lines
// before the form feed when there is one.
void print_statement_foot(PrinterOut& out, const StatementSums& sums,
                          const StatementReminder* reminder = nullptr);
// The page of run totals, ended by a form feed.
void print_run_summary(PrinterOut& out, const RunTotals& totals, std::string_view today);

// The statements of a run, one for every account with a balance in record
// order of the account file, listing its transactions in file order; the
// whole records of a damaged transaction file are listed and the foot
// follows the last whole one. `each_statement` runs after every head;
// `time` goes into the documents' names (statement_document_name).
// Reads the account file once to find the billed accounts and once more as
// they print, the transaction file twice before the printing and its
// accounts' records again as they print. Returns the run totals (the
// summary is not printed).
// On a destination that makes documents (PDF) every statement's pages are
// marked with the shop's and the customer's names and it ends with its
// reminder (the aging report's split of its balance, read in one more pass
// over the transactions, and the pay-by day of the head's terms).
RunTotals print_account_statements(PrinterOut& out, const RecordFile& accounts,
                                   const RecordFile& transactions, const StatementHead& head,
                                   std::string_view today,
                                   const std::function<void()>& each_statement = {},
                                   std::size_t waiting_memory = statement_waiting_memory,
                                   std::string_view time = {});

}  // namespace px
