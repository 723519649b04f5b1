// Records of NAMES.DAT and MASTER.DAT for the tests, built field by field
// from the record layouts: every text cut or blank-filled on the right to
// its field's width. An amount meant right-justified is given at its full
// width ("         4").
//
// A field left out takes the value most tests share: an account at 1 OAK ST
// owing 10, an order of one bunch of ROSES on 03-01-1994 with no amounts.
// Give every field where a test depends on what it holds.
#pragma once

#include <string>
#include <vector>

namespace px {

// An account record, 129 bytes: last name 18, first name 18, street 30,
// city and state 30, ZIP 10, phone 12, flag 1, balance 10.
struct AccountFields {
    std::string last, first, street = "1 OAK ST", city_state = "SPRINGFIELD IL", zip = "60000",
                             phone = "800 555 1234", flag = " ", balance = " 10";
};
std::string account_record(const AccountFields& account);

// A transaction record, 132 bytes: first name 18, last name 18, charge 10,
// tax 10, delivery 10, payment 10, quantity 5, description 30, status 1,
// date 10, balance 10.
struct TransactionFields {
    std::string first, last, charge = "0", tax = "0", delivery = "0", payment = "0",
                             quantity = " 1", description = "ROSES", status = " ",
                             date = "03-01-1994", balance = "0";
};
std::string transaction_record(const TransactionFields& transaction);

// A record file: the records one after another.
std::string record_file(const std::vector<AccountFields>& accounts);
std::string record_file(const std::vector<TransactionFields>& transactions);

}  // namespace px
