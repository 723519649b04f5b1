#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/in_ranges.h"

namespace px::exporting {
namespace {

// The ranges cover the records once, in order, none empty.
TEST(RecordRanges, CoverEveryRecordOnceInOrder) {
    struct Case {
        std::int64_t total, least;
        unsigned most;
        std::size_t ranges;
    } cases[] = {{0, 1, 8, 0},
                 {1, 1, 8, 1},
                 {7, 1, 8, 7},
                 {10, 1, 4, 4},
                 {10, 3, 8, 3},
                 {10, 11, 8, 1},
                 {131071, 1 << 16, 8, 1},
                 {200000, 1 << 16, 8, 3},
                 {10'000'000, 1 << 16, 6, 6}};
    for (const Case& c : cases) {
        const std::vector<RecordRange> ranges = record_ranges(c.total, c.least, c.most);
        EXPECT_EQ(ranges.size(), c.ranges) << c.total << " " << c.least;
        std::int64_t next = 1;
        for (const RecordRange& r : ranges) {
            EXPECT_EQ(r.first, next) << c.total;
            EXPECT_GE(r.last, r.first) << c.total;
            next = r.last + 1;
        }
        if (!ranges.empty()) {
            EXPECT_EQ(next, c.total + 1) << c.total;
        }
    }
}

// Every range runs; the failure of the first range that failed is the one
// thrown, whichever ended first.
TEST(RecordRanges, TheFirstFailureInFileOrderIsThrown) {
    const std::vector<RecordRange> ranges = record_ranges(8, 1, 8);
    std::atomic<int> ran{0};
    try {
        in_ranges(ranges, [&](std::size_t i, const RecordRange&) {
            ++ran;
            if (i == 2 || i == 5) throw std::runtime_error("range " + std::to_string(i));
        });
        ADD_FAILURE() << "no failure thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "range 2");
    }
    EXPECT_EQ(ran.load(), 8);
}

// Sums by account over ranges on threads are the same whether each range
// has a table of its own (a few accounts) or all add into one (so many that
// tables of their own would not stay small).
TEST(RangeCents, OwnOrSharedTablesAddTheSame) {
    for (const std::size_t accounts : {std::size_t{100}, std::size_t{3} << 20}) {
        const std::vector<RecordRange> ranges = record_ranges(800000, 1, 8);
        ASSERT_EQ(ranges.size(), 8u);
        RangeCents cents(accounts, ranges.size());
        in_ranges(ranges, [&](std::size_t i, const RecordRange& range) {
            for (std::int64_t n = range.first; n <= range.last; ++n)
                cents.add(i, static_cast<std::uint32_t>(n % 7), n % 2 ? n : -3);
        });
        std::vector<std::int64_t> expected(7);
        for (std::int64_t n = 1; n <= 800000; ++n) expected[n % 7] += n % 2 ? n : -3;
        for (std::uint32_t k = 0; k < 7; ++k) EXPECT_EQ(cents.total(k), expected[k]) << accounts;
        EXPECT_EQ(cents.total(8), 0) << accounts;
    }
}

}  // namespace
}  // namespace px::exporting
