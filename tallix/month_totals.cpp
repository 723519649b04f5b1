// Adding up one calendar month of MASTER.DAT, read in large blocks.
#include <string>

#include "screen/textio.h"
#include "store/records.h"
#include "tallix/tallix.h"

namespace px {

namespace {

float number_of(const Field& field, std::string_view record) {
    return static_cast<float>(text_to_number(field.of(record)));
}

// The month of a record: the first two characters of its date as a number
// (any year).
float month_of(std::string_view record) {
    return static_cast<float>(
        text_to_number(TransactionRecord::date_field.of(record).substr(0, 2)));
}

void add_record(MonthTotals& totals, std::string_view record, float month) {
    if (month_of(record) != month) return;
    totals.sales = totals.sales + number_of(TransactionRecord::charge_field, record);
    totals.taxes = totals.taxes + number_of(TransactionRecord::tax_field, record);
    totals.paid_in = totals.paid_in + number_of(TransactionRecord::payment_field, record);
    totals.balance = totals.sales - totals.paid_in;
}

}  // namespace

MonthTotals add_up_month(const std::filesystem::path& master, float month) {
    MonthTotals totals;
    // A missing file is an empty one; nothing is created.
    const RecordFile file = RecordFile::open_existing(master, TransactionRecord::size);
    if (!file.is_open()) return totals;
    file.scan([&](std::int64_t, std::string_view record) {
        add_record(totals, record, month);
        ++totals.records;
    });
    return totals;
}

}  // namespace px
