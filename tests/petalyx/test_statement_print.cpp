#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "petalyx/menus.h"
#include "petalyx/month_end.h"
#include "petalyx/statement_layout.h"
#include "support/fake_platform.h"
#include "support/golden_print.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"
#include "support/statement_reference.h"

namespace px {
namespace {

// An account of these tests, with the usual phone and a blank flag.
AccountFields account(std::string last, std::string first, std::string street, std::string city,
                      std::string zip, std::string balance) {
    // Five members are set by position, so this list must follow the member order of
    // AccountFields. What is not set here or below keeps its default.
    AccountFields a{std::move(last), std::move(first), std::move(street), std::move(city),
                    std::move(zip)};
    a.balance = std::move(balance);
    return a;
}

std::string golden(std::string_view name) {
    return golden_print("statements/" + std::string(name));
}

class StatementPrint : public ShopFixture {
protected:
    // The two dates differ on purpose: 02-10-1994 still in the file after a run means the date was
    // not stored, 03-15-1994 means it was.
    StatementPrint() {
        dir.write("INVDATE.DAT", "02-10-1994\r\n");
        fake.date = "03-15-1994";
    }
    // The tests expect End::stopped from good and failing runs alike, so the end alone proves
    // little; the printout, the beeps and INVDATE.DAT tell the runs apart.
    RunResult run() { return Shop::run(print_statements, enter_main_menu); }
    // Replaces both data files, so a test that loops over cases can call it again before each run.
    void files(const std::vector<AccountFields>& accounts,
               const std::vector<TransactionFields>& records) {
        dir.write("NAMES.DAT", record_file(accounts));
        dir.write("MASTER.DAT", record_file(records));
    }
};

// Only the names and the charge are set; the default description is ROSES, which the page tests
// count as "DESC = ROSES" to find the listed lines.
TransactionFields rose(std::string first, std::string last) {
    TransactionFields t;
    t.first = std::move(first);
    t.last = std::move(last);
    t.charge = " 2";
    return t;
}

// Six accounts give three statements: JOHN SMITH with 42.5, the account with bytes above 127 with
// 5, and NED NOBODY, whose &H10 is BASIC notation for 16. The balances 0, -10 and ABC give none.
// NED has no transactions at all, so a balance is enough for a statement.
TEST_F(StatementPrint, RunOfThreeStatements) {
    const AccountFields john =
        account("SMITH", "JOHN", "12 ELM ST", "SPRINGFIELD IL", "60001", " 42.5");
    const AccountFields mary = account("SMITH", "MARY", "", "", "", "0");
    const AccountFields credit = account("JONES", "ANN", "", "", "", "-10");
    const AccountFields garbage = account("BROWN", "BOB", "", "", "", "ABC");
    const AccountFields muller =
        account("M\x9aLLER", "J\x99RG", "7 LINDEN WEG", "NEW ULM MN", "56073", " 5");
    const AccountFields nobody =
        account("NOBODY", "NED", "1 NOWHERE RD", "ELSEWHERE", "00000", "&H10");

    std::vector<TransactionFields> t(9);
    t[0] = {"JOHN", "SMITH", " 21.5", " 1", " 3.5", " 0", " 2", "ROSES"};
    t[1] = {"MARY", "SMITH", " 100", "0", "0", "0", " 1", "LILIES", " ", "03-02-1994"};
    t[2] = {"JOHN", "SMITH", "0", "0", "0", " 10", "0", "PAY ON ACCT.", "P", "03-05-1994"};
    // Hidden from the listing, but its amounts count.
    t[3] = {"JOHN", "SMITH",     " 7", "0", "0", " 2", "0", "CLEARED ACCOUNT BALANCE",
            " ",    "03-06-1994"};
    t[4] = {"JOHN", "SMITH", " 31", " 2", "0", "0", "100", "WREATH", " ", "03-07-1994"};
    t[5] = {"JOHN", "SMITH", " 5", "0", "0", "0", " 1", "PAYDAY SPECIAL", " ", "03-08-1994"};
    // Ten NUL bytes stand in the tax and delivery fields of the next record. The count constructor
    // is needed, since a string built from a literal would end at the first NUL.
    const std::string unfilled(10, '\0');
    t[6] = {"J\x99RG",           "M\x9aLLER",          " 5",         unfilled, unfilled, "0", "0",
            "Bal. Brougt. Fwd.", std::string(1, '\0'), "01-01-1994", " 5"};
    // SMITHERS and, in the next record, JOHNNY begin like the names of JOHN SMITH. They must not
    // land on his statement, so names have to be compared over the whole field and not by prefix.
    t[7] = {"JOHN", "SMITHERS", " 99", "0", "0", "0", " 1", "TULIPS", " ", "03-09-1994"};
    t[8] = {"JOHNNY", "SMITH", " 50", "0", "0", "0", " 1", "DAISIES", " ", "03-10-1994"};
    files({john, mary, credit, garbage, muller, nobody}, t);

    auto result = run();

    EXPECT_EQ(result.end, RunResult::End::stopped);
    EXPECT_TRUE(same_print(fake.printed, golden("run_of_three.txt")));
    // A completed run replaces the old date with the fake clock's date, ended by CR LF.
    EXPECT_EQ(dir.read("INVDATE.DAT"), "03-15-1994\r\n");
    // The 28 is the length of the expected text, its trailing blank included.
    EXPECT_EQ(at(2, 2, 28), "Printing invoices now ..... ");
    EXPECT_EQ(fake.beeps, 0);
    // Printing changes neither data file.
    EXPECT_EQ(dir.read("MASTER.DAT"), record_file(t));
}

// The head leaves 18 counted lines, so a page is full after 24 listed lines,
// unless the 24th comes from the last record of the file.
TEST_F(StatementPrint, PageBreakAfterTheTwentyFourthListedLine) {
    const AccountFields pat = account("PAGE", "PAT", "9 HILL RD", "SPRINGFIELD IL", "60002", " 1");
    struct Case {
        const char* golden;
        int before_other, after_other;
    } cases[] = {{"page_break.txt", 25, 0}, {"no_break_at_last_record.txt", 23, 1}};
    // In the first case PAT has 25 records and the 24th is not the last in the file, so the page
    // breaks and the 25th goes onto a second page. In the other, 23 records, one of OLLY's and one
    // more make PAT's 24th line come from the last record, and the foot follows on the same page.
    for (const Case& c : cases) {
        std::vector<TransactionFields> records(static_cast<std::size_t>(c.before_other),
                                               rose("PAT", "PAGE"));
        records.push_back(rose("OLLY", "OTHER"));
        for (int i = 0; i < c.after_other; ++i) records.push_back(rose("PAT", "PAGE"));
        files({pat}, records);
        fake.printed.clear();
        run();
        EXPECT_TRUE(same_print(fake.printed, golden(c.golden))) << c.golden;
    }
}

// The figures of each printed statement, in cents: its lines' amounts and
// payments, and the foot.
struct PrintedStatement {
    std::string name;
    std::int64_t amounts = 0, payments = 0;  // the listed lines
    std::int64_t purchases = -1, taxes = -1, deliveries = -1, paid = -1, balance = -1;
};

std::int64_t printed_cents(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '.') digits += c;
    return std::stoll(digits);
}

std::vector<PrintedStatement> printed_statements(const std::string& printed) {
    std::vector<PrintedStatement> statements;
    PrintedStatement s;
    bool named = false;
    auto after = [](std::string_view line, std::string_view label) {
        return printed_cents(line.substr(line.find(label) + label.size(), 8));
    };
    std::size_t from = 0;
    for (std::size_t end; (end = printed.find("\r\n", from)) != std::string::npos; from = end + 2) {
        const std::string_view line = std::string_view(printed).substr(from, end - from);
        if (line.starts_with("       STATEMENT OF:")) named = false;
        if (!named && line.starts_with("       ") && line.size() > 7 && line[7] != ' ' &&
            !line.starts_with("       STATEMENT OF:")) {
            s.name = std::string(line.substr(7));
            named = true;
        }
        if (line.starts_with("QTY ")) s.amounts += after(line, " AMOUNT  ");
        if (line.starts_with("PMT ")) s.payments += after(line, " PAYMNT  ");
        if (line.starts_with("TOTAL PURCHASES ")) s.purchases = after(line, "$");
        if (line.starts_with("TOTAL TAXES ")) s.taxes = after(line, "$");
        if (line.starts_with("TOTAL DELIVERY ")) s.deliveries = after(line, "$");
        if (line.starts_with("TOTAL PAYMENTS ")) s.paid = after(line, "$");
        if (line.starts_with("BALANCE ** DUE")) {
            s.balance = after(line, "$");
            statements.push_back(s);
            s = {};
        }
    }
    return statements;
}

// Each statement adds up line by line: its balance is its listed amounts
// less its payments, and its purchases, taxes and deliveries make up the
// amounts, to the cent.
void expect_statements_add_up(const std::vector<PrintedStatement>& statements) {
    for (const PrintedStatement& s : statements) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.balance, s.amounts - s.payments);
        EXPECT_EQ(s.paid, s.payments);
        EXPECT_EQ(s.purchases + s.taxes + s.deliveries, s.amounts);
    }
}

