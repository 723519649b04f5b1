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
