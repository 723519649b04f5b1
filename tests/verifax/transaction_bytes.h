// Transaction records for the repair tests, written out field by field from
// the 132-byte layout (first name 18, last name 18, charge, tax, delivery,
// payment 10 each, quantity 5, description 30, status 1, date 10,
// balance 10).
#pragma once

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace px {

struct Transaction {
    std::string first, last = "SMITH", charge = "     24.95", tax = " 1.2", delivery = "      3.5",
                       payment = " 0", quantity = "    2", description = "ROSES", status = " ",
                       date = "03-01-1994", balance = " 24.95";
    std::string bytes() const {
        return text_field(first, 18) + text_field(last, 18) + text_field(charge, 10) +
               text_field(tax, 10) + text_field(delivery, 10) + text_field(payment, 10) +
               text_field(quantity, 5) + text_field(description, 30) + text_field(status, 1) +
               text_field(date, 10) + text_field(balance, 10);
    }
};

inline Transaction named(std::string first, std::string last = "SMITH") {
    Transaction t;
    t.first = std::move(first);
    t.last = std::move(last);
    return t;
}

inline std::string file_of(const std::vector<Transaction>& records) {
    std::string out;
    for (const auto& r : records) out += r.bytes();
    return out;
}

// The slot a dropped record leaves in the repaired file: 132 bytes of value 0.
inline std::string empty_slot() {
    return std::string(132, '\0');
}

}  // namespace px
