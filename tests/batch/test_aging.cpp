#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "batch/export.h"
#include "batch_run.h"
#include "petalyx/statement_layout.h"
#include "store/folder_lock.h"
#include "support/fake_platform.h"
#include "support/records_builder.h"
#include "support/statement_reference.h"
#include "text/masks.h"

namespace px {
namespace {

TransactionFields order(std::string last, std::string first, std::string charge, std::string date,
                        std::string paid = "0") {
    return {.first = std::move(first),
            .last = std::move(last),
            .charge = std::move(charge),
            .payment = std::move(paid),
            .description = "ROSES",
            .date = std::move(date)};
}
TransactionFields payment(std::string last, std::string first, std::string paid, std::string date) {
    return {.first = std::move(first),
            .last = std::move(last),
            .payment = std::move(paid),
            .quantity = "0",
            .description = "PAY ON ACCT.",
            .status = "P",
            .date = std::move(date)};
}

// Aged on 01-15-1995, across the year end. SMITH JOHN: orders of 40
// (09-30-1994, 107 days), 30 (11-10-1994, 66 days), 25 (12-05-1994, 41
// days), 20 (01-02-1995, 13 days) and 10 paid with the order (01-10-1995);
// a payment of 50. The 60 paid clears the 40 and 20 of the 30: 10 in 61-90,
// 25 in 31-60, 30 current, 65 in all. JONES MARY: 1 on each side of every
// edge (30 and 31, 60 and 61, 90 and 91 days), one dated after the day.
// BROWN ANN is marked deleted, KING PAT owes nothing, LEE AMY has a credit:
// no statement, so not in the report.
const std::vector<AccountFields> aging_accounts = {
    {.last = "SMITH", .first = "JOHN", .balance = " 65"},
    {.last = "BROWN", .first = "*ANN", .street = "DELETE", .balance = " 12"},
    {.last = "JONES", .first = "MARY", .balance = " 7"},
    {.last = "KING", .first = "PAT", .balance = "0"},
    {.last = "LEE", .first = "AMY", .balance = "-5"},
};
const std::vector<TransactionFields> aging_transactions = {
    order("SMITH", "JOHN", " 40", "09-30-1994"),        order("JONES", "MARY", " 1", "10-16-1994"),
    order("JONES", "MARY", " 1", "10-17-1994"),         order("SMITH", "JOHN", " 30", "11-10-1994"),
    order("JONES", "MARY", " 1", "11-15-1994"),         order("JONES", "MARY", " 1", "11-16-1994"),
    payment("SMITH", "JOHN", " 50", "12-01-1994"),      order("SMITH", "JOHN", " 25", "12-05-1994"),
    order("JONES", "MARY", " 1", "12-15-1994"),         order("JONES", "MARY", " 1", "12-16-1994"),
    order("BROWN", "ANN", " 12", "12-20-1994"),         order("SMITH", "JOHN", " 20", "01-02-1995"),
    order("SMITH", "JOHN", " 10", "01-10-1995", " 10"), order("JONES", "MARY", " 1", "01-20-1995"),
    order("LEE", "AMY", " 5", "01-03-1995", " 10"),
};

struct Files {
    TempDir dir;
    RecordFile accounts, transactions;
    Files(const std::vector<AccountFields>& a, const std::vector<TransactionFields>& t) {
        dir.write("NAMES.DAT", record_file(a));
        dir.write("MASTER.DAT", record_file(t));
        accounts = RecordFile::open_existing(dir / "NAMES.DAT", AccountRecord::size);
        transactions = RecordFile::open_existing(dir / "MASTER.DAT", TransactionRecord::size);
    }
};

TEST(Aging, ChargesAreAgedAndPaymentsPayTheOldestFirst) {
    const Files files(aging_accounts, aging_transactions);
    const AgingReport report = aging_report(files.accounts, files.transactions, "01-15-1995");
    ASSERT_EQ(report.lines.size(), 2u);
    const AgingLine& smith = report.lines[0];
    EXPECT_EQ(smith.record, 1);
    EXPECT_EQ(std::vector<std::int64_t>(smith.buckets, smith.buckets + 4),
              (std::vector<std::int64_t>{3000, 2500, 1000, 0}));
    EXPECT_EQ(smith.balance, 6500);
    const AgingLine& jones = report.lines[1];
    EXPECT_EQ(jones.record, 3);
    EXPECT_EQ(std::vector<std::int64_t>(jones.buckets, jones.buckets + 4),
              (std::vector<std::int64_t>{200, 200, 200, 100}));
    EXPECT_EQ(jones.balance, 700);
    EXPECT_EQ(std::vector<std::int64_t>(report.totals, report.totals + 4),
              (std::vector<std::int64_t>{3200, 2700, 1200, 100}));
    EXPECT_EQ(report.total_balance, 7200);

    EXPECT_EQ(aging_text(report, "01-15-1995"),
              "AGING OF THE CHARGE ACCOUNTS AS OF 01-15-1995\n"
              "\n"
              "NAME                                     CURRENT       31-60       61-90     OVER 90"
              "     BALANCE\n"
              "SMITH JOHN                                 30.00       25.00       10.00        0.00"
              "       65.00\n"
              "JONES MARY                                  2.00        2.00        2.00        1.00"
              "        7.00\n"
              "\n"
              "TOTAL OF 2 ACCOUNTS                        32.00       27.00       12.00        1.00"
              "       72.00\n");
    EXPECT_EQ(aging_csv(report),
              "record,last_name,first_name,current,days_31_60,days_61_90,over_90,balance\r\n"
              "1,SMITH,JOHN,30.00,25.00,10.00,0.00,65.00\r\n"
              "3,JONES,MARY,2.00,2.00,2.00,1.00,7.00\r\n");
}

// The aging CSV keys each account by its names, guarded as every CSV text
// is; the excel dialect begins with the byte-order mark.
TEST(Aging, TheCsvNamesAreGuarded) {
    AgingReport report;
    report.lines.push_back({.record = 4, .last_name = "=HYPERLINK(\"x\")", .first_name = "-AL"});
    report.lines.push_back({.record = 9, .last_name = "M\x9aLLER", .first_name = "007"});
    report.lines[0].balance = report.lines[0].buckets[0] = -5378;
    const std::string rows =
        "4,\"'=HYPERLINK(\"\"x\"\")\",'-AL,-53.78,0.00,0.00,0.00,-53.78\r\n"
        "9,M\u00dcLLER,007,0.00,0.00,0.00,0.00,0.00\r\n";
    const std::string head =
        "record,last_name,first_name,current,days_31_60,days_61_90,over_90,balance\r\n";
    EXPECT_EQ(aging_csv(report), head + rows);
    std::string excel_rows = rows;
    excel_rows.replace(excel_rows.find(",007,"), 5, ",\"=\"\"007\"\"\",");
    EXPECT_EQ(aging_csv(report, exporting::CsvDialect::excel), "\xEF\xBB\xBF" + head + excel_rows);
}

TEST(Aging, DaysAcrossYearEndsAndLeapYears) {
    struct Case {
        const char *from, *to;
        std::optional<std::int64_t> days;
    } cases[] = {
        {"12-31-1994", "01-01-1995", 1},
        {"01-15-1995", "01-15-1995", 0},
        {"02-28-1996", "03-01-1996", 2},
        {"02-28-1900", "03-01-1900", 1},
        {"02-28-2000", "03-01-2000", 2},
        {"01-01-1994", "01-01-1995", 365},
        {"03-01-1995", "02-28-1995", -1},
        {"12/31/1993", "01-01-1994", 1},
        {"02-30-1994", "03-01-1994", std::nullopt},
        {"13-01-1994", "01-01-1995", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(days_between(c.from, c.to), c.days) << c.from;
}

// The printed statements' balances, in order, as the foot prints them.
std::vector<std::string> printed_balances(const std::string& printout) {
    const std::string label = "BALANCE ** DUE ** TO DATE IS    *** $";
    std::vector<std::string> balances;
    for (std::size_t at = 0; (at = printout.find(label, at)) != std::string::npos;
         at += label.size()) {
        std::string figure = printout.substr(at + label.size(), 8);
        balances.push_back(figure.substr(figure.find_first_not_of(' ')));
    }
    return balances;
}

// The statement printing and the report read the same files: every billed
// account in the same order, every balance the statement's to the cent,
// the total the run summary's, the buckets adding up to each balance.
TEST(Aging, TotalsAreTheStatementRunsBalances) {
    // Amounts with single-precision tails: taxes of .1665, payments of
    // 38.245, FTD charges cut to their field, a negative payment.
    std::vector<AccountFields> accounts;
    std::vector<TransactionFields> transactions;
    const char* names[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX", "GRANT", "HALL"};
    for (int a = 0; a < 8; ++a)
        accounts.push_back({.last = names[a], .first = "JO", .balance = " 1"});
    const char* charges[] = {" 3.4965", " 23.999999", " 38.245", " 10.01", " 81.25", " 7.333"};
    const char* payments[] = {" 1.005", " 38.245", " .1", "-15", " 2.675"};
    for (int i = 0; i < 120; ++i) {
        char date[11];
        std::snprintf(date, sizeof date, "%02d-%02d-1994", 1 + i % 12, 1 + (i * 7) % 28);
        const char* last = names[(i * 5) % 8];
        if (i % 3 == 2)
            transactions.push_back(payment(last, "JO", payments[i % 5], date));
        else
            transactions.push_back({.first = "JO",
                                    .last = last,
                                    .charge = charges[i % 6],
                                    .tax = " .1665",
                                    .delivery = "         2",
                                    .payment = i % 4 == 0 ? " .5" : "0",
                                    .description = "ORDER",
                                    .date = date});
    }
    const Files files(accounts, transactions);
    const AgingReport report = aging_report(files.accounts, files.transactions, "12-31-1994");

    CollectedJob job;
    PrinterOut out(job);
    const RunTotals totals = print_account_statements(out, files.accounts, files.transactions,
                                                      StatementHead{}, "12-31-1994");
    const std::vector<std::string> statements = printed_balances(job.bytes);
    ASSERT_EQ(report.lines.size(), statements.size());
    std::int64_t buckets_total = 0;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const AgingLine& line = report.lines[i];
        EXPECT_EQ(exporting::money_text(line.balance).substr(1), statements[i]) << line.last_name;
        EXPECT_EQ(line.buckets[0] + line.buckets[1] + line.buckets[2] + line.buckets[3],
                  line.balance)
            << line.last_name;
        for (std::int64_t b : line.buckets) buckets_total += b;
    }
    EXPECT_EQ(buckets_total, report.total_balance);
    // The run summary adds the same cents: its total is the printed
    // balances' sum (in single precision it was a cent more here), and the
    // report has no note of a difference.
    std::string summary = format_mask("######.##", totals.balances_due);
    summary.erase(0, summary.find_first_not_of(' '));
    EXPECT_EQ(exporting::money_text(report.run_total_due).substr(1), summary);
    EXPECT_EQ(report.run_total_due, report.total_balance);
    std::int64_t printed_total = 0;
    for (const std::string& balance : statements) {
        std::string digits;
        for (char c : balance)
            if (c != '.') digits += c;
        printed_total += std::stoll(digits);
    }
    EXPECT_EQ(report.total_balance, printed_total);
    EXPECT_EQ(aging_text(report, "12-31-1994").find("TOTAL BALANCES DUE"), std::string::npos);
}

// The transactions are aged in ranges on threads of their own: whatever
// the ranges, the report is one pass's. Records whose date cannot be read
// are dated as the record before them, which may stand in the range
// before (or several ranges before); the amounts are plain and not; and of
// two amounts out of range the first in the file stops the job.
TEST(Aging, RangesOnThreadsAgeAsOnePass) {
    const char* dates[] = {"09-30-1994", "BAD DATE  ", "          ", "11-10-1994",
                           "12-01-1994", "          ", "12-20-1994", "01-10-1995"};
    const char* charges[] = {" 40", " 12.345", " 7.5", "-3", " 1E+01", "0"};
    const char* paid[] = {"0", " 5", " 2.499", "-1", "0"};
    std::vector<TransactionFields> transactions;
    for (int i = 0; i < 60; ++i) {
        const char* last = i % 3 == 0 ? "SMITH" : i % 3 == 1 ? "JONES" : "NOBODY";
        transactions.push_back(order(last, i % 3 == 1 ? "MARY" : "JOHN", charges[i % 6],
                                     dates[(i / 4) % 8], paid[i % 5]));
    }
    const std::vector<AccountFields> accounts = {
        {.last = "SMITH", .first = "JOHN", .balance = " 65"},
        {.last = "JONES", .first = "MARY", .balance = " 7"}};
    const Files files(accounts, transactions);
    const AgingReport one_pass =
        aging_report(files.accounts, files.transactions, "01-15-1995", 1 << 30);
    ASSERT_EQ(one_pass.lines.size(), 2u);
    for (const std::int64_t least : {1, 2, 3, 5, 7, 13}) {
        const AgingReport in_ranges =
            aging_report(files.accounts, files.transactions, "01-15-1995", least);
        EXPECT_EQ(aging_csv(in_ranges), aging_csv(one_pass)) << least;
        EXPECT_EQ(aging_text(in_ranges, "01-15-1995"), aging_text(one_pass, "01-15-1995")) << least;
    }

    transactions[22].payment = "1D+300";
    transactions[45].charge = "1D+200";
    const Files too_much(accounts, transactions);
    auto failure = [&](std::int64_t least) {
        try {
            aging_report(too_much.accounts, too_much.transactions, "01-15-1995", least);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    const std::string first = failure(1 << 30);
    EXPECT_NE(first.find("23"), std::string::npos) << first;
    for (const std::int64_t least : {1, 2, 5, 13}) EXPECT_EQ(failure(least), first) << least;
}

// A balance brought forward into 1995 is aged by what MASTER.1994, the year
// ANNUVO kept, leaves unpaid. Aged on 01-20-1995: SMITH JOHN closed 1994
// with 40 of 09-30-1994 (112 days) and 30 of 12-20-1994 (31 days) less 20
// paid, and brings 50 forward on 01-05-1995; in 1995 he ordered 10 and paid
// 5. The 25 paid in all takes 25 of the 40: 15 over 90, 30 in 31-60, 10
// current, not 55 current. JONES MARY brings 20 where 1994 gives 25, so her
// 20 is a charge of its own date; KING PAT brings a credit of 5.
TransactionFields carried(std::string last, std::string first, std::string charge) {
    return {.first = std::move(first),
            .last = std::move(last),
            .charge = std::move(charge),
            .tax = std::string(10, '\0'),
            .delivery = std::string(10, '\0'),
            .quantity = "0",
            .description = "Bal. Brougt. Fwd.",
            .status = std::string(1, '\0'),
            .date = "01-05-1995"};
}

TEST(Aging, ABalanceBroughtForwardIsAgedByTheKeptYear) {
    const std::vector<AccountFields> accounts = {
        {.last = "SMITH", .first = "JOHN", .balance = " 55"},
        {.last = "JONES", .first = "MARY", .balance = " 20"},
        {.last = "KING", .first = "PAT", .balance = " 25"},
    };
    const std::vector<TransactionFields> year = {
        order("SMITH", "JOHN", " 40", "09-30-1994"), order("KING", "PAT", " 10", "10-01-1994"),
        order("JONES", "MARY", " 25", "10-02-1994"), order("SMITH", "JOHN", " 30", "12-20-1994"),
        payment("KING", "PAT", " 15", "12-21-1994"), payment("SMITH", "JOHN", " 20", "12-28-1994"),
    };
    const std::vector<TransactionFields> master = {
        carried("SMITH", "JOHN", " 50"),
        carried("JONES", "MARY", " 20"),
        carried("KING", "PAT", "-5"),
        order("SMITH", "JOHN", " 10", "01-10-1995"),
        order("KING", "PAT", " 30", "01-12-1995"),
        payment("SMITH", "JOHN", " 5", "01-15-1995"),
    };
    Files files(accounts, master);
    files.dir.write("MASTER.1994", record_file(year));
    const RecordFile kept =
        RecordFile::open_existing(files.dir / "MASTER.1994", TransactionRecord::size);
    const std::string by_year =
        "record,last_name,first_name,current,days_31_60,days_61_90,over_90,balance\r\n"
        "1,SMITH,JOHN,10.00,30.00,0.00,15.00,55.00\r\n"
        "2,JONES,MARY,20.00,0.00,0.00,0.00,20.00\r\n"
        "3,KING,PAT,25.00,0.00,0.00,0.00,25.00\r\n";
    for (const std::int64_t least : {std::int64_t{1} << 30, std::int64_t{1}, std::int64_t{2}})
        EXPECT_EQ(
            aging_csv(aging_report(files.accounts, files.transactions, "01-20-1995", least, &kept)),
            by_year)
            << least;
    // Without the kept year, the balance brought forward is one charge.
    EXPECT_EQ(aging_csv(aging_report(files.accounts, files.transactions, "01-20-1995")),
              "record,last_name,first_name,current,days_31_60,days_61_90,over_90,balance\r\n"
              "1,SMITH,JOHN,55.00,0.00,0.00,0.00,55.00\r\n"
              "2,JONES,MARY,20.00,0.00,0.00,0.00,20.00\r\n"
              "3,KING,PAT,25.00,0.00,0.00,0.00,25.00\r\n");

    // The command finds the year kept last in the data folder itself.
    files.dir.write(
        "MASTER.1993",
        record_file(std::vector<TransactionFields>{order("SMITH", "JOHN", " 1", "01-02-1993")}));
    const Streams run =
        run_petalyx_caught({"--report", "aging", "--as-of", "01-20-1995", "--format", "csv",
                            "--data", files.dir.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, by_year);
    EXPECT_EQ(run.err, "");
}

// So many accounts that the ranges add into one table of owings at once:
// the report is still that of one pass.
TEST(Aging, ManyAccountsAgeAsOnePass) {
    std::vector<AccountFields> accounts;
    std::vector<TransactionFields> transactions;
    const char* dates[] = {"09-30-1994", "11-10-1994", "12-20-1994", "01-10-1995"};
    for (int a = 0; a < 40000; ++a) {
        const std::string last = "NAME" + std::to_string(a);
        accounts.push_back({.last = last, .first = "ANN", .balance = " 1"});
        transactions.push_back(
            order(last, "ANN", " " + std::to_string(a % 90) + ".25", dates[a % 4]));
        transactions.push_back(
            payment(last, "ANN", " " + std::to_string(a % 7), dates[(a + 1) % 4]));
    }
    const Files files(accounts, transactions);
    const std::string one_pass =
        aging_csv(aging_report(files.accounts, files.transactions, "01-15-1995", 1 << 30));
    EXPECT_EQ(aging_csv(aging_report(files.accounts, files.transactions, "01-15-1995", 1)),
              one_pass);
    EXPECT_NE(one_pass.find("\r\n40000,NAME39999,ANN,"), std::string::npos);
}

// The cents of "$-12.34", "12.34" or "   12.34".
std::int64_t cents_in(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c == '-' || (c >= '0' && c <= '9')) digits += c;
    return std::stoll(digits);
}

// A year of amounts with sub-cent tails (an order's charge worked out in
// double, its tax in single), credits from overpayments and a credit
// brought forward: for every account the statement's lines, its foot, the
// aging report, the journal's receivable and the data check agree to the
// cent.
TEST(Aging, EverySourceAgreesToTheCent) {
    const char* lasts[] = {"KOWALSKI", "O'NEIL", "SMITH", "SMITHSON", "GARCIA", "LEE"};
    std::vector<AccountFields> accounts;
    for (const char* last : lasts)
        accounts.push_back({.last = last, .first = "ANNA", .balance = " 1"});
    std::mt19937 rng(26);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto text = [](double v, int places) {
        char t[32];
        std::snprintf(t, sizeof t, "% .*f", places, v);
        return std::string(t).substr(0, 10);
    };
    std::vector<TransactionFields> year;
    for (int i = 0; i < 120; ++i) {
        const char* last = lasts[i % 6];
        // Room for any int, so the compiler sees no cut date.
        char date[32];
        std::snprintf(date, sizeof date, "%02d-%02d-1994", 1 + pick(12), 1 + pick(28));
        const int kind = pick(10);
        if (kind < 6) {
            const double goods = pick(20000) / 100.0 + pick(10) / 1000.0;
            const double tax = goods * 0.0625;
            const double delivery = pick(3) == 0 ? 3.5 : 0;
            year.push_back(order(last, "ANNA", text(goods + tax + delivery, 4), date,
                                 pick(5) == 0 ? text(goods, 2) : "0"));
            year.back().tax = text(static_cast<float>(tax), 4);
            year.back().delivery = text(delivery, 1);
        } else if (kind < 9) {
            year.push_back(
                payment(last, "ANNA", text(pick(30000) / 100.0 + pick(10) / 1000.0, 3), date));
        } else {
            year.push_back(order(last, "ANNA", text(-pick(5000) / 100.0, 2), date));
            year.back().description = "Bal. Brougt. Fwd.";
        }
    }
    const Files files(accounts, year);
    CollectedJob job;
    PrinterOut out(job);
    const RunTotals totals = print_account_statements(out, files.accounts, files.transactions,
                                                      StatementHead{}, "12-31-1994");
    // Each statement is one page here: its order lines' amounts make up its
    // purchases, taxes and deliveries, and its balance is those less its
    // payments (on their lines and paid with orders).
    std::vector<std::int64_t> foot, lines;
    std::size_t from = 0;
    for (std::size_t ff; (ff = job.bytes.find("\f\r\n", from)) != std::string::npos;
         from = ff + 3) {
        const std::string page = job.bytes.substr(from, ff - from);
        auto figure = [&](std::string_view label) {
            const std::size_t at = page.find(label);
            EXPECT_NE(at, std::string::npos) << label;
            return at == std::string::npos ? 0 : cents_in(page.substr(at + label.size(), 8));
        };
        std::int64_t amounts = 0;
        for (std::size_t at = page.find(" AMOUNT  "); at != std::string::npos;
             at = page.find(" AMOUNT  ", at + 1))
            amounts += cents_in(page.substr(at + 9, 8));
        EXPECT_EQ(amounts, figure("TOTAL PURCHASES         = $") +
                               figure("TOTAL TAXES             = $") +
                               figure("TOTAL DELIVERY CHARGES  = $"));
        lines.push_back(amounts - figure("TOTAL PAYMENTS ON ACCT  = $"));
    }
    for (const std::string& balance : printed_balances(job.bytes))
        foot.push_back(cents_in(balance));
    ASSERT_EQ(foot.size(), 6u);
    ASSERT_EQ(lines.size(), 6u);

    const AgingReport report = aging_report(files.accounts, files.transactions, "12-31-1994");
    ASSERT_EQ(report.lines.size(), 6u);

    std::string journal;
    exporting::JournalWriter writer(journal);
    for (std::size_t i = 0; i < year.size(); ++i)
        writer.add(static_cast<std::int64_t>(i + 1), transaction_record(year[i]));
    std::vector<std::int64_t> receivable(6, 0);
    std::istringstream journal_lines(journal);
    for (std::string line; std::getline(journal_lines, line);)
        for (std::size_t a = 0; a < 6; ++a)
            if (line.starts_with("    Assets:Receivable:" + std::string(lasts[a]) + " ANNA "))
                receivable[a] += cents_in(line.substr(line.rfind(' ')));

    std::int64_t due = 0;
    for (std::size_t a = 0; a < 6; ++a) {
        SCOPED_TRACE(lasts[a]);
        EXPECT_EQ(lines[a], foot[a]);
        EXPECT_EQ(report.lines[a].balance, foot[a]);
        EXPECT_EQ(receivable[a], foot[a]);
        due += foot[a];
        accounts[a].balance = money_text(Money::cents(foot[a]));
    }
    EXPECT_EQ(totals.balances_due, Money::cents(due));
    EXPECT_EQ(report.total_balance, due);
    // The foot's balances stored: the data check finds every one verified.
    files.dir.write("NAMES.DAT", record_file(accounts));
    const CheckResult check = check_data_folder(files.dir.path());
    EXPECT_EQ(check.problems(), 0u);
    for (const Finding& f : check.findings) ADD_FAILURE() << f.text;
}

TEST(Aging, TheCommandReadsUnderTheSharedHoldAndWritesNothing) {
    TempDir data;
    data.write("NAMES.DAT", record_file(aging_accounts));
    data.write("MASTER.DAT", record_file(aging_transactions));
    const std::vector<std::string> args = {"--report",           "aging",   "--data",
                                           data.path().string(), "--as-of", "01-15-1995",
                                           "--format=csv"};
    Streams run = run_petalyx_caught(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "record,last_name,first_name,current,days_31_60,days_61_90,over_90,balance\r\n"
              "1,SMITH,JOHN,30.00,25.00,10.00,0.00,65.00\r\n"
              "3,JONES,MARY,2.00,2.00,2.00,1.00,7.00\r\n");
    EXPECT_EQ(files_in(data.path()), (std::set<std::string>{"MASTER.DAT", "NAMES.DAT"}));

    ASSERT_EQ(
        try_lock_data_folder(data.path(), "PETALYX statement run, process 1", FolderUse::alone)
            .state,
        LockAttempt::State::held);
    run = run_petalyx_caught(args);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("in use (PETALYX statement run, process 1)"), std::string::npos)
        << run.err;
    share_folder_again();  // beside a clerk at the menu it reads
    run = run_petalyx_caught(args);
    release_data_folder();
    EXPECT_EQ(run.status, 0) << run.err;

    data.write("PETALYX.JNL", "cut off");
    run = run_petalyx_caught(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("a transaction was cut off"), std::string::npos) << run.err;

    std::filesystem::remove(data / "PETALYX.JNL");
    data.write("MASTER.DAT", record_file({order("SMITH", "JOHN", "1D+300", "01-01-1995")}));
    run = run_petalyx_caught(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "petalyx --report: Cannot read MASTER.DAT record 1: charge 1D+300 out of "
              "range\n");
}

TEST(BatchCommands, WhatTheOptionsAskFor) {
    using K = BatchCommand::Kind;
    struct Case {
        std::vector<std::string> args;
        K kind;
        std::string error = "";
    } cases[] = {
        {{"--check"}, K::check},
        {{"--data", "shop", "--check"}, K::check},
        {{"--data", "shop"}, K::terminal},
        {{"--report", "aging", "--as-of", "12-31-1994", "--format=csv"}, K::aging_report},
        {{"--report", "weekly"}, K::usage_error, "unknown report 'weekly' (reports: aging)"},
        {{"--report", "aging", "--as-of", "13-45-1994"},
         K::usage_error,
         "--as-of 13-45-1994 is not a date MM-DD-YYYY"},
        {{"--report", "aging", "--as-of", "12/31/1994"},
         K::usage_error,
         "--as-of 12/31/1994 is not a date MM-DD-YYYY"},
        {{"--report", "aging", "--format", "pdf"},
         K::usage_error,
         "unknown report format 'pdf' (formats: text, csv)"},
        {{"--check", "--export", "ledger"},
         K::usage_error,
         "one command at a time: --check and --export"},
        {{"--check", "--output", "x"}, K::usage_error, "--output goes with --export"},
        {{"--report", "aging", "--output", "x"}, K::usage_error, "--output goes with --export"},
        {{"--export", "ledger", "--format", "csv"},
         K::usage_error,
         "--format goes with --report aging"},
        {{"--as-of", "01-01-1995", "--check"}, K::usage_error, "--as-of goes with --report aging"},
        {{"--report", "aging", "--format", "csv", "--csv-dialect", "excel"}, K::aging_report},
        {{"--report", "aging", "--csv-dialect", "excel"},
         K::usage_error,
         "--csv-dialect goes with a CSV export or --report aging --format csv"},
        {{"--export", "csv-accounts", "--csv-dialect", "tsv"},
         K::usage_error,
         "unknown CSV dialect 'tsv' (dialects: rfc4180, excel)"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> options;
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            std::string name = c.args[i], value;
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
            } else if (name != "--check") {
                value = c.args[++i];
            }
            options.emplace_back(name, value);
        }
        const BatchCommand command = batch_command_of(options);
        EXPECT_EQ(command.kind, c.kind) << c.args[0];
        EXPECT_EQ(command.error, c.error) << c.args[0];
    }
    // Through the whole command line: a usage error exits 2 and says why;
    // only --data starts the full-screen program.
    const Streams bad = run_petalyx_caught({"--check", "--as-of", "01-01-1995"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "petalyx: --as-of goes with --report aging\n"
              "Try 'petalyx --help' for more information.\n");
    EXPECT_EQ(run_petalyx({"--data", "shop"}), -1);
}

}  // namespace
}  // namespace px
