// The two record files every program shares: NAMES.DAT of 129-byte account
// records and MASTER.DAT of 132-byte transaction records, fixed-width text
// fields, random access by record number from 1. The layout tables below
// are the one place that knows the fields.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_names.h"
#include "store/files.h"
#include "text/money.h"

namespace px {

// A field of a record: byte offset and width.
struct Field {
    std::size_t offset;
    std::size_t width;
    std::string_view of(std::string_view record) const { return record.substr(offset, width); }
    // The field of a record that may be short (a damaged or partial one):
    // "" when the record does not hold the whole field.
    std::string_view within(std::string_view record) const {
        if (record.size() < offset + width) return {};
        return record.substr(offset, width);
    }
    // The field as bytes of value 0, as a balance-forward record leaves
    // its unfilled fields.
    std::string zeros() const { return std::string(width, '\0'); }
};

// How a field's text sits in its width: text, dates, codes and the
// balances always left-justified; the amounts and the quantity as their
// writer fits them (left or right, fit_right), the encoder filling what it
// is given with blanks on the right.
enum class Justified { left, by_writer };

// One field of a record layout: its name, width, justification and the
// member of the record type that holds its text.
template <class Record>
struct FieldSpec {
    std::string_view name;
    std::size_t width;
    Justified justified;
    std::string Record::*member;
};

// A record layout: its fields in file order, one after the other. Every
// offset, width and record size of the system is taken from a layout, so a
// field's width is changed in one line:
//
//   AccountRecord::layout.field(&AccountRecord::zip)   // Field{96, 10}
//   AccountRecord::size                                // 129, the sum of the widths
template <class Record, std::size_t N>
struct RecordLayout {
    std::array<FieldSpec<Record>, N> fields;

    constexpr std::size_t size() const {
        std::size_t total = 0;
        for (const auto& f : fields) total += f.width;
        return total;
    }
    constexpr std::size_t offset(std::size_t index) const {
        std::size_t at = 0;
        for (std::size_t i = 0; i < index; ++i) at += fields[i].width;
        return at;
    }
    constexpr Field field(std::string Record::*member) const {
        for (std::size_t i = 0; i < N; ++i)
            if (fields[i].member == member) return Field{offset(i), fields[i].width};
        throw std::logic_error("not a field of this layout");
    }
};

// Account record (NAMES.DAT). Each member holds the field's text; encode()
// fits every field left-justified to its width (so a number stored
// right-justified must already be fitted with fit_right).
struct AccountRecord {
    std::string last_name, first_name, street, city_state, zip, phone, flag, balance;

    static const RecordLayout<AccountRecord, 8> layout;
    static const std::size_t size;
    static const Field last_name_field, first_name_field, street_field, city_state_field, zip_field,
        phone_field, flag_field, balance_field;

    // The fields of a whole image, every one at its full width.
    static AccountRecord decode(std::string_view bytes);
    std::string encode() const;
};

inline constexpr RecordLayout<AccountRecord, 8> AccountRecord::layout{{{
    {"last_name", 18, Justified::left, &AccountRecord::last_name},
    {"first_name", 18, Justified::left, &AccountRecord::first_name},
    {"street", 30, Justified::left, &AccountRecord::street},
    {"city_state", 30, Justified::left, &AccountRecord::city_state},
    {"zip", 10, Justified::left, &AccountRecord::zip},
    {"phone", 12, Justified::left, &AccountRecord::phone},
    {"flag", 1, Justified::left, &AccountRecord::flag},
    {"balance", 10, Justified::left, &AccountRecord::balance},
}}};
inline constexpr std::size_t AccountRecord::size = layout.size();
inline constexpr Field AccountRecord::last_name_field = layout.field(&AccountRecord::last_name);
inline constexpr Field AccountRecord::first_name_field = layout.field(&AccountRecord::first_name);
inline constexpr Field AccountRecord::street_field = layout.field(&AccountRecord::street);
inline constexpr Field AccountRecord::city_state_field = layout.field(&AccountRecord::city_state);
inline constexpr Field AccountRecord::zip_field = layout.field(&AccountRecord::zip);
inline constexpr Field AccountRecord::phone_field = layout.field(&AccountRecord::phone);
inline constexpr Field AccountRecord::flag_field = layout.field(&AccountRecord::flag);
inline constexpr Field AccountRecord::balance_field = layout.field(&AccountRecord::balance);

// Transaction record (MASTER.DAT). The first name comes first here.
struct TransactionRecord {
    std::string first_name, last_name, charge, tax, delivery, payment, quantity, description,
        status, date, balance;

