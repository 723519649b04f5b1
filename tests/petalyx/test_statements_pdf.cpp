#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "petalyx/command_line.h"
#include "petalyx/menus.h"
#include "petalyx/month_end.h"
#include "petalyx/statement_layout.h"
#include "store/folder_lock.h"
#include "support/pdf_reading.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, "%m-%d-%Y", &local));
}

int run_command(std::vector<std::string> args) {
    args.insert(args.begin(), "petalyx");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status =
        start_petalyx_command_line(static_cast<int>(args.size()), argv.data()).status;
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return status;
}

// The lines that hold text, in words_of form: poppler drops the empty
// lines at the top of a page.
std::string text_lines(std::string_view text) {
    std::string out;
    for (char c : words_of(text))
        if (c != '\n' || (!out.empty() && out.back() != '\n' && out.back() != '\f')) out += c;
    return out;
}

TransactionFields order(std::string first, std::string last, std::string charge) {
    TransactionFields t;
    t.first = std::move(first);
    t.last = std::move(last);
    t.charge = std::move(charge);
    return t;
}

class StatementsPdf : public ShopFixture {
protected:
    void SetUp() override {
        if (!pdf_tools_there()) FAIL() << "pdftotext and pdfinfo are needed (poppler-utils)";
        fake.date = today();
    }
    std::filesystem::path out() const { return dir / "PDF"; }
    // The time of the run in the files' names ("140509"), from the run
    // totals' file: RUN_TOTALS_DATE_HHMMSS.pdf.
    std::string stamp_of_run(const std::string& d) const {
        for (const std::string& name : files_in(out())) {
            const std::string head = "RUN_TOTALS_" + d + "_";
            if (name.starts_with(head) && name.size() == head.size() + 10 &&
                name.find_first_not_of("0123456789", head.size()) == head.size() + 6)
                return name.substr(head.size(), 6);
        }
        ADD_FAILURE() << "no RUN_TOTALS_" << d << "_HHMMSS.pdf";
        return "";
    }
};

// Each statement and the run totals are a PDF of their own whose text is
// the lines the printer gets from the month-end printing; a statement's
// pages are marked at the top and its balance is followed by its aging.
TEST_F(StatementsPdf, OneFilePerStatementWithThePrintersLines) {
    const std::vector<AccountFields> accounts{{"ADAMS", "MARY"}, {"SMITH", "JOHN"}};
    dir.write("NAMES.DAT", record_file(accounts));
    dir.write("MASTER.DAT", record_file(std::vector<TransactionFields>{
                                order("JOHN", "SMITH", " 21.5"), order("MARY", "ADAMS", " 40")}));
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    const std::string d = today();

    ASSERT_EQ(run_command({"--statements-pdf", out().string(), "--data", dir.path().string()}), 0);
    const std::string t = stamp_of_run(d);
    EXPECT_EQ(files_in(out()), (std::set<std::string>{"ADAMS_MARY_" + d + "_" + t + ".pdf",
                                                      "SMITH_JOHN_" + d + "_" + t + ".pdf",
                                                      "RUN_TOTALS_" + d + "_" + t + ".pdf"}));

    // The same shop printed through the menus' printing at that time, cut
    // at its documents.
    fake.time = t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
    run_petalyx(ctx, fake, print_statements, enter_main_menu);
    ASSERT_EQ(fake.documents.size(), 3u);
    for (std::size_t i = 0; i < fake.documents.size(); ++i) {
        const std::size_t end =
            i + 1 < fake.documents.size() ? fake.documents[i + 1].at : fake.printed.size();
        const std::string printed =
            fake.printed.substr(fake.documents[i].at, end - fake.documents[i].at);
        const auto pdf = out() / (fake.documents[i].name + ".pdf");
        std::string expected = text_lines(printed);
        if (fake.documents[i].name.starts_with("RUN_TOTALS")) {
            EXPECT_EQ(text_lines(pdf_text(pdf)), expected);
        } else {
            // Both orders are older than 90 days today.
            const std::string customer = i == 0 ? "MARY ADAMS" : "JOHN SMITH";
            const std::string owed = i == 0 ? "40.00" : "21.50";
            ASSERT_TRUE(expected.ends_with("=======\n\f"));
            expected.insert(expected.size() - 1,
                            "AGE OF BALANCE DUE CURRENT 31-60 DAYS 61-90 DAYS OVER 90 DAYS\n"
                            "0.00 0.00 0.00 " +
                                owed + "\n");
            EXPECT_EQ(text_lines(pdf_text(pdf)),
                      "PETAL SHOP " + customer + " PAGE 1 OF 1\n" + expected)
                << fake.documents[i].name;
        }
        EXPECT_EQ(pdf_info(pdf, "Pages"), "1") << fake.documents[i].name;
    }
    EXPECT_NE(pdf_text(out() / ("SMITH_JOHN_" + d + "_" + t + ".pdf")).find("STATEMENT OF:"),
              std::string::npos);
}

