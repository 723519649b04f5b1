/*
 * Builds fixture records by fitting each text to the width its layout table gives and joining them
 * in order. Both record kinds go through build_record, so a width changed in the table changes the
 * images too. record_file joins whole records without separators, and damaged_oneil_shop then
 * spoils such a file at fixed byte offsets.
 */
#include "support/records_builder.h"

#include <array>
#include <string_view>

#include "store/records.h"

namespace px {

std::string text_field(std::string_view text, std::size_t width) {
    std::string out(text);
    // Resizing does both jobs: at width 5, "ROSES RED" becomes "ROSES" and " 1" gains three
    // blanks.
    out.resize(width, ' ');
    return out;
}

namespace {

// Each text cut or blank-filled to the width of its field, in the order of
// the layout.
template <class Record, std::size_t N>
std::string build_record(const RecordLayout<Record, N>& layout,
                         const std::array<std::string_view, N>& texts) {
    std::string image;
    for (std::size_t i = 0; i < N; ++i) image += text_field(texts[i], layout.fields[i].width);
    return image;
}

}  // namespace

std::string account_record(const AccountFields& a) {
    // Texts are matched to fields by position alone, so this order must follow the layout's.
    return build_record(AccountRecord::layout, {a.last, a.first, a.street, a.city_state, a.zip,
                                                a.phone, a.flag, a.balance});
}

std::string transaction_record(const TransactionFields& t) {
    return build_record(TransactionRecord::layout,
                        {t.first, t.last, t.charge, t.tax, t.delivery, t.payment, t.quantity,
                         t.description, t.status, t.date, t.balance});
}

std::string record_file(const std::vector<AccountFields>& accounts) {
    std::string out;
    for (const auto& a : accounts) out += account_record(a);
    return out;
}

std::string record_file(const std::vector<TransactionFields>& transactions) {
    std::string out;
    for (const auto& t : transactions) out += transaction_record(t);
    return out;
}

DamagedShop damaged_oneil_shop() {
    DamagedShop shop;
    shop.names = record_file(std::vector<AccountFields>{
        {"O'NEIL", "PATRICK", "4 BAY RD", "SPRINGFIELD IL", "60004", "217 555 0144", " ", " 92.57"},
        {"KOWALSKI", "ANNA", "7 ELM ST", "SPRINGFIELD IL", "60005", "217 555 0155", " ", " 40"}});
    std::vector<TransactionFields> records;
    for (int i = 1; i <= 23; ++i)
        records.push_back(
            {"ANNA", "KOWALSKI", " 2", "0", "0", "0", " 1", "FERNS", " ", "02-01-1994", " 2"});
    // Indexes count from 0, so this is record 3. O'NEIL's balances run on through his records:
    // 50.50, then 79.82 with 29.32 added, then 92.57 with 12.75.
    records[2] = {"PATRICK", "O'NEIL", " 50.5", "0",          "0",    "0",
                  " 1",      "ROSES",  " ",     "02-03-1994", " 50.5"};
    records[21] = {"PATRICK", "O'NEIL", " 29.32", "0",          "0",     "0",
                   " 1",      "LILIES", " ",      "02-20-1994", " 79.82"};
    records[22] = {"PATRICK", "O'NEIL",    " 12.75", "0",          "0",     "0",
                   " 1",      "DAFFODILS", " ",      "02-27-1994", " 92.57"};
    shop.master = record_file(records);
    std::string overwritten(132, ' ');
    // The description starts at 18 + 18 + 4 * 10 + 5 = 81. Filling the note to 30 keeps the record
    // at 132 bytes, so record 23 stays in place.
    overwritten.replace(81, 30, text_field("\x1b[2J CALL BACK RE TULIPS", 30));
    shop.master.replace(21 * 132, 132, overwritten);
    // Record 23 keeps 132 - 70 = 62 bytes: the names, charge and tax (56) and 6 bytes of the
    // delivery field.
    shop.master.resize(shop.master.size() - 70);
    return shop;
}

}  // namespace px
