// The print order of the statement run: accounts by the first two
// characters of their last name, in exactly the order the shop's exchange
// sort has always left them (the order among equal keys included, because
// the statements come out of the printer in that order).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace px {

// Two characters compared by code, first character first: a blank before
// digits and letters, capitals before small letters.
using SortKey = std::uint16_t;

// The key of a last-name field (the field is always at least two bytes).
inline SortKey sort_key(std::string_view last_name) {
    auto byte = [&](std::size_t i) {
        return i < last_name.size() ? static_cast<unsigned char>(last_name[i]) : 0u;
    };
    return static_cast<SortKey>(byte(0) << 8 | byte(1));
}

// Record numbers (from 1) in print order. Same result as the exchange sort
// "for i, for j = N down to i + 1: if key j < key i, exchange i and j",
// without its N(N+1)/2 comparisons.
std::vector<std::int64_t> print_order(const std::vector<SortKey>& keys);

}  // namespace px
