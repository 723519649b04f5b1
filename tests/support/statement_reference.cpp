/*
 * Sorts keys by plain exchanges and prints account statements by brute force, as a yardstick for
 * faster code. The sort carries record numbers along with a copy of the keys. The statement run
 * rescans the transactions for each account it prints, sending head, matching lines and foot in
 * that order, while sums gather per account and then for the run.
 */
#include "support/statement_reference.h"

#include <numeric>
#include <utility>

#include "screen/textio.h"

namespace px {

std::vector<std::int64_t> plain_exchange_order(const std::vector<SortKey>& keys) {
    std::vector<SortKey> key = keys;
    std::vector<std::int64_t> record(keys.size());
    std::iota(record.begin(), record.end(), std::int64_t{1});
    const std::size_t n = key.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The test comes before the decrement, so j runs from n - 1 down to i. Equal keys are not
        // exchanged with each other but can change order: keys 2, 2, 1 give records 3, 2, 1.
        for (std::size_t j = n; j-- > i;) {
            if (key[j] < key[i]) {
                std::swap(key[i], key[j]);
                std::swap(record[i], record[j]);
            }
        }
    }
    return record;
}

RunTotals reference_account_statements(PrinterOut& out, const RecordFile& accounts,
                                       const RecordFile& transactions, const StatementHead& head,
                                       std::string_view today) {
    using A = AccountRecord;
    using T = TransactionRecord;
    RunTotals totals;
    const std::int64_t last = transactions.whole_count();
    for (std::int64_t a = 1; a <= accounts.whole_count(); ++a) {
        const std::string account = accounts.read(static_cast<double>(a));
        std::string_view balance = A::balance_field.of(account);
        if (text_to_number(balance) == 0 || balance.starts_with("-")) continue;
        if (last <= 0) continue;

        print_statement_head(out, head, today, account);
        int line_count = head_line_count;
        StatementSums sums;
        transactions.scan([&](std::int64_t t, std::string_view record) {
            if (T::last_name_field.of(record) == A::last_name_field.of(account) &&
                T::first_name_field.of(record) == A::first_name_field.of(account)) {
                StatementEntry entry = read_statement_entry(record);
                sums.add(entry);
                if (print_statement_line(out, entry)) ++line_count;
            }
            // The feed follows the record that fills the page, except on the file's last record,
            // where the foot comes next.
            if (t != last && line_count == page_line_count) {
                out.form_feed();
                line_count = 0;
            }
        });
        print_statement_foot(out, sums);
        totals.add(sums);
    }
    return totals;
}

}  // namespace px
