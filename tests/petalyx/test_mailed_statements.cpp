// Statements a shop can mail: on a PDF destination every page is headed
// with the shop, the customer and "PAGE n OF m", the balance is followed by
// its aging and the day to pay by, and the logo stands on the first page.
// The printer's bytes stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "petalyx/menus.h"
#include "petalyx/month_end.h"
#include "petalyx/statement_layout.h"
#include "support/pdf_reading.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

TransactionFields order(std::string charge, std::string date) {
    TransactionFields t;
    t.first = "JOHN";
    t.last = "SMITH";
    t.charge = std::move(charge);
    t.date = std::move(date);
    return t;
}

// The pages of a pdf_text, each in words_of form without its empty lines.
std::vector<std::vector<std::string>> pages_of(const std::string& text) {
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\f') {
            if (!line.empty()) pages.back().push_back(line);
            line.clear();
            if (c == '\f') pages.emplace_back();
        } else {
            line += c;
        }
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

// SMITH JOHN owes 149.00 on 03-15-1994 over 90 listed records: 20 orders
// of 5.00 in November (over 90 days), a payment of 60.00 that pays the
// oldest of them, 30 orders of 2.00 on 01-01 (61-90), 20 of 1.50 on 02-01
// (31-60) and 19 of 1.00 on 03-10 (current). The statement is three pages:
// 24 lines, 42 lines, 24 lines and the foot.
class MailedStatement : public ShopFixture {
protected:
    void SetUp() override {
        if (!pdf_tools_there()) FAIL() << "pdftotext and pdfinfo are needed (poppler-utils)";
        fake.date = "03-15-1994";
        AccountFields smith{"SMITH", "JOHN", "12 ELM ST", "SPRINGFIELD IL", "60001"};
        smith.balance = " 149";
        AccountFields adams{"ADAMS", "MARY"};
        adams.balance = "0";
        dir.write("NAMES.DAT", record_file(std::vector<AccountFields>{adams, smith}));
        std::vector<TransactionFields> records;
        for (int i = 0; i < 20; ++i) records.push_back(order(" 5", "11-01-1993"));
        TransactionFields payment = order("0", "12-01-1993");
        payment.payment = " 60";
        payment.description = "PAY ON ACCT.";
        records.push_back(payment);
        for (int i = 0; i < 30; ++i) records.push_back(order(" 2", "01-01-1994"));
        for (int i = 0; i < 20; ++i) records.push_back(order(" 1.5", "02-01-1994"));
        for (int i = 0; i < 19; ++i) records.push_back(order(" 1", "03-10-1994"));
        dir.write("MASTER.DAT", record_file(records));
        dir.write("INVDATE.DAT", "02-10-1994\r\n");
        std::filesystem::copy_file(std::string(PETALYX_FIXTURES) + "/statements/logo.png",
                                   dir / "LOGO.PNG");
    }
    // The month-end printing to the folder's own printer setting.
    void print(const std::string& settings) {
        dir.write("PETALYX.INI", settings);
        fake.real_printer = true;
        ASSERT_EQ(run(print_statements, enter_main_menu).end, RunResult::End::stopped);
        ASSERT_EQ(dir.read("INVDATE.DAT"), "03-15-1994\r\n") << "the printing completed";
    }
    std::filesystem::path statement() const {
        return dir / "PDF" / "SMITH_JOHN_03-15-1994_140509.pdf";
    }
};

TEST_F(MailedStatement, EveryPageIsHeadedAndTheBalanceIsAgedWithADayToPayBy) {
    print("printer = pdf:PDF\npayment_terms = 30\nlogo = LOGO.PNG\n");
    EXPECT_EQ(files_in(dir / "PDF"), (std::set<std::string>{"SMITH_JOHN_03-15-1994_140509.pdf",
                                                            "RUN_TOTALS_03-15-1994_140509.pdf"}));
    EXPECT_EQ(pdf_info(statement(), "Pages"), "3");
    EXPECT_EQ(pdf_info(statement(), "Title"), "SMITH_JOHN_03-15-1994_140509");

    const auto pages = pages_of(pdf_text(statement()));
    ASSERT_EQ(pages.size(), 3u) << pdf_text(statement());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        ASSERT_GE(pages[p].size(), 2u);
        EXPECT_EQ(pages[p][0], "PETAL SHOP JOHN SMITH PAGE " + std::to_string(p + 1) + " OF 3");
    }
    // Page 2 goes on with the listing under its marks; the head is only on page 1.
    EXPECT_EQ(pages[0][1], "PETAL SHOP");
    EXPECT_EQ(pages[1][1], "QTY 1 DESC = ROSES AMOUNT 2.00 01-01-1994");
    EXPECT_EQ(pages[1].size(), 43u);
    // Below the balance: the aging that makes it up, then the day to pay by.
    const std::vector<std::string> foot(pages[2].end() - 5, pages[2].end());
    EXPECT_EQ(foot, (std::vector<std::string>{
                        "BALANCE ** DUE ** TO DATE IS *** $ 149.00 ***",
                        "=======", "AGE OF BALANCE DUE CURRENT 31-60 DAYS 61-90 DAYS OVER 90 DAYS",
                        "19.00 30.00 60.00 40.00", "PLEASE PAY BY 04-14-1994"}));

    // The run totals are a document of the printer's lines alone.
    const auto totals = pages_of(pdf_text(dir / "PDF" / "RUN_TOTALS_03-15-1994_140509.pdf"));
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(totals[0][0], "TOTAL INVOICE INFORMATION PRINTED 03-15-1994");
}

