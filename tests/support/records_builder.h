// Records of NAMES.DAT and MASTER.DAT for the tests, built field by field
// from the layout tables of store/records.h: every text cut or blank-filled
// on the right to its field's width. An amount meant right-justified is
// given at its full width (fit_right("4", T::charge_field.width)).
//
// A field left out takes the value most tests share: an account at 1 OAK ST
// owing 10, an order of one bunch of ROSES on 03-01-1994 with no amounts.
// Give every field where a test depends on what it holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// A text field of an expected record: the text cut or blank-filled on the
// right to its width.
std::string text_field(std::string_view text, std::size_t width);

// An account record: the fields in the order of AccountRecord::layout.
struct AccountFields {
    std::string last, first, street = "1 OAK ST", city_state = "SPRINGFIELD IL", zip = "60000",
                             phone = "800 555 1234", flag = " ", balance = " 10";
};
std::string account_record(const AccountFields& account);

// A transaction record: the fields in the order of TransactionRecord::layout.
struct TransactionFields {
    std::string first, last, charge = "0", tax = "0", delivery = "0", payment = "0",
                             quantity = " 1", description = "ROSES", status = " ",
                             date = "03-01-1994", balance = "0";
};
std::string transaction_record(const TransactionFields& transaction);

// A record file: the records one after another.
std::string record_file(const std::vector<AccountFields>& accounts);
std::string record_file(const std::vector<TransactionFields>& transactions);

// A damaged shop as one was found: O'NEIL PATRICK owes 92.57 in 23 records
// of MASTER.DAT (50.50 in record 3, 29.32 in record 22, DAFFODILS 12.75 in
// record 23), the others' orders around them. Record 22 is overwritten by
// blanks and a note with an escape in it, and the file is cut 70 bytes
// short, so the card adds 50.50 alone.
struct DamagedShop {
    std::string names, master;
};
DamagedShop damaged_oneil_shop();

}  // namespace px
