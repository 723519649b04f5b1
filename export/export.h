// The shop's books for other programs: `petalyx --export FORMAT` writes the
// transactions as a plain-text accounting journal (read by ledger and
// hledger) or the records of NAMES.DAT and MASTER.DAT as CSV. It reads the
// data files only, never starts the terminal and never writes a data file.
//
//   petalyx --export ledger --output shop.journal
//   petalyx --export csv-transactions --data /mnt/shop > master.csv
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace px {

namespace exporting {

enum class Format { ledger, csv_accounts, csv_transactions };

// What `petalyx --export` is asked (export/batch.h runs it): exit status 0
// done, 1 the data could not be read or the output not written, 2 a usage
// error.
struct Options {
    Format format = Format::ledger;
    std::filesystem::path data_dir = ".";
    std::optional<std::filesystem::path> output;  // standard output when empty
    // The file the shop's printer setting appends its jobs to (file:PATH),
    // which an export must not write over either; empty for any other.
    std::filesystem::path printer_file;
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

// The amount in cents: the value taken to 16 significant digits, then
// rounded half away from zero to the cent (the rounding of the print masks,
// so a statement's figure and the journal's agree). 0 when out of range.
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
        if (first_.size() < kept) first_.push_back(number);
        ++count_;
    }
    // Those marked after these (the next piece of the file).
    void append(const Marked& later) {
        for (std::int64_t n : later.first_)
            if (first_.size() < kept) first_.push_back(n);
        count_ += later.count_;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The first numbers marked, at most `kept`.
    const std::vector<std::int64_t>& first() const { return first_; }
    bool operator==(const Marked&) const = default;

private:
    std::vector<std::int64_t> first_;
    std::size_t count_ = 0;
};

// The journal: one entry per transaction record, appended to `out`.
class JournalWriter {
public:
    explicit JournalWriter(std::string& out) : out_(&out) {}
    void header();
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

    // A posting's start: four blanks, the account and the blanks to the
    // amount column; a short one also in a block that is copied whole.
    struct PostingHead {
        std::string text;
        std::array<char, 64> block{};
        explicit PostingHead(std::string_view account);
    };

private:
    const PostingHead& account_of(std::string_view last, std::string_view first);

    // Stored names (last then first, 36 bytes) to their account: an open
    // table, a power of two in size and at most half full, looked up once
    // per record without building a key.
    using Names = std::array<char, 36>;
    struct Slot {
        Names names{};
        std::uint32_t account = 0;  // index into accounts_, from 1; 0 is free
    };
    std::string* out_;
    Marked marked_;
    std::string notes_;     // the notes of the record at hand, kept for the next
    Carry last_good_date_;  // the last date that could be read, as stored
    std::vector<Slot> slots_ = std::vector<Slot>(1024);
    std::vector<PostingHead> accounts_;
};

// CSV of NAMES.DAT: a header row, then one row per record in file order.
class AccountsCsvWriter {
public:
    explicit AccountsCsvWriter(std::string& out) : out_(&out) {}
    void header();
    void add(std::int64_t number, std::string_view record);
    const Marked& marked() const { return marked_; }

    // Nothing goes on from one record to the next.
    struct Carry {};
    static Carry carry_after(std::string_view, std::size_t, Carry before) { return before; }
    void begin_piece(std::string& out, const Carry&) { out_ = &out; }
    Marked take_marked() { return std::exchange(marked_, {}); }

private:
    std::string* out_;
    Marked marked_;
};

// CSV of MASTER.DAT: a header row, then one row per record in file order.
class TransactionsCsvWriter {
public:
    explicit TransactionsCsvWriter(std::string& out) : out_(&out) {}
    void header();
    void add(std::int64_t number, std::string_view record);
    const Marked& marked() const { return marked_; }

    // Nothing goes on from one record to the next.
    struct Carry {};
    static Carry carry_after(std::string_view, std::size_t, Carry before) { return before; }
    void begin_piece(std::string& out, const Carry&) { out_ = &out; }
    Marked take_marked() { return std::exchange(marked_, {}); }

private:
    std::string* out_;
    Marked marked_;
};

}  // namespace exporting
}  // namespace px
