// The books across the jobs that take records out of the shop's files: a
// shop goes through a clearing, the deletion of an account with a balance
// and the statement run that removes it, and a new year, each job run
// through its own steps. After each, every entry dated before the job is
// the one the export made before it, byte for byte; each customer's
// receivable, as hledger adds it up, is the card at the day of every job;
// and the strict readers take every journal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "export/batch.h"
#include "export/export.h"
#include "history_jobs.h"
#include "store/records.h"
#include "store/removed_accounts.h"
#include "support/fake_platform.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

using A = AccountRecord;

std::string journal_of(const TempDir& shop) {
    TempDir out;
    exporting::Options options;
    options.data_dir = shop.path();
    options.output = out / "shop.journal";
    // In a process of its own, as `petalyx --export` runs: its hold of
    // the folder ends with it.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(run_export(options));
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return out.read("shop.journal");
}

std::string accounts_csv_of(const TempDir& shop) {
    TempDir out;
    exporting::Options options;
    options.format = exporting::Format::csv_accounts;
    options.data_dir = shop.path();
    options.output = out / "accounts.csv";
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(run_export(options));
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return out.read("accounts.csv");
}

// The journal's entries (its head left out) dated from `from` to before `to`.
std::string entries_dated(const std::string& journal, const std::string& from,
                          const std::string& to) {
    std::string out;
    for (std::size_t at = journal.find("\n\n"); at != std::string::npos;) {
        const std::size_t start = at + 2;
        const std::size_t end = journal.find("\n\n", start);
        if (end == std::string::npos) break;
        const std::string entry = journal.substr(start, end + 2 - start);
        const std::string date = entry.substr(0, 10);
        if (entry.size() > 10 && entry[4] == '-' && date >= from && date < to) out += entry;
        at = end;
    }
    return out;
}

struct Ran {
    int status = -1;
    std::string out, err;
};

Ran run(const std::string& command) {
    Ran r;
    const std::string err_file = std::filesystem::temp_directory_path() /
                                 ("history_books_err_" + std::to_string(::getpid()));
    FILE* pipe = ::popen((command + " 2>" + err_file).c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.out.append(buffer, n);
    r.status = ::pclose(pipe);
    if (FILE* err = std::fopen(err_file.c_str(), "r")) {
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;)
            r.err.append(buffer, n);
        std::fclose(err);
    }
    std::filesystem::remove(err_file);
    return r;
}

bool have_readers() {
    return run("command -v hledger >/dev/null && command -v ledger >/dev/null").status == 0;
}

// Each receivable's balance in cents at the end of `day` (YYYY-MM-DD).
std::map<std::string, std::int64_t> receivables_at(
    const std::filesystem::path& journal, const std::string& day,
    const std::string& accounts = "Assets:Receivable") {
    // hledger's end date is the day after the last one counted.
    const Ran dates = run("date -d '" + day + " + 1 day' +%F");
    const std::string end = dates.out.substr(0, 10);
    const Ran r = run("hledger -f '" + journal.string() + "' bal '" + accounts + "' -e " + end +
                      " --flat -E --no-total -O csv");
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::int64_t> balances;
    std::size_t at = r.out.find('\n');  // the header row
    while (at != std::string::npos && at + 1 < r.out.size()) {
        const std::size_t end_of_line = r.out.find('\n', at + 1);
        const std::string line = r.out.substr(at + 1, end_of_line - at - 1);
        at = end_of_line;
        // "Assets:Receivable:ADAMS ANN","$20.00"
        const std::size_t comma = line.find("\",\"");
        if (line.size() < 2 || comma == std::string::npos) continue;
        const std::string account = line.substr(1, comma - 1);
        std::string amount = line.substr(comma + 3);
        amount.erase(amount.find_last_not_of("\"\r") + 1);
        std::erase(amount, '$');
        const bool negative = !amount.empty() && amount[0] == '-';
        if (negative) amount.erase(0, 1);
        const std::size_t point = amount.find('.');
        std::int64_t cents = std::stoll(amount.substr(0, point)) * 100;
        if (point != std::string::npos)
            cents += std::stoll((amount.substr(point + 1) + "00").substr(0, 2));
        balances[account] = negative ? -cents : cents;
    }
    return balances;
}

