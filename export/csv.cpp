// CSV of the data files: every field of every record, one row each.
#include <algorithm>
#include <string>

#include "export/export.h"
#include "store/records.h"

namespace px::exporting {

namespace {

using T = TransactionRecord;
using A = AccountRecord;

// A row assembled on the stack, then appended whole: no allocation per
// record. Room for its widest columns: texts of 3-byte glyphs with every
// byte a quote, decimal numbers of 400 characters.
class Row {
public:
    static constexpr std::size_t room = 16384;
    void number(std::int64_t n) { p_ = put_number(p_, n); }
    // A stored text. Its display text holds no line end (control bytes
    // show as glyphs), so only a comma or a quote makes it quoted.
    void text(std::string_view cp437) {
        if (cp437.size() > 128) return plain(display_text(cp437));  // wider than any field
        char* const start = p_ + 1;
        char* const end = put_display_text(start, cp437);
        bool quoted = false;
        for (const char* c = start; c < end; ++c) quoted |= *c == ',' || *c == '"';
        if (quoted) {
            char shown[3 * 128];
            std::copy(start, end, shown);
            return plain({shown, static_cast<std::size_t>(end - start)});
        }
        *p_ = ',';
        p_ = end;
    }
    // A column of this program's own words.
    void plain(std::string_view utf8) {
        *p_++ = ',';
        p_ = put_csv_field(p_, utf8);
    }
    // An amount column; its name joins the unreadable ones when the field
    // is not a number.
    void amount(std::string_view field, std::string_view name) {
        const Amount amount = read_amount(field);
        *p_++ = ',';
        p_ = put_decimal_text(p_, amount.value);
        if (!amount.ok()) unreadable(name);
    }
    void unreadable(std::string_view name) {
        if (unreadable_size_ > 0) unreadable_[unreadable_size_++] = ' ';
        std::copy(name.begin(), name.end(), unreadable_ + unreadable_size_);
        unreadable_size_ += name.size();
    }
    bool any_unreadable() const { return unreadable_size_ > 0; }
    // The unreadable column and the row's end, and the row to the output.
    void end(std::string& out) {
        plain({unreadable_, unreadable_size_});
        *p_++ = '\r';
        *p_++ = '\n';
        out.append(bytes_, p_);
    }

private:
    char bytes_[room];
    char* p_ = bytes_;
    char unreadable_[128];
    std::size_t unreadable_size_ = 0;
};

}  // namespace

void AccountsCsvWriter::header() {
    *out_ +=
        "record,last_name,first_name,street,city_state,zip,phone,flag,balance,deleted,"
        "unreadable\r\n";
}

void AccountsCsvWriter::add(std::int64_t number, std::string_view record) {
    Row row;
    row.number(number);
    row.text(A::last_name_field.of(record));
    row.text(A::first_name_field.of(record));
    row.text(A::street_field.of(record));
    row.text(A::city_state_field.of(record));
    row.text(A::zip_field.of(record));
    row.text(A::phone_field.of(record));
    row.text(A::flag_field.of(record));
    row.amount(A::balance_field.of(record), "balance");
    row.plain(is_deleted_account(record) ? "yes" : "no");
    const bool marked = row.any_unreadable();
    row.end(*out_);
    if (marked) marked_.push_back(number);
}

void TransactionsCsvWriter::header() {
    *out_ +=
        "record,first_name,last_name,charge,tax,delivery,payment,quantity,description,status,"
        "date,balance,kind,unreadable\r\n";
}

void TransactionsCsvWriter::add(std::int64_t number, std::string_view record) {
    Row row;
    row.number(number);
    row.text(T::first_name_field.of(record));
    row.text(T::last_name_field.of(record));
    row.amount(T::charge_field.of(record), "charge");
    row.amount(T::tax_field.of(record), "tax");
    row.amount(T::delivery_field.of(record), "delivery");
    row.amount(T::payment_field.of(record), "payment");
    row.amount(T::quantity_field.of(record), "quantity");
    row.text(T::description_field.of(record));
    row.text(T::status_field.of(record));
    const std::string_view date = T::date_field.of(record);
    row.text(date);
    char iso[10];
    if (!put_journal_date(date, iso)) row.unreadable("date");
    row.amount(T::balance_field.of(record), "balance");
    row.plain(kind_name(kind_of(record)));
    const bool marked = row.any_unreadable();
    row.end(*out_);
    if (marked) marked_.push_back(number);
}

}  // namespace px::exporting