    static const RecordLayout<TransactionRecord, 11> layout;
    static const std::size_t size;
    static const Field first_name_field, last_name_field, charge_field, tax_field, delivery_field,
        payment_field, quantity_field, description_field, status_field, date_field, balance_field;

    static TransactionRecord decode(std::string_view bytes);
    std::string encode() const;
};

inline constexpr RecordLayout<TransactionRecord, 11> TransactionRecord::layout{{{
    {"first_name", 18, Justified::left, &TransactionRecord::first_name},
    {"last_name", 18, Justified::left, &TransactionRecord::last_name},
    {"charge", 10, Justified::by_writer, &TransactionRecord::charge},
    {"tax", 10, Justified::by_writer, &TransactionRecord::tax},
    {"delivery", 10, Justified::by_writer, &TransactionRecord::delivery},
    {"payment", 10, Justified::by_writer, &TransactionRecord::payment},
    {"quantity", 5, Justified::by_writer, &TransactionRecord::quantity},
    {"description", 30, Justified::left, &TransactionRecord::description},
    {"status", 1, Justified::left, &TransactionRecord::status},
    {"date", 10, Justified::left, &TransactionRecord::date},
    {"balance", 10, Justified::left, &TransactionRecord::balance},
}}};
inline constexpr std::size_t TransactionRecord::size = layout.size();
inline constexpr Field TransactionRecord::first_name_field =
    layout.field(&TransactionRecord::first_name);
inline constexpr Field TransactionRecord::last_name_field =
    layout.field(&TransactionRecord::last_name);
inline constexpr Field TransactionRecord::charge_field = layout.field(&TransactionRecord::charge);
inline constexpr Field TransactionRecord::tax_field = layout.field(&TransactionRecord::tax);
inline constexpr Field TransactionRecord::delivery_field =
    layout.field(&TransactionRecord::delivery);
inline constexpr Field TransactionRecord::payment_field = layout.field(&TransactionRecord::payment);
inline constexpr Field TransactionRecord::quantity_field =
    layout.field(&TransactionRecord::quantity);
inline constexpr Field TransactionRecord::description_field =
    layout.field(&TransactionRecord::description);
inline constexpr Field TransactionRecord::status_field = layout.field(&TransactionRecord::status);
inline constexpr Field TransactionRecord::date_field = layout.field(&TransactionRecord::date);
inline constexpr Field TransactionRecord::balance_field = layout.field(&TransactionRecord::balance);

// Name matching: each stored name begins with the typed one, exact case,
// no trimming. An empty typed name matches everything; one longer than the
// field never matches.
bool names_match(std::string_view stored_last, std::string_view stored_first,
                 std::string_view typed_last, std::string_view typed_first);

// The names that tie transactions to one account. A transaction record is
// the account's own when its last and first name fields equal the
// account's, whole 18-character fields, exact case: SMITH JOHN's own
// records are not SMITHSON JOHNNY's, although those names begin with his.
//   AccountNames who(account_record);   // or AccountNames::of(image)
//   if (who.owns(transaction_record)) ...
class AccountNames {
public:
    // From the bytes of an account record (a short one has blank names).
    explicit AccountNames(std::string_view account_record);
    static AccountNames of(const AccountRecord& account);

