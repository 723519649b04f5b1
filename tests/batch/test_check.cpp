/*
 * Builds small data folders from record fields, runs the data check on them and compares every
 * line it reports. A test either calls check_data_folder and reads its findings and problem count,
 * or runs the whole command through run_petalyx_caught and reads status, output and error text.
 * The expected lines name records counted from 1, so the order in which records are put into the
 * vectors is part of each expectation. Notes are reported but are not problems, which is why many
 * tables hold a problem count or a status beside the lines. Each case gets a temporary folder of
 * its own, and several tests compare the folder's bytes before and after, since the check may only
 * read.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch_run.h"
#include "store/folder_lock.h"
#include "store/kept_history.h"
#include "support/fake_platform.h"
#include "support/records_builder.h"

namespace px {
namespace {

// A shop in order: SMITH JOHN owes 30 (an order of 35.50 less a payment of
// 5.50), JONES MARY paid her order with it, and an account marked deleted
// still has its transactions.
const AccountFields smith{.last = "SMITH", .first = "JOHN", .balance = " 30"};
const AccountFields jones{.last = "JONES", .first = "MARY", .balance = "0"};
// The mark of a deleted account is the asterisk before the first name together with DELETE as the
// street. Its transactions keep the plain name, as brown_order does with ANN, and the check still
// has to match them to this record.
const AccountFields deleted{.last = "BROWN", .first = "*ANN", .street = "DELETE", .balance = " 12"};
// The tax and the delivery are not added to what is owed: the expected balance is 35.50 - 5.50 =
// 30.00, with 1.50 and 4 left out. A change to either of them leaves SMITH JOHN's balance as it
// is, a change to the charge does not.
const TransactionFields smith_order{.first = "JOHN",
                                    .last = "SMITH",
                                    .charge = " 35.5",
                                    .tax = " 1.5",
                                    .delivery = "         4",
                                    .quantity = " 3",
                                    .description = "ROSES DOZEN RED",
                                    .date = "03-15-1994",
                                    .balance = " 35.5"};
const TransactionFields smith_payment{.first = "JOHN",
                                      .last = "SMITH",
                                      .payment = " 5.5",
                                      .quantity = "0",
                                      .description = "PAY ON ACCT.",
                                      .status = "P",
                                      .date = "03-20-1994",
                                      .balance = " 30"};
// Charge and payment stand in one record and cancel, 10 - 10 = 0. Damage that takes this record
// out of the sums therefore gives no balance finding for JONES MARY, which the expected lists
// further down rely on.
const TransactionFields jones_order{.first = "MARY",
                                    .last = "JONES",
                                    .charge = "        10",
                                    .payment = "        10",
                                    .description = "FERN",
                                    .date = "03-16-1994"};
const TransactionFields brown_order{.first = "ANN",
                                    .last = "BROWN",
                                    .charge = " 12",
                                    .description = "LILIES",
                                    .date = "03-17-1994"};

// Each test makes its own copy, to change as it likes. The transactions become MASTER.DAT records
// 1 to 4 in this order: SMITH's order, JONES, BROWN, SMITH's payment. The two of SMITH JOHN are
// kept apart, so damage in the middle of the file can reach his payment and spare his order.
struct Shop {
    std::vector<AccountFields> accounts{smith, jones, deleted};
    std::vector<TransactionFields> transactions{smith_order, jones_order, brown_order,
                                                smith_payment};
};

// Keeps the order of the findings and drops everything but their text. Whether a finding counts as
// a problem is not in the result, so the tests compare problems() beside it.
std::vector<std::string> lines_of(const CheckResult& result) {
    std::vector<std::string> lines;
    for (const Finding& f : result.findings) lines.push_back(f.text);
    return lines;
}

// The folder's files and their bytes, to see that the check changed nothing.
std::map<std::string, std::string> folder_bytes(const TempDir& dir) {
    std::map<std::string, std::string> bytes;
    // Directories are passed over because one case puts a directory in the place of MASTER.DAT,
    // which has no bytes to read. Since the map is keyed by name, two snapshots compare equal
    // whatever order the folder is listed in, and a regular file added or removed shows as a
    // difference.
    for (const std::string& name : files_in(dir.path()))
        if (std::filesystem::is_regular_file(dir / name)) bytes[name] = dir.read(name);
    return bytes;
}

TEST(DataCheck, AShopInOrderIsClean) {
    TempDir data;
    Shop shop;
    data.write("NAMES.DAT", record_file(shop.accounts));
    // The lower-case name is deliberate input: the four transactions in the expected summary are
    // counted only if the check finds the file whatever the case of its name.
    data.write("master.dat", record_file(shop.transactions));
    const auto before = folder_bytes(data);
    const Streams run = run_petalyx_caught({"--check", "--data", data.path().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "No problems: 3 account records, 4 transaction records\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder_bytes(data), before);

    // An empty folder has nothing wrong either, and stays empty.
    TempDir empty;
    // Here the folder is given as one argument with an equals sign, where the run above gives it
    // as two, so both forms are covered. Missing files count as 0 records and are not reported.
    const Streams none = run_petalyx_caught({"--check", "--data=" + empty.path().string()});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No problems: 0 account records, 0 transaction records\n");
    EXPECT_TRUE(files_in(empty.path()).empty());
}

// The balance is added up in whole cents, each charge and payment the cents
// its statement line prints (the charge read in double, the payment in
// single), and compared with the stored balance's exact cents; a
// transaction is the account's by its whole name fields.
TEST(DataCheck, BalancesAreVerifiedAsTheCardVerifiesThem) {
    // An empty findings list means that the case must pass without a word. The rounding is done on
    // each line before adding: 10.006 is 10.01, so two make 20.02, where adding first would give
    // 20.012 and so 20.01. In the same way 23.999999 counts as 24.00, and with 50 makes the stored
    // 74.
    struct Case {
        const char* what;
        std::vector<AccountFields> accounts;
        std::vector<TransactionFields> transactions;
        std::vector<std::string> findings;
    } cases[] = {
        {"a charge of 38.245 is 38.25 and a payment of 38.245 is 38.24, as their lines print",
         {{.last = "SMITH", .first = "JOHN", .balance = " .01"}},
         {{.first = "JOHN", .last = "SMITH", .charge = " 38.245"},
          {.first = "JOHN", .last = "SMITH", .payment = " 38.245", .description = "PAY ON ACCT."}},
         {}},
        {"ten charges of 0.1 make 1.00",
         {{.last = "SMITH", .first = "JOHN", .balance = " 1"}},
         std::vector<TransactionFields>(10, {.first = "JOHN", .last = "SMITH", .charge = " .1"}),
         {}},
        {"ten cents on 100000 make 100000.10, not the 100000.08 of single precision",
         {{.last = "SMITH", .first = "JOHN", .balance = " 100000.1"},
          {.last = "JONES", .first = "ANN", .balance = " 100000.08"}},
         [] {
             // Makes 22 records, 11 for each account: a charge of 100000 and ten of .01. Near
             // 100000 single precision moves in steps of 0.0078125, so each .01 would be rounded
             // to one step and ten of them would add 0.078125, which prints as .08. Whole cents
             // give 100000.10, so only JONES ANN, stored with .08, is reported.
             std::vector<TransactionFields> t;
             for (const char* first : {"JOHN", "ANN"}) {
                 // The two lists of names go together by the first letter: JOHN is a SMITH and ANN
                 // is a JONES, as in the accounts above.
                 const char* last = first[0] == 'J' ? "SMITH" : "JONES";
                 t.push_back({.first = first, .last = last, .charge = " 100000"});
                 for (int i = 0; i < 10; ++i)
                     t.push_back({.first = first, .last = last, .charge = " .01"});
             }
             return t;
         }(),
         {"NAMES.DAT record 2, JONES ANN: the stored balance is 100000.08, its transactions give "
          "100000.10"}},
        {"sub-cent charges are the cents their lines print: 10.01 twice make 20.02",
         {{.last = "SMITH", .first = "JOHN", .balance = " 20.02"}},
         std::vector<TransactionFields>(2, {.first = "JOHN", .last = "SMITH", .charge = " 10.006"}),
         {}},
        {"a balance of 123456.78 read whole; one cut to 123456.8 is reported",
         {{.last = "SMITH", .first = "JOHN", .balance = " 123456.78"},
          {.last = "JONES", .first = "ANN", .balance = " 123456.8"},
          {.last = "BROWN", .first = "BOB", .balance = " 9876543.21"}},
         {{.first = "JOHN", .last = "SMITH", .charge = " 123456.78"},
          {.first = "ANN", .last = "JONES", .charge = " 123456.78"},
          {.first = "BOB", .last = "BROWN", .charge = " 9876543.21"}},
         {"NAMES.DAT record 2, JONES ANN: the stored balance is 123456.80, its transactions give "
          "123456.78"}},
        {"a credit: a payment of 100 on 46.22 stores -53.78",
         {{.last = "SMITH", .first = "JOHN", .balance = "-53.78"}},
         {{.first = "JOHN", .last = "SMITH", .charge = " 46.22"},
          {.first = "JOHN", .last = "SMITH", .payment = " 100", .description = "PAY ON ACCT."}},
         {}},
        {"an FTD charge cut to its field",
         {{.last = "SMITH", .first = "JOHN", .balance = " 74"}},
         {{.first = "JOHN", .last = "SMITH", .charge = " 50"},
          {.first = "JOHN", .last = "SMITH", .charge = " 23.999999"}},
         {}},
        {"a balance brought forward, its unfilled fields bytes of value 0",
         {{.last = "SMITH", .first = "JOHN", .balance = " 81.25"}},
         {{.first = "JOHN",
           .last = "SMITH",
           .charge = " 81.25",
           .tax = std::string(10, '\0'),
           .delivery = std::string(10, '\0'),
           .quantity = "0",
           .description = "Bal. Brougt. Fwd.",
           .status = std::string(1, '\0'),
           .date = "12-31-1993",
           .balance = " 81.25"}},
         {}},
        {"a stored balance a cent off",
         {{.last = "SMITH", .first = "JOHN", .balance = " 26.01"}},
         {{.first = "JOHN", .last = "SMITH", .charge = " 30"},
          {.first = "JOHN", .last = "SMITH", .payment = " 4", .description = "PAY ON ACCT."}},
         {"NAMES.DAT record 1, SMITH JOHN: the stored balance is 26.01, its transactions give "
          "26.00"}},
        {"an overpayment stores 0 and leaves a credit",
         {{.last = "SMITH", .first = "JOHN", .balance = "0"}},
         {{.first = "JOHN", .last = "SMITH", .charge = " 20"},
          {.first = "JOHN", .last = "SMITH", .payment = " 25", .description = "PAY ON ACCT."}},
         {"NAMES.DAT record 1, SMITH JOHN: the stored balance is 0.00, its transactions give "
          "-5.00"}},
        {"names that only begin alike are other accounts; another case is no account",
         {{.last = "SMITH", .first = "JOHN", .balance = " 10"},
          {.last = "SMITHSON", .first = "JOHNNY", .balance = " 5"}},
         {{.first = "JOHN", .last = "SMITH", .charge = " 10"},
          {.first = "JOHNNY", .last = "SMITHSON", .charge = " 5"},
          {.first = "john", .last = "smith", .charge = " 7"}},
         {"MASTER.DAT record 3, smith john: its names match no account"}},
        {"a deleted account owes nothing and keeps its transactions",
         {{.last = "BROWN", .first = "*ANN", .street = "DELETE", .balance = " 99"}},
         {{.first = "ANN", .last = "BROWN", .charge = " 12"}},
         {}},
        {"an account with the same names as an earlier one",
         {{.last = "SMITH", .first = "JOHN", .balance = " 10"},
          {.last = "SMITH", .first = "JOHN", .balance = " 10"}},
         {{.first = "JOHN", .last = "SMITH", .charge = " 10"}},
         {"NAMES.DAT record 2, SMITH JOHN: the same names as record 1, so each is billed for "
          "both; rename one in the editor (main menu 6), adding an initial"}},
    };
    for (const Case& c : cases) {
        TempDir data;
        data.write("NAMES.DAT", record_file(c.accounts));
        data.write("MASTER.DAT", record_file(c.transactions));
        const CheckResult result = check_data_folder(data.path());
        EXPECT_EQ(lines_of(result), c.findings) << c.what;
        // In this table every expected line is a problem, so the count must equal the number of
        // lines. A case that expects a note would need a count of its own, as the tables below
        // have.
        EXPECT_EQ(result.problems(), c.findings.size()) << c.what;
    }
}

// DELETED.DAT, the accounts statement runs removed: their transactions are
// notes with the balance they left, not names that match no account; a
// name opened again is the new account's; a partial record is a problem.
TEST(DataCheck, TransactionsOfRemovedAccountsAreNotesNotProblems) {
    // A record of DELETED.DAT is an account record followed by the ten characters of the date of
    // the run that removed it. The balance fits the two transactions below: 20.94 - 5 = 15.94.
    const std::string removed =
        account_record(
            {.last = "WILSON", .first = "*KAREN", .street = "DELETE", .balance = " 15.94"}) +
        "03-31-1994";
    // The values are given by position here: first name, last name, charge. A field put before the
    // charge in TransactionFields would shift them without an error if its type were also a
    // string.
    const TransactionFields karen_order{"KAREN", "WILSON", " 20.94"};
    const TransactionFields karen_payment{
        .first = "KAREN", .last = "WILSON", .payment = " 5", .description = "PAY ON ACCT."};
    // One line stands for all the transactions of the removed account and names the first of them.
    // That is record 2, because JONES MARY's order is written before them.
    const std::string note =
        "note: MASTER.DAT record 2, WILSON KAREN: 2 transactions of an account deleted and "
        "removed by the statement run of 03-31-1994 (DELETED.DAT record 1), balance 15.94";
    // The problem count stands apart from the lines because a note is a line but not a problem.
    // The partial record in DELETED.DAT, for example, expects two lines and one problem.
    struct Case {
        const char* what;
        std::vector<AccountFields> accounts;
        std::string deleted;
        std::vector<std::string> findings;
        std::size_t problems;
    };
    // Without DELETED.DAT both of KAREN's records are problems, each with its own line; with it
    // they share one note. When the names are opened again nothing is told, since the transactions
    // then belong to the new account and its stored 15.94 agrees with their sum.
    const std::vector<Case> cases = {
        {"removed by a run", {jones}, removed, {note}, 0},
        {"removed twice: the later removal is told",
         {jones},
         account_record(
             {.last = "WILSON", .first = "*KAREN", .street = "DELETE", .balance = " 3"}) +
             "01-31-1994" + removed,
         {"note: MASTER.DAT record 2, WILSON KAREN: 2 transactions of an account deleted and "
          "removed by the statement run of 03-31-1994 (DELETED.DAT record 2), balance 15.94"},
         0},
        {"opened again under the same names",
         {jones, {.last = "WILSON", .first = "KAREN", .balance = " 15.94"}},
         removed,
         {},
         0},
        {"without DELETED.DAT",
         {jones},
         "",
         {"MASTER.DAT record 2, WILSON KAREN: its names match no account",
          "MASTER.DAT record 3, WILSON KAREN: its names match no account"},
         2},
        {"a partial record in DELETED.DAT",
         {jones},
         removed + "WILSON",
         {note, "DELETED.DAT ends in 6 bytes that are not a whole record"},
         1},
    };
    for (const Case& c : cases) {
        TempDir data;
        data.write("NAMES.DAT", record_file(c.accounts));
        data.write("MASTER.DAT", record_file(std::vector<TransactionFields>{
                                     jones_order, karen_order, karen_payment}));
        // A case that gives no bytes leaves the file out altogether, so the check is tried on a
        // folder without DELETED.DAT and not on one where the file is empty.
        if (!c.deleted.empty()) data.write("DELETED.DAT", c.deleted);
        const CheckResult result = check_data_folder(data.path());
        EXPECT_EQ(lines_of(result), c.findings) << c.what;
        EXPECT_EQ(result.problems(), c.problems) << c.what;
    }
    // The command says so and exits 0.
    TempDir data;
    data.write("NAMES.DAT", record_file(std::vector<AccountFields>{jones}));
    data.write("MASTER.DAT", record_file(std::vector<TransactionFields>{jones_order, karen_order,
                                                                        karen_payment}));
    data.write("DELETED.DAT", removed);
    const Streams run = run_petalyx_caught({"--check", "--data", data.path().string()});
    EXPECT_EQ(run.status, 0);
    // The note is printed before the summary, and the summary still says that there are no
    // problems, because only problems are counted there and only they change the exit status.
    EXPECT_EQ(run.out, note + "\nNo problems: 1 account records, 3 transaction records\n");
}

// ANNUVO brings a deleted account forward under its marked names ("*KAREN"),
// a record the repair drops: the balance of a deleted account, told as a
// note, not a damaged record, whether the account is still marked in
// NAMES.DAT or a later run removed it.
TEST(DataCheck, ADeletedAccountBroughtForwardIsANoteNotDamage) {
    const AccountFields karen{
        .last = "WILSON", .first = "*KAREN", .street = "DELETE", .balance = " 15.94"};
    // The first name keeps the asterisk, unlike an ordinary transaction of a deleted account. That
    // one character decides the case: with a deleted account of these names the record is a note,
    // without one it is damage.
    const TransactionFields carried{.first = "*KAREN",
                                    .last = "WILSON",
                                    .charge = " 15.94",
                                    .description = "Bal. Brougt. Fwd.",
                                    .date = "01-05-1995",
                                    .balance = " 15.94"};
    const std::string note =
        "note: MASTER.DAT record 2, WILSON *KAREN: the balance brought forward of a deleted "
        "account, 15.94; the repair drops the record";
    struct Case {
        const char* what;
        std::vector<AccountFields> accounts;
        std::string deleted;
        std::vector<std::string> findings;
        std::size_t problems;
    };
    // In the second case the same record is told twice: as the balance brought forward, and as the
    // one transaction of a removed account. In the third the asterisk is reported by its character
    // code, 42, as the start of a name that the repair drops.
    const std::vector<Case> cases = {
        {"marked in NAMES.DAT", {jones, karen}, "", {note}, 0},
        {"removed by the next run",
         {jones},
         account_record(karen) + "01-31-1995",
         {note,
          "note: MASTER.DAT record 2, WILSON *KAREN: 1 transaction of an account deleted and "
          "removed by the statement run of 01-31-1995 (DELETED.DAT record 1), balance 15.94"},
         0},
        // No deleted account of these names: the record is damaged as before.
        {"no such deleted account",
         {jones},
         "",
         {"MASTER.DAT record 2: the first name begins with character 42, so the repair drops "
          "the record"},
         1},
    };
    for (const Case& c : cases) {
        TempDir data;
        data.write("NAMES.DAT", record_file(c.accounts));
        data.write("MASTER.DAT", record_file(std::vector<TransactionFields>{jones_order, carried}));
        if (!c.deleted.empty()) data.write("DELETED.DAT", c.deleted);
        const CheckResult result = check_data_folder(data.path());
        EXPECT_EQ(lines_of(result), c.findings) << c.what;
        EXPECT_EQ(result.problems(), c.problems) << c.what;
    }
}

// A pid that no process has: a child that has ended.
long ended_process() {
    // The wait that follows the fork matters: until its parent has waited for it, an ended child
    // still holds its process number, and a test for a living process would find it. Once it is
    // reaped the number is free.
    const pid_t child = ::fork();
    // The child leaves by _exit so that it does not run the test program's exit handlers or flush
    // its copy of the buffered output a second time.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(DataCheck, EveryDamageIsFoundWithItsRecord) {
    const std::string record = transaction_record(smith_order);
    // The damage function is called when both files of a shop in order are already written. It
    // therefore writes again only the files it spoils, from the Shop it is given, and the rest of
    // the folder stays in order. Most damage makes the command exit 1, so that is the default
    // status.
    struct Case {
        const char* what;
        std::function<void(TempDir&, Shop&)> damage;
        std::vector<std::string> findings;
        int status = 1;
    } cases[] = {
        {"a partial last record of each file",
         [](TempDir& d, Shop& s) {
             d.write("NAMES.DAT", record_file(s.accounts) + "SMI");
             d.write("MASTER.DAT", record_file(s.transactions) + "PARTIAL");
         },
         {"NAMES.DAT ends in 3 bytes that are not a whole record",
          "MASTER.DAT ends in 7 bytes that are not a whole record"}},
        {"a byte added inside record 2 moves every later record",
         [](TempDir& d, Shop& s) {
             std::string master = record_file(s.transactions);
             // Record 2 begins at byte 132, and the new byte goes in 90 bytes further on, before
             // the date. Record 1 stays whole, the dates of records 2 to 4 stand one byte late,
             // and one byte is left over. Misaligned records are not added up, so SMITH JOHN's
             // payment in record 4 is missing and his sum is 35.50.
             master.insert(132 + 90, 1, 'X');
             d.write("MASTER.DAT", master);
         },
         {"NAMES.DAT record 1, SMITH JOHN: the stored balance is 30.00, its transactions give "
          "35.50",
          "MASTER.DAT record 2: misaligned, its date stands 1 byte after its place",
          "MASTER.DAT record 3: misaligned, its date stands 1 byte after its place",
          "MASTER.DAT record 4: misaligned, its date stands 1 byte after its place",
          "MASTER.DAT ends in 1 bytes that are not a whole record"}},
        {"three bytes lost inside record 1",
         [](TempDir& d, Shop& s) {
             std::string master = record_file(s.transactions);
             // The loss comes before the date of record 1, so every record is misaligned and SMITH
             // JOHN's sum is 0.00. The file has 4 * 132 - 3 = 525 bytes, which is three whole
             // records and 129 bytes over, so the fourth is reported as a partial record and not
             // as a misaligned one.
             master.erase(90, 3);
             d.write("MASTER.DAT", master);
         },
         {"NAMES.DAT record 1, SMITH JOHN: the stored balance is 30.00, its transactions give "
          "0.00",
          "MASTER.DAT record 1: misaligned, its date stands 3 bytes before its place",
          "MASTER.DAT record 2: misaligned, its date stands 3 bytes before its place",
          "MASTER.DAT record 3: misaligned, its date stands 3 bytes before its place",
          "MASTER.DAT ends in 129 bytes that are not a whole record"}},
        {"amounts that are not numbers, or out of range",
         [](TempDir& d, Shop& s) {
             // The indexes are one less than the record numbers in the findings. The account's own
             // line names record 4, whose amount is out of range, and it replaces the comparison
             // of balances. JONES MARY's stored ABC likewise gets its own line and no comparison.
             s.transactions[0].charge = "12X4";
             s.transactions[0].tax = "-";
             s.transactions[3].payment = "1D+300";
             s.accounts[1].balance = "ABC";
             d.write("NAMES.DAT", record_file(s.accounts));
             d.write("MASTER.DAT", record_file(s.transactions));
         },
         {"NAMES.DAT record 1, SMITH JOHN: the balance cannot be verified, MASTER.DAT record 4 "
          "holds an amount out of range",
          "NAMES.DAT record 2: the balance \"ABC\" is not a number",
          "MASTER.DAT record 1: the charge \"12X4\" is not a number",
          "MASTER.DAT record 1: the tax \"-\" is not a number",
          "MASTER.DAT record 4: the payment \"1D+300\" is out of range"}},
        {"a date that is not a date, a name the repair drops, a zero byte in a text",
         [](TempDir& d, Shop& s) {
             s.transactions[1].date = "13-45-1994";
             // The blank at the front is character 32 in the finding. A record that the repair
             // would drop is not added up either, so the payment of 5.50 is missing and SMITH
             // JOHN's transactions give 35.50.
             s.transactions[3].first = " JOHN";
             // The length is given because a string made from the literal alone would end at the
             // zero byte and hold only LIL, and the case would test nothing.
             s.transactions[2].description = std::string("LIL\0ES", 6);
             d.write("MASTER.DAT", record_file(s.transactions));
         },
         {"NAMES.DAT record 1, SMITH JOHN: the stored balance is 30.00, its transactions give "
          "35.50",
          "MASTER.DAT record 2: the date \"13-45-1994\" is not a date",
          "MASTER.DAT record 3: bytes of value 0 in the description",
          "MASTER.DAT record 4: the first name begins with character 32, so the repair drops "
          "the record"}},
        {"an account record of bytes of value 0; a transaction of no account",
         [](TempDir& d, Shop& s) {
             s.transactions.push_back({.first = "PAT", .last = "KING", .charge = " 4"});
             // An account record is 129 bytes long, so these zeros are one whole record, the
             // fourth, and not a partial one. In NAMES.DAT such a record is a problem, while in
             // MASTER.DAT, in the next case, it is only a note.
             d.write("NAMES.DAT", record_file(s.accounts) + std::string(129, '\0'));
             d.write("MASTER.DAT", record_file(s.transactions));
         },
         {"NAMES.DAT record 4: holds only bytes of value 0",
          "MASTER.DAT record 5, KING PAT: its names match no account"}},
        {"a place a repair left empty is a note only",
         [](TempDir& d, Shop& s) {
             // The length is one whole transaction record, 132 bytes, so the zeros become record 5
             // and the file still ends on a record boundary. With any other length the partial
             // record would be reported as a problem.
             d.write("MASTER.DAT", record_file(s.transactions) + std::string(132, '\0'));
         },
         {"note: MASTER.DAT record 5 holds only bytes of value 0, as a repair leaves a dropped "
          "record's place"},
         0},
        {"a journal left by a kill and a temporary file of a program that ended",
         [](TempDir& d, Shop&) {
             d.write("PETALYX.JNL", "cut off");
             // The number inside the name is that of the process that wrote the file, and the
             // check tells a leftover from a file in use by whether that process still runs. The
             // number differs from run to run, so the loop below puts a fixed word in its place
             // before comparing.
             d.write("NAMES.DAT." + std::to_string(ended_process()) + "-1.tmp", "half");
             // One of a program still writing is not stale.
             d.write("MASTER.DAT." + std::to_string(::getpid()) + "-1.tmp", "half");
         },
         {"PETALYX.JNL: a transaction was cut off; the next start of a program completes it",
          "NAMES.DAT.<ended>-1.tmp: a temporary file left by a program that ended; the next "
          "start removes it"}},
        {"a data file that cannot be read",
         [](TempDir& d, Shop&) {
             // The file has to go first, as a directory cannot be made over it. Only the failed
             // opening is expected: SMITH JOHN's stored 30.00 is not compared with transactions
             // that could not be read.
             std::filesystem::remove(d / "MASTER.DAT");
             std::filesystem::create_directory(d / "MASTER.DAT");
         },
         {"Cannot open MASTER.DAT: Is a directory"}},
    };
    for (const Case& c : cases) {
        TempDir data;
        Shop shop;
        data.write("NAMES.DAT", record_file(shop.accounts));
        data.write("MASTER.DAT", record_file(shop.transactions));
        c.damage(data, shop);
        // Taken after the damage, so the comparison at the end of the loop shows that the check
        // repairs nothing, completes no journal and removes no temporary file, even where its own
        // message says that a later start will.
        const auto before = folder_bytes(data);
        const Streams run = run_petalyx_caught({"--check", "--data", data.path().string()});
        std::vector<std::string> lines;
        std::string out = run.out;
        // Cuts the output into lines, taking each off the front up to its line end. Text after the
        // last line end would not become a line, so the summary is found only if the command ends
        // it properly.
        for (std::size_t at; (at = out.find('\n')) != std::string::npos; out.erase(0, at + 1))
            lines.push_back(out.substr(0, at));
        // This has to stop the test and not merely record a failure, because taking the last
        // element of an empty vector is undefined behaviour.
        ASSERT_FALSE(lines.empty()) << c.what;
        const std::string summary = lines.back();
        lines.pop_back();
        // The ended process's number is not known in the table.
        for (std::string& line : lines)
            if (line.starts_with("NAMES.DAT.") && line.find(".tmp:") != std::string::npos)
                line = "NAMES.DAT.<ended>" + line.substr(line.find("-1.tmp"));
        EXPECT_EQ(lines, c.findings) << c.what;
        EXPECT_EQ(run.status, c.status) << c.what;
        // Only the summary of a run with problems names the folder, at its end. In the cases that
        // exit 0 the summary is taken off the list and not compared.
        if (c.status == 1) {
            EXPECT_TRUE(summary.ends_with(" in " + data.path().string())) << summary;
        }
        EXPECT_EQ(folder_bytes(data), before) << c.what;
    }
}

// MASTER.DAT is read in ranges on threads of their own: whatever the
// ranges, the findings are those of one pass. The file holds what a range
// boundary could split: runs of empty places, an account whose sums and
// first out-of-range amount fall in several ranges, a removed account's
// transactions (told once, from its first record), amounts that are not
// plain, damage and names of no account.
// A new year kept: MASTER.1994 is the year ANNUVO filed away, MASTER.DAT
// opens with its balances brought forward. SMITH JOHN closed 1994 owing 30
// and brings 30; KING PAT closed owing 8 and brings 5; WHITE SUE closed
// owing 9 and brings nothing; LEE AMY, no account, owed 7; BROWN ANN's
// account is deleted, so the books write her 12 off.
TransactionFields brought(std::string last, std::string first, std::string charge) {
    // The amount brought forward is in the charge; the stored balance is left at 0 and the check
    // does not go by it. The tax, the delivery and the status are bytes of value 0 at their full
    // width, which must not be reported here as damaged numbers.
    return {.first = std::move(first),
            .last = std::move(last),
            .charge = std::move(charge),
            .tax = std::string(10, '\0'),
            .delivery = std::string(10, '\0'),
            .quantity = "0",
            .description = "Bal. Brougt. Fwd.",
            .status = std::string(1, '\0'),
            .date = "01-05-1995",
            .balance = "0"};
}
TransactionFields ordered(std::string last, std::string first, std::string charge, std::string date,
                          std::string paid = "0") {
    // A payment is made with the same function, by giving a charge of 0 and the amount as the last
    // argument. SMITH JOHN's payment of 10 in the kept year is written that way.
    return {.first = std::move(first),
            .last = std::move(last),
            .charge = std::move(charge),
            .payment = std::move(paid),
            .date = std::move(date)};
}

// The stored balances agree with the balances brought forward, 30 for SMITH and 5 for KING, so the
// ordinary check of balances is silent and what is reported comes from the comparison with the
// kept year. There SMITH closes at 40 - 10 = 30. Nothing is on disk until write() is called, so a
// test can change the vectors first.
struct KeptYearShop {
    TempDir data;
    std::vector<AccountFields> accounts{
        {.last = "SMITH", .first = "JOHN", .balance = " 30"},
        {.last = "KING", .first = "PAT", .balance = " 5"},
        {.last = "WHITE", .first = "SUE", .balance = "0"},
        {.last = "BROWN", .first = "*ANN", .street = "DELETE", .balance = " 12"},
    };
    std::vector<TransactionFields> year{
        ordered("SMITH", "JOHN", " 40", "11-10-1994"),
        ordered("KING", "PAT", " 8", "11-12-1994"),
        ordered("WHITE", "SUE", " 9", "11-20-1994"),
        ordered("BROWN", "ANN", " 12", "11-21-1994"),
        ordered("LEE", "AMY", " 7", "11-22-1994"),
        ordered("SMITH", "JOHN", "0", "12-01-1994", " 10"),
    };
    std::vector<TransactionFields> master{
        brought("SMITH", "JOHN", " 30"),
        brought("KING", "PAT", " 5"),
        brought("BROWN", "*ANN", " 12"),
    };
    // Writes these three files only. Others that a test has put into the folder, such as
    // CLEARED.DAT or an earlier year, stay there, and a change to the vectors after this call does
    // not reach the disk.
    void write() {
        data.write("NAMES.DAT", record_file(accounts));
        data.write("MASTER.1994", record_file(year));
        data.write("MASTER.DAT", record_file(master));
    }
};

TEST(DataCheck, BalancesBroughtForwardAreThoseTheKeptYearCloses) {
    const std::string deleted_note =
        "note: MASTER.DAT record 3, BROWN *ANN: the balance brought forward of a deleted account, "
        "12.00; the repair drops the record";
    KeptYearShop shop;
    shop.write();
    CheckResult result = check_data_folder(shop.data.path());
    EXPECT_EQ(lines_of(result),
              (std::vector<std::string>{
                  "NAMES.DAT record 3, WHITE SUE: owed 9.00 at the close of MASTER.1994, not "
                  "brought forward nor written off",
                  "MASTER.DAT record 2, KING PAT: the balance brought forward is 5.00, the close "
                  "of MASTER.1994 gives 8.00",
                  deleted_note,
                  "MASTER.1994 record 5, LEE AMY: owed 7.00 at the close of the year, not brought "
                  "forward nor written off",
              }));
    // Four lines but three problems: the balance brought forward of the deleted BROWN account is
    // only a note.
    EXPECT_EQ(result.problems(), 3u);

    // The last year kept is the one read; an earlier one is not.
    shop.data.write(
        "MASTER.1993",
        record_file(std::vector<TransactionFields>{ordered("KING", "PAT", " 99", "05-01-1993")}));
    // The earlier year would have KING PAT owing 99. The lines being the same as before shows that
    // it is not read, neither in place of 1994 nor added to it.
    EXPECT_EQ(lines_of(check_data_folder(shop.data.path())), lines_of(result));

    // A balance brought forward and cleared since is compared as it was
    // brought forward; a second one of the same names carries nothing.
    KeptYearShop cleared;
    cleared.accounts[0].balance = "0";
    cleared.accounts[1].balance = " 8";
    cleared.master[0] = brought("SMITH", "JOHN", "0");
    cleared.master[1] = brought("KING", "PAT", " 8");
    cleared.master.push_back(brought("SMITH", "JOHN", "0"));
    cleared.master.push_back(brought("KING", "PAT", " 2"));
    // Takes the place of the 8 set above: KING PAT now has two balances brought forward, 8 and 2,
    // which add up to 10. With the sum stored, his account gives no finding, and only the second
    // record itself is reported.
    cleared.accounts[1].balance = " 10";
    cleared.year.pop_back();  // LEE AMY and WHITE SUE owe nothing then
    cleared.year.pop_back();
    // The three removals take off SMITH's payment, LEE AMY and BROWN ANN. The payment is then put
    // back, and erasing the third record takes out WHITE SUE, so the year holds just SMITH,
    // closing at 30, and KING, closing at 8.
    cleared.year.pop_back();
    cleared.year.push_back(ordered("SMITH", "JOHN", "0", "12-01-1994", " 10"));
    cleared.year.erase(cleared.year.begin() + 2);
    cleared.write();
    const std::string without_clearing =
        "MASTER.DAT record 1, SMITH JOHN: the balance brought forward is 0.00, the close of "
        "MASTER.1994 gives 30.00";
    // Record 4, the second one for SMITH JOHN, brings 0.00, which is what a repeated record should
    // bring, so it gets no line. KING PAT's brings 2.00 and does.
    const std::string second =
        "MASTER.DAT record 5, KING PAT: the balance brought forward is 2.00, its names brought "
        "forward already, so 0.00";
    EXPECT_EQ(lines_of(check_data_folder(cleared.data.path())),
              (std::vector<std::string>{without_clearing, deleted_note, second}));
    std::string kept;
    // Keeps record 1 as it stood before it was cleared, with its charge of 30. The check then
    // compares that 30.00 with the close of the year instead of the 0.00 now in MASTER.DAT, and
    // the first finding goes away while the other two stay.
    append_cleared_record(kept, ClearedRecord::transaction, 1,
                          transaction_record(brought("SMITH", "JOHN", " 30")), "02-01-1995");
    cleared.data.write("CLEARED.DAT", kept);
    EXPECT_EQ(lines_of(check_data_folder(cleared.data.path())),
              (std::vector<std::string>{deleted_note, second}));

    // With no year kept in the folder (moved to an archive), the check is
    // what it was: the balances brought forward are the shop's to trust.
    std::filesystem::remove(shop.data / "MASTER.1994");
    // The earlier year has to go too, or it would become the last year kept and be compared, with
    // KING PAT's 99 in it.
    std::filesystem::remove(shop.data / "MASTER.1993");
    EXPECT_EQ(lines_of(check_data_folder(shop.data.path())),
              (std::vector<std::string>{deleted_note}));
}

TEST(DataCheck, RangesOnThreadsFindWhatOnePassFinds) {
    const std::string removed =
        account_record(
            {.last = "WILSON", .first = "*KAREN", .street = "DELETE", .balance = " 15.94"}) +
        "03-31-1994";
    const TransactionFields karen{"KAREN", "WILSON", " 20.94"};
    // Two amounts in unusual form: a charge of three decimals, and a payment with an exponent,
    // 1E+01 being 10. They must be read alike whichever range the record falls in.
    TransactionFields not_plain = smith_order;
    not_plain.charge = " 38.245";
    not_plain.payment = "1E+01";
    TransactionFields too_much = smith_order;
    too_much.payment = "1D+300";
    TransactionFields undated = jones_order;
    undated.date = "13-45-1994";
    const TransactionFields stranger{.first = "PAT", .last = "KING", .charge = " 4"};
    const std::string empty(TransactionRecord::size, '\0');
    std::string master;
    // Each round adds 13 records, so record n of the first round comes back as 13 + n and 26 + n.
    // The amount out of range is the eighth record of the second round, 13 + 8 = 21, and the bad
    // dates are records 9, 22 and 35.
    for (int round = 0; round < 3; ++round) {
        master += transaction_record(smith_order) + transaction_record(karen) + empty + empty;
        master += empty + transaction_record(not_plain) + transaction_record(jones_order);
        master += transaction_record(round == 1 ? too_much : smith_payment) +
                  transaction_record(undated) + transaction_record(stranger) + empty;
        master += transaction_record(karen) + transaction_record(brown_order);
    }
    // With 39 records before them these are records 40 and 41, so the file ends in a run of empty
    // places, which has to be told although no other record follows to close it.
    master += empty + empty;
    TempDir data;
    data.write("NAMES.DAT", record_file(Shop{}.accounts));
    data.write("MASTER.DAT", master);
    data.write("DELETED.DAT", removed);
    // The second argument sets the least size of a range. This one is far above the 41 records of
    // the file, so nothing is divided, and the result is the measure for the runs below.
    const CheckResult one_pass = check_data_folder(data.path(), 1 << 30);
    ASSERT_GT(one_pass.findings.size(), 10u);
    // The small sizes move the boundaries about. With one record to a range, for example, the
    // empty places 3 to 5 would be split, and the pieces still have to come out as one note, just
    // as WILSON KAREN's six transactions have to be counted as one group.
    for (const std::int64_t least : {1, 2, 3, 4, 5, 7, 11}) {
        const CheckResult in_ranges = check_data_folder(data.path(), least);
        EXPECT_EQ(lines_of(in_ranges), lines_of(one_pass)) << least;
        EXPECT_EQ(in_ranges.problems(), one_pass.problems()) << least;
    }
    // And the whole of it, as one pass finds it.
    const std::vector<std::string> expected = {
        "NAMES.DAT record 1, SMITH JOHN: the balance cannot be verified, MASTER.DAT record 21 "
        "holds an amount out of range",
        "note: MASTER.DAT record 2, WILSON KAREN: 6 transactions of an account deleted and "
        "removed by the statement run of 03-31-1994 (DELETED.DAT record 1), balance 125.64",
        "note: MASTER.DAT records 3 to 5 hold only bytes of value 0, as a repair leaves dropped "
        "records' places",
        "MASTER.DAT record 9: the date \"13-45-1994\" is not a date",
        "MASTER.DAT record 10, KING PAT: its names match no account",
        "note: MASTER.DAT record 11 holds only bytes of value 0, as a repair leaves a dropped "
        "record's place",
        "note: MASTER.DAT records 16 to 18 hold only bytes of value 0, as a repair leaves "
        "dropped records' places",
        "MASTER.DAT record 21: the payment \"1D+300\" is out of range",
        "MASTER.DAT record 22: the date \"13-45-1994\" is not a date",
        "MASTER.DAT record 23, KING PAT: its names match no account",
        "note: MASTER.DAT record 24 holds only bytes of value 0, as a repair leaves a dropped "
        "record's place",
        "note: MASTER.DAT records 29 to 31 hold only bytes of value 0, as a repair leaves "
        "dropped records' places",
        "MASTER.DAT record 35: the date \"13-45-1994\" is not a date",
        "MASTER.DAT record 36, KING PAT: its names match no account",
        "note: MASTER.DAT record 37 holds only bytes of value 0, as a repair leaves a dropped "
        "record's place",
        "note: MASTER.DAT records 40 to 41 hold only bytes of value 0, as a repair leaves "
        "dropped records' places",
    };
    EXPECT_EQ(lines_of(one_pass), expected);
}

// The check reads beside the terminals at work; while a job has the shop
// alone it says so and exits 3.
TEST(DataCheck, AFolderInUseIsSaidAndExitsThree) {
    TempDir data;
    data.write("NAMES.DAT", record_file(Shop().accounts));
    data.write("MASTER.DAT", record_file(Shop().transactions));
    // The test itself holds the folder alone, in the name of a statement run, and the refusal
    // below has to repeat that name. If the hold failed the rest would prove nothing, so the test
    // stops here.
    ASSERT_EQ(
        try_lock_data_folder(data.path(), "PETALYX statement run, process 1", FolderUse::alone)
            .state,
        LockAttempt::State::held);
    Streams run = run_petalyx_caught({"--check", "--data", data.path().string()});
    EXPECT_EQ(run.status, 3);
    // Nothing on the output: the refusal comes before any finding or summary is printed, so a
    // caller cannot take a refused check for a clean one.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("the data folder is in use (PETALYX statement run, process 1)"),
              std::string::npos)
        << run.err;

    share_folder_again();  // the run over, the clerk back at the menu
    run = run_petalyx_caught({"--check", "--data", data.path().string()});
    // Released before the results are judged. The hold belongs to the test, and it has no use once
    // the command has ended.
    release_data_folder();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "No problems: 3 account records, 4 transaction records\n");

    // A folder that is not there is a wrong --data (2), not a problem in
    // the data (1).
    TempDir missing;
    // The path is inside a temporary folder made just now, so it surely does not exist. The last
    // expectation of the test shows that naming it does not create it either.
    const Streams none =
        run_petalyx_caught({"--check", "--data", (missing / "NOT-THERE").string()});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "petalyx --check: the data folder " + (missing / "NOT-THERE").string() +
                            " does not exist\n");
    EXPECT_FALSE(std::filesystem::exists(missing / "NOT-THERE"));
}

// What a command line names goes into the message as one short line: a
// line end or an escape in an argument is shown as "?", a long argument is
// cut, and the status says whose mistake it was.
TEST(BatchWords, ArgumentsInMessagesAreOneShortLine) {
    TempDir dir;
    dir.write("NAMES.DAT", "");
    // 56320 characters, of which the message may show 64, followed by three dots.
    const std::string long_date(55 * 1024, '9');
    // In the first case the line end and the escape each become one question mark, while the
    // printable characters after the escape, [31m, stay. All the cases are mistakes in the command
    // line, so each expects status 2 and nothing on the output.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--check", "--data", dir.path().string() + "/shop\n\x1b[31m"},
         2,
         "petalyx --check: the data folder " + dir.path().string() +
             "/shop??[31m does not exist\n"},
        {{"--check", "--data", (dir / "NAMES.DAT").string()},
         2,
         "petalyx --check: the data folder " + (dir / "NAMES.DAT").string() + " is not a folder\n"},
        {{"--report", "aging", "--as-of", long_date},
         2,
         "petalyx: --as-of " + std::string(64, '9') +
             "... is not a date MM-DD-YYYY\nTry 'petalyx --help' for more information.\n"},
        {{"--statements-pdf", (dir / "NAMES.DAT").string(), "--data", dir.path().string()},
         2,
         "petalyx --statements-pdf: " + (dir / "NAMES.DAT").string() +
             " is a file, not a folder for the PDF files\n"},
    };
    for (const Case& c : cases) {
        // The argument is cut here as well, or a failure in the case of the long date would fill
        // the report with its nines. Every case has to give at least two arguments for this line
        // to be valid.
        SCOPED_TRACE(c.args[0] + " " + c.args[1].substr(0, 40));
        const Streams run = run_petalyx_caught(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
}  // namespace px