// The cards of NAMES.DAT: each account's stored balance, in cents, by its
// receivable; an account marked deleted is no card.
std::map<std::string, std::int64_t> cards_of(const TempDir& shop) {
    std::map<std::string, std::int64_t> cards;
    const std::string names = shop.read("NAMES.DAT");
    for (std::size_t at = 0; at + A::size <= names.size(); at += A::size) {
        const std::string_view record = std::string_view(names).substr(at, A::size);
        if (is_deleted_account(record)) continue;
        cards[exporting::receivable_account(A::last_name_field.of(record),
                                            A::first_name_field.of(record))] =
            exporting::cents_of_single(exporting::read_amount(A::balance_field.of(record)));
    }
    return cards;
}

// A card's new balance, as the entry of a transaction leaves it.
void set_card(const TempDir& shop, const std::string& last, const std::string& first,
              const std::string& balance) {
    std::string names = shop.read("NAMES.DAT");
    for (std::size_t at = 0; at + A::size <= names.size(); at += A::size) {
        const std::string record = names.substr(at, A::size);
        if (A::last_name_field.of(record) == text_field(last, 18) &&
            A::first_name_field.of(record) == text_field(first, 18))
            names.replace(at + A::balance_field.offset, A::balance_field.width,
                          text_field(balance, A::balance_field.width));
    }
    shop.write("NAMES.DAT", names);
}

void add_transactions(const TempDir& shop, const std::vector<TransactionFields>& records) {
    shop.write("MASTER.DAT", shop.read("MASTER.DAT") + record_file(records));
}

TransactionFields order(const std::string& first, const std::string& last,
                        const std::string& charge, const std::string& tax,
                        const std::string& delivery, const std::string& date,
                        const std::string& balance) {
    return {first, last, charge, tax, delivery, "0", " 1", "ROSES", " ", date, balance};
}
TransactionFields payment(const std::string& first, const std::string& last,
                          const std::string& amount, const std::string& date,
                          const std::string& balance) {
    return {first, last, "0", "0", "0", amount, "0", "PAY ON ACCT.", "P", date, balance};
}

// What a stage of the shop's year has to show: the cards (a removed
// account's receivable included) at the end of its day.
struct Cards {
    std::string day;
    std::map<std::string, std::int64_t> cents;
};

constexpr const char* adams = "Assets:Receivable:ADAMS ANN";
constexpr const char* brown = "Assets:Receivable:BROWN BOB";
constexpr const char* jones = "Assets:Receivable:JONES MARY";
constexpr const char* smith = "Assets:Receivable:SMITH JOHN";

class HistoryBooks : public ::testing::Test {
protected:
    void SetUp() override {
        shop.write("CONFIG.DAT", config_dat());
        shop.write("INVDATE.DAT", "03-31-2026\r\n");
        shop.write(
            "NAMES.DAT",
            record_file(std::vector<AccountFields>{
                {"ADAMS", "ANN", "4 ELM ST", "SALEM OR", "97301", "503 555 0100", "P", " 12"},
                {"SMITH", "JOHN", "1 OAK ST", "SALEM OR", "97301", "503 555 0101", "P", " 26"},
                {"BROWN", "BOB", "9 ASH ST", "SALEM OR", "97301", "503 555 0102", " ", "0"},
                {"JONES", "MARY", "3 FIR ST", "SALEM OR", "97301", "503 555 0103", "P", " 45.5"}}));
        shop.write("MASTER.DAT",
                   record_file(std::vector<TransactionFields>{
                       order("ANN", "ADAMS", " 12", " .5", " 1", "01-05-2026", " 12"),
                       order("JOHN", "SMITH", " 31", " 1.2", " 2", "01-12-2026", " 31"),
                       order("BOB", "BROWN", " 20", " 1", "0", "01-20-2026", " 20"),
                       payment("JOHN", "SMITH", " 5", "02-03-2026", " 26"),
                       payment("BOB", "BROWN", " 20", "02-10-2026", "0"),
                       order("MARY", "JONES", " 45.5", " 2", " 3.5", "02-14-2026", " 45.5")}));
    }

    // The journal now, checked by the strict readers, its receivables the
    // cards of every stage so far.
    std::string export_and_check(const char* after) {
        const std::string journal = journal_of(shop);
        if (!readers) return journal;
        TempDir out;
        out.write("shop.journal", journal);
        const std::filesystem::path file = out / "shop.journal";
        for (const std::string& check :
             {"hledger -f '" + file.string() + "' check --strict ordereddates",
              "ledger -f '" + file.string() + "' --pedantic --explicit bal"}) {
            const Ran r = run(check + " >/dev/null");
            EXPECT_EQ(r.status, 0) << after << ": " << check << "\n" << r.err << journal;
            EXPECT_EQ(r.err, "") << after << ": " << check;
        }
        for (const Cards& cards : stages) {
            std::map<std::string, std::int64_t> got = receivables_at(file, cards.day);
            std::erase_if(got, [](const auto& balance) { return balance.second == 0; });
            std::map<std::string, std::int64_t> want = cards.cents;
            std::erase_if(want, [](const auto& balance) { return balance.second == 0; });
            EXPECT_EQ(got, want) << after << ", at the end of " << cards.day << "\n" << journal;
        }
        return journal;
    }