    bool owns(std::string_view transaction_record) const {
        return transaction_record.size() >= names.size() &&
               std::memcmp(transaction_record.data(), names.data(), names.size()) == 0;
    }

private:
    AccountNames(std::string_view last, std::string_view first);
    // First name then last name, as a transaction record begins.
    std::array<char, 36> names{};
};

// A deleted account keeps its place with "DELETE" in its street.
bool is_deleted_account(std::string_view account_record);
inline bool is_deleted_account(const AccountRecord& account) {
    return account.street.starts_with("DELETE");
}

// The number a record field holds, read by text-to-number, for a job that
// adds it up or shows it in single precision. A number beyond that range
// ("9E+999999") cannot be used: a FileFailure that names the file, the
// record and the field ("Cannot read MASTER.DAT record 17: charge
// 9E+999999 out of range").
double number_in_field(std::string_view text, std::string_view file, std::int64_t record,
                       std::string_view field);

// The amount a record field holds, in cents as the statement prints it (the
// field read in its precision, text/money.h). An amount with no cents (out of
// range, 10^14 dollars or more) is the same FileFailure as above.
Money money_in_field(std::string_view text, Precision precision, std::string_view file,
                     std::int64_t record, std::string_view field);

class RecordFile;
// The one search of every screen that finds an account by typed names. An
// account whose names equal the typed ones whole (the stored fields, blank
// padded, exact case) is the account, wherever it stands in NAMES.DAT;
// short of that, every account whose names begin with them (names_match) is
// a candidate, in record order. With SMITHSON JOHNNY as record 1 and SMITH
// JOHN as record 2:
//   search_accounts(names, "SMITH", "JOHN")  whole {2}, begun {1, 2}: record 2
//   search_accounts(names, "SMI", "JOH")     whole {},  begun {1, 2}: a choice
struct AccountSearch {
    std::vector<std::int64_t> whole;
    std::vector<std::int64_t> begun;

    // The one whole match; 0 when there is none or more than one.
    std::int64_t exact() const { return whole.size() == 1 ? whole.front() : 0; }
    // What to choose from when there is no exact match: the whole matches
    // when several accounts share the names, else the prefix matches.
    const std::vector<std::int64_t>& choices() const { return whole.empty() ? begun : whole; }
};
AccountSearch search_accounts(const RecordFile& accounts, std::string_view typed_last,
                              std::string_view typed_first);

// One account per name: the record number of an account other than record
// `except` whose names are these as they would be stored (cut to their
// fields), 0 when there is none.
std::int64_t account_with_names(const RecordFile& accounts, std::string_view last,
                                std::string_view first, std::int64_t except = 0);

// A file of fixed-size records, opened for reading and writing (created
// empty when missing). Errors of the system are Failures.
class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const std::filesystem::path& path, std::size_t record_size);
    // The file opened for reading only and never created: not open when it
    // is missing. Failure when it is there and cannot be read.
    static RecordFile open_existing(const std::filesystem::path& path, std::size_t record_size);
    ~RecordFile();
    RecordFile(RecordFile&& other) noexcept = default;
    RecordFile& operator=(RecordFile&& other) noexcept;

    bool is_open() const { return static_cast<bool>(fd_); }
    // Records written are on disk when flush returns. Failure when refused.
    void flush();
    // Flushes what was written and closes; closing a closed file does nothing.
    void close();
    std::size_t record_size() const { return record_size_; }
    const std::filesystem::path& path() const { return path_; }
    // Whether the file open is still the one at its name (same device and
    // inode): a whole-file job elsewhere may have renamed a new one over it,
    // or removed it, since. Failure when the name cannot be looked at.
    bool is_at_its_name() const;

    // The real quotient of file size and record size (not whole for a
    // damaged file).
    double count() const;
    // The records a scan visits: the whole part of count().
    std::int64_t whole_count() const;
    // The bytes after the last whole record (a damaged file's partial one).
    std::size_t trailing_bytes() const;
    // Where a new record goes: after the last whole record, so a partial
    // one at the end (a torn write) is covered whole and never becomes a
    // record of its own, nor leaves bytes of value 0 before the new one.
    std::int64_t append_place() const { return whole_count() + 1; }

    // Record n (n rounded half to even), as bytes. Failure past the end.
    std::string read(double n) const;
    // Record n (from 1) into `buffer`, for a reader that visits records
    // out of order without a string for each. Failure past the end.
    std::string_view read_into(std::int64_t n, std::string& buffer) const;
    // Writes one whole record image as record n with one write; n = count()
    // + 1 appends. Failure (nothing reported as written) when refused.
    void write(double n, std::string_view image);

    // Byte-level access for writers that must be able to take a write back
    // (the journal of transactions that write several records).
    std::int64_t size_in_bytes() const;
    // Where record n (rounded as read and write round it) starts.
    std::int64_t offset_of(double n) const;
    // Up to `max` bytes at `offset`; fewer at the end of the file.
    std::string read_bytes(std::int64_t offset, std::size_t max) const;
    // The same into a buffer of the caller's (a job that streams a file
    // through one block); returns the count read.
    std::size_t read_into(std::int64_t offset, char* buffer, std::size_t max) const {
        return read_at(offset, buffer, max);
    }
    // The file's pages let go behind a job that reads it through once
    // before replacing it (DropBehind); the file stays open meanwhile.
    DropBehind drop_behind() const { return DropBehind(fd_.get()); }
    // Writes bytes at `offset` with one write; FileFailure when refused.
    void write_bytes(std::int64_t offset, std::string_view bytes);
    // Cuts the file to `size` bytes.
    void truncate(std::int64_t size);

    // Visits every whole record in order, reading in large blocks:
    // visit(std::int64_t number, std::string_view record_bytes); from record
    // `first`, up to record `last` (0: the last whole one).
    template <class Visit>
    void scan(Visit&& visit, std::int64_t first = 1, std::int64_t last = 0) const;

