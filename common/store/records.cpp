/*
 * Turns fixed-width record images into structs and back, compares account names, reads numbers out
 * of fields, and carries out the file access of RecordFile. A record number given as a double is
 * rounded and range-checked by record_number(), becomes a byte offset, and reaches the file
 * through read_at() or write(). Whatever changes a file takes the folder's write lock and sets
 * written_, which flush() and close() consult to decide whether there is anything to flush. The
 * account searches run over scan(), so they see whole records only.
 */
#include "store/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "store/data_names.h"
#include "store/folder_lock.h"
#include "store/internal/files.h"
#include "store/internal/records.h"
#include "text/failure.h"
#include "text/numbers.h"

namespace px {

namespace {

// Run before a record is cut up, so the offsets added up from the layout always lie inside the
// image. A short image is refused here, not padded.
void check_image_size(std::string_view bytes, std::size_t size, const char* what) {
    if (bytes.size() != size)
        throw Failure(std::string(what) + " image of " + std::to_string(bytes.size()) +
                      " bytes, expected " + std::to_string(size));
}

// The length test comes first: a typed name longer than the stored text never matches, and an
// empty one always does.
bool begins_with(std::string_view stored, std::string_view typed) {
    return typed.size() <= stored.size() && stored.substr(0, typed.size()) == typed;
}

}  // namespace

namespace {

template <class Record, std::size_t N>
Record decode_with(const RecordLayout<Record, N>& layout, std::string_view bytes,
                   const char* what) {
    check_image_size(bytes, layout.size(), what);
    Record r;
    std::size_t at = 0;
    // The fields have no separators, so each starts where the widths before it end: in an account
    // record zip starts at 18 + 18 + 30 + 30 = 96. Padding is kept in the members.
    for (const auto& f : layout.fields) {
        r.*f.member = std::string(bytes.substr(at, f.width));
        at += f.width;
    }
    return r;
}

template <class Record, std::size_t N>
std::string encode_with(const RecordLayout<Record, N>& layout, const Record& r) {
    std::string image;
    image.reserve(layout.size());
    // Fields are joined in layout order, each at its full width, since decode_with() finds them
    // again by width alone. Reordering the layout table changes the file format.
    for (const auto& f : layout.fields) image += fit_left(r.*f.member, f.width);
    return image;
}

}  // namespace

AccountRecord AccountRecord::decode(std::string_view bytes) {
    return decode_with(layout, bytes, "Account record");
}

std::string AccountRecord::encode() const {
    return encode_with(layout, *this);
}

TransactionRecord TransactionRecord::decode(std::string_view bytes) {
    return decode_with(layout, bytes, "Transaction record");
}

std::string TransactionRecord::encode() const {
    return encode_with(layout, *this);
}

bool names_match(std::string_view stored_last, std::string_view stored_first,
                 std::string_view typed_last, std::string_view typed_first) {
    return begins_with(stored_last, typed_last) && begins_with(stored_first, typed_first);
}

// A prefix match whose remainder is blank. Stored "SMITHSON" begins with typed "SMITH" but has
// "SON" from position 5, so it is not equal; "SMITH" padded to 18 is. A typed name that fills the
// field leaves nothing to test and passes.
bool names_equal(std::string_view stored_last, std::string_view stored_first,
                 std::string_view typed_last, std::string_view typed_first) {
    auto blanks_after = [](std::string_view stored, std::size_t from) {
        return stored.find_first_not_of(' ', from) == std::string_view::npos;
    };
    return names_match(stored_last, stored_first, typed_last, typed_first) &&
           blanks_after(stored_last, typed_last.size()) &&
           blanks_after(stored_first, typed_first.size());
}

// Builds the 36 bytes a transaction record begins with, so that owns() is one memcmp. The blank
// fill pads short names as the stored fields are padded, and longer ones are cut at 18. The
// parameters are last name first, the bytes first name first.
AccountNames::AccountNames(std::string_view last, std::string_view first) {
    names.fill(' ');
    std::memcpy(names.data(), first.data(), std::min<std::size_t>(first.size(), 18));
    std::memcpy(names.data() + 18, last.data(), std::min<std::size_t>(last.size(), 18));
}

// within() gives an empty text for a field the record does not hold whole, so that name stays
// blank instead of the read failing.
AccountNames::AccountNames(std::string_view record)
    : AccountNames(AccountRecord::last_name_field.within(record),
                   AccountRecord::first_name_field.within(record)) {}

AccountNames AccountNames::of(const AccountRecord& account) {
    return AccountNames(std::string_view(account.last_name), std::string_view(account.first_name));
}

namespace {

[[noreturn]] void out_of_range(std::string_view text, std::string_view file, std::int64_t record,
                               std::string_view field) {
    // For a text of blanks only, find_last_not_of() gives npos, and npos + 1 wraps to 0, leaving
    // an empty text. The min() on the next line covers the same case for the leading blanks.
    std::string shown(text.substr(0, text.find_last_not_of(' ') + 1));
    shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
    // Control bytes would upset the message, so they show as "?". The cast to unsigned keeps bytes
    // from 128 up from counting as negative and being replaced too.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    throw FileFailure("Cannot read", std::string(file),
                      std::string(field) + " " + shown + " out of range",
                      "record " + std::to_string(record));
}

}  // namespace

