/*
 * Builds and finds the files that keep what whole-file jobs overwrite. Cleared records are laid
 * out as fixed-width text in a caller's buffer, and an existing history file is carried into its
 * replacement before new records follow. Archives are tied together by suffix alone: one function
 * picks a suffix free for every base name, and another later lists the folder and pairs files by
 * that same suffix.
 */
#include "store/kept_history.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "store/data_names.h"
#include "store/files.h"
#include "text/failure.h"

namespace px {

void append_cleared_record(std::string& out, char kind, std::int64_t number,
                           std::string_view record, std::string_view date) {
    using C = ClearedRecord;
    const std::size_t at = out.size();
    // The blanks go in first, so a field shorter than its width needs no padding of its own. The
    // pointer is taken only afterwards, as growing the string may move its bytes.
    out.append(C::size, ' ');
    char* p = out.data() + at;
    p[C::kind_field.offset] = kind;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const auto width =
        std::min<std::size_t>(static_cast<std::size_t>(end - digits), C::number_field.width);
    // Right-justified: 12 lands in the last two of ten places. A longer number keeps its last ten
    // digits and cannot spill into the kind before it.
    std::copy(end - width, end, p + C::number_field.offset + C::number_field.width - width);
    record = record.substr(0, C::record_field.width);
    std::copy(record.begin(), record.end(), p + C::record_field.offset);
    date = date.substr(0, C::cleared_on_field.width);
    std::copy(date.begin(), date.end(), p + C::cleared_on_field.offset);
}

void copy_history_so_far(FileReplacement& to, const std::filesystem::path& file,
                         std::size_t record_size) {
    UniqueFd from = open_regular_file_if_there(file, O_RDONLY);
    if (!from) return;
    struct stat st {};
    if (::fstat(from.get(), &st) != 0)
        throw FileFailure("Cannot read", file.filename().string(), errno);
    to.copy_from(from.get());
    // With 153-byte records, 310 bytes leave 4 over, so 149 blanks bring the copy to 459. A whole
    // number of records adds nothing.
    if (const auto partial = static_cast<std::size_t>(st.st_size) % record_size)
        to.write(std::string(record_size - partial, ' '));
}

namespace {

// "1994" -> {1994, 1}, "1994.2" -> {1994, 2}; false for anything else.
bool read_archive_suffix(std::string_view suffix, int& year, int& number) {
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    };
    const std::string_view y = suffix.substr(0, suffix.find('.'));
    if (y.size() != 4 || !digits(y)) return false;
    std::from_chars(y.data(), y.data() + y.size(), year);
    number = 1;
    if (y.size() == suffix.size()) return true;
    const std::string_view n = suffix.substr(y.size() + 1);
    if (n.size() > 4 || !digits(n)) return false;
    std::from_chars(n.data(), n.data() + n.size(), number);
    // The first archive of a year carries no number, so "1994.1" is refused, as is "1994." with
    // nothing after the dot.
    return number >= 2;
}

std::string upper_name(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

std::vector<KeptYear> kept_years(const std::filesystem::path& data_dir) {
    std::vector<KeptYear> years;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(data_dir, ec)) {
        const std::string name = upper_name(entry.path().filename().string());
        if (!name.starts_with("MASTER.")) continue;
        KeptYear kept;
        if (!read_archive_suffix(std::string_view(name).substr(7), kept.year, kept.number))
            continue;
        kept.transactions = entry.path();
        const auto cleared = find_data_file(data_dir, "CLEARED." + name.substr(7));
        if (std::filesystem::exists(std::filesystem::symlink_status(cleared, ec)))
            kept.cleared = cleared;
        years.push_back(std::move(kept));
    }
    std::sort(years.begin(), years.end(), [](const KeptYear& a, const KeptYear& b) {
        return a.year != b.year ? a.year < b.year : a.number < b.number;
    });
    return years;
}

std::string year_archive_suffix(const std::filesystem::path& data_dir, int year,
                                const std::vector<std::string>& bases) {
    for (int number = 1;; ++number) {
        std::string suffix = std::to_string(year);
        if (number > 1) {
            suffix.push_back('.');
            suffix += std::to_string(number);
        }
        bool taken = false;
        for (const std::string& base : bases) {
            std::error_code ec;
            const auto path = find_data_file(data_dir, base + "." + suffix);
            // The link itself is looked at, so a dangling one still takes the name. With only
            // CLEARED.1994 there, both bases move on to "1994.2" and stay a pair.
            taken |= std::filesystem::exists(std::filesystem::symlink_status(path, ec));
        }
        if (!taken) return suffix;
    }
}

}  // namespace px