// Records made before amounts were kept in cents hold sub-cent digits: an
// order's charge worked out in double, its tax in single. Each line prints
// its amount rounded to the cent, and the foot adds what the lines print
// (KOWALSKI's statement once printed 84.38 + 25.23 - 20.00 - 20.00 and a
// balance of 69.60).
TEST_F(StatementPrint, AStatementAddsUpLineByLine) {
    files({account("KOWALSKI", "ANNA", "4 OAK ST", "SPRINGFIELD IL", "60003", " 69.61")},
          {
              {"ANNA", "KOWALSKI", "84.375", "3.976", "0", "0", " 3", "ROSES", " ", "01-04-1994"},
              {"ANNA", "KOWALSKI", " 25.225", "1.075", "2.65", "0", " 1", "TULIPS", " ",
               "01-11-1994"},
              {"ANNA", "KOWALSKI", "0", "0", "0", " 20", "0", "PAY ON ACCT.", "P", "02-01-1994"},
              {"ANNA", "KOWALSKI", "0", "0", "0", " 20", "0", "PAY ON ACCT.", "P", "03-01-1994"},
          });
    run();
    const auto statements = printed_statements(fake.printed);
    ASSERT_EQ(statements.size(), 1u);
    expect_statements_add_up(statements);
    EXPECT_EQ(statements[0].amounts, 8438 + 2523);
    EXPECT_EQ(statements[0].balance, 6961);
    EXPECT_EQ(statements[0].taxes, 398 + 108);
    EXPECT_EQ(statements[0].deliveries, 265);
    EXPECT_NE(fake.printed.find("BALANCE ** DUE ** TO DATE IS    *** $   69.61 ***"),
              std::string::npos);
}

// O'NEIL's orders held a third decimal for a quarter: at each of three
// month ends his statement, and every other one, adds up to the cent.
TEST_F(StatementPrint, EveryMonthEndAddsUpToTheCent) {
    const AccountFields oneil =
        account("O'NEIL", "PATRICK", "8 BAY RD", "SPRINGFIELD IL", "60004", " 1");
    const AccountFields other =
        account("OTHER", "OLLY", "1 ELM ST", "SPRINGFIELD IL", "60005", " 1");
    using Month = std::vector<TransactionFields>;
    const Month months[] = {
        {{"PATRICK", "O'NEIL", " 10.006", ".476", "0", "0", " 1", "ROSES", " ", "01-05-1994"},
         {"OLLY", "OTHER", " 3.3333", ".1587", "0", "0", " 1", "FERN", " ", "01-06-1994"},
         {"PATRICK", "O'NEIL", "10.006", ".476", "0", "0", " 1", "ROSES", " ", "01-19-1994"}},
        {{"PATRICK", "O'NEIL", "0", "0", "0", " 20.01", "0", "PAY ON ACCT.", "P", "02-02-1994"},
         {"PATRICK", "O'NEIL", " 5.336", ".254", "0", "0", " 1", "IVY", " ", "02-09-1994"}},
        {{"PATRICK", "O'NEIL", " 7.333", ".349", "0", "0", " 1", "LILIES", " ", "03-02-1994"},
         {"OLLY", "OTHER", " 3.3333", ".1587", "0", "0", " 1", "FERN", " ", "03-06-1994"}},
    };
    // What O'NEIL's lines print, month by month: 10.01 + 10.01; less 20.01,
    // plus 5.34; plus 7.33.
    const std::int64_t balances[] = {2002, 535, 1268};
    std::vector<TransactionFields> records;
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m + 1);
        records.insert(records.end(), months[m].begin(), months[m].end());
        files({oneil, other}, records);
        fake.printed.clear();
        run();
        const auto statements = printed_statements(fake.printed);
        ASSERT_EQ(statements.size(), 2u);
        expect_statements_add_up(statements);
        EXPECT_EQ(statements[0].balance, balances[m]);
    }
    // The third month's printing, line by line.
    EXPECT_TRUE(same_print(fake.printed, golden("oneil_three_months.txt")));
}

