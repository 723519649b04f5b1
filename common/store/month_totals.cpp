// Adding up one calendar month of MASTER.DAT, read in large blocks.
#include "store/month_totals.h"

#include <string_view>

#include "store/records.h"
#include "text/numbers.h"

namespace px {

namespace {

// The month of a record: the first two characters of its date as a number
// (any year).
float month_of(std::string_view record) {
    return static_cast<float>(
        text_to_number(TransactionRecord::date_field.of(record).substr(0, 2)));
}

// An amount of 10^14 dollars or more has no cents: a failure naming the record.
void add_record(MonthTotals& totals, std::int64_t n, std::string_view record, float month) {
    if (month_of(record) != month) return;
    using T = TransactionRecord;
    const char* file = transactions_file;
    totals.sales +=
        money_in_field(T::charge_field.of(record), Precision::double_, file, n, "charge");
    totals.taxes += money_in_field(T::tax_field.of(record), Precision::single, file, n, "tax");
    totals.paid_in +=
        money_in_field(T::payment_field.of(record), Precision::single, file, n, "payment");
    totals.balance = totals.sales - totals.paid_in;
}

}  // namespace

MonthTotals add_up_month(const std::filesystem::path& master, float month) {
    MonthTotals totals;
    // A missing file is an empty one; nothing is created.
    const RecordFile file = RecordFile::open_existing(master, TransactionRecord::size);
    if (!file.is_open()) return totals;
    file.scan([&](std::int64_t n, std::string_view record) {
        add_record(totals, n, record, month);
        ++totals.records;
    });
    return totals;
}

}  // namespace px
