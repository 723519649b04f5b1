// CSV of the data files: every field of every record, one row each.
#include <string>

#include "export/export.h"
#include "store/records.h"

namespace px::exporting {

namespace {

using T = TransactionRecord;
using A = AccountRecord;

void csv_row_end(std::string& out) {
    out += "\r\n";
}

void csv_add(std::string& out, std::string_view utf8, bool first = false) {
    if (!first) out += ',';
    append_csv_field(out, utf8);
}

// A stored text field as its column, through one scratch text kept for the
// whole export (no allocation per record).
void csv_text_column(std::string& out, std::string_view cp437) {
    thread_local std::string shown;
    shown.clear();
    append_display_text(shown, cp437);
    csv_add(out, shown);
}

// An amount column; its name joins `unreadable` when the field is not a
// number.
void csv_amount(std::string& out, std::string_view field, const char* name,
                std::string& unreadable) {
    const Amount amount = read_amount(field);
    out += ',';
    append_decimal_text(out, amount.value);
    if (!amount.ok()) {
        if (!unreadable.empty()) unreadable += ' ';
        unreadable += name;
    }
}

void csv_number_column(std::string& out, std::int64_t number) {
    std::string text;
    append_number(text, number);
    csv_add(out, text, true);
}

}  // namespace

void AccountsCsvWriter::header() {
    out_ +=
        "record,last_name,first_name,street,city_state,zip,phone,flag,balance,deleted,"
        "unreadable\r\n";
}

void AccountsCsvWriter::add(std::int64_t number, std::string_view record) {
    std::string unreadable;
    csv_number_column(out_, number);
    csv_text_column(out_, A::last_name_field.of(record));
    csv_text_column(out_, A::first_name_field.of(record));
    csv_text_column(out_, A::street_field.of(record));
    csv_text_column(out_, A::city_state_field.of(record));
    csv_text_column(out_, A::zip_field.of(record));
    csv_text_column(out_, A::phone_field.of(record));
    csv_text_column(out_, A::flag_field.of(record));
    csv_amount(out_, A::balance_field.of(record), "balance", unreadable);
    csv_add(out_, is_deleted_account(record) ? "yes" : "no");
    csv_add(out_, unreadable);
    csv_row_end(out_);
    if (!unreadable.empty()) marked_.push_back(number);
}

void TransactionsCsvWriter::header() {
    out_ +=
        "record,first_name,last_name,charge,tax,delivery,payment,quantity,description,status,"
        "date,balance,kind,unreadable\r\n";
}

void TransactionsCsvWriter::add(std::int64_t number, std::string_view record) {
    std::string unreadable;
    csv_number_column(out_, number);
    csv_text_column(out_, T::first_name_field.of(record));
    csv_text_column(out_, T::last_name_field.of(record));
    csv_amount(out_, T::charge_field.of(record), "charge", unreadable);
    csv_amount(out_, T::tax_field.of(record), "tax", unreadable);
    csv_amount(out_, T::delivery_field.of(record), "delivery", unreadable);
    csv_amount(out_, T::payment_field.of(record), "payment", unreadable);
    csv_amount(out_, T::quantity_field.of(record), "quantity", unreadable);
    csv_text_column(out_, T::description_field.of(record));
    csv_text_column(out_, T::status_field.of(record));
    const std::string_view date = T::date_field.of(record);
    csv_text_column(out_, date);
    if (!journal_date(date)) {
        if (!unreadable.empty()) unreadable += ' ';
        unreadable += "date";
    }
    csv_amount(out_, T::balance_field.of(record), "balance", unreadable);
    csv_add(out_, kind_name(kind_of(record)));
    csv_add(out_, unreadable);
    csv_row_end(out_);
    if (!unreadable.empty()) marked_.push_back(number);
}

}  // namespace px::exporting
