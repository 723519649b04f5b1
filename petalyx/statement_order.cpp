#include "petalyx/statement_order.h"

#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <utility>

namespace px {

namespace {

// Keys are searched sixteen at a time with the compiler's vector types
// (GCC and Clang), which is what makes 100,000 accounts sort in well under
// a second.
constexpr std::size_t fan = 16;
// Lane order below is that of a little-endian machine.
static_assert(std::endian::native == std::endian::little);
using Lanes = std::uint16_t __attribute__((vector_size(16)));
using LaneBytes = std::int8_t __attribute__((vector_size(8)));

struct LaneMask {
    std::uint64_t low, high;  // one byte per lane, lanes 0-7 and 8-15
};
constexpr std::array<LaneMask, fan + 1> first_lanes = [] {
    std::array<LaneMask, fan + 1> masks{};
    for (std::size_t count = 0; count <= fan; ++count)
        for (std::size_t lane = 0; lane < count; ++lane)
            (lane < 8 ? masks[count].low : masks[count].high) |= std::uint64_t{0xFF}
                                                                 << (lane % 8 * 8);
    return masks;
}();

// The last of the first `count` of 16 values that is below c, or -1.
int last_below(const SortKey* values, SortKey c, std::size_t count) {
    Lanes low, high;
    std::memcpy(&low, values, sizeof low);
    std::memcpy(&high, values + 8, sizeof high);
    const Lanes limit = {c, c, c, c, c, c, c, c};
    const LaneBytes low_below = __builtin_convertvector(low < limit, LaneBytes);
    const LaneBytes high_below = __builtin_convertvector(high < limit, LaneBytes);
    std::uint64_t low_bits, high_bits;
    std::memcpy(&low_bits, &low_below, sizeof low_bits);
    std::memcpy(&high_bits, &high_below, sizeof high_bits);
    low_bits &= first_lanes[count].low;
    high_bits &= first_lanes[count].high;
    const int width = high_bits ? 64 + std::bit_width(high_bits) : std::bit_width(low_bits);
    return width / 8 - 1;
}

SortKey smallest(const SortKey* values) {
    Lanes low, high;
    std::memcpy(&low, values, sizeof low);
    std::memcpy(&high, values + 8, sizeof high);
    const Lanes both = low < high ? low : high;
    SortKey out = both[0];
    for (int lane = 1; lane < 8; ++lane) out = both[lane] < out ? both[lane] : out;
    return out;
}

// The keys with, above them, the smallest key of every 16, of every 256,
// and so on: "the last position before r with a key below c" then costs a
// few steps up and down instead of a look at every position.
class KeySearch {
public:
    explicit KeySearch(const std::vector<SortKey>& keys) {
        std::vector<SortKey> level(keys);
        std::size_t span = 1;
        for (;;) {
            // Padding holds the largest key, which is never below anything.
            level.resize((level.size() + fan - 1) / fan * fan, 0xFFFF);
            levels_.push_back(level);
            spans_.push_back(span);
            if (level.size() <= fan) break;
            std::vector<SortKey> above(level.size() / fan);
            for (std::size_t e = 0; e < above.size(); ++e) above[e] = smallest(&level[e * fan]);
            level = std::move(above);
            span *= fan;
        }
    }

    std::vector<SortKey>& keys() { return levels_[0]; }

    // The largest position p with lo <= p < r and a key below c, or -1. The
    // minimums above positions at or after r may be out of date.
    std::int64_t last_position_below(std::size_t lo, std::size_t r, SortKey c) const {
        std::size_t level = 0, end = r;
        while (end > 0) {
            const std::size_t group = (end - 1) / fan * fan;
            const int lane = last_below(&levels_[level][group], c, end - group);
            if (lane >= 0) {
                std::size_t entry = group + static_cast<std::size_t>(lane);
                if ((entry + 1) * spans_[level] <= lo) return -1;
                while (level > 0) {
                    --level;
                    entry = entry * fan + static_cast<std::size_t>(
                                              last_below(&levels_[level][entry * fan], c, fan));
                }
                return entry < lo ? -1 : static_cast<std::int64_t>(entry);
            }
            if (group * spans_[level] <= lo || level + 1 == levels_.size()) return -1;
            end = group / fan;
            ++level;
        }
        return -1;
    }

    // The key at a position grew from `old_key`: the minimums above it catch up.
    void raised(std::size_t position, SortKey old_key) {
        SortKey old_value = old_key;
        std::size_t entry = position;
        for (std::size_t level = 1; level < levels_.size(); ++level) {
            entry /= fan;
            SortKey& stored = levels_[level][entry];
            if (stored != old_value) return;
            const SortKey fresh = smallest(&levels_[level - 1][entry * fan]);
            if (fresh == stored) return;
            old_value = stored;
            stored = fresh;
        }
    }

private:
    std::vector<std::vector<SortKey>> levels_;
    std::vector<std::size_t> spans_;  // positions under one entry of each level
};

}  // namespace

std::vector<std::int64_t> print_order(const std::vector<SortKey>& keys) {
    const std::size_t n = keys.size();
    std::vector<std::uint32_t> record(n);
    std::iota(record.begin(), record.end(), 1u);

    if (n >= 2) {
        KeySearch search(keys);
        std::vector<SortKey>& key = search.keys();
        struct Moved {
            std::size_t position;
            SortKey old_key;
        };
        std::vector<Moved> moved;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // One pass of the exchange sort: going down from the end,
            // position i swaps with every position whose key is below the
            // key it holds at that moment, so the swaps form a chain of ever
            // smaller keys, each found to the left of the one before.
            moved.clear();
            std::size_t r = n;
            for (;;) {
                const std::int64_t found = search.last_position_below(i + 1, r, key[i]);
                if (found < 0) break;
                const auto j = static_cast<std::size_t>(found);
                moved.push_back({j, key[j]});
                std::swap(key[i], key[j]);
                std::swap(record[i], record[j]);
                r = j;
            }
            // The search never looks above a position it has moved, so the
            // minimums catch up only now. Position i leaves the search; its
            // smaller key is left out of the minimums above it.
            for (const Moved& m : moved) search.raised(m.position, m.old_key);
        }
    }
    return {record.begin(), record.end()};
}

}  // namespace px