// The first page as a person sees it: logo, marks and head where they
// belong, compared dot for dot with the approved drawing.
TEST_F(MailedStatement, FirstPageLooksAsApproved) {
    print("printer = pdf:PDF\npayment_terms = 30\nlogo = LOGO.PNG\n");
    const std::string drawn = page_image(statement(), 1, 72);
    ASSERT_FALSE(drawn.empty()) << "pdftoppm (poppler-utils) is needed";
    EXPECT_TRUE(same_image(drawn, "statements/mailed_first_page.pbm", 40));

    // The same page without its logo is not the approved one.
    std::filesystem::remove_all(dir / "PDF");
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    print("printer = pdf:PDF\npayment_terms = 30\n");
    const long apart = dots_apart(page_image(statement(), 1, 72), drawn);
    EXPECT_GT(apart, 200) << "the logo is drawn";
}

TEST_F(MailedStatement, WithoutTermsThereIsNoDayToPayBy) {
    print("printer = pdf:PDF\n");
    const auto pages = pages_of(pdf_text(statement()));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].back(), "19.00 30.00 60.00 40.00");
    EXPECT_EQ(pdf_text(statement()).find("PLEASE PAY BY"), std::string::npos);
}

// A logo that cannot be drawn stops the printing before anything is
// printed, with the reason; the statements count as not printed.
TEST_F(MailedStatement, ALogoThatIsNoPngIsAPrinterFailure) {
    dir.write("LOGO.PNG", "not a picture");
    dir.write("PETALYX.INI", "printer = pdf:PDF\nlogo = LOGO.PNG\n");
    fake.real_printer = true;
    run(print_statements, enter_main_menu);
    EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n");
    EXPECT_FALSE(std::filesystem::exists(statement()));
    EXPECT_NE(fake.dump().find("NOT A PNG IMAGE"), std::string::npos) << fake.dump();
}

// Every other destination gets the printer's bytes exactly as before: no
// marks, no aging, no day to pay by.
TEST_F(MailedStatement, APrinterGetsNoneOfIt) {
    print("printer = file:PRINTER.TXT\npayment_terms = 30\nlogo = LOGO.PNG\n");
    const std::string printed = dir.read("PRINTER.TXT");
    fake.real_printer = false;
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    ASSERT_EQ(run(print_statements, enter_main_menu).end, RunResult::End::stopped);
    EXPECT_EQ(printed, fake.printed);
    for (const char* mailed : {"PAGE 1 OF", "AGE OF BALANCE DUE", "PLEASE PAY BY"})
        EXPECT_EQ(printed.find(mailed), std::string::npos) << mailed;
    EXPECT_NE(printed.find("BALANCE ** DUE ** TO DATE IS    *** $  149.00 ***\r\n"),
              std::string::npos);
}

TEST(PayBy, DaysAfterADate) {
    struct Case {
        const char* date;
        int days;
        const char* after;
    };
    const Case cases[] = {
        {"03-15-1994", 30, "04-14-1994"},
        {"12-20-1993", 30, "01-19-1994"},
        {"02-15-1996", 14, "02-29-1996"},
        {"02-15-1900", 14, "03-01-1900"},
        {"01-31-1994", 1, "02-01-1994"},
        {"02-30-1994", 1, ""},
        {"3-15-1994", 1, ""},
        {"03-15-19X4", 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(date_after(c.date, c.days), c.after) << c.date;
}

}  // namespace
}  // namespace px
