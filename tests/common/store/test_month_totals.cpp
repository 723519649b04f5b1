// The month totals below the programs and the batch jobs: which records are
// the month's, the exact cents of their sums, and a file read as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "store/month_totals.h"
#include "store/records.h"
#include "support/crash.h"
#include "support/fake_platform.h"
#include "support/records_builder.h"
#include "text/failure.h"

namespace px {
namespace {

TransactionFields dated(std::string date, std::string charge, std::string tax,
                        std::string payment) {
    TransactionFields t{"JOHN", "SMITH", std::move(charge), std::move(tax)};
    t.payment = std::move(payment);
    t.date = std::move(date);
    return t;
}

// A month is the first two characters of the date, whatever the year; every
// whole record is counted, and a partial last one is neither counted nor
// added.
TEST(MonthTotals, TheMonthsRecordsOfAnyYearAndNothingElse) {
    const std::vector<TransactionFields> records = {
        dated("03-01-1994", " 21.5", " 1", "0"),
        dated("03-05-1995", "0", "0", " 10"),
        dated("02-28-1994", " 55.25", " 2.63", "0"),
        dated("13-01-1994", " 7", "0", "0"),
    };
    TransactionFields big = dated("03-20-1994", " 1000", "0", "0");
    const std::string fragment = transaction_record(big).substr(0, TransactionRecord::size - 1);
    struct Case {
        const char* what;
        std::string master;
        float month;
        MonthTotals expected;
    };
    const auto totals = [](std::int64_t sales, std::int64_t taxes, std::int64_t paid_in,
                           std::int64_t records) {
        return MonthTotals{Money::cents(sales), Money::cents(taxes), Money::cents(paid_in),
                           Money::cents(sales - paid_in), records};
    };
    const Case cases[] = {
        {"March of two years", record_file(records), 3, totals(2150, 100, 1000, 4)},
        {"February", record_file(records), 2, totals(5525, 263, 0, 4)},
        {"a month without records", record_file(records), 7, totals(0, 0, 0, 4)},
        {"a fraction matches nothing", record_file(records), 3.5f, totals(0, 0, 0, 4)},
        {"a partial last record is left out", record_file(records) + fragment, 3,
         totals(2150, 100, 1000, 4)},
        {"only a fragment", fragment, 3, totals(0, 0, 0, 0)},
        {"an empty file", "", 3, totals(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("MASTER.DAT", c.master);
        EXPECT_EQ(add_up_month(dir / "MASTER.DAT", c.month), c.expected);
        EXPECT_EQ(dir.read("MASTER.DAT"), c.master);
    }
}

// A missing file has no records and is not made: no file is changed.
TEST(MonthTotals, AMissingFileIsEmptyAndNotMade) {
    TempDir dir;
    EXPECT_EQ(add_up_month(dir / "MASTER.DAT", 3), MonthTotals{});
    EXPECT_EQ(count_file_operations([&] { add_up_month(dir / "MASTER.DAT", 3); }), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "MASTER.DAT"));
}

// The sums add each record's cents exactly, as its statement line prints
// them: in single precision 16777216 + 1 + 1 stayed 16777216, and sub-cent
// charges of 10.006 added to 20.01 where two lines print 10.01 each.
TEST(MonthTotals, SumsAddEachRecordsCentsExactly) {
    struct Case {
        const char* what;
        std::vector<TransactionFields> records;
        Money sales, taxes, paid_in;
    };
    auto may = [](std::string charge, std::string tax, std::string payment) {
        TransactionFields t{"A", "B", std::move(charge), std::move(tax)};
        t.payment = std::move(payment);
        t.date = "05-01-1994";
        return t;
    };
    const std::vector<Case> cases = {
        {"a large sum",
         {may(" 16777216", "0", "0"), may(" 1", "0", "0"), may(" 1", "0", "0"), may("0", "0", " 1"),
          may("0", "0", " 1")},
         Money::cents(1677721800),
         {},
         Money::cents(200)},
        {"sub-cent amounts",
         {may(" 10.006", " .4765", "0"), may("10.006", ".4765", "0"), may("0", "0", " 38.245")},
         Money::cents(2002),
         Money::cents(96),
         Money::cents(3824)},
        {"3,000 orders of 19.99 with 0.95 tax",
         std::vector<TransactionFields>(3000, may(" 19.99", " .95", "0")),
         Money::cents(5997000),
         Money::cents(285000),
         {}},
        {"a credit brought forward",
         {may("-53.78", std::string(10, '\0'), "0"), may(" 12.5", "0", " 100")},
         Money::cents(-4128),
         {},
         Money::cents(10000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("MASTER.DAT", record_file(c.records));
        const MonthTotals totals = add_up_month(dir / "MASTER.DAT", 5);
        EXPECT_EQ(totals.sales, c.sales);
        EXPECT_EQ(totals.taxes, c.taxes);
        EXPECT_EQ(totals.paid_in, c.paid_in);
        EXPECT_EQ(totals.balance, c.sales - c.paid_in);
        EXPECT_EQ(totals.records, static_cast<std::int64_t>(c.records.size()));
    }
}

// A record whose amount has no cents (10^14 dollars or more) is named.
TEST(MonthTotals, AnAmountOutOfRangeIsNamedWithItsRecord) {
    TempDir dir;
    TransactionFields order{"A", "B", " 5"}, huge{"A", "B", "1E+20"};
    order.date = huge.date = "05-01-1994";
    dir.write("MASTER.DAT", record_file(std::vector<TransactionFields>{order, huge}));
    try {
        add_up_month(dir / "MASTER.DAT", 5);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("MASTER.DAT record 2"), std::string::npos)
            << failure.what();
    }
}

// A MASTER.DAT that is there but cannot be read is a failure, not an empty
// month.
TEST(MonthTotals, AnUnreadableFileIsAFailure) {
    TempDir dir;
    std::filesystem::create_directory(dir / "MASTER.DAT");
    EXPECT_THROW(add_up_month(dir / "MASTER.DAT", 3), Failure);
}

}  // namespace
}  // namespace px
