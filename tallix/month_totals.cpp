// Adding up one calendar month of MASTER.DAT, read in large blocks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "common/failure.h"
#include "common/files.h"
#include "common/records.h"
#include "common/textio.h"
#include "tallix/tallix.h"

namespace px {

namespace {

float number_of(const Field& field, std::string_view record) {
    return static_cast<float>(text_to_number(field.of(record)));
}

// The month of a record: the first two characters of its date as a number
// (any year).
float month_of(std::string_view record) {
    return static_cast<float>(
        text_to_number(TransactionRecord::date_field.of(record).substr(0, 2)));
}

void add_record(MonthTotals& totals, std::string_view record, float month) {
    if (month_of(record) != month) return;
    totals.sales = totals.sales + number_of(TransactionRecord::charge_field, record);
    totals.taxes = totals.taxes + number_of(TransactionRecord::tax_field, record);
    totals.paid_in = totals.paid_in + number_of(TransactionRecord::payment_field, record);
    totals.balance = totals.sales - totals.paid_in;
}

[[noreturn]] void cannot_read(const std::filesystem::path& master, int err) {
    throw Failure("Cannot read " + master.filename().string() + ": " + reason_of(err));
}

}  // namespace

MonthTotals add_up_month(const std::filesystem::path& master, float month) {
    MonthTotals totals;
    std::error_code ec;
    if (!std::filesystem::exists(master, ec) && !ec) return totals;
    UniqueFd fd = open_regular_file(master, O_RDONLY);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) cannot_read(master, errno);
    const std::size_t size = TransactionRecord::size;
    const std::int64_t whole =
        static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(size);

    constexpr std::size_t per_block = (1 << 20) / TransactionRecord::size;
    std::string block(per_block * size, '\0');
    while (totals.records < whole) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(per_block, whole - totals.records)) *
            size;
        const off_t at = static_cast<off_t>(totals.records) * static_cast<off_t>(size);
        std::size_t got = 0;
        while (got < want) {
            ssize_t n =
                ::pread(fd.get(), block.data() + got, want - got, at + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) cannot_read(master, errno);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        const std::size_t records = got / size;
        if (records == 0) break;  // the file shrank while it was read
        for (std::size_t i = 0; i < records; ++i)
            add_record(totals, std::string_view(block).substr(i * size, size), month);
        totals.records += static_cast<std::int64_t>(records);
    }
    return totals;
}

}  // namespace px