double number_in_field(std::string_view text, std::string_view file, std::int64_t record,
                       std::string_view field) {
    const double v = text_to_number(text);
    // Single precision is only the test; the full double is returned. "1E39" is finite as a double
    // but beyond the largest float, about 3.4E38, so it is refused.
    if (std::isfinite(static_cast<float>(v))) return v;
    out_of_range(text, file, record, field);
}

Money money_in_field(std::string_view text, Precision precision, std::string_view file,
                     std::int64_t record, std::string_view field) {
    double v = text_to_number(text);
    // Narrowing comes before the range test, so the value tested is the one that gets rounded to
    // cents. 99999999999999 passes in double, but in single it becomes 100000000376832 and is
    // refused.
    if (precision == Precision::single) v = static_cast<double>(static_cast<float>(v));
    if (!std::isfinite(v) || std::fabs(v) >= 1e14) out_of_range(text, file, record, field);
    return round_money(v);
}

// Only the start of the street counts, so "DELETED" matches as well. A record too short to hold
// the street is not deleted.
bool is_deleted_account(std::string_view account_record) {
    return AccountRecord::street_field.within(account_record).starts_with("DELETE");
}

// ---------------------------------------------------------------------------

namespace {

std::string name_of(const std::filesystem::path& path) {
    return path.filename().string();
}

[[noreturn]] void fail_errno(const std::string& what, const std::filesystem::path& path, int err) {
    throw FileFailure(what, name_of(path), err);
}

}  // namespace

RecordFile::RecordFile(const std::filesystem::path& path, std::size_t record_size)
    : record_size_(record_size), path_(path) {
    // Refused before the file is opened, so a bad size never creates a file; the size is also a
    // divisor in count() and scan().
    if (record_size == 0) throw Failure("Record size 0 for " + name_of(path));
    fd_ = open_regular_file(path, O_RDWR | O_CREAT);
}

RecordFile RecordFile::open_existing(const std::filesystem::path& path, std::size_t record_size) {
    if (record_size == 0) throw Failure("Record size 0 for " + name_of(path));
    RecordFile file;
    file.record_size_ = record_size;
    file.path_ = path;
    // A missing file leaves fd_ empty without a failure, so the caller must ask is_open() before
    // using the result.
    file.fd_ = open_regular_file_if_there(path, O_RDONLY);
    return file;
}

// An exception leaving a destructor would end the program, so a failed flush or close is dropped
// here.
RecordFile::~RecordFile() {
    try {
        close();
    } catch (const Failure&) {
        // Nobody is left to tell; a job that must know flushes first.
    }
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        try {
            // The file held until now is flushed and closed before its descriptor is replaced. The
            // operator is noexcept, so a failure cannot be reported; a caller that needs to know
            // calls flush() or close() first.
            close();
        } catch (const Failure&) {
        }
        fd_ = std::move(other.fd_);
        record_size_ = other.record_size_;
        path_ = std::move(other.path_);
        // The unflushed mark travels with the descriptor, so the new owner flushes what the old
        // one wrote.
        written_ = other.written_;
        other.written_ = false;
    }
    return *this;
}

void RecordFile::flush() {
    if (!fd_ || !written_) return;
    if (int err = fileop::flush(fd_.get(), path_)) fail_errno("Cannot write", path_, err);
    // Cleared only after success: when a flush fails, the next flush() or close() tries again.
    written_ = false;
}

void RecordFile::close() {
    if (!fd_) return;
    // A file that was only read has nothing to flush.
    int sync_error = written_ ? fileop::flush(fd_.get(), path_) : 0;
    written_ = false;
    // The descriptor is given up even when the flush failed, and only then are errors thrown, the
    // flush error first. After a failure the file is closed, so close() cannot be repeated to
    // retry.
    int close_error = fd_.reset();
    if (sync_error != 0) fail_errno("Cannot write", path_, sync_error);
    if (close_error != 0) fail_errno("Cannot write", path_, close_error);
}

