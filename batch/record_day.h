// The day of a record's date, for the jobs that read every record: the
// dates the journal takes (MM-DD-YYYY or MM/DD/YYYY, a calendar date of 1900
// or later, as put_journal_date reads them), counted in days so that two
// dates differ by their days apart, read without a copy of the text.
//
//   record_day("03-01-1994") - record_day("02-28-1994")   // 1
//   record_day("02-29-1994")                              // none
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace px::exporting {

// Days since 03-01-0000 of a calendar date (the civil-from-days count).
inline std::int64_t day_number(int year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = year / 400;
    const std::int64_t of_era = year - era * 400;
    const std::int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + of_era * 365 + of_era / 4 - of_era / 100 + of_year;
}

inline std::optional<std::int64_t> record_day(std::string_view field) {
    if (field.size() != 10) return std::nullopt;
    const char separator = field[2];
    if ((separator != '-' && separator != '/') || field[5] != separator) return std::nullopt;
    int digit[10];
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
        digit[i] = field[static_cast<std::size_t>(i)] - '0';
        if (digit[i] < 0 || digit[i] > 9) return std::nullopt;
    }
    const int month = digit[0] * 10 + digit[1], day = digit[3] * 10 + digit[4];
    const int year = digit[6] * 1000 + digit[7] * 100 + digit[8] * 10 + digit[9];
    if (year < 1900 || month < 1 || month > 12 || day < 1) return std::nullopt;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > (month == 2 && leap ? 29 : days[month - 1])) return std::nullopt;
    return day_number(year, month, day);
}

}  // namespace px::exporting
