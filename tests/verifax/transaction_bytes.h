// Transaction records for the checking and repair tests: one order under
// the names a test gives, and the slot a dropped record leaves.
#pragma once

#include <string>
#include <utility>

#include "store/records.h"
#include "support/records_builder.h"

namespace px {

// An order of ROSES under the names given: two at 24.95 with tax and delivery.
inline TransactionFields named(std::string first, std::string last = "SMITH") {
    TransactionFields t{std::move(first), std::move(last), "     24.95", " 1.2", "      3.5", " 0",
                        "    2"};
    t.balance = " 24.95";
    return t;
}

// The slot a dropped record leaves in the repaired file: a record of bytes
// of value 0.
inline std::string empty_slot() {
    return std::string(TransactionRecord::size, '\0');
}

}  // namespace px