// The run totals add each statement's cents: 3,000 accounts of one 19.99
// order with 0.95 tax each once totalled 59,968.00 and 2,849.92.
TEST_F(StatementPrint, RunTotalsOfThreeThousandStatements) {
    std::vector<AccountFields> accounts;
    std::vector<TransactionFields> records;
    for (int i = 0; i < 3000; ++i) {
        const std::string last = "BUYER" + std::to_string(i);
        accounts.push_back(account(last, "BEA", "", "", "", " 19.99"));
        records.push_back({"BEA", last, " 19.99", " .95", "0", "0", " 1", "ROSES"});
    }
    files(accounts, records);
    run();
    const auto statements = printed_statements(fake.printed);
    ASSERT_EQ(statements.size(), 3000u);
    expect_statements_add_up(statements);
    const std::string summary = fake.printed.substr(fake.printed.rfind("TOTAL INVOICE"));
    // The label from column 15, the amount in the zone at column 43.
    auto line = [](std::string label, std::string amount) {
        label.resize(28, ' ');
        return std::string(14, ' ') + label + amount + "\r\n";
    };
    EXPECT_NE(summary.find(line("TOTAL BALANCES DUE ", " 59970.00")), std::string::npos) << summary;
    EXPECT_NE(summary.find(line("TOTAL PAID IN ", "     0.00")), std::string::npos) << summary;
    EXPECT_NE(summary.find(line("TOTAL TAXES COLLECTED ", "  2850.00")), std::string::npos)
        << summary;
    EXPECT_NE(summary.find(line("TOTAL SERVICE CHARGES ", "     0.00")), std::string::npos)
        << summary;
}

// Splits a printout at its form feeds. The three bytes FF CR LF belong to no page, and text after
// the last form feed is dropped, so a page has to be closed to be counted.
std::vector<std::string> pages_of(const std::string& printed) {
    std::vector<std::string> pages;
    std::size_t from = 0, ff;
    while ((ff = printed.find("\f\r\n", from)) != std::string::npos) {
        pages.push_back(printed.substr(from, ff - from));
        from = ff + 3;
    }
    return pages;
}

std::size_t count_of(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches would count too; the
    // texts looked for here cannot overlap themselves.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(StatementPrint, FurtherPagesHoldFortyTwoListedLines) {
    std::vector<TransactionFields> records;
    // PAT gets 69 listed lines: 24 fill the page with the head, 42 the next one, and 3 remain
    // above the foot. The first page's 18 counted head lines plus 24 make the same 42.
    for (int i = 0; i < 24 + 42 + 3; ++i) {
        records.push_back(rose("PAT", "PAGE"));
        records.push_back(rose("OLLY", "OTHER"));  // not listed, never a break of its own
    }
    // No balance is given, so this relies on the default balance of AccountFields being enough for
    // a statement.
    files({{"PAGE", "PAT"}}, records);
    run();
    auto pages = pages_of(fake.printed);
    ASSERT_EQ(pages.size(), 4u);  // 24 lines, 42 lines, 3 lines and the foot, summary
    EXPECT_EQ(count_of(pages[0], "DESC = ROSES"), 24u);
    EXPECT_EQ(count_of(pages[1], "DESC = ROSES"), 42u);
    EXPECT_EQ(count_of(pages[1], "STATEMENT OF"), 0u);  // no head on continuation pages
    EXPECT_EQ(count_of(pages[2], "DESC = ROSES"), 3u);
    EXPECT_EQ(count_of(pages[2], "BALANCE ** DUE **"), 1u);
}

// Balances of zero or below, no transactions, and no accounts must all give the same printout: the
// summary alone. The run still counts as complete, so the new date is stored.
TEST_F(StatementPrint, NothingToStatePrintsTheSummaryOnly) {
    struct Case {
        const char* name;
        std::vector<AccountFields> accounts;
        std::vector<TransactionFields> records;
    } cases[] = {
        {"no balance",
         {account("SMITH", "JOHN", "", "", "", "0"), account("JONES", "ANN", "", "", "", "-3")},
         {rose("JOHN", "SMITH"), rose("ANN", "JONES")}},
        {"empty transaction file", {{"SMITH", "JOHN"}}, {}},
        {"empty account file", {}, {rose("JOHN", "SMITH")}},
    };
    for (const Case& c : cases) {
        files(c.accounts, c.records);
        // The previous case has already stored the new date. Without putting the old one back, the
        // check below would pass even if this run stored nothing.
        dir.write("INVDATE.DAT", "02-10-1994\r\n");
        fake.printed.clear();
        EXPECT_EQ(run().end, RunResult::End::stopped) << c.name;
        EXPECT_TRUE(same_print(fake.printed, golden("summary_only.txt"))) << c.name;
        EXPECT_EQ(dir.read("INVDATE.DAT"), "03-15-1994\r\n") << c.name;
    }
}

TEST_F(StatementPrint, DateThatCannotBeStoredIsReported) {
    files({account("SMITH", "JOHN", "", "", "", "0")}, {});
    std::filesystem::remove(dir / "INVDATE.DAT");
    std::filesystem::create_directory(dir / "INVDATE.DAT");
    fake.type(" ");
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_TRUE(same_print(fake.printed, golden("summary_only.txt")));
    EXPECT_NE(fake.row(11).find("CANNOT WRITE INVDATE.DAT: IS A DIRECTORY"), std::string::npos)
        << fake.dump();
    // The statements went out: the screen says so, so nobody prints them twice.
    EXPECT_EQ(fake.row(9),
              std::string(4, ' ') +
                  "THE STATEMENTS ARE PRINTED; INVDATE.DAT STILL HOLDS THE LAST RUN'S DATE");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "INVDATE.DAT"));
}

// files() is not called here, so this test writes neither NAMES.DAT nor MASTER.DAT, and the run
// must treat that as having no records and not as an error.
TEST_F(StatementPrint, MissingDataFilesAreEmptyFiles) {
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_TRUE(same_print(fake.printed, golden("summary_only.txt")));
}

TEST_F(StatementPrint, BusinessNameIsCentred) {
    struct Case {
        std::size_t length;
        int column;
    } cases[] = {{20, 30}, {22, 28}, {35, 22}, {10, 34}};
    // The starting columns are fixed by the table and count from 1: a name of 20 characters starts
    // in column 30, after 29 blanks, and ends in column 49.
    for (const Case& c : cases) {
        const std::string name(c.length, 'N');
        dir.write("CONFIG.DAT", config_dat(" .05 ", name));
        files({{"SMITH", "JOHN"}}, {rose("JOHN", "SMITH")});
        fake.printed.clear();
        run();
        // The business name is on the first printed line, so everything before the first CR LF is
        // compared, leading blanks included.
        EXPECT_EQ(fake.printed.substr(0, fake.printed.find("\r\n")),
                  std::string(static_cast<std::size_t>(c.column - 1), ' ') + name)
            << c.length;
    }
}