namespace {

std::int64_t file_size(const UniqueFd& fd, const std::filesystem::path& path) {
    if (!fd) throw Failure("Bad file number: " + name_of(path) + " is not open");
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail_errno("Cannot read", path, errno);
    return static_cast<std::int64_t>(st.st_size);
}

// The whole record number a fractional one stands for: nearest, halves to
// the even number.
std::int64_t record_number(double n, std::size_t record_size, const std::filesystem::path& path) {
    // The bound comes from the largest 64-bit offset divided by the record size, because callers
    // multiply the number by that size.
    const double limit =
        static_cast<double>(std::numeric_limits<std::int64_t>::max() / record_size) - 1;
    if (!std::isfinite(n) || n < 0.5 || n > limit)
        throw Failure("Bad record number for " + name_of(path));
    double whole = std::nearbyint(n);
    // 0.5 passes the test above but rounds to the even number 0, which is no record. Likewise 2.5
    // gives 2 and 3.5 gives 4.
    if (whole < 1) throw Failure("Bad record number for " + name_of(path));
    return static_cast<std::int64_t>(whole);
}

}  // namespace

bool RecordFile::is_at_its_name() const {
    if (!fd_) return false;
    struct stat open {};
    struct stat named {};
    if (::fstat(fd_.get(), &open) != 0) fail_errno("Cannot read", path_, errno);
    if (::stat(path_.c_str(), &named) != 0) {
        // A name that is gone is an ordinary answer, false; other errors are failures because they
        // leave the question open.
        if (errno == ENOENT || errno == ENOTDIR) return false;
        fail_errno("Cannot read", path_, errno);
    }
    // Inode numbers are unique only within one device, so both must agree.
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// With 330 bytes of 132-byte records this is 2.5, while whole_count() is 2 and trailing_bytes() is
// 66. Then count() + 1 is 3.5 and rounds to record 4, but append_place() gives 3, so the two
// differ once a file has a partial record.
double RecordFile::count() const {
    return static_cast<double>(file_size(fd_, path_)) / static_cast<double>(record_size_);
}

std::int64_t RecordFile::whole_count() const {
    return file_size(fd_, path_) / static_cast<std::int64_t>(record_size_);
}

std::size_t RecordFile::trailing_bytes() const {
    return static_cast<std::size_t>(file_size(fd_, path_) %
                                    static_cast<std::int64_t>(record_size_));
}

// Reaching the end of the file is not an error here: the count comes back short and the caller
// decides. read() and read_into() fail on it, scan() keeps the whole records.
std::size_t RecordFile::read_at(std::int64_t offset, char* buffer, std::size_t max) const {
    if (!fd_) throw Failure("Bad file number: " + name_of(path_) + " is not open");
    std::size_t got = 0;
    if (int err = fileop::pread_all(fd_.get(), buffer, max, static_cast<off_t>(offset), path_, got))
        fail_errno("Cannot read", path_, err);
    return got;
}

std::string RecordFile::read(double n) const {
    const std::int64_t number = record_number(n, record_size_, path_);
    const std::int64_t offset = (number - 1) * static_cast<std::int64_t>(record_size_);
    std::string bytes(record_size_, '\0');
    if (read_at(offset, bytes.data(), record_size_) != record_size_)
        throw FileFailure("Cannot read", name_of(path_), "past the end of the file",
                          "record " + std::to_string(number));
    return bytes;
}

// The view returned points into `buffer`, so it holds only until the next call with that buffer.
// Testing n first keeps a negative offset from reaching the read.
std::string_view RecordFile::read_into(std::int64_t n, std::string& buffer) const {
    buffer.resize(record_size_);
    if (n < 1 || read_at((n - 1) * static_cast<std::int64_t>(record_size_), buffer.data(),
                         record_size_) != record_size_)
        throw FileFailure("Cannot read", name_of(path_), "past the end of the file",
                          "record " + std::to_string(n));
    return buffer;
}

void RecordFile::write(double n, std::string_view image) {
    if (!fd_) throw Failure("Bad file number: " + name_of(path_) + " is not open");
    // An image of another length would run into the next record or leave part of the old one
    // behind.
    if (image.size() != record_size_)
        throw Failure("Record of " + std::to_string(image.size()) + " bytes for " + name_of(path_) +
                      ", expected " + std::to_string(record_size_));
    const std::int64_t number = record_number(n, record_size_, path_);
    const off_t offset = static_cast<off_t>((number - 1) * static_cast<std::int64_t>(record_size_));
    FolderWriteLock write_lock(path_.parent_path());
    // Taken under the lock, which is held until the function returns, so the size belongs to the
    // same locked step as the write and the cut below.
    const std::int64_t old_size = file_size(fd_, path_);

    // Set before writing, since a write that fails partway may still have changed the file.
    written_ = true;
    std::size_t written = 0;
    const int err = fileop::pwrite_all(fd_.get(), image, offset, path_, written);
    if (err == 0) return;
    // A half record at the end would shift every later append; take the
    // appended part back.
    if (written > 0 && offset + static_cast<off_t>(written) > old_size) {
        // With three records of 132 bytes the old size is 396; if record 4 stops after 50 bytes,
        // 446 is past it and the file is cut back to 396. The cause to report is already in `err`,
        // so errno may change here.
        while (::ftruncate(fd_.get(), static_cast<off_t>(old_size)) != 0 && errno == EINTR) {
        }
    }
    fail_errno("Cannot write", path_, err);
}

std::int64_t RecordFile::size_in_bytes() const {
    return file_size(fd_, path_);
}

// Uses the same rounding as read() and write(), so a journal saves the bytes that write() will
// replace: for 132-byte records both 2 and 2.5 start at 132.
std::int64_t RecordFile::offset_of(double n) const {
    return (record_number(n, record_size_, path_) - 1) * static_cast<std::int64_t>(record_size_);
}

std::string RecordFile::read_bytes(std::int64_t offset, std::size_t max) const {
    std::string bytes(max, '\0');
    bytes.resize(read_at(offset, bytes.data(), max));
    return bytes;
}

// Unlike write(), this takes nothing back when it fails partway; the caller must hold what is
// needed to restore the bytes.
void RecordFile::write_bytes(std::int64_t offset, std::string_view bytes) {
    if (!fd_) throw Failure("Bad file number: " + name_of(path_) + " is not open");
    FolderWriteLock write_lock(path_.parent_path());
    written_ = true;
    std::size_t written = 0;
    if (int err = fileop::pwrite_all(fd_.get(), bytes, static_cast<off_t>(offset), path_, written))
        fail_errno("Cannot write", path_, err);
}

void RecordFile::truncate(std::int64_t size) {
    if (!fd_) throw Failure("Bad file number: " + name_of(path_) + " is not open");
    FolderWriteLock write_lock(path_.parent_path());
    // A changed length has to reach the disk too, so a cut counts as a write for flush() and
    // close().
    written_ = true;
    while (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) fail_errno("Cannot write", path_, errno);
    }
}

