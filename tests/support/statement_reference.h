// Straightforward forms of the month-end work, to check the fast ones
// against: the exchange sort as two plain loops, and the statements printed
// by reading the whole transaction file once per account with a balance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "petalyx/statement_layout.h"
#include "petalyx/statement_order.h"
#include "platform/platform.h"
#include "store/records.h"

namespace px {

// A print job that keeps the CP437 bytes it was given.
class CollectedJob : public PrintJob {
public:
    void write(std::string_view cp437) override { bytes += cp437; }
    void finish() override {}
    std::string bytes;
};

// Record numbers (from 1) after "for i = 1 to N, for j = N down to i: if
// key j < key i, exchange i and j".
std::vector<std::int64_t> plain_exchange_order(const std::vector<SortKey>& keys);

// The statements of a run, each one reading all of the transaction file.
RunTotals reference_account_statements(PrinterOut& out, const RecordFile& accounts,
                                       const RecordFile& transactions, const StatementHead& head,
                                       std::string_view today);

}  // namespace px