// The run prints what the printing after a statement run would print (print
// order, deleted accounts left out) but writes nothing in the data folder.
TEST_F(StatementsPdf, PrintOrderAndNoFileOfTheShopChanges) {
    AccountFields gone{"GONE", "GUS"};
    gone.street = "DELETED";
    const std::vector<AccountFields> accounts{{"ZIMMER", "ZOE"}, gone, {"BAKER", "BEN"}};
    dir.write("NAMES.DAT", record_file(accounts));
    dir.write("MASTER.DAT", record_file(std::vector<TransactionFields>{
                                order("ZOE", "ZIMMER", " 5"), order("GUS", "GONE", " 7"),
                                order("BEN", "BAKER", " 9")}));
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    dir.write("PETALYX.INI", "payment_terms = 10\n");
    const auto before = files_in(dir.path());
    const std::string names = dir.read("NAMES.DAT");

    ASSERT_EQ(run_command({"--statements-pdf", out().string(), "--data", dir.path().string()}), 0);
    const std::string d = today();
    const std::string t = stamp_of_run(d);
    EXPECT_EQ(files_in(out()), (std::set<std::string>{"BAKER_BEN_" + d + "_" + t + ".pdf",
                                                      "ZIMMER_ZOE_" + d + "_" + t + ".pdf",
                                                      "RUN_TOTALS_" + d + "_" + t + ".pdf"}));
    auto after = files_in(dir.path());
    after.erase("PDF");
    EXPECT_EQ(after, before);
    EXPECT_EQ(dir.read("NAMES.DAT"), names);
    EXPECT_EQ(dir.read("INVDATE.DAT"), "02-10-1994\r\n");
    // The folder's terms give the day to pay by.
    EXPECT_NE(pdf_text(out() / ("BAKER_BEN_" + d + "_" + t + ".pdf"))
                  .find("PLEASE PAY BY " + date_after(d, 10)),
              std::string::npos);
    // The totals are those of the two statements: 9 + 5 due.
    const auto totals = out() / ("RUN_TOTALS_" + d + "_" + t + ".pdf");
    EXPECT_NE(pdf_text(totals).find("TOTAL BALANCES DUE 14.00"), std::string::npos)
        << pdf_text(totals);
}

// A clerk at the menu of another terminal holds the shop shared: the PDFs
// are written beside her (they read under the shared hold, as --check).
TEST_F(StatementsPdf, WrittenBesideATerminalAtWork) {
    dir.write("NAMES.DAT", record_file(std::vector<AccountFields>{{"SMITH", "JOHN"}}));
    dir.write("MASTER.DAT",
              record_file(std::vector<TransactionFields>{order("JOHN", "SMITH", " 21.5")}));
    dir.write("INVDATE.DAT", "02-10-1994\r\n");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t terminal = ::fork();
    if (terminal == 0) {
        const bool held = try_lock_data_folder(dir.path(), "PETALYX at the menu").state ==
                          LockAttempt::State::held;
        (void)!::write(ready[1], held ? "y" : "n", 1);
        char c;
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    EXPECT_EQ(run_command({"--statements-pdf", out().string(), "--data", dir.path().string()}), 0);
    (void)!::write(done[1], "x", 1);
    ::waitpid(terminal, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    EXPECT_EQ(files_in(out()).size(), 2u);
}

TEST_F(StatementsPdf, UsageAndRefusals) {
    EXPECT_EQ(run_command({"--statements-pdf"}), 2);
    EXPECT_EQ(run_command({"--statements-pdf", "A", "B"}), 2);
    EXPECT_EQ(run_command({"--statements-pdf", "A", "--colour"}), 2);
    EXPECT_EQ(run_command({"--statements-pdf", "A", "--check"}), 2);
    EXPECT_EQ(run_command({"--statements-pdf", "A", "--output", "B"}), 2);
    EXPECT_EQ(run_command({"--statements-pdf", out().string(), "--help"}), 0);
    EXPECT_TRUE(!std::filesystem::exists(out()) || files_in(out()).empty());
    // A cut-off transaction: the files may disagree until PETALYX completes it.
    dir.write("PETALYX.JNL", "x");
    EXPECT_EQ(run_command({"--statements-pdf", out().string(), "--data", dir.path().string()}), 1);
    std::filesystem::remove(dir / "PETALYX.JNL");
    // A program that holds the folder to write: the PDFs wait for it.
    {
        const LockAttempt held = try_lock_data_folder(dir.path(), "PETALYX test");
        ASSERT_EQ(held.state, LockAttempt::State::held);
        EXPECT_EQ(run_command({"--statements-pdf", out().string(), "--data", dir.path().string()}),
                  1);
    }
    // No CONFIG.DAT: no head to print.
    std::filesystem::remove(dir / "CONFIG.DAT");
    EXPECT_EQ(run_command({"--statements-pdf", out().string(), "--data", dir.path().string()}), 1);
    EXPECT_TRUE(!std::filesystem::exists(out()) || files_in(out()).empty());
}

}  // namespace
}  // namespace px