// ---------------------------------------------------------------------------

void open_transaction_file(TransactionFile& slot, const std::filesystem::path& data_dir) {
    // The new file is opened before the assignment closes the slot's old one, so if opening fails
    // the slot keeps its old file and image.
    slot.file = RecordFile(find_data_file(data_dir, transactions_file), TransactionRecord::size);
    slot.image = TransactionRecord{};
}

void open_account_file(AccountFile& slot, const std::filesystem::path& data_dir) {
    slot.file = RecordFile(find_data_file(data_dir, accounts_file), AccountRecord::size);
    slot.image = AccountRecord{};
}

// Every record in `whole` is also in `begun`, both in file order. Only names are compared, so an
// account marked DELETE is found too and the caller must test for it.
AccountSearch search_accounts(const RecordFile& accounts, std::string_view typed_last,
                              std::string_view typed_first) {
    AccountSearch found;
    accounts.scan([&](std::int64_t n, std::string_view record) {
        const std::string_view last = AccountRecord::last_name_field.of(record);
        const std::string_view first = AccountRecord::first_name_field.of(record);
        if (!names_match(last, first, typed_last, typed_first)) return;
        found.begun.push_back(n);
        if (names_equal(last, first, typed_last, typed_first)) found.whole.push_back(n);
    });
    return found;
}

std::int64_t account_with_names(const RecordFile& accounts, std::string_view last,
                                std::string_view first, std::int64_t except) {
    // Cut and padded as encode() does it, so a plain comparison of whole fields finds a name
    // longer than 18 characters in its stored form.
    const std::string stored_last = fit_left(last, AccountRecord::last_name_field.width);
    const std::string stored_first = fit_left(first, AccountRecord::first_name_field.width);
    std::int64_t found = 0;
    accounts.scan([&](std::int64_t n, std::string_view record) {
        // scan() cannot be stopped early, so `found == 0` keeps the first match while the rest
        // goes by. Record numbers start at 1, so an `except` of 0 leaves none out.
        if (found == 0 && n != except && AccountRecord::last_name_field.of(record) == stored_last &&
            AccountRecord::first_name_field.of(record) == stored_first)
            found = n;
    });
    return found;
}

}  // namespace px
