// Record images for fixtures and expected files, written out field by field
// from the two record layouts: each field's text cut or blank-filled to its
// width, in the layout's order.
#pragma once

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace px {

// NAMES.DAT: last 18, first 18, street 30, city 30, zip 10, phone 12, flag 1,
// balance 10 (129 bytes).
struct AccountBytes {
    std::string last, first, street = "1 OAK ST", city = "SPRINGFIELD IL", zip = "60000",
                             phone = "800 555 1234", flag = " ", balance = " 10";
    std::string bytes() const {
        return text_field(last, 18) + text_field(first, 18) + text_field(street, 30) +
               text_field(city, 30) + text_field(zip, 10) + text_field(phone, 12) +
               text_field(flag, 1) + text_field(balance, 10);
    }
};

// MASTER.DAT: first 18, last 18, charge 10, tax 10, delivery 10, payment 10,
// quantity 5, description 30, status 1, date 10, balance 10 (132 bytes).
struct TransactionBytes {
    std::string first, last, charge = "0", tax = "0", delivery = "0", payment = "0",
                             quantity = " 1", description = "ROSES", status = " ",
                             date = "03-01-1994", balance = "0";
    std::string bytes() const {
        return text_field(first, 18) + text_field(last, 18) + text_field(charge, 10) +
               text_field(tax, 10) + text_field(delivery, 10) + text_field(payment, 10) +
               text_field(quantity, 5) + text_field(description, 30) + text_field(status, 1) +
               text_field(date, 10) + text_field(balance, 10);
    }
};

template <class Record>
std::string file_of(const std::vector<Record>& records) {
    std::string out;
    for (const auto& r : records) out += r.bytes();
    return out;
}

}  // namespace px
