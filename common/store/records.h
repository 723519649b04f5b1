// The two record files every program shares: NAMES.DAT of 129-byte account
// records and MASTER.DAT of 132-byte transaction records, fixed-width text
// fields, random access by record number from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/data_names.h"
#include "store/files.h"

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

// Account record (NAMES.DAT). Each member holds the field's text; encode()
// fits every field left-justified to its width (so a number stored
// right-justified must already be fitted with fit_right).
struct AccountRecord {
    static constexpr std::size_t size = 129;
    static constexpr Field last_name_field{0, 18}, first_name_field{18, 18}, street_field{36, 30},
        city_state_field{66, 30}, zip_field{96, 10}, phone_field{106, 12}, flag_field{118, 1},
        balance_field{119, 10};

    std::string last_name, first_name, street, city_state, zip, phone, flag, balance;

    // The fields of a 129-byte image, every one at its full width.
    static AccountRecord decode(std::string_view bytes);
    std::string encode() const;
};

// Transaction record (MASTER.DAT). The first name comes first here.
struct TransactionRecord {
    static constexpr std::size_t size = 132;
    static constexpr Field first_name_field{0, 18}, last_name_field{18, 18}, charge_field{36, 10},
        tax_field{46, 10}, delivery_field{56, 10}, payment_field{66, 10}, quantity_field{76, 5},
        description_field{81, 30}, status_field{111, 1}, date_field{112, 10},
        balance_field{122, 10};

    std::string first_name, last_name, charge, tax, delivery, payment, quantity, description,
        status, date, balance;

    static TransactionRecord decode(std::string_view bytes);
    std::string encode() const;
};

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

class RecordFile;
// The record number of the first account in NAMES.DAT order whose names
// begin with the typed ones, 0 when none does.
std::int64_t find_first_account(const RecordFile& accounts, std::string_view typed_last,
                                std::string_view typed_first);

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

    // The real quotient of file size and record size (not whole for a
    // damaged file).
    double count() const;
    // The records a scan visits: the whole part of count().
    std::int64_t whole_count() const;
    // The bytes after the last whole record (a damaged file's partial one).
    std::size_t trailing_bytes() const;

    // Record n (n rounded half to even), as bytes. Failure past the end.
    std::string read(double n) const;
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
    // Writes bytes at `offset` with one write; FileFailure when refused.
    void write_bytes(std::int64_t offset, std::string_view bytes);
    // Cuts the file to `size` bytes.
    void truncate(std::int64_t size);

    // Visits every whole record in order, reading in large blocks:
    // visit(std::int64_t number, std::string_view record_bytes).
    template <class Visit>
    void scan(Visit&& visit) const;

private:
    // Reads up to `max` bytes at `offset`; returns the count read.
    std::size_t read_at(std::int64_t offset, char* buffer, std::size_t max) const;

    UniqueFd fd_;
    std::size_t record_size_ = 0;
    bool written_ = false;  // written since the last flush
    std::filesystem::path path_;
};

template <class Visit>
void RecordFile::scan(Visit&& visit) const {
    const std::int64_t total = whole_count();
    if (total <= 0) return;
    const std::size_t per_block = std::max<std::size_t>(1, (1 << 20) / record_size_);
    std::string block(per_block * record_size_, '\0');
    std::int64_t n = 1;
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