// A damaged transaction file: its whole records are listed and the foot
// follows the last whole one, as if the broken tail were not there.
TEST_F(StatementPrint, PartialLastRecordIsLeftOut) {
    std::vector<AccountFields> accounts{{"PAGE", "PAT"}};
    // Exactly 24 records, so the page is full at the last whole one. If the broken tail counted as
    // a record, the 24th would no longer be the last, a page break would follow, and there would
    // be more form feeds than the two expected below.
    std::vector<TransactionFields> records(24, rose("PAT", "PAGE"));
    files(accounts, records);
    run();
    // The printout of the undamaged file is kept as the expected result for the damaged one.
    const std::string whole = fake.printed;

    // The tail is the first 70 bytes of a good record of the same account, so its names could
    // match if it were read.
    dir.write("MASTER.DAT",
              record_file(records) + transaction_record(rose("PAT", "PAGE")).substr(0, 70));
    fake.printed.clear();
    run();
    EXPECT_TRUE(same_print(fake.printed, whole));
    EXPECT_EQ(count_of(fake.printed, "BALANCE ** DUE **"), 1u);
    EXPECT_EQ(count_of(fake.printed, "\f"), 2u);  // after the foot and after the summary
}

TEST_F(StatementPrint, PrinterFailingInTheThirdStatement) {
    std::vector<AccountFields> accounts{
        {"AA", "ONE"}, {"BB", "TWO"}, {"CC", "THREE"}, {"DD", "FOUR"}};
    std::vector<TransactionFields> records;
    for (const auto& a : accounts) records.push_back(rose(a.first, a.last));
    files(accounts, records);
    // This undisturbed run supplies the full text, from which the point of failure and the
    // expected partial printout are taken.
    run();
    const std::string full = fake.printed;
    // Each search starts one character past the previous hit, which leads to the heading of the
    // third statement.
    std::size_t third = full.find("STATEMENT OF:");
    third = full.find("STATEMENT OF:", third + 1);
    third = full.find("STATEMENT OF:", third + 1);
    ASSERT_NE(third, std::string::npos);

    // The undisturbed run has stored the new date, so the old one is put back to show that the
    // failing run leaves it alone.
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    fake.printed.clear();
    // The printer gives out 200 bytes after the third heading begins, so two statements are
    // complete and the third is cut off partway.
    fake.printer_fails_after = third + 200;
    fake.type("k");
    std::vector<std::string> shown;
    // The rows are copied while the program waits for the key, because the message has to be seen
    // before the key takes the program on to the menu.
    fake.on_wait = [&](int) { shown = {fake.row(11), fake.row(13), fake.row(15)}; };
    auto result = run();

    // The printer's reason stays on the screen until a key, then the menu.
    EXPECT_EQ(result.end, RunResult::End::stopped);
    EXPECT_EQ(fake.key_waits, 1);
    EXPECT_EQ(fake.beeps, 1);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].find("PLEASE CHECK YOUR PRINTER AND RETRY"), std::string::npos);
    EXPECT_NE(shown[1].find("PRINTER NOT READY"), std::string::npos) << shown[1];
    EXPECT_NE(shown[2].find("PRESS ANY KEY TO RETURN TO MENU"), std::string::npos);
    // What reached the printer before the fault stays as it was: no byte is repeated and nothing
    // follows it.
    EXPECT_TRUE(same_print(fake.printed, full.substr(0, third + 200)));
    EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n");
    EXPECT_NE(dir.read("PETALYX.LOG").find("Device fault: printer not ready"), std::string::npos);
}

// A destination that files documents apart (one PDF each) learns where
// every statement and the run totals begin; the bytes stay the same.
TEST_F(StatementPrint, EachStatementAndTheRunTotalsAreNamedDocuments) {
    files({account("SMITH", "JOHN", "", "", "", " 5"), account("NOBAL", "NED", "", "", "", "0"),
           account("O'NEIL", "MARY ANN", "", "", "", " 7")},
          {rose("JOHN", "SMITH"), rose("MARY ANN", "O'NEIL"), rose("NED", "NOBAL")});
    run();
    ASSERT_EQ(fake.documents.size(), 3u);
    // The date and the time of the run (the platform's 14:05:09).
    EXPECT_EQ(fake.documents[0], (FakePlatform::Document{0, "SMITH_JOHN_03-15-1994_140509"}));
    EXPECT_EQ(fake.documents[1].name, "O'NEIL_MARY ANN_03-15-1994_140509");
    EXPECT_EQ(fake.documents[2].name, "RUN_TOTALS_03-15-1994_140509");
    // Each begins right after the form feed that ends the one before.
    for (std::size_t i = 1; i < fake.documents.size(); ++i)
        EXPECT_EQ(fake.printed.substr(fake.documents[i].at - 3, 3), "\f\r\n") << i;
    EXPECT_NE(fake.printed.find("TOTAL INVOICE INFORMATION PRINTED", fake.documents[2].at),
              std::string::npos);
    EXPECT_EQ(fake.print_titles, std::vector<std::string>{"PETALYX statements 03-15-1994"});
}

