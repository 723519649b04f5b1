// The record test and what the screen shows of it. Each record tested
// leaves its mark: a failed one "error CODE" and "restoring integrity at
// record N" at the cursor, a passing one "this is data written...." on row
// 19 and its names and number on row 2. Drawing every passing record would
// cost more than the repair itself on a large file, so a passing record is
// only remembered and drawn when something else is drawn or the screen is
// shown: a later passing record covers an earlier one entirely (the same
// columns, a number at least as long), so the screen ends exactly as if
// every record had been drawn.
#include <algorithm>
#include <string>

#include "screen/textio.h"
#include "store/records.h"
#include "verifax/verifax.h"

namespace px {

void RecordDisplay::passed(std::int64_t number, std::string_view record) {
    const std::string_view names = record.substr(0, names_.size());
    std::copy(names.begin(), names.end(), names_.begin());
    pending_ = number;
}

void RecordDisplay::failed(std::int64_t number, unsigned char code) {
    draw();
    ScreenOut out(screen_);
    out.text("error ").number(static_cast<float>(code)).end_line();
    // Record numbers as whole numbers: a long file's numbers stay exact.
    out.text("restoring integrity at record ").number(static_cast<double>(number)).end_line();
}

void RecordDisplay::cut_off(std::int64_t number, std::size_t bytes) {
    draw();
    ScreenOut out(screen_);
    out.text("partial record of ").number(static_cast<double>(bytes)).text("bytes").end_line();
    out.text("restoring integrity at record ").number(static_cast<double>(number)).end_line();
}

void RecordDisplay::draw() {
    if (pending_ == 0) return;
    using T = TransactionRecord;
    const std::string_view names(names_.data(), names_.size());
    screen_.print_at(19, 2, "this is data written....");
    screen_.locate(2, 2);
    ScreenOut out(screen_);
    out.text(T::first_name_field.of(names))
        .zone()
        .text(T::last_name_field.of(names))
        .zone()
        .number(static_cast<double>(pending_))
        .end_line();
    pending_ = 0;
}

CheckedRecords check_records(std::string_view master, Console& screen) {
    constexpr std::size_t size = TransactionRecord::size;
    const std::size_t count = master.size() / size;
    CheckedRecords result;
    RecordDisplay display(screen);
    std::size_t last_kept_end = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        const std::string_view record = master.substr((i - 1) * size, size);
        const auto number = static_cast<std::int64_t>(i);
        if (is_dropped_record_place(record)) {
            result.repaired.append(record);
            continue;
        }
        if (!passes_record_test(record)) {
            display.failed(number, static_cast<unsigned char>(record.front()));
            ++result.failed;
            result.repaired.append(size, '\0');
            continue;
        }
        display.passed(number, record);
        result.repaired.append(record);
        last_kept_end = result.repaired.size();
    }
    if (const std::size_t partial = master.size() % size) {
        display.cut_off(static_cast<std::int64_t>(count) + 1, partial);
        ++result.failed;
    }
    display.draw();
    // Failed records after the last good one leave no slot behind.
    result.repaired.resize(last_kept_end);
    return result;
}

}  // namespace px
