// The totals of one calendar month of MASTER.DAT, in whole cents: each
// record's amounts as its statement line prints them (the charge read in
// double, tax and payment in single), added exactly. The month of a record
// is the first two characters of its date, any year. TALLIX prints them on
// its sheet; a batch report can read them the same way.
//
//   MASTER.DAT: 03-01-1994 charge 21.5 tax 1 payment 0
//               03-05-1994 charge 0 tax 0 payment 10
//               02-28-1994 charge 55.25 ...
//   add_up_month(master, 3) -> sales 21.50, taxes 1.00, paid_in 10.00,
//                              balance 11.50, records 3
#pragma once

#include <cstdint>
#include <filesystem>

#include "text/money.h"

namespace px {

struct MonthTotals {
    Money sales, taxes, paid_in, balance;
    std::int64_t records = 0;  // whole records read, of every month
    bool operator==(const MonthTotals&) const = default;
};

// Reads MASTER.DAT without creating or changing it; a missing file has no
// records, a partial last record is left out. `month` is 1 to 12 (a fraction
// matches nothing). Failure when the file is there but cannot be read, or
// names the record whose amount has no cents (10^14 dollars or more).
MonthTotals add_up_month(const std::filesystem::path& master, float month);

}  // namespace px
