// Whether MASTER.DAT is still a file of 132-byte records at their places.
// A record written one byte short moves every later record one byte off:
// the record test still passes them, and the names come out as "ANCY
// CLARK". Each record's place is judged by its fields:
//  - in place: the date field holds a date (MM-DD-YYYY, or with / or .);
//  - out of place: a date stands elsewhere in the record, or the amounts
//    are not numbers, or the names hold control characters;
//  - neither (a damaged date alone, a blank record): no evidence.
// A file is out of step where, from a record on, more records are out of
// place than in place until the end: a shift carries on to the end.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>

#include "store/files.h"
#include "store/records.h"
#include "text/failure.h"
#include "verifax/verifax.h"

namespace px {

namespace {

using T = TransactionRecord;
constexpr std::size_t date_width = T::date_field.width;
// Bytes after a record that a date standing a few bytes late reaches into.
constexpr std::size_t lookahead = date_width - 1;

bool digit(char c) {
    return c >= '0' && c <= '9';
}

int two_digits(const char* p) {
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// MM-DD-YYYY with "-", "/" or "." twice, a month and a day that can be.
bool looks_like_date(const char* p) {
    const char separator = p[2];
    if (separator != '-' && separator != '/' && separator != '.') return false;
    if (p[5] != separator) return false;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!digit(p[i])) return false;
    const int month = two_digits(p), day = two_digits(p + 3);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The number text of a field, as any writer leaves it: blanks, a sign,
// digits with one point, an exponent, blanks; cut anywhere by the field's
// width. A field of bytes of value 0 (a balance brought forward) too.
bool looks_like_amount(std::string_view field) {
    if (field.find_first_not_of('\0') == std::string_view::npos) return true;
    std::size_t i = 0;
    const std::size_t n = field.size();
    auto skip_digits = [&] {
        while (i < n && digit(field[i])) ++i;
    };
    while (i < n && field[i] == ' ') ++i;
    if (i < n && (field[i] == '-' || field[i] == '+')) ++i;
    skip_digits();
    if (i < n && field[i] == '.') {
        ++i;
        skip_digits();
    }
    if (i < n && (field[i] == 'E' || field[i] == 'D')) {
        ++i;
        if (i < n && (field[i] == '-' || field[i] == '+')) ++i;
        skip_digits();
    }
    while (i < n && field[i] == ' ') ++i;
    return i == n;
}

// Names as typed: no control characters (a byte of value 0 is the damage
// the record test is there for, not a sign of a shift).
bool looks_like_names(std::string_view names) {
    return std::none_of(names.begin(), names.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= 1 && b < 32) || b == 127;
    });
}

}  // namespace

RecordPlace place_of_record(std::string_view record, std::string_view following) {
    constexpr std::size_t size = T::size;
    if (record.size() < size) return {RecordPlace::Look::unknown, 0};
    if (record.find_first_not_of('\0') == std::string_view::npos)
        return {RecordPlace::Look::empty, 0};
    if (looks_like_date(record.data() + T::date_field.offset))
        return {RecordPlace::Look::in_place, 0};
    // Where the date stands instead tells how far the record is off.
    std::array<char, size + lookahead> window{};
    const std::size_t extra = std::min(following.size(), lookahead);
    std::copy_n(record.data(), size, window.data());
    std::copy_n(following.data(), extra, window.data() + size);
    const std::size_t last_start = size + extra - date_width;
    for (std::size_t at = 0; at <= last_start; ++at) {
        if (at == T::date_field.offset || !looks_like_date(window.data() + at)) continue;
        return {RecordPlace::Look::out_of_place,
                static_cast<int>(T::date_field.offset) - static_cast<int>(at)};
    }
    const bool amounts = looks_like_amount(T::charge_field.of(record)) &&
                         looks_like_amount(T::tax_field.of(record)) &&
                         looks_like_amount(T::delivery_field.of(record)) &&
                         looks_like_amount(T::payment_field.of(record)) &&
                         looks_like_amount(T::balance_field.of(record));
    const bool names =
        looks_like_names(record.substr(0, T::last_name_field.offset + T::last_name_field.width));
    if (!amounts || !names) return {RecordPlace::Look::out_of_place, 0};
    return {RecordPlace::Look::unknown, 0};
}

namespace {

// Visits every whole record of the open file with the bytes that follow
// it, reading in large blocks: visit(number, record, following).
template <class Visit>
void visit_records(int fd, const std::filesystem::path& path, std::int64_t whole, Visit&& visit) {
    constexpr std::size_t size = T::size;
    const std::size_t per_block = std::max<std::size_t>(1, stream_block_bytes() / size);
    std::string block(per_block * size + lookahead, '\0');
    for (std::int64_t n = 1; n <= whole;) {
        const auto records = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(per_block), whole - n + 1));
        std::size_t got = 0;
        const off_t offset = static_cast<off_t>(n - 1) * static_cast<off_t>(size);
        if (int err =
                fileop::pread_all(fd, block.data(), records * size + lookahead, offset, path, got))
            throw FileFailure("Cannot read", path.filename().string(), err);
        const std::size_t read_records = std::min(records, got / size);
        if (read_records == 0) return;  // the file shrank under us
        const std::string_view bytes(block.data(), got);
        for (std::size_t i = 0; i < read_records; ++i, ++n) {
            const std::size_t at = i * size;
            visit(n, bytes.substr(at, size), bytes.substr(at + size, lookahead));
        }
    }
}

// +1 for a record out of place, -1 for one in place.
int weight(RecordPlace::Look look) {
    switch (look) {
        case RecordPlace::Look::in_place:
            return -1;
        case RecordPlace::Look::out_of_place:
            return 1;
        case RecordPlace::Look::empty:
        case RecordPlace::Look::unknown:
            break;
    }
    return 0;
}

}  // namespace

std::optional<Misalignment> find_misalignment(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileFailure("Cannot read", path.filename().string(), errno);
    const std::int64_t whole = st.st_size / static_cast<off_t>(T::size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // The records from j on are mostly out of place when the sum of the
    // weights before j is below the sum over the whole file.
    std::int64_t sum = 0, lowest_before_out = 0;
    bool any_out = false;
    visit_records(fd, path, whole, [&](std::int64_t, std::string_view r, std::string_view f) {
        const RecordPlace place = place_of_record(r, f);
        if (place.look == RecordPlace::Look::out_of_place) {
            lowest_before_out = any_out ? std::min(lowest_before_out, sum) : sum;
            any_out = true;
        }
        sum += weight(place.look);
    });
    if (!any_out || lowest_before_out >= sum) return std::nullopt;

    // Only for a file refused: the first such record, and where the records
    // in place end before it.
    Misalignment found;
    std::int64_t before = 0, last_in_place = 0;
    visit_records(fd, path, whole, [&](std::int64_t n, std::string_view r, std::string_view f) {
        if (found.shift != 0) return;
        const RecordPlace place = place_of_record(r, f);
        if (found.record != 0) {
            // How far off: the first record of the stretch that a date shows.
            if (place.look == RecordPlace::Look::out_of_place) found.shift = place.shift;
            return;
        }
        if (place.look == RecordPlace::Look::out_of_place && before < sum) {
            found.record = last_in_place + 1;
            found.byte = last_in_place * static_cast<std::int64_t>(T::size);
            found.shift = place.shift;
            return;
        }
        if (place.look == RecordPlace::Look::in_place) last_in_place = n;
        before += weight(place.look);
    });
    return found;
}

}  // namespace px
