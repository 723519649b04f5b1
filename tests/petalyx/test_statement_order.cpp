/*
 * Checks the order in which statements are printed: last names become sort keys of two characters,
 * and print_order turns the keys into a list of record numbers counted from 1. Small cases have
 * their answer written out; generated keys go through both print_order and plain_exchange_order,
 * which serves as the reference. Because the two lists must be equal, the order of records with
 * equal keys is part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "petalyx/statement_order.h"
#include "support/statement_reference.h"

namespace px {
namespace {

std::vector<SortKey> keys_of(const std::vector<std::string>& last_names) {
    std::vector<SortKey> keys;
    for (const auto& name : last_names) keys.push_back(sort_key(name));
    return keys;
}

TEST(PrintOrder, FiveAccountsComeOutInTheShopsOrder) {
    auto keys = keys_of({"SMITH", "JONES", "SMALL", "ABBOT", "JOHNSON"});
    // The keys are SM, JO, SM, AB, JO, so record 4 comes first, then the JO records 2 and 5, then
    // SM. Record 3 precedes record 1 although their keys are equal, so a stable sort would fail
    // here.
    std::vector<std::int64_t> expected{4, 2, 5, 3, 1};
    EXPECT_EQ(print_order(keys), expected);
    EXPECT_EQ(plain_exchange_order(keys), expected);
}

TEST(PrintOrder, KeysCompareByCharacterCode) {
    // A blank before letters, capitals before small letters, bytes above
    // 127 after all of them; only two characters count.
    auto keys = keys_of({"Ogden", "OGDEN", "O BRIEN",
                         "\x9a"
                         "BEL",
                         "OGILVY", "AB"});
    std::vector<std::int64_t> order = print_order(keys);
    EXPECT_EQ(order, plain_exchange_order(keys));
    auto position = [&](std::int64_t record) {
        return std::find(order.begin(), order.end(), record) - order.begin();
    };
    EXPECT_LT(position(6), position(3));  // AB < O_
    EXPECT_LT(position(3), position(2));  // O_ < OG
    EXPECT_LT(position(2), position(1));  // OG < Og
    EXPECT_LT(position(1), position(4));  // Og < byte 154
}

TEST(PrintOrder, KeysInOrderStayInRecordOrder) {
    auto keys = keys_of({"AA", "AB", "AB", "BA", "ZZ"});
    EXPECT_EQ(print_order(keys), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

// The fast order must be the exchange order exactly, ties included.
TEST(PrintOrder, MatchesThePlainExchangeSort) {
    enum class Shape { random, sorted, reversed };
    struct Case {
        const char* name;
        std::size_t n;
        int distinct;  // keys drawn from this many values spread over all keys
        Shape shape;
    };
    const Case cases[] = {
        {"empty", 0, 5, Shape::random},
        {"one", 1, 5, Shape::random},
        {"two equal", 2, 1, Shape::random},
        {"all equal", 500, 1, Shape::random},
        {"few distinct", 3000, 3, Shape::random},
        {"many duplicates", 3000, 26, Shape::random},
        {"random", 3000, 65536, Shape::random},
        {"sorted", 2000, 40, Shape::sorted},
        {"reversed", 2000, 40, Shape::reversed},
        {"reversed distinct", 2500, 65536, Shape::reversed},
        {"two capitals, large", 20000, 676, Shape::random},
    };
    std::mt19937 rng(1994);
    for (const Case& c : cases) {
        std::uniform_int_distribution<int> pick(0, c.distinct - 1);
        std::vector<SortKey> keys(c.n);
        // The step spreads the values over 0 to 65535: for 26 distinct values it is 65536 / 26 =
        // 2520, and the largest key is 25 * 2520 = 63000.
        for (auto& k : keys) k = static_cast<SortKey>(pick(rng) * (65536 / c.distinct));
        if (c.shape == Shape::sorted) std::sort(keys.begin(), keys.end());
        // Sorting through reverse iterators leaves the keys descending from front to back.
        if (c.shape == Shape::reversed) std::sort(keys.rbegin(), keys.rend());
        EXPECT_EQ(print_order(keys), plain_exchange_order(keys)) << c.name;
    }
}

}  // namespace
}  // namespace px