private:
    // Reads up to `max` bytes at `offset`; returns the count read.
    std::size_t read_at(std::int64_t offset, char* buffer, std::size_t max) const;

    UniqueFd fd_;
    std::size_t record_size_ = 0;
    bool written_ = false;  // written since the last flush
    std::filesystem::path path_;
};

template <class Visit>
void RecordFile::scan(Visit&& visit, std::int64_t first, std::int64_t last) const {
    const std::int64_t total = last > 0 ? std::min(last, whole_count()) : whole_count();
    if (total <= 0 || first > total) return;
    const std::size_t per_block = std::max<std::size_t>(1, (1 << 20) / record_size_);
    std::string block(
        std::min<std::size_t>(per_block, static_cast<std::size_t>(total - first + 1)) *
            record_size_,
        '\0');
    std::int64_t n = std::max<std::int64_t>(first, 1);
    while (n <= total) {
        std::int64_t want = std::min<std::int64_t>(per_block, total - n + 1);
        std::size_t got = read_at((n - 1) * static_cast<std::int64_t>(record_size_), block.data(),
                                  static_cast<std::size_t>(want) * record_size_);
        std::int64_t records = static_cast<std::int64_t>(got / record_size_);
        if (records == 0) return;  // the file shrank under us
        std::string_view view(block.data(), static_cast<std::size_t>(records) * record_size_);
        for (std::int64_t i = 0; i < records; ++i, ++n)
            visit(n, view.substr(static_cast<std::size_t>(i) * record_size_, record_size_));
    }
}

// A record file with its one in-memory record image, as the programs use
// them: open_*_file, record_count, read_record, write_record, close_file.
template <class Record>
struct RecordSlot {
    RecordFile file;
    Record image{};
    bool is_open() const { return file.is_open(); }
};
using TransactionFile = RecordSlot<TransactionRecord>;
using AccountFile = RecordSlot<AccountRecord>;

// Opens MASTER.DAT / NAMES.DAT of the data folder (names found without regard
// to case), creating them empty when missing.
void open_transaction_file(TransactionFile& slot, const std::filesystem::path& data_dir);
void open_account_file(AccountFile& slot, const std::filesystem::path& data_dir);

template <class Record>
double record_count(const RecordSlot<Record>& slot) {
    return slot.file.count();
}
template <class Record>
void read_record(RecordSlot<Record>& slot, double n) {
    slot.image = Record::decode(slot.file.read(n));
}
template <class Record>
void write_record(RecordSlot<Record>& slot, double n) {
    slot.file.write(n, slot.image.encode());
}
template <class Record>
void close_file(RecordSlot<Record>& slot) {
    slot.file.close();
}

}  // namespace px