// One record whose charge reads as 9E+999999 once stopped every printing at
// its account with a beep and no word, month after month. It is named with
// its file and record number, and nothing is printed before.
TEST_F(StatementPrint, ARecordThatCannotBeReadIsNamedBeforeAnythingIsPrinted) {
    struct Case {
        const char* field;
        // Each case damages one field of an otherwise good record, so the message must name that
        // field.
        std::function<void(TransactionFields&)> spoil;
        const char* shown;
    };
    // The limits differ: 9E+999999 is too large even for double precision, while 1D+300 fits a
    // double but not single precision, which ends near 3.4E+38. The message shows the text from
    // the file without its leading blank.
    const std::vector<Case> cases = {
        {"charge", [](TransactionFields& t) { t.charge = "9E+999999"; }, "CHARGE 9E+999999"},
        {"charge beyond single precision", [](TransactionFields& t) { t.charge = " 1D+300"; },
         "CHARGE 1D+300"},
        {"tax", [](TransactionFields& t) { t.tax = "-1E+39"; }, "TAX -1E+39"},
        {"payment", [](TransactionFields& t) { t.payment = "9E9999"; }, "PAYMENT 9E9999"},
        {"quantity", [](TransactionFields& t) { t.quantity = "9E99"; }, "QUANTITY 9E99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The bad record is the third, behind good records of both accounts. An empty printout
        // therefore shows that the records are checked before ANN's statement goes out, not when
        // BOB's turn comes.
        std::vector<TransactionFields> records{rose("ANN", "AA"), rose("BOB", "BB"),
                                               rose("BOB", "BB")};
        c.spoil(records[2]);
        files({{"AA", "ANN"}, {"BB", "BOB"}}, records);
        // The cases share one fixture, so the printout and the beep count are cleared and a fresh
        // key is queued each time. INVDATE.DAT needs no reset, since these runs must leave it
        // alone.
        fake.printed.clear();
        fake.beeps = 0;
        fake.type("k");
        std::string shown;
        fake.on_wait = [&](int) { shown = fake.row(11); };
        EXPECT_EQ(run().end, RunResult::End::stopped);
        EXPECT_NE(shown.find(std::string("CANNOT READ MASTER.DAT RECORD 3: ") + c.shown +
                             " OUT OF RANGE"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(fake.printed, "");
        EXPECT_EQ(fake.beeps, 1);
        EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n");
        EXPECT_NE(dir.read("PETALYX.LOG").find("Cannot read MASTER.DAT record 3: "),
                  std::string::npos);
    }
}

// After printing, the main menu says where the statements went and how
// many, on row 23 inside its frame, until the next key.
TEST(PrintedNotice, TheMainMenuSaysWhereThePaperWentUntilTheNextKey) {
    struct Case {
        const char* what;
        int accounts;          // each with a balance and one order
        const char* settings;  // PETALYX.INI for the folder's own printer; none: the fake's
        const char* fake_destination;
        std::string shown;
    };
    const Case cases[] = {
        {"queue", 12, nullptr, "SENT TO QUEUE FRONT-DESK, JOB 41",
         "12 STATEMENTS AND THE RUN TOTALS SENT TO QUEUE FRONT-DESK, JOB 41"},
        {"file", 1, "printer = file:PRINTER.TXT\n", "",
         "1 STATEMENT AND THE RUN TOTALS WRITTEN TO PRINTER.TXT"},
        {"pdf", 2, "printer = pdf:PDF\n", "",
         "2 STATEMENTS AND THE RUN TOTALS WRITTEN AS 3 PDF FILES IN PDF/"},
        {"pdf, nothing billed", 0, "printer = pdf:out/\n", "",
         "0 STATEMENTS AND THE RUN TOTALS WRITTEN AS 1 PDF FILE IN out/"},
        {"a destination that cannot say", 1, nullptr, "", "1 STATEMENT AND THE RUN TOTALS PRINTED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop shop;
        shop.fake.date = "03-15-1994";
        std::vector<AccountFields> accounts;
        std::vector<TransactionFields> records;
        for (int i = 0; i < c.accounts; ++i) {
            accounts.push_back(account("SMITH", "JOHN" + std::to_string(i), "", "", "", " 2"));
            records.push_back(rose("JOHN" + std::to_string(i), "SMITH"));
        }
        shop.dir.write("NAMES.DAT", record_file(accounts));
        shop.dir.write("MASTER.DAT", record_file(records));
        if (c.settings) {
            shop.dir.write("PETALYX.INI", c.settings);
            shop.fake.real_printer = true;
        }
        shop.fake.print_destination = c.fake_destination;
        ASSERT_EQ(shop.run(print_statements).end, RunResult::End::script_used_up);
        EXPECT_NE(shop.fake.row(8).find("Search or Create Account"), std::string::npos)
            << "at the main menu";
        const std::size_t col = (80 - c.shown.size()) / 2;
        std::string row = std::string(col - 2, ' ') + c.shown;
        row.resize(77, ' ');
        EXPECT_EQ(shop.at(23, 2, 77), row) << shop.fake.dump();
        EXPECT_EQ(shop.at(23, 1, 1), "\xba");
        EXPECT_EQ(shop.at(23, 79, 1), "\xba");

        // The next key takes it away; the menu is as always.
        shop.fake.press(key::down);
        shop.run(enter_main_menu);
        EXPECT_EQ(shop.at(23, 2, 77), std::string(77, ' ')) << shop.fake.dump();
    }
}

// A printing that did not complete says nothing of the kind.
TEST_F(StatementPrint, AFailedPrintingLeavesNoNotice) {
    files({{"SMITH", "JOHN"}}, {rose("JOHN", "SMITH")});
    fake.print_destination = "WRITTEN TO PRINTER.TXT";
    fake.printer_fails_after = 100;
    fake.type("k");
    run();  // the failure's key, then the main menu
    EXPECT_TRUE(ctx.menu_notice.empty());
    EXPECT_EQ(Shop::run(enter_main_menu).end, RunResult::End::script_used_up);
    EXPECT_EQ(at(23, 2, 77), std::string(77, ' '));
}

TEST_F(StatementPrint, PrinterOffline) {
    files({{"SMITH", "JOHN"}}, {rose("JOHN", "SMITH")});
    // Unlike the printer that fails partway, this one takes no byte at all, so the printout must
    // stay empty.
    fake.printer_offline = true;
    fake.type("k");
    std::string shown;
    fake.on_wait = [&](int) { shown = fake.row(13); };
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_NE(shown.find("PRINTER"), std::string::npos) << shown;
    EXPECT_EQ(fake.printed, "");
    EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n");
}

TEST_F(StatementPrint, UnreadableSettingsReturnQuietly) {
    struct Case {
        const char* name;
        std::optional<std::string> config;
    } cases[] = {{"missing", std::nullopt},
                 {"short", "PETAL SHOP\r\n1 MAIN ST\r\nSPRINGFIELD\r\n"}};
    for (const Case& c : cases) {
        // Removing the file first makes the missing case really missing; remove() raises no error
        // when there is nothing to delete.
        std::filesystem::remove(dir / "CONFIG.DAT");
        if (c.config) dir.write("CONFIG.DAT", *c.config);
        files({{"SMITH", "JOHN"}}, {rose("JOHN", "SMITH")});
        EXPECT_EQ(run().end, RunResult::End::stopped) << c.name;
        // The settings are read before a print job is opened, so a run without them leaves no
        // empty job behind, and no beep either.
        EXPECT_EQ(fake.print_jobs, 0) << c.name;
        EXPECT_EQ(fake.beeps, 0) << c.name;
        EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n") << c.name;
        EXPECT_FALSE(ctx.master.is_open()) << c.name;
    }
}

// Generated shop data with every awkward case mixed in: names that share
// beginnings, two accounts of the same names, credits and garbage
// balances, payments, cleared records, odd quantities and long accounts
// that run over pages.
void write_generated(const TempDir& dir, int accounts, int records, bool damaged_tail) {
    // The seed depends only on the two counts, so the damaged and the undamaged file hold the same
    // whole records and differ only in the tail.
    std::mt19937 rng(static_cast<unsigned>(accounts * 31 + records));
    // The literal with the byte above 127 is split because B and E are hexadecimal digits and
    // would be taken into the escape.
    const char* lasts[] = {"SMITH",
                           "SMITHERS",
                           "SMITHSON",
                           "SM",
                           "JONES",
                           "JONESY",
                           "O'NEIL",
                           "Smith",
                           "\x9a"
                           "BER"};
    const char* firsts[] = {"JOHN", "JOHNNY", "JO", "ANN", "ANNE", "MARY"};
    const char* balances[] = {" 10", " 42.5", "0", "-5", "ABC", " .01", "&H10", "        7"};
    const char* descriptions[] = {
        "ROSES", "PAY ON ACCT.", "PAYDAY SPECIAL", "CLEARED ACCOUNT BALANCE", "Bal. Brougt. Fwd.",
        "LILIES"};
    const char* quantities[] = {" 1", " 12", "100", "2.5", "0", "ABC", "-1"};
    // Every pick advances the shared generator, so adding, removing or reordering calls changes
    // all the data generated after them.
    auto pick = [&](auto& table) {
        return table[std::uniform_int_distribution<std::size_t>(0, std::size(table) - 1)(rng)];
    };
    std::vector<AccountFields> names;
    for (int i = 0; i < accounts; ++i) {
        std::string last = pick(lasts);
        // Every third account keeps the bare last name, and the number added to the others repeats
        // after 40, so the same names can turn up twice.
        if (i % 3 != 0) last += std::to_string(i % 40);  // some pairs repeat exactly
        names.push_back({.last = last, .first = pick(firsts), .balance = pick(balances)});
    }
    std::uniform_real_distribution<float> amount(0, 300);
    std::string master;
    for (int t = 0; t < records; ++t) {
        // A few accounts get most of the records, so their statements run over pages.
        std::size_t who =
            (t % 4 == 0) ? static_cast<std::size_t>(t / 4 % 3)
                         : std::uniform_int_distribution<std::size_t>(0, names.size() + 5)(rng);
        TransactionFields r;
        r.first = who < names.size() ? names[who].first : "STRANGER";
        r.last = who < names.size() ? names[who].last : "NOBODY";
        r.charge = number_text(static_cast<double>(amount(rng)));
        r.tax = number_text(amount(rng) / 20);
        r.delivery = fit_right(number_text(amount(rng) / 50), 10);
        r.payment = number_text(amount(rng) / 3);
        r.quantity = pick(quantities);
        r.description = pick(descriptions);
        master += transaction_record(r);
    }
    // The 77 bytes are meant as a tail shorter than a record, which both ways of printing must
    // leave out.
    if (damaged_tail) master += std::string(77, 'Z');
    dir.write("NAMES.DAT", record_file(names));
    dir.write("MASTER.DAT", master);
}

// Found by fuzzing: a record too short to hold its fields copied "nothing"
// from no bytes at all, which the sanitizers count as undefined.
TEST(StatementEngine, AShortRecordReadsAsBlankFields) {
    const StatementEntry entry = read_statement_entry("");
    EXPECT_EQ(std::string(entry.description.data(), 30), std::string(30, ' '));
    EXPECT_EQ(std::string(entry.date.data(), 10), std::string(10, ' '));
    EXPECT_EQ(entry.charge, Money{});
}

// The statement reads its fields where the layout tables put them: names
// that fill their fields whole pair an account with its transactions, and
// the description and date come back whole.
TEST(StatementEngine, ReadsTheFieldsOfTheLayoutTables) {
    using A = AccountRecord;
    using T = TransactionRecord;
    const std::string last(A::last_name_field.width, 'L'), first(A::first_name_field.width, 'F');
    const std::string description(T::description_field.width, 'D');
    const std::string account = account_record({last, first});
    const std::string order = transaction_record(
        {first, last, " 5", "0", "0", "0", " 1", description, " ", "03-01-1994"});
    EXPECT_EQ(account_names(account), transaction_names(order));
    EXPECT_EQ(std::string(account_names(account).data(), last.size()), last);
    const StatementEntry entry = read_statement_entry(order);
    EXPECT_EQ(std::string(entry.description.data(), entry.description.size()), description);
    EXPECT_EQ(std::string(entry.date.data(), entry.date.size()), "03-01-1994");
    EXPECT_EQ(entry.charge, Money::cents(500));
    // A last name one letter different is another account.
    std::string other = last;
    other.back() = 'M';
    EXPECT_NE(account_names(account), transaction_names(transaction_record({first, other})));
}

// A statement line goes out whole when its items fit one line; otherwise
// each item is placed by the line-fit rule. Either way the bytes are those
// of the items printed one by one: a quantity or an amount too wide for
// the line moves the items after it, a line end in a description starts
// the count again.
TEST(StatementEngine, ALineIsItsItemsPrintedOneByOne) {
    struct LineCase {
        const char* name;
        StatementEntry::Kind kind;
        float quantity;
        Money amount;
        std::string description;
        std::string before;  // printed first on the same line
    };
    using K = StatementEntry::Kind;
    const std::vector<LineCase> cases = {
        {"a short line", K::order, 1, Money::cents(2150), "ROSES", ""},
        {"80 columns", K::order, 12, Money::cents(2150), "ROSES", ""},
        {"81 columns: the date moves", K::order, 123, Money::cents(2150), "ROSES", ""},
        {"a wide quantity", K::order, 12345, Money::cents(2150), "ROSES", ""},
        {"a fraction", K::order, 1.5f, Money::cents(13), "ROSES", ""},
        {"an exponent", K::order, 1e10f, Money::cents(-325), "ROSES", ""},
        {"an amount too wide", K::order, 1, Money::cents(12345678950), "WREATH", ""},
        {"an amount far too wide", K::order, 1, Money::cents(100000000000000), "WREATH", ""},
        {"a line end", K::order, 1, Money::cents(500), "TWO\r\nLINES", ""},
        {"a line feed", K::order, 1, Money::cents(500), "TWO\nLINES", ""},
        {"after other text", K::order, 1, Money::cents(500), "ROSES", "XYZ"},
        {"a payment", K::payment, 0, Money::cents(3825), "PAY ON ACCT.", ""},
        {"a payment too wide", K::payment, 0, Money::cents(-98765400), "PAY ON ACCT.", ""},
        {"a payment after other text", K::payment, 0, Money::cents(1000), "PAY",
         std::string(60, 'X')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatementEntry e;
        e.kind = c.kind;
        e.quantity = c.quantity;
        e.charge = c.amount;
        e.payment = c.amount;
        e.description.fill(' ');
        std::copy(c.description.begin(), c.description.end(), e.description.begin());
        const std::string date = "03-15-1994";
        std::copy(date.begin(), date.end(), e.date.begin());
        const std::string_view description(e.description.data(), e.description.size());

        CollectedJob job, items_job;
        PrinterOut out(job), items(items_job);
        out.text(c.before);
        items.text(c.before);
        EXPECT_TRUE(print_statement_line(out, e));
        if (c.kind == K::order)
            items.text("QTY ")
                .number(e.quantity)
                .text("  DESC = ")
                .text(description)
                .text(" AMOUNT  ")
                .masked("#####.##", e.charge)
                .text("      ")
                .text(date)
                .end_line();
        else
            items.text("PMT     ")
                .text(" DESC = ")
                .text(description)
                .text(" PAYMNT  ")
                .masked("#####.##", e.payment)
                .text("      ")
                .text(date)
                .end_line();
        EXPECT_EQ(job.bytes, items_job.bytes);
        EXPECT_EQ(out.column(), 1);
    }
    // The first line that runs over: the date on a line of its own.
    StatementEntry wide;
    wide.quantity = 123;
    wide.description.fill(' ');
    wide.date.fill('D');
    CollectedJob job;
    PrinterOut out(job);
    print_statement_line(out, wide);
    EXPECT_TRUE(job.bytes.ends_with("      \r\nDDDDDDDDDD\r\n")) << job.bytes;
}

// The head and the foot of a statement, item by item as they were written
// before they went out a line at a time.
TEST(StatementEngine, HeadAndFootAreTheirItemsPrintedOneByOne) {
    using A = AccountRecord;
    const std::vector<StatementHead> heads = {
        {"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"},
        {std::string(79, 'N'), std::string(80, 'S'), std::string(81, 'C'), "CR\rLF\n"},
        {"", "A", "", ""},
    };
    const std::vector<std::string> accounts = {
        account_record({"SMITH", "JOHN", "12 ELM ST", "SPRINGFIELD IL", "60001"}),
        account_record({"M\x9aLLER", "J\x99RG\r\n", "7 LINDEN\nWEG", "NEW ULM MN", "56073"}),
    };
    StatementSums sums;
    sums.add({StatementEntry::Kind::order, Money::cents(12345679), Money::cents(125),
              Money::cents(50), Money::cents(3824), 1});
    for (const StatementHead& head : heads)
        for (const std::string& account : accounts) {
            CollectedJob job, items_job;
            PrinterOut out(job), items(items_job);
            print_statement_head(out, head, "03-15-1994", account);
            print_statement_foot(out, sums);

            for (const std::string& line : {head.business_name, head.business_street,
                                            head.business_city_state_zip, head.business_phone})
                items
                    .text(std::string(static_cast<std::size_t>(centring_column(line.size()) - 1),
                                      ' '))
                    .text(line)
                    .end_line();
            for (int i = 0; i < 5; ++i) items.end_line();
            items.text("Today is ")
                .text("03-15-1994")
                .zone()
                .text("")
                .zone()
                .text("       *** STATEMENT OF ACCOUNT ***")
                .end_line();
            const std::string indent(7, ' ');
            items.end_line();
            items.text(indent).text("STATEMENT OF:").end_line();
            items.end_line();
            items.text(indent)
                .text(A::first_name_field.within(account))
                .text(A::last_name_field.within(account))
                .end_line();
            items.text(indent).text(A::street_field.within(account)).end_line();
            items.text(indent)
                .text(A::city_state_field.within(account))
                .text(A::zip_field.within(account))
                .end_line();
            for (int i = 0; i < 4; ++i) items.end_line();
            items.text(std::string(80, '=')).end_line();
            items.end_line();
            items.text("TOTAL PURCHASES         = $")
                .masked("#####.##", sums.purchases())
                .end_line();
            items.text("TOTAL TAXES             = $").masked("#####.##", sums.taxes).end_line();
            items.text("TOTAL DELIVERY CHARGES  = $")
                .masked("#####.##", sums.deliveries)
                .end_line();
            items.text("TOTAL PAYMENTS ON ACCT  = $").masked("#####.##", sums.payments).end_line();
            items.end_line();
            items.text(std::string(80, '=')).end_line();
            items.end_line().end_line();
            items.text("BALANCE ** DUE ** TO DATE IS    *** $")
                .masked("#####.##", sums.balance())
                .text(" ***")
                .end_line();
            items.text(std::string(38, ' ')).text("=======").end_line();
            items.form_feed();
            EXPECT_EQ(job.bytes, items_job.bytes) << head.business_name;
        }
}

// Also with almost no memory for the records read back, so none is read in
// a sweep and each read holds sixteen at most.
TEST(StatementEngine, OnePassPrintsWhatThePerAccountRescanPrints) {
    const StatementHead head{"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"};
    // Two memory sizes, each with a whole and a damaged file, make four runs. Each has a folder of
    // its own, so the file count at the end is not disturbed by the others.
    for (std::size_t memory : {statement_waiting_memory, std::size_t{0}})
        for (bool damaged : {false, true}) {
            SCOPED_TRACE(memory);
            TempDir dir;
            write_generated(dir, 300, 30000, damaged);
            RecordFile accounts(dir / "NAMES.DAT", AccountRecord::size);
            RecordFile transactions(dir / "MASTER.DAT", TransactionRecord::size);

            CollectedJob fast_job, slow_job;
            PrinterOut fast_out(fast_job), slow_out(slow_job);
            int statements = 0;
            // The callback counts the statements, and the last argument limits the memory for
            // waiting records; the printout must not depend on that limit.
            RunTotals fast = print_account_statements(
                fast_out, accounts, transactions, head, "03-15-1994", [&] { ++statements; },
                memory);
            RunTotals slow =
                reference_account_statements(slow_out, accounts, transactions, head, "03-15-1994");

            EXPECT_GT(statements, 100);
            // Each statement ends with one form feed, so a clear surplus over the number of
            // statements proves that page breaks were really exercised.
            EXPECT_GT(count_of(slow_job.bytes, "\f"), static_cast<std::size_t>(statements) + 10)
                << "the data should run over pages";
            EXPECT_TRUE(same_print(fast_job.bytes, slow_job.bytes)) << "damaged " << damaged;
            // The totals are compared as well as the bytes; the count that follows expects just
            // NAMES.DAT and MASTER.DAT in the folder.
            EXPECT_EQ(fast, slow);
            // The working file has no name: nothing is left in the folder.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                    std::filesystem::directory_iterator()),
                      2);
        }
}

// A file large enough to be read back on threads, the next group read
// while one prints: with the memory of the run, and with so little that
// the groups are many and some accounts' records alone are more than a
// group holds (read on the spot between groups read ahead).
TEST(StatementEngine, RecordsReadOnThreadsPrintWhatThePerAccountRescanPrints) {
    const StatementHead head{"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"};
    TempDir dir;
    write_generated(dir, 2000, static_cast<int>(statement_threaded_from) + 5000, true);
    RecordFile accounts(dir / "NAMES.DAT", AccountRecord::size);
    RecordFile transactions(dir / "MASTER.DAT", TransactionRecord::size);
    CollectedJob slow_job;
    PrinterOut slow_out(slow_job);
    const RunTotals slow =
        reference_account_statements(slow_out, accounts, transactions, head, "03-15-1994");
    for (std::size_t memory :
         {statement_waiting_memory, std::size_t{64 << 10}, std::size_t{2} << 20}) {
        SCOPED_TRACE(memory);
        CollectedJob fast_job;
        PrinterOut fast_out(fast_job);
        int statements = 0;
        const RunTotals fast = print_account_statements(
            fast_out, accounts, transactions, head, "03-15-1994", [&] { ++statements; }, memory);
        EXPECT_GT(statements, 1000);
        EXPECT_TRUE(same_print(fast_job.bytes, slow_job.bytes));
        EXPECT_EQ(fast, slow);
    }
}

}  // namespace
}  // namespace px

namespace px {
namespace {

// Records of one account far apart (gaps of more than two bytes' worth),
// side by side, and the file's last record, read back in a sweep and record
// by record: the same statements as the per-account rescan, and nothing
// written into the folder.
TEST(StatementEngine, RecordsFarApartAndSideBySideComeBackInFileOrder) {
    const StatementHead head{"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"};
    TempDir dir;
    std::vector<AccountFields> names = {{.last = "FAR", .first = "ANN", .balance = " 10"},
                                        {.last = "NEAR", .first = "BOB", .balance = " 5"},
                                        {.last = "FAR", .first = "ANN", .balance = " 3"}};
    const AccountFields nobody{.last = "NOBODY", .first = "X"};
    std::string master;
    const int records = 40000;
    for (int t = 0; t < records; ++t) {
        // FAR ANN: the first, one in the middle and the last record;
        // NEAR BOB: a run side by side; the rest nobody's.
        const bool far = t == 0 || t == 20000 || t == records - 1;
        const bool near = t >= 100 && t < 160;
        const AccountFields& who = far ? names[0] : near ? names[1] : nobody;
        const std::string charge = number_text(static_cast<double>(t % 97) + 0.25);
        master += transaction_record({who.first, who.last, charge, "1", "0", t % 5 == 0 ? "2" : "0",
                                      " 1", "ROSES", " ", "03-01-1994"});
    }
    dir.write("NAMES.DAT", record_file(names));
    dir.write("MASTER.DAT", master);
    RecordFile accounts(dir / "NAMES.DAT", AccountRecord::size);
    RecordFile transactions(dir / "MASTER.DAT", TransactionRecord::size);
    CollectedJob slow_job;
    PrinterOut slow_out(slow_job);
    const RunTotals slow =
        reference_account_statements(slow_out, accounts, transactions, head, "03-15-1994");
    for (std::size_t memory : {statement_waiting_memory, std::size_t{0}}) {
        SCOPED_TRACE(memory);
        CollectedJob fast_job;
        PrinterOut fast_out(fast_job);
        const RunTotals fast = print_account_statements(fast_out, accounts, transactions, head,
                                                        "03-15-1994", {}, memory);
        EXPECT_TRUE(same_print(fast_job.bytes, slow_job.bytes));
        EXPECT_EQ(fast, slow);
        EXPECT_EQ(count_of(fast_job.bytes, "QTY"), 3u + 60u + 3u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
}  // namespace px

namespace px {
namespace {

// Groups cut at every boundary: the memory for the records read back grows
// a record at a time, so each account in turn is the last of a group, the
// first of the next, and alone when its records are more than a group
// holds. The shop has an account without records, a name pair billed twice
// with accounts between (its second statement read on the spot, from
// another group), records side by side and far apart, and the file's last
// record in the middle of print order. Each cut prints what the
// per-account rescan prints.
TEST(StatementEngine, EveryGroupBoundaryPrintsWhatTheRescanPrints) {
    const StatementHead head{"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"};
    TempDir dir;
    const std::vector<AccountFields> names = {{.last = "ADAMS", .first = "AL"},
                                              {.last = "BROWN", .first = "BO"},
                                              {.last = "CRANE", .first = "CY"},
                                              {.last = "DUNN", .first = "DI"},
                                              {.last = "ADAMS", .first = "AL"},
                                              {.last = "EVANS", .first = "EV"},
                                              {.last = "NOBAL", .first = "NO", .balance = " 0"},
                                              {.last = "FROST", .first = "FI"}};
    // Records per account of names[0..7] in a pattern: BROWN none, DUNN a
    // run, FROST many, EVANS the file's last.
    const std::vector<int> owner_pattern = {0, 2, 3, 3, 3, 3, 7, 7, 5, 7, 0, 7, 7, 2, 6,
                                            7, 7, 3, 2, 7, 0, 7, 7, 7, 2, 7, 7, 7, 3, 5};
    std::string master;
    const AccountFields nobody{.last = "NOBODY", .first = "X"};
    int t = 0;
    for (int round = 0; round < 3; ++round)
        for (int owner : owner_pattern) {
            const AccountFields& who = owner == 6 ? nobody : names[static_cast<std::size_t>(owner)];
            master += transaction_record(
                {who.first, who.last, number_text(static_cast<double>(t % 89) + 0.5), "1", "0",
                 t % 7 == 0 ? "3" : "0", " 1", "ROSES", " ", "03-01-1994"});
            ++t;
        }
    dir.write("NAMES.DAT", record_file(names));
    dir.write("MASTER.DAT", master);
    RecordFile accounts(dir / "NAMES.DAT", AccountRecord::size);
    RecordFile transactions(dir / "MASTER.DAT", TransactionRecord::size);
    CollectedJob slow_job;
    PrinterOut slow_out(slow_job);
    const RunTotals slow =
        reference_account_statements(slow_out, accounts, transactions, head, "03-15-1994");
    std::size_t most_groups = 0, fewest_groups = t;
    for (int records = 0; records <= t + 1; ++records) {
        const std::size_t memory = 2 * static_cast<std::size_t>(records) * TransactionRecord::size;
        SCOPED_TRACE(records);
        const StatementRecords gathered = gather_statements(accounts, transactions, {}, memory);
        most_groups = std::max(most_groups, gathered.group_count());
        fewest_groups = std::min(fewest_groups, gathered.group_count());
        CollectedJob fast_job;
        PrinterOut fast_out(fast_job);
        const RunTotals fast = print_account_statements(fast_out, accounts, transactions, head,
                                                        "03-15-1994", {}, memory);
        EXPECT_TRUE(same_print(fast_job.bytes, slow_job.bytes));
        EXPECT_EQ(fast, slow);
    }
    EXPECT_EQ(fewest_groups, 1u) << "a memory that holds every record is one group";
    EXPECT_GE(most_groups, 6u) << "no memory: a group for every account with records";
}

// More accounts than one byte names groups of the memory: the groups grow
// until a byte names them all, and print the same.
TEST(StatementEngine, MoreGroupsThanAByteNamesGrowTheGroups) {
    const StatementHead head{"PETAL SHOP", "1 MAIN ST", "SPRINGFIELD IL 60000", "800 999 9999"};
    TempDir dir;
    write_generated(dir, 900, 9000, false);
    RecordFile accounts(dir / "NAMES.DAT", AccountRecord::size);
    RecordFile transactions(dir / "MASTER.DAT", TransactionRecord::size);
    CollectedJob slow_job;
    PrinterOut slow_out(slow_job);
    const RunTotals slow =
        reference_account_statements(slow_out, accounts, transactions, head, "03-15-1994");
    const std::size_t memory = 2 * TransactionRecord::size;
    const StatementRecords gathered = gather_statements(accounts, transactions, {}, memory);
    EXPECT_GT(gathered.billed.size(), 255u);
    EXPECT_LE(gathered.group_count(), 255u);
    EXPECT_GT(gathered.group_count(), 100u);
    CollectedJob fast_job;
    PrinterOut fast_out(fast_job);
    const RunTotals fast =
        print_account_statements(fast_out, accounts, transactions, head, "03-15-1994", {}, memory);
    EXPECT_TRUE(same_print(fast_job.bytes, slow_job.bytes));
    EXPECT_EQ(fast, slow);
}

}  // namespace
}  // namespace px