    // The cards now, at the end of `day`.
    void cards_at(const std::string& day, std::map<std::string, std::int64_t> removed = {}) {
        Cards cards{day, cards_of(shop)};
        cards.cents.merge(removed);
        stages.push_back(cards);
    }

    TempDir shop;
    const bool readers = have_readers();
    std::vector<Cards> stages;
};

TEST_F(HistoryBooks, EveryEarlierEntryStaysAndEveryBalanceLeavesThroughAnEntry) {
    if (!readers) std::fprintf(stderr, "hledger or ledger missing: the readers' checks left out\n");
    cards_at("2026-03-09");
    EXPECT_EQ(stages.back().cents, (std::map<std::string, std::int64_t>{
                                       {adams, 1200}, {brown, 0}, {jones, 4550}, {smith, 2600}}));
    const std::string at_start = export_and_check("the year's start");

    // The clearing: SMITH's records overwritten in place, his card 0.
    history_jobs::clear_balance(shop.path(), "03-10-2026", "SMITH", "JOHN");
    cards_at("2026-03-10");
    EXPECT_EQ(stages.back().cents.at(smith), 0);
    const std::string cleared = export_and_check("the clearing");
    EXPECT_EQ(entries_dated(cleared, "", "2026-03-10"), entries_dated(at_start, "", "2026-03-10"));
    EXPECT_NE(entries_dated(cleared, "2026-02", "2026-03"), "");
    EXPECT_NE(cleared.find("2026-03-10 balance cleared\n"
                           "    Expenses:Bad Debts                          $26.00\n"
                           "    Assets:Receivable:SMITH JOHN                $-26.00\n"),
              std::string::npos)
        << cleared;

    // An order of March; JONES deleted with her balance due, the statement
    // run removing her account into DELETED.DAT.
    add_transactions(shop, {order("ANN", "ADAMS", " 8", " .4", "0", "03-20-2026", " 20")});
    set_card(shop, "ADAMS", "ANN", " 20");
    const std::string in_march = export_and_check("an order of March");
    history_jobs::delete_account(shop.path(), "04-02-2026", "JONES", "MARY");
    ASSERT_NE(shop.read("NAMES.DAT").find("*MARY"), std::string::npos);
    const std::string deleted = export_and_check("the deletion");
    EXPECT_EQ(entries_dated(deleted, "", "2026-04-02"), entries_dated(in_march, "", "2026-04-02"));
    history_jobs::statement_run(shop.path(), "04-30-2026");
    ASSERT_EQ(shop.read("NAMES.DAT").size(), 3 * A::size);
    ASSERT_EQ(shop.read("DELETED.DAT").size(), RemovedAccountRecord::size);
    // Her account stays a row of the accounts, with no place in NAMES.DAT.
    const std::string accounts = accounts_csv_of(shop);
    EXPECT_TRUE(
        accounts.ends_with(",JONES,*MARY,DELETE,SALEM OR,97301,503 555 0103,P,45.5,yes,\r\n"))
        << accounts;
    EXPECT_NE(accounts.find("\r\n1,ADAMS,ANN,4 ELM ST,SALEM OR,97301,503 555 0100,P,20,no,\r\n"),
              std::string::npos)
        << accounts;
    EXPECT_EQ(std::count(accounts.begin(), accounts.end(), '\n'), 1 + 4);
    // Her account has gone, her debt has not: until the new year her
    // receivable is what her transactions give.
    cards_at("2026-04-30", {{jones, 4550}});
    const std::string removed = export_and_check("the statement run");
    EXPECT_EQ(entries_dated(removed, "", "2026-04-30"), entries_dated(deleted, "", "2026-04-30"));

    add_transactions(shop, {order("BOB", "BROWN", " 15", " .7", " 2", "05-06-2026", " 15")});
    set_card(shop, "BROWN", "BOB", " 15");
    cards_at("2026-05-06", {{jones, 4550}});
    const std::string year_end = export_and_check("the year's end");

    // The new year: the year kept as MASTER.2026, the cards carried (in
    // the statement run's order), hers not (her account is gone): written
    // off on the new year's day.
    history_jobs::new_year(shop.path(), "01-04-2027", "01-04-2027");
    ASSERT_NE(shop.read("MASTER.2026"), "");
    ASSERT_EQ(shop.read("MASTER.DAT").size(), 3 * TransactionRecord::size);
    cards_at("2027-01-04", {{jones, 0}});
    EXPECT_EQ(stages.back().cents, (std::map<std::string, std::int64_t>{
                                       {adams, 2000}, {brown, 1500}, {jones, 0}, {smith, 0}}));
    const std::string new_year = export_and_check("the new year");
    EXPECT_EQ(entries_dated(new_year, "", "2027-01-04"), entries_dated(year_end, "", "2027-01-04"));
    for (const char* month : {"2026-01", "2026-02", "2026-03", "2026-04", "2026-05"}) {
        const std::string next =
            std::string(month).substr(0, 5) +
            std::to_string(std::stoi(std::string(month).substr(5)) + 1 + 100).substr(1);
        if (std::string(month) != "2026-04") {  // the deletion's month has no entry
            EXPECT_NE(entries_dated(year_end, month, next), "") << month;
        }
        EXPECT_EQ(entries_dated(new_year, month, next), entries_dated(year_end, month, next))
            << month;
    }
    EXPECT_EQ(entries_dated(new_year, "2027-01-04", "2027-01-05"),
              "2027-01-04 balance carried forward\n"
              "    Equity:Opening Balances                     $20.00\n"
              "    Assets:Receivable:ADAMS ANN                 $-20.00\n"
              "\n"
              "2027-01-04 balance carried forward\n"
              "    Equity:Opening Balances                     $15.00\n"
              "    Assets:Receivable:BROWN BOB                 $-15.00\n"
              "\n"
              "2027-01-04 balance not carried forward\n"
              "    Expenses:Bad Debts                          $45.50\n"
              "    Assets:Receivable:JONES MARY                $-45.50\n"
              "\n"
              "2027-01-04 (1) Bal. Brougt. Fwd.\n"
              "    Assets:Receivable:ADAMS ANN                 $20.00\n"
              "    Equity:Opening Balances                     $-20.00\n"
              "\n"
              "2027-01-04 (2) Bal. Brougt. Fwd.\n"
              "    Assets:Receivable:BROWN BOB                 $15.00\n"
              "    Equity:Opening Balances                     $-15.00\n"
              "\n"
              "2027-01-04 (3) Bal. Brougt. Fwd.\n"
              "    Assets:Receivable:SMITH JOHN                $0.00\n"
              "\n");

    add_transactions(shop, {payment("ANN", "ADAMS", " 20", "01-15-2027", "0")});
    set_card(shop, "ADAMS", "ANN", "0");
    cards_at("2027-01-15", {{jones, 0}});
    const std::string paid = export_and_check("a payment of the new year");
    EXPECT_EQ(entries_dated(paid, "", "2027-01-15"), entries_dated(new_year, "", "2027-01-15"));
    if (readers) {
        TempDir out;
        out.write("shop.journal", paid);
        // The turn of the year nets to nothing in equity; what left the
        // books went to the write-off account.
        EXPECT_EQ(receivables_at(out / "shop.journal", "2027-01-15", "Equity"),
                  (std::map<std::string, std::int64_t>{{"Equity:Opening Balances", 0}}));
        EXPECT_EQ(receivables_at(out / "shop.journal", "2027-01-15", "Expenses"),
                  (std::map<std::string, std::int64_t>{{"Expenses:Bad Debts", 2600 + 4550}}));
    }

    // The year moved away to an archive: its brought-forward records open
    // the balances against equity, as a journal of one year always did,
    // and the new year's entries are the same.
    std::filesystem::remove(shop / "MASTER.2026");
    std::filesystem::remove(shop / "CLEARED.2026");
    stages = {stages[stages.size() - 2], stages.back()};
    const std::string one_year = export_and_check("the year archived");
    EXPECT_EQ(entries_dated(one_year, "", "2027-01-04"), "");
    std::string of_this_year = entries_dated(paid, "2027", "2028");
    of_this_year.erase(0, of_this_year.find("2027-01-04 (1)"));
    EXPECT_EQ(entries_dated(one_year, "2027", "2028"), of_this_year);
}

}  // namespace
}  // namespace px

