// The shop's books for other programs: `petalyx --export FORMAT` writes the
// transactions as a plain-text accounting journal (read by ledger and
// hledger) or the records of NAMES.DAT and MASTER.DAT as CSV. It reads the
// data files only, never starts the terminal and never writes a data file.
//
//   petalyx --export ledger --output shop.journal
//   petalyx --export csv-transactions --data /mnt/shop > master.csv
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace px {

class RecordFile;
struct AccountRecord;
struct TransactionRecord;

namespace exporting {

enum class Format { ledger, csv_accounts, csv_transactions };

// How the CSV files are written. Both guard every text field that a
// spreadsheet would run as a formula (it begins with "=", "+", "-", "@", a
// tab or a carriage return) with a leading apostrophe; a number column
// holds a number only (digits, a point, a leading minus) and is never
// guarded. `rfc4180`: UTF-8 without a mark, dates as stored. `excel`, for
// a spreadsheet's own import: a UTF-8 byte-order mark first, dates that
// can be read as YYYY-MM-DD, and a text of digits that a spreadsheet would
// turn into another number (a leading zero, as ZIP 02134, or more than 15
// digits) written as the text formula ="02134", the one formula the export
// ever writes, never from anything but digits.
enum class CsvDialect { rfc4180, excel };
// "rfc4180", "excel".
std::optional<CsvDialect> csv_dialect_named(std::string_view name);

// What `petalyx --export` is asked (export/batch.h runs it): exit status 0
// done, 1 the data could not be read or the output not written, 2 a usage
// error.
struct Options {
    Format format = Format::ledger;
    std::filesystem::path data_dir = ".";
    std::optional<std::filesystem::path> output;  // standard output when empty
    CsvDialect csv_dialect = CsvDialect::rfc4180;
    // The file the shop's printer setting appends its jobs to (file:PATH),
    // which an export must not write over either; empty for any other.
    std::filesystem::path printer_file;
    // Where the journal takes a balance a clearing took off the books.
    std::string write_off_account = "Expenses:Bad Debts";
};
// "ledger", "csv-accounts", "csv-transactions".
std::optional<Format> format_named(std::string_view name);

// An amount field read with the text-to-number rule. A field that is not a
// number from end to end ("12X4", "-", a number cut inside its exponent) is
// `not_a_number` and keeps the value its leading characters give, as every
// reader of the shop takes it; one beyond any shop's money (not finite, or
// 10^14 dollars or more, where the cent is past 16 digits) is `out_of_range`.
// A blank field and the unfilled (zero-byte) fields of a brought-forward
// record read as 0.
struct Amount {
    enum class Status { ok, not_a_number, out_of_range } status = Status::ok;
    double value = 0;
    bool ok() const { return status == Status::ok; }
};
Amount read_amount(std::string_view field);

// The amount in cents as the shop rounds it (round_money, text/money.h): the
// value taken to 16 significant digits, then rounded half away from zero to
// the cent, so a statement's figure and the journal's agree. 0 when out of
// range.
std::int64_t cents_of(const Amount& amount);
// The same for an amount the shop holds in single precision: the value
// taken to single first, so 38.245 is 38.24 as a statement prints it.
std::int64_t cents_of_single(const Amount& amount);
// "$26.00", "$-10.50", "$0.00".
std::string money_text(std::int64_t cents);
void append_money(std::string& out, std::int64_t cents);
// Appends the digits of a whole number (a record number) to the output.
void append_number(std::string& out, std::int64_t n);

// A stored date MM-DD-YYYY (or MM/DD/YYYY, as a brought-forward date may be
// typed) as YYYY-MM-DD; nothing when it is not a calendar date of the
// years 1900 to 9999.
std::optional<std::string> journal_date(std::string_view field);

// The receivable account of a customer, "Assets:Receivable:<last> <first>".
// The mapping is a function of the stored names alone and never merges two
// of them: trailing blanks (the field's padding) are dropped; blanks inside
// the last name become "_", so the first blank always separates the names;
// a colon, semicolon, tilde, zero byte, byte 255, an "_" in the last name and
// a leading or second blank in the first name are written "~XX" (the byte in
// hex); an empty name is "~"; control bytes show as their PC glyphs and the
// rest of CP437 as its Unicode character.
std::string receivable_account(std::string_view stored_last, std::string_view stored_first);
void append_receivable_account(std::string& out, std::string_view stored_last,
                               std::string_view stored_first);

// Stored text for an entry's description or a comment: CP437 in UTF-8,
// control bytes as their PC glyphs, a zero byte as a blank, ";" (which would
// start a comment) as ",", blanks trimmed at both ends.
std::string journal_text(std::string_view cp437);
void append_journal_text(std::string& out, std::string_view cp437);

// A stored text field for CSV or a message: UTF-8, control bytes (ESC, BEL,
// a line end) and byte 127 as their PC glyphs as the journal shows them,
// never raw; zero bytes dropped, trailing blanks trimmed.
std::string display_text(std::string_view cp437);
void append_display_text(std::string& out, std::string_view cp437);
// One CSV field: quoted (quotes doubled) when it holds a comma, a quote, a
// carriage return or a line feed.
std::string csv_field(std::string_view utf8);
void append_csv_field(std::string& out, std::string_view utf8);
// A stored text as a CSV field in the dialect: its display text, guarded
// against a spreadsheet's formulas, then quoted when it must be.
//   "=HYPERLINK(...)" gives '=HYPERLINK(...)   "-5 OFF" gives '-5 OFF
std::string csv_text(std::string_view cp437, CsvDialect dialect = CsvDialect::rfc4180);
// A decimal number for CSV: the shortest digits that give the value back,
// no exponent ("22.05", "-3", "0.1665"); empty for a value that is not finite.
std::string decimal_text(double value);
void append_decimal_text(std::string& out, double value);

// What a transaction record is, told by the start of its description: "PAY"
// a payment, "CLEARED" (or a blank description with no amounts, as a
// clear-all leaves it) a cleared record, "Bal. Brougt. Fwd." a balance
// brought forward, anything else an order.
enum class Kind { order, payment, brought_forward, cleared };
Kind kind_of(std::string_view transaction_record);
std::string_view kind_name(Kind kind);

// The writers' own forms of the texts above: written at `p` without
// allocating, each returns the end. Room: 24 bytes for a number or money,
// 3 per stored byte for a text (each may be a glyph of 3 bytes in UTF-8),
// 400 for a decimal number, 10 for a date (false when it is none).
inline char* put_number(char* p, std::int64_t n) {
    return std::to_chars(p, p + 24, n).ptr;
}
inline char* put_money(char* p, std::int64_t cents) {
    *p++ = '$';
    if (cents < 0) *p++ = '-';
    const std::uint64_t magnitude =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    p = std::to_chars(p, p + 24, magnitude / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + magnitude % 100 / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}
char* put_journal_text(char* p, std::string_view cp437);
char* put_display_text(char* p, std::string_view cp437);
char* put_csv_field(char* p, std::string_view utf8);  // room: twice the text and 2
char* put_decimal_text(char* p, double value);
bool put_journal_date(std::string_view field, char* iso);

// The records the export had to mark (a date or an amount that cannot be
// read): how many, and the numbers of the first ones in file order, as the
// warning names them. The memory stays the same however many are marked (a
// file of bytes of value 0 marks every record).
class Marked {
public:
    static constexpr std::size_t kept = 20;
    Marked() = default;
    Marked(std::initializer_list<std::int64_t> numbers) {
        for (std::int64_t n : numbers) push_back(n);
    }
    void push_back(std::int64_t number) {
        keep(number);
        ++count_;
    }
    // Those marked in another piece of the file (written there in any order).
    void append(const Marked& other) {
        for (std::int64_t n : other.first_) keep(n);
        count_ += other.count_;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The lowest numbers marked, at most `kept`, in file order.
    const std::vector<std::int64_t>& first() const { return first_; }
    bool operator==(const Marked&) const = default;

private:
    void keep(std::int64_t number) {
        const auto at = std::upper_bound(first_.begin(), first_.end(), number);
        if (first_.size() < kept) {
            first_.insert(at, number);
        } else if (at != first_.end()) {
            first_.insert(at, number);
            first_.pop_back();
        }
    }

    std::vector<std::int64_t> first_;
    std::size_t count_ = 0;
};

// A record written away from its place in the file: its number, the record
// it is written before (0: after the last), its order among the others
// written there (lowest first) and what the records before it in the file
// carry on to it.
template <class Carry>
struct Moved {
    std::int64_t number = 0;
    std::int64_t before = 0;
    std::uint32_t order = 0;
    Carry carry{};
};
// The records out of their place: `taken_out` their numbers in file order,
// `put_in` the same records as they are written (by the record they go
// before, the last place last, then by their order).
template <class Carry>
struct Moves {
    std::vector<std::int64_t> taken_out;
    std::vector<Moved<Carry>> put_in;
    bool empty() const { return taken_out.empty(); }
};

// How the journal's plan reads the file (JournalWriter::plan).
struct JournalPlanSizes {
    std::size_t piece_bytes = 128 << 10;  // read on worker threads in pieces of these
    std::size_t most_moved = 1 << 16;     // more out of order: written by dates
};

// The records of MASTER.DAT that a clearing changed in place, as they
// stood before it (kept in CLEARED.DAT): the journal writes each of them
// as it was, so a clearing never changes an entry already exported. A kept
// record is used only while the record at its number still has its names
// (a later new year has not replaced the file), the first kept of a number
// being the record as it was entered.
class ClearedRecords {
public:
    // CLEARED.DAT of the data folder; none when it is missing. FileFailure
    // when it is there and cannot be read.
    static ClearedRecords read(const std::filesystem::path& data_dir);
    // The same of a kept year's CLEARED.<year>; none for an empty path.
    static ClearedRecords read_file(const std::filesystem::path& path);
    // What record `number` (stored as `stored`) is written as.
    std::string_view as_entered(std::int64_t number, std::string_view stored) const;
    bool empty() const { return numbers_.empty(); }

    // Each account balance a clearing set to zero: the day (YYYY-MM-DD),
    // the customer's receivable account and the balance as the card held
    // it, in cents; by date, in the order cleared. A zero balance is none.
    struct WriteOff {
        std::string date, receivable;
        std::int64_t cents = 0;
    };
    const std::vector<WriteOff>& write_offs() const { return write_offs_; }

private:
    std::vector<std::int64_t> numbers_;  // ascending
    std::string records_;                // the record of each, in that order
    std::vector<WriteOff> write_offs_;
};

// The journal's entries with the clearings' write-offs among them: each on
// the day of its clearing, after the entries of that day, taking the
// cleared balance off the customer's receivable to the write-off account.
//   2026-03-15 balance cleared
//       Expenses:Bad Debts                          $26.00
//       Assets:Receivable:SMITH JOHN               $-26.00
class WriteOffMerge {
public:
    using WriteText = std::function<void(std::span<const std::string_view>)>;
    // `at_entry`: the text begins with an entry (a later year's file), not
    // with the head.
    WriteOffMerge(const std::vector<ClearedRecords::WriteOff>& write_offs, std::string_view account,
                  WriteText write, bool at_entry = false);
    // Journal text in order, whole entries, the head first.
    void write(std::span<const std::string_view> text);
    // The write-offs dated after the last entry.
    void finish();

private:
    void write_due(std::string_view before_date);
    const std::vector<ClearedRecords::WriteOff>& write_offs_;
    std::string account_;
    WriteText write_;
    std::size_t next_ = 0;
    bool after_blank_line_ = false;
    std::string entries_;
};
// The kept records the journal's writers use (none until set).
void use_cleared_records(const ClearedRecords* kept);

// The turn of a kept year (MASTER.<year>) into the file the new-year
// rebuild made of it, on the date of its brought-forward records: each
// customer's closing balance of the year (its entries less its clearings'
// write-offs) leaves the receivable, to the opening balances when the next
// file brings the customer forward (its brought-forward entry opens it
// again, so the receivable is counted once and equity nets to nothing),
// else to the write-off account (a deleted account's balance, which the
// rebuild does not carry). A zero balance gives no entry.
//   2027-01-04 balance carried forward
//       Equity:Opening Balances                     $15.94
//       Assets:Receivable:SMITH JOHN                $-15.94
//
//   2027-01-04 balance not carried forward
//       Expenses:Bad Debts                          $10.00
//       Assets:Receivable:JONES ANN                 $-10.00
struct YearTurn {
    struct Balance {
        std::string receivable;
        std::int64_t cents = 0;
    };
    std::string date;                           // YYYY-MM-DD
    std::vector<Balance> carried, not_carried;  // by account
    bool empty() const { return carried.empty() && not_carried.empty(); }
};
YearTurn year_turn(const RecordFile& year, const ClearedRecords& year_kept, const RecordFile& next,
                   const ClearedRecords& next_kept);
// The turn's entries, carried balances first, each group by account.
void append_year_turn(std::string& out, const YearTurn& turn, std::string_view write_off_account);

// The customers of a transaction file: each set of stored names (last then
// first, 36 bytes) once, in the order first met, with its receivable account
// and that account's posting start (four blanks, the account, the blanks to
// the amount column). Made by the journal's plan and read-only after it, one
// table is shared by the writers of every worker. Per customer: 36 bytes of
// names, the posting start's bytes, 6 bytes of places, 8 to 16 of slots.
class AccountTable {
public:
    using Names = std::array<char, 36>;
    static constexpr std::uint32_t none = 0xffffffff;
    // The index of the names, added when new (`hash` is names_hash()).
    std::uint32_t add(const Names& names, std::size_t hash);
    std::uint32_t find(const Names& names, std::size_t hash) const;
    // After the last add: each customer's account and posting start.
    void name_accounts();
    std::size_t size() const { return size_; }
    std::string_view head(std::uint32_t index) const {
        return std::string_view(heads_).substr(head_at_[index],
                                               head_at_[index + 1] - head_at_[index]);
    }
    std::string_view account(std::uint32_t index) const {
        return head(index).substr(4, account_size_[index]);
    }
    // The accounts, sorted.
    std::vector<std::string_view> sorted_accounts() const;
    // The memory it holds.
    std::size_t bytes() const {
        return names_.size() * per_block * sizeof(Names) + slots_.capacity() * 4 +
               heads_.capacity() + head_at_.capacity() * 4 + account_size_.capacity() * 2;
    }

private:
    void put(std::uint32_t index, std::size_t hash);
    // The names in blocks of a fixed size: a vector grown name by name
    // would double, the old one held while the new one is filled.
    static constexpr std::size_t per_block = 4096;
    const Names& names(std::uint32_t index) const {
        return names_[index / per_block][index % per_block];
    }
    std::vector<std::unique_ptr<Names[]>> names_;
    std::size_t size_ = 0;
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(1024, none);
    std::string heads_;
    std::vector<std::uint32_t> head_at_;
    std::vector<std::uint16_t> account_size_;
};
// The table the journal's writers find their customers in (none until
// set); a customer not in it is added to the writer's own.
void use_account_table(const AccountTable* table);

// The journal: one entry per transaction record, appended to `out`.
class JournalWriter {
public:
    explicit JournalWriter(std::string& out) : out_(&out) {}
    // The journal's head: what it is, its commodity and its accounts, the
    // customers' given (strict readers refuse an account or a commodity
    // used before it is declared).
    void header(const std::vector<std::string>& receivables = {});
    void header_of_accounts(const std::vector<std::string_view>& receivables);
    void add(std::int64_t number, std::string_view record);
    const Marked& marked() const { return marked_; }

    // For a file formatted in pieces (export/pieces.h): a record whose date
    // cannot be read is dated as the last one before it that can, so that
    // date, as stored, goes on to the next piece.
    struct Carry {
        std::array<char, 10> date{};
        bool has = false;
    };
    static Carry carry_after(std::string_view records, std::size_t record_size, Carry before);
    void begin_piece(std::string& out, const Carry& carry) {
        out_ = &out;
        last_good_date_ = carry;
    }
    Marked take_marked() { return std::exchange(marked_, {}); }
    Carry carry() const { return last_good_date_; }

    // What the journal needs of the whole file before its first entry, read
    // in one pass: the customers' accounts, sorted, and the records to
    // write away from their place so that the entries go in date order,
    // the records of one date in file order. A record is moved when its
    // date is later than most of the next 64 records' (a record cleared in
    // place, dated the day of the clearing) or earlier than the records
    // kept before it; a file in date order moves none. What is held is the
    // accounts and the moved records' numbers, not the file.
    //
    // A file with more records out of order than `most_moved` (its days
    // entered in no order) is written by dates instead: the records of a
    // group of dates, `group_bytes` of them at most, gathered by one read of
    // the part of the file that holds them, then the next group.
    struct Plan {
        // The customers, shared by the writers (use_account_table).
        std::shared_ptr<AccountTable> accounts = std::make_shared<AccountTable>();
        std::vector<std::string> receivables() const;
        Moves<Carry> moves;
        // By dates: each date (YYYYMMDD) with its count of records and the
        // first and last of them; the records whose own date cannot be
        // read, each with the date key its entry is dated with (bit 31 set
        // when no date before it could be read either).
        bool by_dates = false;
        struct DateRecords {
            std::uint32_t key = 0;
            std::int64_t count = 0, first = 0, last = 0;
        };
        std::vector<DateRecords> dates;
        std::vector<std::pair<std::int64_t, std::uint32_t>> undated;
    };
    static Plan plan(const RecordFile& master, const JournalPlanSizes& sizes = {});
    // Writes `lead`, then the entries of a plan by dates, through write():
    // the numbers marked, in file order.
    using WriteText = std::function<void(std::span<const std::string_view>)>;
    static Marked write_by_dates(const RecordFile& master, const Plan& plan, std::string_view lead,
                                 const WriteText& write, std::size_t group_bytes = 8 << 20,
                                 std::size_t piece_bytes = 64 << 10);

    // A customer's stored names, last then first: what keys the account.
    using Names = std::array<char, 36>;

    // A posting's start: four blanks, the account and the blanks to the
    // amount column; a short one also in a block that is copied whole.
    struct PostingHead {
        std::string text;
        std::array<char, 64> block{};
        explicit PostingHead(std::string_view account);
    };

private:
    std::string_view account_of(std::string_view last, std::string_view first);

    // A customer not in the shared table: the accounts made last, by the
    // names' hash, a fixed few (the memory stays the same however many
    // customers the shop has).
    struct Recent {
        Names names{};
        bool made = false;
        std::string head;
    };
    std::string* out_;
    Marked marked_;
    std::string notes_;     // the notes of the record at hand, kept for the next
    Carry last_good_date_;  // the last date that could be read, as stored
    std::vector<Recent> recent_ = std::vector<Recent>(1024);
};

// CSV of a data file: a header row, then one row per record in file order.
// Its columns come from the record's layout, each field by its kind (a
// text, an amount or a date), between the record number and the columns of
// the program's own: the account's `deleted` (yes or no) or the
// transaction's `kind`, then `unreadable`, the fields that could not be
// read as numbers or dates.
template <class Record, CsvDialect dialect = CsvDialect::rfc4180>
class CsvWriter {
public:
    explicit CsvWriter(std::string& out) : out_(&out) {}
    void header();
    void add(std::int64_t number, std::string_view record);
    // A record that has no place in its file any more (an account the
    // statement run removed, kept in DELETED.DAT): its `record` empty.
    void add_unplaced(std::string_view record);
    const Marked& marked() const { return marked_; }

    // Nothing goes on from one record to the next.
    struct Carry {};
    static Carry carry_after(std::string_view, std::size_t, Carry before) { return before; }
    void begin_piece(std::string& out, const Carry&) { out_ = &out; }
    Marked take_marked() { return std::exchange(marked_, {}); }

private:
    // The fields after the record number, and the row's end: true when
    // a field could not be read.
    template <class R>
    bool add_fields(R& row, std::string_view record);
    std::string* out_;
    Marked marked_;
};
using AccountsCsvWriter = CsvWriter<AccountRecord>;
using TransactionsCsvWriter = CsvWriter<TransactionRecord>;

extern template class CsvWriter<AccountRecord, CsvDialect::rfc4180>;
extern template class CsvWriter<AccountRecord, CsvDialect::excel>;
extern template class CsvWriter<TransactionRecord, CsvDialect::rfc4180>;
extern template class CsvWriter<TransactionRecord, CsvDialect::excel>;

}  // namespace exporting
}  // namespace px
