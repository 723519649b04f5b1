// A summing read of a whole file spread over threads: the records cut into
// consecutive ranges, each read and summed on its own thread into sums of
// its own, which the caller then adds up in file order. Reads only: each
// range reads its records with its own positioned reads.
//
//   const auto ranges = record_ranges(file.whole_count());
//   std::vector<Sums> sums(ranges.size());
//   in_ranges(ranges, [&](std::size_t i, const RecordRange& r) {
//       file.scan([&](std::int64_t n, std::string_view record) { sums[i].add(record); },
//                 r.first, r.last);
//   });
//
// A range's failure is thrown once every range has ended: the failure of
// the first range in file order that failed, as one pass would meet it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace px {

struct RecordRange {
    std::int64_t first = 1, last = 0;  // record numbers, from 1
};

// Records 1 to `total` in ranges of at least `least` records, one for each
// of up to `most` threads (the processors, at most 8): a small file is one
// range, read on the calling thread; an empty one none.
inline std::vector<RecordRange> record_ranges(std::int64_t total, std::int64_t least = 1 << 16,
                                              unsigned most = 0) {
    if (total <= 0) return {};
    if (most == 0) most = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::int64_t count =
        std::clamp<std::int64_t>(total / std::max<std::int64_t>(least, 1), 1, most);
    std::vector<RecordRange> ranges;
    for (std::int64_t i = 0; i < count; ++i)
        ranges.push_back({1 + total * i / count, total * (i + 1) / count});
    return ranges;
}

// The cents each account adds up over the ranges of a file: a table for
// each range while they are all small (added up after, in any order: they
// are whole cents), otherwise one table the ranges add into at once, so that
// the memory is that of the accounts however many ranges there are.
//   RangeCents cents(accounts, ranges.size());
//   cents.add(i, account, 1250);   // on range i's thread
//   cents.total(account);
class RangeCents {
public:
    // Tables of their own while they take at most `most` bytes together.
    RangeCents(std::size_t accounts, std::size_t ranges, std::size_t most = 8u << 20)
        : shared_(ranges > 1 && ranges * accounts * sizeof(std::int64_t) > most),
          tables_(shared_ || ranges == 0 ? 1 : ranges, std::vector<std::int64_t>(accounts)) {}
    void add(std::size_t range, std::uint32_t account, std::int64_t cents) {
        if (shared_)
            std::atomic_ref<std::int64_t>(tables_[0][account])
                .fetch_add(cents, std::memory_order_relaxed);
        else
            tables_[range][account] += cents;
    }
    // What add() will change, fetched into the cache ahead.
    void fetch(std::size_t range, std::uint32_t account) {
        __builtin_prefetch(&tables_[shared_ ? 0 : range][account], 1);
    }
    std::int64_t total(std::uint32_t account) const {
        std::int64_t sum = 0;
        for (const auto& table : tables_) sum += table[account];
        return sum;
    }

private:
    bool shared_;
    std::vector<std::vector<std::int64_t>> tables_;
};

// Reads records `first` to `last` of `file` in blocks that stay in a
// processor's own cache: visit_block(first_number, bytes, count), the bytes
// of `count` whole records.
template <class File, class VisitBlock>
void scan_blocks(const File& file, std::int64_t first, std::int64_t last,
                 VisitBlock&& visit_block) {
    const std::size_t size = file.record_size();
    const std::int64_t per_block =
        std::max<std::int64_t>(1, (128 << 10) / static_cast<std::int64_t>(size));
    std::vector<char> block(static_cast<std::size_t>(per_block) * size);
    for (std::int64_t n = std::max<std::int64_t>(first, 1); n <= last;) {
        const std::int64_t want = std::min(per_block, last - n + 1);
        const std::size_t got = file.read_into((n - 1) * static_cast<std::int64_t>(size),
                                               block.data(), static_cast<std::size_t>(want) * size);
        const std::size_t records = got / size;
        if (records == 0) return;  // the file shrank under us
        visit_block(n, block.data(), records);
        n += static_cast<std::int64_t>(records);
    }
}

// Runs visit(index, range) for every range, the first on this thread and
// the others on threads of their own (on this one too when no thread can
// be started).
template <class Visit>
void in_ranges(const std::vector<RecordRange>& ranges, Visit&& visit) {
    std::vector<std::exception_ptr> failures(ranges.size());
    auto run = [&](std::size_t i) {
        try {
            visit(i, ranges[i]);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    try {
        for (; started < ranges.size(); ++started) threads.emplace_back(run, started);
    } catch (const std::system_error&) {
    }
    if (!ranges.empty()) run(0);
    for (std::thread& t : threads) t.join();
    for (std::size_t i = started; i < ranges.size(); ++i) run(i);
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace px