namespace px {
namespace {

// Two kept years and the year now: each turn takes its own year's closing
// balances, whom the next file brings forward decides where they go, and a
// credit is carried as any balance.
TEST(HistoryBooksYears, EachKeptYearTurnsIntoTheNext) {
    TempDir shop;
    const std::string zeros(10, '\0');
    const auto forward = [&](const std::string& first, const std::string& last,
                             const std::string& balance, const std::string& date) {
        return TransactionFields{first,
                                 last,
                                 balance,
                                 zeros,
                                 zeros,
                                 "0",
                                 "0",
                                 "Bal. Brougt. Fwd.",
                                 std::string(1, '\0'),
                                 date,
                                 balance};
    };
    shop.write("MASTER.1994", record_file(std::vector<TransactionFields>{
                                  order("JOHN", "SMITH", " 10", "0", "0", "03-01-1994", " 10"),
                                  order("MARY", "JONES", " 5", "0", "0", "04-01-1994", " 5"),
                                  payment("BOB", "BROWN", " 3", "05-01-1994", "-3")}));
    shop.write("MASTER.1995", record_file(std::vector<TransactionFields>{
                                  forward("JOHN", "SMITH", " 10", "01-02-1995"),
                                  forward("BOB", "BROWN", "-3", "01-02-1995"),
                                  payment("JOHN", "SMITH", " 4", "02-01-1995", " 6")}));
    shop.write("MASTER.DAT", record_file(std::vector<TransactionFields>{
                                 forward("JOHN", "SMITH", " 6", "01-03-1996"),
                                 forward("BOB", "BROWN", "-3", "01-03-1996")}));
    const std::string journal = journal_of(shop);
    EXPECT_EQ(entries_dated(journal, "1995-01-02", "1995-01-03"),
              "1995-01-02 balance carried forward\n"
              "    Equity:Opening Balances                     $-3.00\n"
              "    Assets:Receivable:BROWN BOB                 $3.00\n"
              "\n"
              "1995-01-02 balance carried forward\n"
              "    Equity:Opening Balances                     $10.00\n"
              "    Assets:Receivable:SMITH JOHN                $-10.00\n"
              "\n"
              "1995-01-02 balance not carried forward\n"
              "    Expenses:Bad Debts                          $5.00\n"
              "    Assets:Receivable:JONES MARY                $-5.00\n"
              "\n"
              "1995-01-02 (1) Bal. Brougt. Fwd.\n"
              "    Assets:Receivable:SMITH JOHN                $10.00\n"
              "    Equity:Opening Balances                     $-10.00\n"
              "\n"
              "1995-01-02 (2) Bal. Brougt. Fwd.\n"
              "    Assets:Receivable:BROWN BOB                 $-3.00\n"
              "    Equity:Opening Balances                     $3.00\n"
              "\n")
        << journal;
    const std::string second_turn = entries_dated(journal, "1996-01-03", "1996-01-04");
    EXPECT_TRUE(
        second_turn.starts_with("1996-01-03 balance carried forward\n"
                                "    Equity:Opening Balances                     $-3.00\n"
                                "    Assets:Receivable:BROWN BOB                 $3.00\n"
                                "\n"
                                "1996-01-03 balance carried forward\n"
                                "    Equity:Opening Balances                     $6.00\n"
                                "    Assets:Receivable:SMITH JOHN                $-6.00\n"
                                "\n"
                                "1996-01-03 (1) Bal. Brougt. Fwd.\n"))
        << journal;
    EXPECT_EQ(second_turn.find("not carried"), std::string::npos) << journal;
    // The years in order: 1994's entries first, the year now last.
    EXPECT_LT(journal.find("1994-05-01 (3) PAY ON ACCT."), journal.find("1995-01-02"));
    EXPECT_LT(journal.find("1995-02-01 (3) PAY ON ACCT."), journal.find("1996-01-03"));
    if (!have_readers()) return;
    TempDir out;
    out.write("shop.journal", journal);
    const std::filesystem::path file = out / "shop.journal";
    EXPECT_EQ(run("hledger -f '" + file.string() + "' check --strict ordereddates").status, 0);
    EXPECT_EQ(run("ledger -f '" + file.string() + "' --pedantic --explicit bal").status, 0);
    EXPECT_EQ(receivables_at(file, "1996-12-31"),
              (std::map<std::string, std::int64_t>{{brown, -300}, {jones, 0}, {smith, 600}}));
    EXPECT_EQ(receivables_at(file, "1995-06-30"),
              (std::map<std::string, std::int64_t>{{brown, -300}, {jones, 0}, {smith, 600}}));
    EXPECT_EQ(receivables_at(file, "1994-12-31"),
              (std::map<std::string, std::int64_t>{{brown, -300}, {jones, 500}, {smith, 1000}}));
    EXPECT_EQ(receivables_at(file, "1996-12-31", "Equity"),
              (std::map<std::string, std::int64_t>{{"Equity:Opening Balances", 0}}));
}

}  // namespace
}  // namespace px
