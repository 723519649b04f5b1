/*
 * Checks the export of a shop's transaction and account records as a journal or as CSV, from
 * single values up to the whole command. The first groups build records with transaction_record
 * and account_record, hand them to a writer that appends to a string, and compare that text and
 * the writer's marked records. The command tests put such records into a TempDir, run petalyx with
 * --export, and compare the exit status, both streams and the files left in each folder. The last
 * groups repeat that run with one file operation at a time killed or failing; they rest on the
 * order writes, flush, rename, folder flush. Expected journals are put together by posting and
 * journal_head, so a change of layout has to reach those two helpers as well.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/export.h"
#include "batch_run.h"
#include "petalyx/statement_layout.h"
#include "platform/command_line.h"
#include "store/files.h"
#include "store/folder_lock.h"
#include "support/crash.h"
#include "support/fake_platform.h"
#include "support/odd_targets.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"
#include "support/statement_reference.h"

namespace px {
namespace {

using namespace exporting;

// Built by count, because a literal of zero bytes would end at its first one and give an empty
// string. The ten bytes serve as the tax and delivery of the records brought forward, and must
// read as zero without being marked.
const std::string unfilled10(10, '\0');
const std::string unfilled1(1, '\0');

// A journal posting line: four blanks, the account, blanks up to column 49
// (at least two), the amount.
std::string posting(std::string_view account, std::string_view amount) {
    // The account below has 28 characters, 32 with the indent, so 16 blanks follow and the amount
    // begins in column 49. From 46 characters on, exactly two blanks are put in and the amount
    // moves right with the account: 50 characters put it in column 53.
    std::string line = "    " + std::string(account);
    // The two blanks are the least that can part account and amount, because an account name may
    // itself hold single blanks.
    line.append(line.size() + 2 < 48 ? 48 - line.size() : 2, ' ');
    return line + std::string(amount) + "\n";
}

// The account of the customer stored with first name JOHN and last name SMITH: last name first.
// The constants further down that are built from it must stay below it, since objects of one file
// are initialised in the order they are written.
const std::string smith = "Assets:Receivable:SMITH JOHN";

// Runs all the records through one writer, numbering them from 1 as their place in a file would.
// Sharing the writer matters for the date tests: a record whose date cannot be read takes the date
// of the one before it, which a fresh writer would not know.
std::string journal_of(const std::vector<std::string>& records, Marked* marked = nullptr) {
    std::string out;
    JournalWriter journal(out);
    for (std::size_t i = 0; i < records.size(); ++i)
        journal.add(static_cast<std::int64_t>(i + 1), records[i]);
    // Taken after the last add, so it covers all the records. Callers that care only about the
    // text leave the pointer out.
    if (marked) *marked = journal.marked();
    return out;
}

// ---------------------------------------------------------------------------
// Journal entries

TEST(JournalEntry, EveryKindOfRecordBecomesABalancedEntry) {
    // Fields that a case leaves out keep the defaults of TransactionFields. The sale is stored in
    // no field: it is the charge less tax and delivery, 35.50 - 1.50 - 4.00 = 30.00 in the first
    // case, and is posted negative so that the entry adds up to zero. Postings of zero are left
    // out, except the single $0.00 line of a cleared record.
    struct Case {
        const char* what;
        TransactionFields record;
        std::string entry;  // the record is number 7
    } cases[] = {
        {"order from the card: amounts left-justified, delivery right-justified",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = " 35.5",
          .tax = " 1.5",
          .delivery = "         4",
          .payment = " 0",
          .quantity = " 3",
          .description = "ROSES DOZEN RED",
          .date = "03-15-1994",
          .balance = " 85.5"},
         "1994-03-15 (7) ROSES DOZEN RED\n" + posting(smith, "$35.50") +
             posting("Income:Sales", "$-30.00") + posting("Liabilities:Sales Tax", "$-1.50") +
             posting("Income:Delivery", "$-4.00")},
        {"first order paid in full: the charge is the amount received",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = "        30",
          .tax = "         1",
          .delivery = "         5",
          .payment = "        30",
          .quantity = "2",
          .description = "SPRING ARRANGEMENT",
          .date = "03-16-1994"},
         "1994-03-16 (7) SPRING ARRANGEMENT\n" + posting(smith, "$30.00") +
             posting("Income:Sales", "$-24.00") + posting("Liabilities:Sales Tax", "$-1.00") +
             posting("Income:Delivery", "$-5.00") + posting("Assets:Cash", "$30.00") +
             posting(smith, "$-30.00")},
        {"FTD order: a double charge cut to its field",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = " 23.999999",
          .tax = " 0",
          .delivery = "         0",
          .payment = " 0",
          .quantity = " 3",
          .description = "FTD BOUQUET",
          .date = "03-15-1994"},
         "1994-03-15 (7) FTD BOUQUET\n" + posting(smith, "$24.00") +
             posting("Income:Sales", "$-24.00")},
        {"amounts rounded to the cent once, the sale derived",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = " 3.4965",
          .tax = " .1665",
          .delivery = "         0",
          .payment = " 1.005",
          .quantity = " 1",
          .description = "CARNATION",
          .date = "03-15-1994"},
         "1994-03-15 (7) CARNATION\n" + posting(smith, "$3.50") +
             posting("Income:Sales", "$-3.33") + posting("Liabilities:Sales Tax", "$-0.17") +
             posting("Assets:Cash", "$1.00") + posting(smith, "$-1.00")},
        {"38.245 as the statement prints it: a charge in double, a payment in single",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = " 38.245",
          .tax = " 0",
          .delivery = "         0",
          .payment = " 38.245",
          .quantity = " 1",
          .description = "FUNERAL SPRAY",
          .date = "03-15-1994"},
         "1994-03-15 (7) FUNERAL SPRAY\n" + posting(smith, "$38.25") +
             posting("Income:Sales", "$-38.25") + posting("Assets:Cash", "$38.24") +
             posting(smith, "$-38.24")},
        {"payment on account",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = "0",
          .tax = "0",
          .delivery = "0",
          .payment = " 40",
          .quantity = "0",
          .description = "PAY ON ACCT.",
          .status = "P",
          .date = "03-15-1994",
          .balance = " 60"},
         "1994-03-15 (7) PAY ON ACCT.\n" + posting("Assets:Cash", "$40.00") +
             posting(smith, "$-40.00")},
        {"negative payment: blank amounts",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = "",
          .tax = "",
          .delivery = "",
          .payment = "-15",
          .quantity = "0",
          .description = "PAY ON ACCT.",
          .status = "P",
          .date = "03-15-1994"},
         "1994-03-15 (7) PAY ON ACCT.\n" + posting("Assets:Cash", "$-15.00") +
             posting(smith, "$15.00")},
        {"balance brought forward: unfilled fields, a date typed with slashes",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = " 81.25",
          .tax = unfilled10,
          .delivery = unfilled10,
          .payment = "0",
          .quantity = "0",
          .description = "Bal. Brougt. Fwd.",
          .status = unfilled1,
          .date = "12/31/1993",
          .balance = " 81.25"},
         "1993-12-31 (7) Bal. Brougt. Fwd.\n" + posting(smith, "$81.25") +
             posting("Equity:Opening Balances", "$-81.25")},
        {"a credit brought forward",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = "-12.5",
          .tax = unfilled10,
          .delivery = unfilled10,
          .payment = "0",
          .quantity = "0",
          .description = "Bal. Brougt. Fwd.",
          .status = unfilled1,
          .date = "12-31-1993",
          .balance = "-12.5"},
         "1993-12-31 (7) Bal. Brougt. Fwd.\n" + posting(smith, "$-12.50") +
             posting("Equity:Opening Balances", "$12.50")},
        {"cleared record",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = "0",
          .tax = "0",
          .delivery = "0",
          .payment = "0",
          .quantity = "0",
          .description = "CLEARED ACCOUNT BALANCE",
          .date = "04-01-1994"},
         "1994-04-01 (7) CLEARED ACCOUNT BALANCE\n" + posting(smith, "$0.00")},
        {"record wiped by a clear-all",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = "0",
          .tax = "0",
          .delivery = "0",
          .payment = "0",
          .quantity = "0",
          .description = "",
          .date = "04-01-1994"},
         "1994-04-01 (7)\n" + posting(smith, "$0.00")},
        {"order typed without a description",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = " 10.5",
          .tax = " .5",
          .delivery = "         0",
          .payment = " 0",
          .quantity = " 1",
          .description = "",
          .date = "03-15-1994"},
         "1994-03-15 (7)\n" + posting(smith, "$10.50") + posting("Income:Sales", "$-10.00") +
             posting("Liabilities:Sales Tax", "$-0.50")},
        {"description in CP437 with a semicolon",
         {.first = "JOHN",
          .last = "SMITH",
          .charge = " 21",
          .tax = " 1",
          .delivery = "         0",
          .payment = " 0",
          .quantity = " 2",
          .description = "  CAF\x90 LILIES; 2 DOZ",
          .date = "03-15-1994"},
         "1994-03-15 (7) CAF\u00c9 LILIES, 2 DOZ\n" + posting(smith, "$21.00") +
             posting("Income:Sales", "$-20.00") + posting("Liabilities:Sales Tax", "$-1.00")},
    };
    // A new writer for each case keeps a date or a mark of one case from showing in the next. The
    // expected entry lacks the blank line that ends an entry in the journal, so it is added in the
    // comparison.
    for (const Case& c : cases) {
        std::string out;
        JournalWriter journal(out);
        journal.add(7, transaction_record(c.record));
        EXPECT_EQ(out, c.entry + "\n") << c.what;
        // Blank amounts, zero bytes, a date with slashes and an empty description are ordinary
        // content of these records, so none of the cases may be marked as damaged.
        EXPECT_TRUE(journal.marked().empty()) << c.what;
    }
}

// The journal's figure of an amount is the one the statement prints for it:
// the order line shows the charge (double), the payment line the payment
// (single).
TEST(JournalEntry, AmountsAreTheFiguresTheStatementPrints) {
    // Prints one statement line into a collected job and cuts the figure out of it: the eight
    // characters behind the label, without their leading blanks. This makes the statement's own
    // code the reference for the rounding, rather than numbers typed in here.
    auto printed = [](const TransactionFields& fields, std::string_view label) {
        CollectedJob job;
        PrinterOut out(job);
        print_statement_line(out, read_statement_entry(transaction_record(fields)));
        std::string figure = job.bytes.substr(job.bytes.find(label) + label.size(), 8);
        return figure.substr(figure.find_first_not_of(' '));
    };
    // Several of these lie on half a cent, where double and single precision part: 38.245 gives
    // 38.25 as a double, but as a float it is slightly less than 38.245 and gives 38.24. The value
    // .125 is exact in both, so there the two figures agree.
    for (const char* stored :
         {" 38.245", " 1.005", " 2.675", " .1665", " 23.999999", "-15", " 3.4965", " .125"}) {
        // The description left at its default makes this an order, while the one below begins with
        // PAY and makes a payment. The same stored text thus goes once through the charge and once
        // through the payment.
        TransactionFields order{.first = "JOHN", .last = "SMITH", .charge = stored};
        TransactionFields payment{
            .first = "JOHN", .last = "SMITH", .payment = stored, .description = "PAY ON ACCT."};
        // Each record gets a writer of its own; only the amounts are looked for afterwards, so it
        // does not matter that both are record 1.
        const std::string journal =
            journal_of({transaction_record(order)}) + journal_of({transaction_record(payment)});
        const Amount amount = read_amount(stored);
        // The statement prints no dollar sign, so the first character of the money text is
        // dropped: $38.25 becomes 38.25 and $-15.00 becomes -15.00.
        EXPECT_EQ(printed(order, " AMOUNT  "), money_text(cents_of(amount)).substr(1)) << stored;
        EXPECT_EQ(printed(payment, " PAYMNT  "), money_text(cents_of_single(amount)).substr(1))
            << stored;
        // The whole posting line is searched for, not the bare figure, so the right amount on a
        // wrong account does not pass.
        EXPECT_NE(journal.find(posting(smith, money_text(cents_of(amount)))), std::string::npos)
            << journal;
        EXPECT_NE(journal.find(posting("Assets:Cash", money_text(cents_of_single(amount)))),
                  std::string::npos)
            << journal;
    }
}

// Records 1 and 3 belong to one customer with another customer between them, so the receivable has
// to follow the record at hand and not the one before it.
TEST(JournalEntry, CustomersKeepTheirOwnReceivable) {
    TransactionFields jones{.first = "MARY",
                            .last = "JONES",
                            .charge = " 5",
                            .tax = "0",
                            .delivery = "0",
                            .payment = "0",
                            .quantity = "1",
                            .description = "FERN",
                            .date = "03-15-1994"};
    // Copied from the other order so that the name alone differs; any other difference between the
    // entries would come from the writer.
    TransactionFields smith_order = jones;
    smith_order.first = "JOHN";
    smith_order.last = "SMITH";
    const std::string out = journal_of(
        {transaction_record(jones), transaction_record(smith_order), transaction_record(jones)});
    const std::string jones_line = posting("Assets:Receivable:JONES MARY", "$5.00");
    // The line end in front of each later date is the blank line that closes the entry before it,
    // and the last one closes the third entry.
    EXPECT_EQ(out, "1994-03-15 (1) FERN\n" + jones_line + posting("Income:Sales", "$-5.00") +
                       "\n1994-03-15 (2) FERN\n" + posting(smith, "$5.00") +
                       posting("Income:Sales", "$-5.00") + "\n1994-03-15 (3) FERN\n" + jones_line +
                       posting("Income:Sales", "$-5.00") + "\n");
}

// A record that cannot be read in full still gives a balanced entry, with a comment for each field
// that was replaced and its number among the marked ones. The five records are in an order that
// matters, because the date given to a bad one depends on the records before it.
TEST(JournalEntry, DamagedRecordsAreExportedWithACommentAndMarked) {
    const TransactionFields order{.first = "JOHN",
                                  .last = "SMITH",
                                  .charge = " 10",
                                  .tax = "0",
                                  .delivery = "0",
                                  .payment = "0",
                                  .quantity = "1",
                                  .description = "ROSES",
                                  .date = "03-15-1994"};
    // Comes first on purpose: there is no earlier good date to take over, so the entry falls back
    // to 1900-01-01.
    TransactionFields no_date_yet = order;
    no_date_yet.date = "13-45-1994";
    TransactionFields good = order;
    good.date = "03-16-1994";
    // Follows the record of 03-16-1994 and so is dated 1994-03-16.
    TransactionFields blank_date = order;
    blank_date.date = "";
    TransactionFields bad_amounts = order;
    bad_amounts.date = "03-17-1994";
    // Reading stops at the X and keeps the 12 before it, whereas the payment's exponent makes a
    // number too large to export, which counts as zero. One record therefore carries two comments.
    bad_amounts.charge = "12X4";
    bad_amounts.payment = "1D+300";
    TransactionFields cut_exponent = order;
    // The day does not exist in February, so the date comes from record 4: damaged amounts do not
    // keep that record's good date from being taken over. The charge ends in an E with no exponent
    // behind it, and the part before it, 1.234568, is used as $1.23.
    cut_exponent.date = "02-30-1994";
    cut_exponent.charge = " 1.234568E";

    Marked marked;
    const std::string out = journal_of(
        {transaction_record(no_date_yet), transaction_record(good), transaction_record(blank_date),
         transaction_record(bad_amounts), transaction_record(cut_exponent)},
        &marked);
    // The two postings shared by the first three entries, which differ in their dates and comments
    // alone.
    const std::string ten = posting(smith, "$10.00") + posting("Income:Sales", "$-10.00");
    // The comments stand between the entry's first line and its postings, the date's before the
    // amounts'. They quote the stored text as it is, so the owner can find the record by its
    // number and see what was in it.
    EXPECT_EQ(out,
              "1900-01-01 (1) ROSES\n"
              "    ; record 1: date \"13-45-1994\" cannot be read; no good date before it, dated "
              "1900-01-01\n" +
                  ten +
                  "\n"
                  "1994-03-16 (2) ROSES\n" +
                  ten +
                  "\n"
                  "1994-03-16 (3) ROSES\n"
                  "    ; record 3: date \"\" cannot be read; dated as the record before it\n" +
                  ten +
                  "\n"
                  "1994-03-17 (4) ROSES\n"
                  "    ; record 4: charge \"12X4\" is not a number; taken as $12.00\n"
                  "    ; record 4: payment \"1D+300\" is out of range; taken as $0.00\n" +
                  posting(smith, "$12.00") + posting("Income:Sales", "$-12.00") +
                  "\n"
                  "1994-03-17 (5) ROSES\n"
                  "    ; record 5: date \"02-30-1994\" cannot be read; dated as the record "
                  "before it\n"
                  "    ; record 5: charge \"1.234568E\" is not a number; taken as $1.23\n" +
                  posting(smith, "$1.23") + posting("Income:Sales", "$-1.23") + "\n");
    // Records 4 and 5 have two comments each but are listed once. Record 2 is good and must be
    // absent.
    EXPECT_EQ(marked, (Marked{1, 3, 4, 5}));
}

// ---------------------------------------------------------------------------
// Fields

TEST(Amounts, ReadAndRoundedToTheCentOnce) {
    using S = Amount::Status;
    // The field is a std::string and not a char pointer because some cases hold zero bytes. An
    // amount that is not a number keeps what was read up to the point where it broke off, so 12X4
    // counts as 1200 cents; one out of range counts as 0. The limit lies between 99999999999999,
    // which is accepted, and 1E14, which is not.
    struct Case {
        std::string field;
        S status;
        std::int64_t cents;
    } cases[] = {
        {" 26", S::ok, 2600},
        {"        26", S::ok, 2600},
        {"", S::ok, 0},
        {unfilled10, S::ok, 0},
        {" .1665", S::ok, 17},
        {" 22.050000", S::ok, 2205},
        {" 2.675", S::ok, 268},  // the print masks' rounding: 16 digits, then away
        {" 2.674999", S::ok, 267},
        {"-.005", S::ok, -1},  // halves away from zero
        {" .004999", S::ok, 0},
        {"-114.5", S::ok, -11450},
        {" 1.5E+02", S::ok, 15000},
        {" 1 2.5", S::ok, 1250},  // blanks skipped anywhere
        {" 1D2", S::ok, 10000},
        {"&H1F", S::ok, 3100},
        {" 99999999999999", S::ok, 9999999999999900},
        {"12X4", S::not_a_number, 1200},
        {"-", S::not_a_number, 0},
        {"ABC", S::not_a_number, 0},
        {" 1.234568E", S::not_a_number, 123},
        {std::string("5\0\0\0007", 5), S::not_a_number, 500},  // a digit after the zero bytes
        {"1D+300", S::out_of_range, 0},
        {" 1E14", S::out_of_range, 0},
        {"1D999", S::out_of_range, 0},
    };
    // The cents are compared whatever the status is, since the journal posts an amount for damaged
    // fields too. The brackets in the message make leading blanks and empty fields visible.
    for (const Case& c : cases) {
        const Amount a = read_amount(c.field);
        EXPECT_EQ(a.status, c.status) << "[" << c.field << "]";
        EXPECT_EQ(cents_of(a), c.cents) << "[" << c.field << "]";
    }
}

// The single-precision cents are worked out in whole numbers; they must be
// what the 16-digit rounding of the masks gives for the same float.
TEST(Amounts, SinglePrecisionCentsAreTheMasksRounding) {
    // Chosen by hand for half cents and for the edges of a float: 16777216.5 needs one bit more
    // than a float has and becomes 16777216, while 0.125 is held exactly and tests the rounding of
    // a true half.
    std::vector<double> values = {38.245, 1.005,     2.675,  0.125,     0.005,
                                  0.015,  0.0049999, 12.345, 99999.995, 16777216.5,
                                  1e13,   0.1665,    1e-7,   3.4965,    74};
    // The start of a shift-and-xor generator. Being a constant, it gives the same values on every
    // run, so a failure can be repeated; it must not be zero, because the steps below would then
    // yield zero for ever.
    std::uint64_t x = 88172645463325252ULL;
    // Odd rounds give thousandths up to 99999.999, so that about one in ten ends in a 5 and lies
    // on half a cent. Even rounds scale a number below 2 to the 24th, which a float holds exactly,
    // by a power of two from -40 to 23 taken from the top six bits.
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Cents and their halves, and values of every size.
        values.push_back(i % 2 ? static_cast<double>(x % 100000000) / 1000
                               : std::ldexp(static_cast<double>(x % (1 << 24)), int(x >> 58) - 40));
    }
    // Both signs are tried because halves go away from zero, so -0.005 must give -1 cent just as
    // 0.005 as a double gives 1.
    for (double v : values) {
        for (double signed_value : {v, -v}) {
            Amount amount;
            amount.value = signed_value;
            Amount as_single = amount;
            // The trip through float drops the bits that single precision cannot hold. Widening
            // back to double adds nothing, so cents_of then rounds exactly the number the float
            // stood for.
            as_single.value = static_cast<double>(static_cast<float>(signed_value));
            // ASSERT stops at the first difference; with some 400000 comparisons, EXPECT could
            // bury it under thousands of messages.
            ASSERT_EQ(cents_of_single(amount), cents_of(as_single)) << signed_value;
        }
    }
}

// The sign stands behind the dollar sign and the cents take two digits. The amount of -5 cents
// needs care: its whole dollars are 0, which has no sign of its own, and yet the text must be
// $-0.05.
TEST(Amounts, MoneyText) {
    EXPECT_EQ(money_text(2600), "$26.00");
    EXPECT_EQ(money_text(-1050), "$-10.50");
    EXPECT_EQ(money_text(5), "$0.05");
    EXPECT_EQ(money_text(-5), "$-0.05");
    EXPECT_EQ(money_text(0), "$0.00");
    EXPECT_EQ(money_text(9999999999999900), "$99999999999999.00");
}

// A stored date is accepted with two dashes or two slashes, but not one of each, and must be a day
// that exists: 02-29 passes for 1996 and 2000 and is refused for 1900 and 1994. Month and day need
// two digits and the year four, so 3-15-1994 is refused even when a blank fills it up to ten
// characters. The year 1899 is refused as well.
TEST(Dates, StoredDatesBecomeIsoDates) {
    struct Case {
        const char* stored;
        std::optional<std::string> iso;
    } cases[] = {
        {"03-15-1994", "1994-03-15"}, {"12/31/1993", "1993-12-31"}, {"02-29-1996", "1996-02-29"},
        {"02-29-2000", "2000-02-29"}, {"02-29-1900", std::nullopt}, {"02-29-1994", std::nullopt},
        {"13-01-1994", std::nullopt}, {"00-10-1994", std::nullopt}, {"04-31-1994", std::nullopt},
        {"01-00-1994", std::nullopt}, {"03-15/1994", std::nullopt}, {"03.15.1994", std::nullopt},
        {"3-15-1994 ", std::nullopt}, {"03-15-94  ", std::nullopt}, {"01-01-1899", std::nullopt},
        {"          ", std::nullopt}, {"03-15-199", std::nullopt},
    };
    // An empty optional means the date cannot be read. Comparing the optionals covers both
    // outcomes, and a date that should have been refused shows up in the message.
    for (const Case& c : cases) EXPECT_EQ(journal_date(c.stored), c.iso) << c.stored;
}

// An account name must hold no two blanks in a row, no colon and no semicolon, and must still lead
// back to one stored name. The first plain blank is therefore the border between last and first
// name. Blanks in the last name become underscores, so a real underscore there is written as ~5F,
// whereas a first name keeps both as they are.
TEST(AccountNames, AreMadeSafeForTheJournal) {
    // In a run of blanks every blank behind the first is written as ~20: the border counts as the
    // first one, so two blanks before JOHN give SMITH ~20~20JOHN, while JOHN and PAUL with two
    // blanks between them give JOHN ~20PAUL. An empty name is a lone tilde; a stored tilde becomes
    // ~7E, so the two cannot be taken for each other.
    struct Case {
        std::string last, first, account;
    } cases[] = {
        {"SMITH", "JOHN", "SMITH JOHN"},
        {text_field("SMITH", 18), text_field("JOHN", 18), "SMITH JOHN"},
        {"VAN DYKE", "MARY ANN", "VAN_DYKE MARY ANN"},
        {"O_NEIL", "PAT", "O~5FNEIL PAT"},
        {"O'NEIL", "PAT_SUE", "O'NEIL PAT_SUE"},
        {"ACME:WEST", "BOB", "ACME~3AWEST BOB"},
        {"A;B", "C~D", "A~3BB C~7ED"},
        {"SMITH", "  JOHN", "SMITH ~20~20JOHN"},
        {"SMITH", "JOHN  PAUL", "SMITH JOHN ~20PAUL"},
        {" SMITH", "JOHN", "_SMITH JOHN"},
        {"", "JOHN", "~ JOHN"},
        {"SMITH", "", "SMITH ~"},
        {"", "", "~ ~"},
        {"M\x81LLER", "REN\x82", "M\u00fcLLER REN\u00e9"},
        {"TAB\tBED", "X", "TAB\u25cbBED X"},
        {"NBSP\xff", "X", "NBSP~FF X"},
        {std::string("NUL\0X", 5), "X", "NUL~00X X"},
        {"SMITH", "*JOHN", "SMITH *JOHN"},  // a deleted account's mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(receivable_account(c.last, c.first), "Assets:Receivable:" + c.account)
            << "[" << c.last << "] [" << c.first << "]";
}

// If two customers shared an account their balances would be added together, so the names here are
// picked to collide under simpler rules. MARY ANN with JONES and MARY with ANN JONES, for
// instance, are the same text once joined by a blank.
TEST(AccountNames, DifferentStoredNamesNeverMerge) {
    // Pairs a plain "last first" or plain character replacement would merge.
    const std::pair<std::string, std::string> names[] = {
        {"MARY ANN", "JONES"},
        {"MARY", "ANN JONES"},
        {"MARY_ANN", "JONES"},
        {"A:B", "C"},
        {"A~3AB", "C"},
        {"A B", "C"},
        {"A", "B C"},
        {"A", " B C"},
        {"A", "B  C"},
        {"A", "B ~20C"},
        {"", "A"},
        {"~", "A"},
        {"A", ""},
        {"A", "~"},
        {"A;", "B"},
        {"A,", "B"},
        {"A\t", "B"},
        {"A\x09", "B "},
        {"A ", "B"},
        {"A\xff", "B"},
        {"A\xa0", "B"},
    };
    // Counting is enough to show that nothing merged: one stored pair gives one account, so as
    // many accounts as stored pairs means that each pair has its own.
    std::set<std::string> accounts;
    // Holds the names as they are stored and not as they are typed. The two entries with a tab
    // differ only by a blank behind B, which the padding swallows, so the 21 entries make 20
    // stored pairs.
    std::set<std::pair<std::string, std::string>> distinct;
    for (const auto& [last, first] : names) {
        // Trailing blanks are the field's padding: "A " and "A" are stored alike.
        auto stored = [](std::string s) { return text_field(s, 18); };
        distinct.insert({stored(last), stored(first)});
        const std::string account = receivable_account(stored(last), stored(first));
        accounts.insert(account);
        // Two blanks or a tab would end the account name early and turn the rest of it into the
        // amount.
        EXPECT_EQ(account.find("  "), std::string::npos) << account;
        EXPECT_EQ(account.find('\t'), std::string::npos) << account;
        // The search begins behind Assets:Receivable:, which is 18 characters long. A colon
        // further on would open a sub-account below the customer.
        EXPECT_EQ(account.find(':', 18), std::string::npos) << account;
        // A blank at the end would run into the blanks in front of the amount and be lost, so such
        // a name would be read back as another account.
        EXPECT_NE(account.back(), ' ') << account;
    }
    EXPECT_EQ(accounts.size(), distinct.size());
}

// Unlike account names, free text need not be reversible: a semicolon, which would start a
// comment, simply becomes a comma, and a zero byte a blank. Blanks at both ends go, those inside
// stay. Carriage return and line feed become their glyphs, since a raw one could begin a new line
// of the journal.
TEST(JournalText, DescriptionsAndCommentsStayOnTheirLine) {
    EXPECT_EQ(journal_text("  ROSES  RED   "), "ROSES  RED");
    EXPECT_EQ(journal_text("A;B"), "A,B");
    // The length is given because the literal holds a zero byte, at which the string would
    // otherwise end and lose the C behind it.
    EXPECT_EQ(journal_text(std::string("A\r\nB\0C", 6)), "A\u266a\u25d9B C");
    EXPECT_EQ(journal_text("\x9b\xe1"), "\u00a2\u00df");
    EXPECT_EQ(journal_text("      "), "");
}

// ---------------------------------------------------------------------------
// CSV

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    // Quotes are put around a field that holds a comma, a quote or a line end, and a quote inside
    // is doubled: the three characters of an inch mark field such as 12\" grow accordingly.
    // Semicolons and apostrophes do not call for quotes.
    struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {"ROSES", "ROSES"},
        {"", ""},
        {"SMITH, JR", "\"SMITH, JR\""},
        {"12\" VASE", "\"12\"\" VASE\""},
        {"\"", "\"\"\"\""},
        {"A\rB", "\"A\rB\""},
        {"A\nB", "\"A\nB\""},
        {"A;B 'C'", "A;B 'C'"},
    };
    for (const Case& c : cases) EXPECT_EQ(csv_field(c.text), c.field) << c.text;
}

// A control byte never reaches a CSV file raw (a terminal would obey an ESC
// sequence, a spreadsheet a line end): it is its PC glyph, as in the journal.
TEST(Csv, ControlBytesAreWrittenAsTheJournalWritesThem) {
    // Collects the bytes 1 to 31 and 127. Zero is left out of this comparison and tried on the
    // next text instead, where it stands at the end and is dropped along with the blanks.
    std::string controls;
    for (int b = 1; b < 32; ++b) controls += static_cast<char>(b);
    controls += '\x7f';
    EXPECT_EQ(display_text(controls), journal_text(controls));
    // The 13 bytes are the escape byte, eight plain characters, the bell, a zero byte and two
    // blanks. The first and the bell come out as glyphs, the last three not at all.
    EXPECT_EQ(display_text(std::string("\x1b[2JROSES\a\0  ", 13)), "\u2190[2JROSES\u2022");

    std::string out;
    TransactionsCsvWriter csv(out);
    csv.add(1, transaction_record({.first = "JOHN\x1b",
                                   .last = "SMITH",
                                   .description = "LILIES\r\nWHITE\a",
                                   .date = "03-15-1994"}));
    // The last two bytes are the row's own carriage return and line feed, the one place where
    // control bytes belong, so they are cut off before the check.
    for (char c : out.substr(0, out.size() - 2))
        EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == '\x7f')
            << "raw byte " << int(c) << " in " << out;
    EXPECT_NE(out.find("LILIES\u266a\u25d9WHITE\u2022"), std::string::npos) << out;
}

// Numbers are written without an exponent and without trailing zeros, so that any reader of CSV
// takes them. Minus zero loses its sign, and the product of 1e300 with itself is infinite, for
// which there are no digits: the field stays empty.
TEST(Csv, NumbersAreDecimals) {
    EXPECT_EQ(decimal_text(22.05), "22.05");
    EXPECT_EQ(decimal_text(0.1665), "0.1665");
    EXPECT_EQ(decimal_text(-114.5), "-114.5");
    EXPECT_EQ(decimal_text(12345680), "12345680");
    EXPECT_EQ(decimal_text(-0.0), "0");
    EXPECT_EQ(decimal_text(1e300 * 1e300), "");
}

// The decimals are the shortest fixed digits that read back as the value,
// as to_chars gives them, also where a short text is sought first: every
// thousandth to 3000, every cent near the 15 digits, amounts typed with up
// to ten places, floats as the shop stores them, and values of every size.
TEST(Csv, DecimalsAreTheShortestFixedDigits) {
    // The hand-written digits are compared with those of to_chars, which is the reference here.
    // The ranges are dense where a short decimal is likely and thin elsewhere.
    std::vector<double> values;
    for (int i = 0; i <= 3000000; ++i) values.push_back(i / 1000.0);
    // These 2001 values cross 1e12 dollars, where an amount in cents goes from 14 to 15
    // significant digits; a double is sure to keep 15.
    for (std::int64_t c = 99999999999000; c <= 100000000001000; ++c) values.push_back(c / 100.0);
    // A constant seed keeps the sequence of the generator the same from run to run.
    std::mt19937_64 rng(1994);
    std::uniform_real_distribution<double> exponent(-12.0, 17.0);
    for (int i = 0; i < 300000; ++i) {
        // The power is drawn evenly, not the value, so sizes from 1e-12 to 1e17 come up equally
        // often; drawing the value itself would give almost nothing but huge numbers.
        const double v = std::pow(10.0, exponent(rng));
        const int places = static_cast<int>(rng() % 11);
        values.push_back(v);
        // Rounds the value to the drawn number of places, 0 to 10, as if it had been typed. A
        // small value may round to zero here, which the comparison below leaves out.
        values.push_back(std::round(v * std::pow(10.0, places)) / std::pow(10.0, places));
        values.push_back(static_cast<double>(static_cast<float>(v)));
    }
    // Edges of the format: sums such as 0.1 + 0.2 that need 17 digits, whole numbers past 2 to the
    // 53rd, and the smallest and largest doubles, whose fixed digits fill several hundred places.
    for (double v : {0.1, 0.3, 1e-10, 1.5e-10, 123456789012345.0, 999999999999999.0, 1e15, 1e16,
                     9007199254740993.0, 0.1 + 0.2, 1.0 / 3, 2.5e-324, 1.7976931348623157e308})
        values.push_back(v);
    for (double v : values)
        for (double signed_value : {v, -v}) {
            // For minus zero to_chars writes -0 while the export writes 0, so zero cannot be
            // compared this way; the test above has that case.
            if (signed_value == 0) continue;
            // The longest text wanted is that of the smallest double with its sign: 324 places
            // behind the point and three characters before them. To_chars adds no zero byte, so
            // the end it returns is what bounds the string.
            char expected[400];
            char* end = std::to_chars(expected, expected + sizeof expected, signed_value,
                                      std::chars_format::fixed)
                            .ptr;
            ASSERT_EQ(decimal_text(signed_value), std::string(expected, end)) << signed_value;
        }
}

// CSV keeps what is stored where the journal interprets it: the charge of 23.999999 stays
// unrounded and the date keeps its form. The last column names the fields that could not be read
// in full, parted by blanks.
TEST(Csv, TransactionRowsHoldEveryField) {
    std::string out;
    TransactionsCsvWriter csv(out);
    csv.header();
    // The quantity 2 DZ yields its leading 2 and is named as unreadable. The quote in the
    // description must come out doubled and its CP437 letters as UTF-8, both in one field.
    csv.add(1, transaction_record({.first = "MARY",
                                   .last = "O'NEIL, SR",
                                   .charge = " 23.999999",
                                   .tax = " .1665",
                                   .delivery = "         4",
                                   .payment = " 0",
                                   .quantity = "2 DZ",
                                   .description = "12\" VASE \x82T\x90",
                                   .status = "X",
                                   .date = "03-15-1994",
                                   .balance = " 85.5"}));
    // Tax and delivery of zero bytes give 0, and the status of one zero byte gives an empty field.
    // None of this is damage, so record 2 is not among the marked ones.
    csv.add(2, transaction_record({.first = "JOHN",
                                   .last = "SMITH",
                                   .charge = " 81.25",
                                   .tax = unfilled10,
                                   .delivery = unfilled10,
                                   .payment = "0",
                                   .quantity = "0",
                                   .description = "Bal. Brougt. Fwd.",
                                   .status = unfilled1,
                                   .date = "12/31/1993",
                                   .balance = " 81.25"}));
    // Two damaged fields in one record: the payment gives its leading 4 and the date is written as
    // stored. Both names go into one column, in the order of the columns.
    csv.add(3, transaction_record({.first = "JOHN",
                                   .last = "SMITH",
                                   .charge = "0",
                                   .tax = "0",
                                   .delivery = "0",
                                   .payment = " 4X",
                                   .quantity = "0",
                                   .description = "PAY ON ACCT.",
                                   .status = "P",
                                   .date = "99-99-1994"}));
    EXPECT_EQ(out,
              "record,first_name,last_name,charge,tax,delivery,payment,quantity,description,"
              "status,date,balance,kind,unreadable\r\n"
              "1,MARY,\"O'NEIL, SR\",23.999999,0.1665,4,0,2,\"12\"\" VASE \u00e9T\u00c9\",X,"
              "03-15-1994,85.5,order,quantity\r\n"
              "2,JOHN,SMITH,81.25,0,0,0,0,Bal. Brougt. Fwd.,,12/31/1993,81.25,brought forward,"
              "\r\n"
              "3,JOHN,SMITH,0,0,0,4,0,PAY ON ACCT.,P,99-99-1994,0,payment,payment date\r\n");
    EXPECT_EQ(csv.marked(), (Marked{1, 3}));
}

// The balance of a deleted account is still exported, and the deleted column tells it apart. A
// flag of one blank becomes an empty field.
TEST(Csv, AccountRowsSayWhichAreDeleted) {
    const std::string live = account_record(
        {"SMITH", "JOHN", "12 MAPLE DR", "SPRINGFIELD IL", "60003", "217 555 0103", " ", " 26"});
    // This record has both signs of a deletion, the star before the first name and DELETE as its
    // street. A later test has an account with the street alone, and that one counts as deleted
    // too.
    const std::string deleted = account_record(
        {"JONES", "*MAR", "DELETE", "SALEM, OR", "97301", "503 555 0199", "P", "-3.5"});
    std::string out;
    AccountsCsvWriter csv(out);
    csv.header();
    csv.add(1, live);
    csv.add(2, deleted);
    EXPECT_EQ(out,
              "record,last_name,first_name,street,city_state,zip,phone,flag,balance,deleted,"
              "unreadable\r\n"
              "1,SMITH,JOHN,12 MAPLE DR,SPRINGFIELD IL,60003,217 555 0103,,26,no,\r\n"
              "2,JONES,*MAR,DELETE,\"SALEM, OR\",97301,503 555 0199,P,-3.5,yes,\r\n");
    EXPECT_TRUE(csv.marked().empty());
}

// A text field that a spreadsheet would run as a formula is written with a
// leading apostrophe (then quoted, if it must be); the excel dialect also
// keeps the zeros of a text of digits, as the text formula ="02134".
TEST(Csv, TextsASpreadsheetWouldRunAreGuarded) {
    // The guard is put in first and the quoting applied to the result, so -5 OFF, NET gets its
    // apostrophe inside the quotes. The first character alone decides: =, +, - or @. In the excel
    // dialect 02134 becomes the formula =\"02134\", whose own quotes are then doubled like those
    // of any field.
    struct Case {
        // The excel form is used for digits that a spreadsheet would change: a zero in front of
        // other digits, or more than the 15 digits it keeps. A lone 0, a number of 15 digits and a
        // zip code with a dash are left as they are.
        const char* stored;
        const char* rfc4180;
        const char* excel;
    } cases[] = {
        {"=HYPERLINK(\"http://x.example\",\"PAY\")",
         "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"PAY\"\")\"",
         "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"PAY\"\")\""},
        {"=1+1", "'=1+1", "'=1+1"},
        {"+1 217 555", "'+1 217 555", "'+1 217 555"},
        {"-5 OFF, NET", "\"'-5 OFF, NET\"", "\"'-5 OFF, NET\""},
        {"-53.78", "'-53.78", "'-53.78"},
        {"@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
        {"=", "'=", "'="},
        // Not at the start, or after a blank: no spreadsheet runs it.
        {"A=B+C", "A=B+C", "A=B+C"},
        {" =1+1", " =1+1", " =1+1"},
        {"'QUOTED'", "'QUOTED'", "'QUOTED'"},
        // A tab or a carriage return never reaches the file raw: its glyph.
        {"\t=1", "\u25cb=1", "\u25cb=1"},
        {"\r=1", "\u266a=1", "\u266a=1"},
        // Digits that a spreadsheet would read as another number.
        {"02134", "02134", "\"=\"\"02134\"\"\""},
        {"00", "00", "\"=\"\"00\"\"\""},
        {"0", "0", "0"},
        {"60001", "60001", "60001"},
        {"123456789012345", "123456789012345", "123456789012345"},
        {"1234567890123456", "1234567890123456", "\"=\"\"1234567890123456\"\"\""},
        {"02134-1234", "02134-1234", "02134-1234"},
        {"M\x9aLLER", "M\u00dcLLER", "M\u00dcLLER"},
        {"", "", ""},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        // The call without a dialect must give the same as the one that names rfc4180, so the
        // plain form stays the default.
        EXPECT_EQ(csv_text(c.stored), c.rfc4180) << c.stored;
        EXPECT_EQ(csv_text(c.stored, CsvDialect::rfc4180), c.rfc4180) << c.stored;
        EXPECT_EQ(csv_text(c.stored, CsvDialect::excel), c.excel) << c.stored;
    }
}

// Every text column is guarded, every amount column holds the number alone:
// a credit of -53.78 is the number a spreadsheet adds up.
TEST(Csv, TextColumnsAreGuardedAndAmountColumnsStayNumbers) {
    // Here every text column starts with a character that calls for the guard, so a column that
    // was overlooked would stand out in the row.
    std::string accounts;
    AccountsCsvWriter csv(accounts);
    csv.add(1, account_record({"-SMITH", "@JOHN", "=HYPERLINK(\"http://x\")", "+SALEM, OR",
                               "-97301", "=2+2", "=", "-53.78"}));
    EXPECT_EQ(accounts,
              "1,'-SMITH,'@JOHN,\"'=HYPERLINK(\"\"http://x\"\")\",\"'+SALEM, OR\",'-97301,'=2+2,'=,"
              "-53.78,no,\r\n");
    std::string transactions;
    TransactionsCsvWriter rows(transactions);
    // The minus signs of the amounts and of the quantity must stay bare, or a spreadsheet would
    // take them for text. Delivery shows that minus zero is written as 0, and the payment of -1E2
    // that an exponent is written out, as -100.
    rows.add(7, transaction_record({.first = "+MARY",
                                    .last = "-JONES",
                                    .charge = "-53.78",
                                    .tax = " -2.5",
                                    .delivery = "-0",
                                    .payment = "-1E2",
                                    .quantity = "-1",
                                    .description = "-10% OFF =SUM(A1)",
                                    .status = "@",
                                    .date = "03-15-1994",
                                    .balance = "-53.78"}));
    EXPECT_EQ(transactions,
              "7,'+MARY,'-JONES,-53.78,-2.5,0,-100,-1,'-10% OFF =SUM(A1),'@,03-15-1994,-53.78,"
              "order,\r\n");
    EXPECT_TRUE(rows.marked().empty());
}

// The byte order mark is the first thing written, ahead of the header, so that a spreadsheet reads
// the file as UTF-8. Dates that can be read are turned into year, month and day; the others stay
// as stored, are guarded like text and mark the record.
TEST(Csv, TheExcelDialectHasAByteOrderMarkIsoDatesAndWholeZipCodes) {
    std::string accounts;
    CsvWriter<AccountRecord, CsvDialect::excel> names(accounts);
    names.header();
    // The zip code consists of digits and gets the formula form. The phone number also begins with
    // a zero but has blanks in it, which already make it text, so it is written plainly.
    names.add(1, account_record({"M\x9aLLER", "REN\x82", "12 ELM ST", "BOSTON, MA", "02134",
                                 "0617 555 01", " ", "-3.5"}));
    names.add(2, account_record(
                     {"=CMD", "JOHN", "DELETE", "SALEM, OR", "97301", "503 555 0199", "P", " 26"}));
    EXPECT_EQ(accounts,
              "\xEF\xBB\xBF"
              "record,last_name,first_name,street,city_state,zip,phone,flag,balance,deleted,"
              "unreadable\r\n"
              "1,M\u00dcLLER,REN\u00e9,12 ELM ST,\"BOSTON, MA\",\"=\"\"02134\"\"\",0617 555 "
              "01,,-3.5,no,\r\n"
              "2,'=CMD,JOHN,DELETE,\"SALEM, OR\",97301,503 555 0199,P,26,yes,\r\n");

    std::string transactions;
    CsvWriter<TransactionRecord, CsvDialect::excel> master(transactions);
    master.header();
    master.add(1, transaction_record({.first = "JOHN",
                                      .last = "SMITH",
                                      .charge = " 81.25",
                                      .description = "Bal. Brougt. Fwd.",
                                      .date = "12/31/1993",
                                      .balance = " 81.25"}));
    // Only names and date are given from here on, so the quantity of 1 and the description ROSES
    // in the rows below are the defaults of the record builder.
    master.add(2, transaction_record({.first = "JOHN", .last = "SMITH", .date = "03-15-1994"}));
    master.add(3, transaction_record({.first = "JOHN", .last = "SMITH", .date = "13-45-1994"}));
    // An unreadable date that begins with a minus sign: passing it through as stored must not
    // bypass the guard, hence the apostrophe before it in the row.
    master.add(4, transaction_record({.first = "JOHN", .last = "SMITH", .date = "-3-15-1994"}));
    EXPECT_EQ(transactions,
              "\xEF\xBB\xBF"
              "record,first_name,last_name,charge,tax,delivery,payment,quantity,description,"
              "status,date,balance,kind,unreadable\r\n"
              "1,JOHN,SMITH,81.25,0,0,0,1,Bal. Brougt. Fwd.,,1993-12-31,81.25,brought forward,\r\n"
              "2,JOHN,SMITH,0,0,0,0,1,ROSES,,1994-03-15,0,order,\r\n"
              "3,JOHN,SMITH,0,0,0,0,1,ROSES,,13-45-1994,0,order,date\r\n"
              "4,JOHN,SMITH,0,0,0,0,1,ROSES,,'-3-15-1994,0,order,date\r\n");
    EXPECT_EQ(master.marked(), (Marked{3, 4}));
}

// A description that begins with PAY makes a payment, even PAYSANNE BASKET with a charge. Upper
// and lower case count, so cleared in small letters is an order. An empty description leaves it to
// the amounts: with charge and payment both 0 the record is a cleared one, with a charge of 5 an
// order.
TEST(Kinds, TheDescriptionTellsTheKind) {
    struct Case {
        const char *charge, *payment, *description;
        Kind kind;
    } cases[] = {
        {" 5", "", "ROSES", Kind::order},
        {"", " 5", "PAY ON ACCT.", Kind::payment},
        {" 5", "", "PAYSANNE BASKET", Kind::payment},
        {" 5", "", "Bal. Brougt. Fwd.", Kind::brought_forward},
        {"0", "", "CLEARED ACCOUNT BALANCE", Kind::cleared},
        {"0", "0", "", Kind::cleared},
        {" 5", "", "", Kind::order},
        {" 5", "", "cleared", Kind::order},
    };
    for (const Case& c : cases) {
        // The values go by position: first name, last name, charge, tax, delivery, payment,
        // quantity, description, status, date, balance.
        const std::string record = transaction_record({"JOHN", "SMITH", c.charge, "", "", c.payment,
                                                       "", c.description, " ", "03-15-1994", "0"});
        EXPECT_EQ(kind_of(record), c.kind) << c.description;
    }
}

// ---------------------------------------------------------------------------
// The command

TEST(ExportArguments, FormatsOptionsAndUsageErrors) {
    using K = BatchCommand::Kind;
    // The defaults are what the command takes when an option is missing: the current folder,
    // standard output and plain CSV. An empty output stands for none given. Cases that end in a
    // usage error leave them alone, since nothing past the kind is compared for those.
    struct Case {
        std::vector<std::string> args;  // after "petalyx"
        K kind;
        Format format = Format::ledger;
        std::string data = ".";
        std::string output = "";
        CsvDialect dialect = CsvDialect::rfc4180;
    } cases[] = {
        {{"--export", "ledger"}, K::export_books},
        {{"--export", "csv-accounts"}, K::export_books, Format::csv_accounts},
        {{"--export", "csv-transactions", "--data", "shop", "--output", "m.csv"},
         K::export_books,
         Format::csv_transactions,
         "shop",
         "m.csv"},
        {{"--data=shop", "--output=j", "--export=ledger"},
         K::export_books,
         Format::ledger,
         "shop",
         "j"},
        {{"--export"}, K::usage_error},
        {{"--export", "xml"}, K::usage_error},
        {{"--export", "LEDGER"}, K::usage_error},
        {{"--export", "ledger", "csv-accounts"}, K::usage_error},
        {{"--export", "ledger", "--data"}, K::usage_error},
        {{"--export", "ledger", "--data="}, K::usage_error},
        {{"--export", "ledger", "--data", "a", "--data", "b"}, K::usage_error},
        {{"--export", "ledger", "--output", "a", "--output", "b"}, K::usage_error},
        {{"--export", "ledger", "--datafile", "a"}, K::usage_error},
        {{"--export", "ledger", "--verbose"}, K::usage_error},
        {{"--export", "csv-accounts", "--csv-dialect", "excel"},
         K::export_books,
         Format::csv_accounts,
         ".",
         "",
         CsvDialect::excel},
        {{"--csv-dialect=rfc4180", "--export", "csv-transactions"},
         K::export_books,
         Format::csv_transactions},
        {{"--export", "csv-accounts", "--csv-dialect", "EXCEL"}, K::usage_error},
        {{"--export", "csv-accounts", "--csv-dialect"}, K::usage_error},
        {{"--export", "ledger", "--csv-dialect", "excel"}, K::usage_error},
        {{"--check", "--csv-dialect", "excel"}, K::usage_error},
    };
    // Goes through the real option reader and then through the step that turns options into a
    // command, because a mistake may be noticed in either of them.
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        std::vector<const char*> argv{"petalyx"};
        // Only pointers are kept, so the argument strings must outlive the call; they belong to
        // the case, which lives as long as the table.
        for (const auto& a : c.args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const CommandLine line =
            read_options(static_cast<int>(argv.size()), argv.data(), petalyx_program(), out, err);
        BatchCommand command;
        // The options make a command only when the reader hands them on. If it has ended the
        // program itself, that counts as a usage error here, and its status is checked below.
        if (line.action == CommandLine::Action::own_option)
            command = batch_command_of(line.options);
        else
            command.kind = K::usage_error;
        EXPECT_EQ(command.kind, c.kind) << shown;
        if (c.kind != K::export_books) {
            // When the reader ended the program its status must be 2. When the mistake was found
            // later there is no status yet, and the 2 compared with itself lets the check pass.
            EXPECT_EQ(line.action == CommandLine::Action::exit ? line.status : 2, 2) << shown;
            // The reason is in the command if the second step refused, and on the error stream if
            // the reader did. One of the two must be filled.
            EXPECT_TRUE(!command.error.empty() || !err.str().empty()) << shown;
            continue;
        }
        EXPECT_EQ(command.export_options.format, c.format) << shown;
        EXPECT_EQ(command.export_options.data_dir, c.data) << shown;
        EXPECT_EQ(command.export_options.output.value_or(""), c.output) << shown;
        EXPECT_EQ(command.export_options.csv_dialect, c.dialect) << shown;
    }
    // The help names every format.
    const Streams help = run_petalyx_caught({"--export", "ledger", "-h"});
    EXPECT_EQ(help.status, 0);
    for (const char* format : {"ledger", "csv-accounts", "csv-transactions"})
        EXPECT_NE(help.out.find(format), std::string::npos) << format;
}

// The first argument of the callers is thus the value of --export. With no arguments the option
// stands alone, which is a usage error.
int run_export(std::vector<std::string> args) {
    args.insert(args.begin(), "--export");
    return run_petalyx(args);
}

Streams run_export_caught(std::vector<std::string> args) {
    args.insert(args.begin(), "--export");
    return run_petalyx_caught(args);
}

// The journal's head: its commodity and every account declared, the
// shop's and then the customers' in order.
std::string journal_head(const std::vector<std::string>& receivables) {
    // The shop's five accounts are declared whether or not an entry uses them. The receivables are
    // written in the order given, so a caller must pass them sorted, as the command does.
    std::string head =
        "; The shop's charge accounts, exported by PETALYX from MASTER.DAT: one entry per\n"
        "; transaction record in date order (the records of one date in file order),\n"
        "; its record number in parentheses. Amounts in dollars.\n\n"
        "commodity $\n\n"
        "account Assets:Cash\n"
        "account Equity:Opening Balances\n"
        "account Income:Delivery\n"
        "account Income:Sales\n"
        "account Liabilities:Sales Tax\n";
    for (const std::string& account : receivables) head += "account " + account + "\n";
    return head + "\n";
}

// The head for a shop with one customer. It calls posting's companion journal_head while the
// program starts, and needs the account name above to exist by then.
const std::string header = journal_head({smith});

// A plain order of one customer, used wherever a test is about files rather than amounts. It gives
// two postings, $10.00 and $-10.00.
const TransactionFields roses{.first = "JOHN",
                              .last = "SMITH",
                              .charge = " 10",
                              .tax = "0",
                              .delivery = "0",
                              .payment = "0",
                              .quantity = "1",
                              .description = "ROSES",
                              .date = "03-15-1994"};

TEST(ExportCommand, ReadsTheDataFilesAndWritesNothingThere) {
    TempDir data, out;
    // The tail is 7 bytes, fewer than a record: it is skipped with a warning and does not turn the
    // export into a failure.
    const std::string master = transaction_record(roses) + "PARTIAL";  // a damaged file's tail
    // The name is in lower case, while the program speaks of MASTER.DAT: the file has to be found
    // whatever the case of its name.
    data.write("master.dat", master);
    const std::string journal = header + "1994-03-15 (1) ROSES\n" + posting(smith, "$10.00") +
                                posting("Income:Sales", "$-10.00") + "\n";
    const std::string partial_warning =
        "petalyx --export: warning: master.dat ends in 7 bytes that are not a whole record; they "
        "are not exported\n";
    Streams run = run_export_caught(
        {"ledger", "--data", data.path().string(), "--output", (out / "shop.journal").string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, partial_warning);
    EXPECT_EQ(out.read("shop.journal"), journal);
    // Without --output the same bytes go to standard output. The warning stays on the error
    // stream, so it cannot end up inside a journal that is piped on.
    run = run_export_caught({"ledger", "--data", data.path().string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, journal);
    EXPECT_EQ(run.err, partial_warning);
    EXPECT_EQ(run_export({"csv-accounts", "--data", data.path().string(), "--output",
                          (out / "names.csv").string()}),
              0);
    EXPECT_EQ(out.read("names.csv"),
              "record,last_name,first_name,street,city_state,zip,phone,flag,balance,deleted,"
              "unreadable\r\n");
    // NAMES.DAT is missing: read as empty, not created.
    EXPECT_EQ(files_in(data.path()), std::set<std::string>{"master.dat"});
    EXPECT_EQ(data.read("master.dat"), master);
    EXPECT_EQ(files_in(out.path()), (std::set<std::string>{"names.csv", "shop.journal"}));
}

// A data file that is a link is read through it, as every program of the
// shop reads it.
// The export reads beside the terminals at work (a clerk at the menu), never
// while a job has the shop alone, and never where a transaction was cut
// off; it writes nothing there either way.
// The export writes the entries of a MASTER.DAT out of date order by date,
// the records of one date in file order, whether it moves a few records or
// has so many out of order that it writes them by dates: the entries are
// those of the records one by one, sorted.
TEST(ExportCommand, TheJournalIsInDateOrderHoweverFewRecordsAreInOrder) {
    // The expected journal is made by sorting the entries of a plain writer, so both ways of
    // ordering are held to one result. The first shop has 40 of 20000 records out of their place,
    // the second has all 80000 dated at random.
    struct Shop {
        const char* what;
        int records;
        int in_order_every;  // every n-th record dated at random, the rest day by day
    } shops[] = {{"a few out of order", 20000, 500}, {"most out of order", 80000, 1}};
    for (const Shop& shop : shops) {
        std::mt19937 random(1994);
        std::string master;
        for (int i = 0; i < shop.records; ++i) {
            // Days run from 0 to 335, which is twelve months of 28 days, so each of them is a date
            // that exists: day 0 is 01-01 and day 335 is 12-28. Records not dated at random climb
            // through the year with their place in the file.
            const int day = i % shop.in_order_every == 0 ? static_cast<int>(random() % 336)
                                                         : i * 336 / shop.records;
            char date[32];
            std::snprintf(date, sizeof date, "%02d-%02d-1994", 1 + day / 28, 1 + day % 28);
            TransactionFields t = roses;
            t.last = "SMITH" + std::to_string(i % 7);
            // Hits the records at index 5, 1002, 1999 and so on, which are numbers 6, 1003 and
            // 2000, as looked for at the end. Such a record takes the date of the one before it in
            // the file, so dates must be settled before anything is sorted.
            t.date = i % 997 == 5 ? "13-45-1994" : date;
            master += transaction_record(t);
        }
        std::string entries;
        JournalWriter one_by_one(entries);
        std::set<std::string> accounts;
        // Walks the bytes record by record; the number is the place in the file counted from 1,
        // and stays with the entry when it is moved.
        for (std::size_t at = 0; at < master.size(); at += TransactionRecord::size) {
            const std::string_view record(master.data() + at, TransactionRecord::size);
            one_by_one.add(static_cast<std::int64_t>(at / TransactionRecord::size + 1), record);
            // The set both drops repeated customers and sorts them, which is the order in which
            // the head declares the accounts.
            accounts.insert(receivable_account(TransactionRecord::last_name_field.of(record),
                                               TransactionRecord::first_name_field.of(record)));
        }
        std::vector<std::string> each;
        for (std::size_t at = 0; at < entries.size();) {
            // An entry ends at its first blank line, for there is none inside it. Both line ends
            // are taken along, so the pieces can be joined again without adding anything.
            const std::size_t end = entries.find("\n\n", at) + 2;
            each.push_back(entries.substr(at, end - at));
            at = end;
        }
        // The first ten characters are the date as year, month and day, which sorts as text just
        // as it does by time. The sort must be a stable one: comparing dates alone says nothing
        // about two records of one day, and those have to stay in file order.
        std::stable_sort(each.begin(), each.end(), [](const std::string& a, const std::string& b) {
            return a.compare(0, 10, b, 0, 10) < 0;
        });
        std::string expected = journal_head({accounts.begin(), accounts.end()});
        for (const std::string& entry : each) expected += entry;

        TempDir data, out;
        data.write("MASTER.DAT", master);
        const Streams run = run_export_caught(
            {"ledger", "--data", data.path().string(), "--output", (out / "j").string()});
        EXPECT_EQ(run.status, 0) << shop.what << ": " << run.err;
        // Compared as a truth value, because EXPECT_EQ would print two journals of several
        // megabytes when they differ.
        EXPECT_TRUE(out.read("j") == expected) << shop.what;
        EXPECT_NE(run.err.find("marked: 6, 1003, 2000"), std::string::npos)
            << shop.what << ": " << run.err;
    }
}

// Goes through three states of one folder in turn: locked by a job alone, shared with a terminal,
// and left with the journal of a transaction that was cut off. In the first and the last the
// export must end with 1 and write nothing to standard output.
TEST(ExportCommand, ReadsBesideTheTerminalsButWaitsForAJobAloneAndACutOffTransaction) {
    TempDir data;
    data.write("MASTER.DAT", transaction_record(roses));
    // ASSERT, since without the lock in hand the refusal expected next would have no cause. The
    // text passed here is what the export has to repeat, so that the clerk learns who holds the
    // folder.
    ASSERT_EQ(
        try_lock_data_folder(data.path(), "PETALYX statement run, process 1", FolderUse::alone)
            .state,
        LockAttempt::State::held);
    Streams run = run_export_caught({"ledger", "--data", data.path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("the data folder is in use (PETALYX statement run, process 1)"),
              std::string::npos)
        << run.err;

    // The run over, the clerk back at the menu: the export reads.
    share_folder_again();
    run = run_export_caught({"ledger", "--data", data.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ROSES"), std::string::npos) << run.out;
    // Given up before the journal is planted, so that the refusal that follows can come from the
    // journal alone.
    release_data_folder();

    // The content is no real journal; that the file is there is enough to stop the export. Reading
    // on could show a transaction half written.
    data.write("PETALYX.JNL", "a journal left by a kill");
    run = run_export_caught({"ledger", "--data", data.path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("a transaction was cut off"), std::string::npos) << run.err;
    // The export neither plays the journal back nor removes it. PETALYX.LCK comes from the locking
    // above: the other tests show that an export by itself leaves no such file.
    EXPECT_EQ(files_in(data.path()),
              (std::set<std::string>{"MASTER.DAT", "PETALYX.JNL", "PETALYX.LCK"}));
    EXPECT_EQ(data.read("MASTER.DAT"), transaction_record(roses));
}

TEST(ExportCommand, ADataFileLinkIsReadThroughIt) {
    TempDir data, elsewhere;
    elsewhere.write("master.copy", transaction_record(roses));
    // The target has another name and lies in another folder, so the records can be found through
    // the link alone.
    std::filesystem::create_symlink(elsewhere / "master.copy", data / "MASTER.DAT");
    const Streams run = run_export_caught({"ledger", "--data", data.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, header + "1994-03-15 (1) ROSES\n" + posting(smith, "$10.00") +
                           posting("Income:Sales", "$-10.00") + "\n");
}

// Both cases have an entry called MASTER.DAT that is not a file. They must not be treated like a
// missing one, which reads as empty: that would replace the last good export by an empty journal.
TEST(ExportCommand, ADataFileThatCannotBeReadIsNamedAndNothingIsWritten) {
    struct Case {
        const char* what;
        void (*make)(const TempDir& data);
        const char* error;
    } cases[] = {
        {"a folder",
         [](const TempDir& data) { std::filesystem::create_directory(data / "MASTER.DAT"); },
         "petalyx --export: Cannot open MASTER.DAT: Is a directory\n"},
        {"a pipe, which must not hang the export",
         [](const TempDir& data) { ::mkfifo((data / "MASTER.DAT").c_str(), 0644); },
         "petalyx --export: Cannot open MASTER.DAT: not a regular file\n"},
    };
    for (const Case& c : cases) {
        TempDir data, out;
        c.make(data);
        out.write("shop.journal", "the last good export\n");
        const Streams run = run_export_caught({"ledger", "--data", data.path().string(), "--output",
                                               (out / "shop.journal").string()});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.err, c.error) << c.what;
        EXPECT_EQ(out.read("shop.journal"), "the last good export\n") << c.what;
        // Neither a temporary file nor a second output may appear, which shows that the input is
        // opened before the output is begun.
        EXPECT_EQ(files_in(out.path()), std::set<std::string>{"shop.journal"}) << c.what;
        EXPECT_EQ(files_in(data.path()), std::set<std::string>{"MASTER.DAT"}) << c.what;
    }
}

TEST(ExportCommand, RefusesToWriteOverTheShopsFiles) {
    TempDir data;
    data.write("MASTER.DAT", transaction_record(roses));
    // The second name is in lower case so that the list below meets a file of the same letters in
    // another case, which must count as the same.
    data.write("names.dat", "");
    // Every file of the folder's names table, the journal of a transaction
    // being written among them.
    for (const char* name : {"MASTER.DAT", "master.dat", "NAMES.DAT", "Config.Dat", "PETALYX.JNL",
                             "petalyx.log", "Names2.dat", "MASTER.OLD", "PETALYX.INI"}) {
        // Several of these names are not in the folder at all. They are refused all the same, so
        // the check goes by name and not by what exists. The status is 2, as for other bad
        // arguments.
        EXPECT_EQ(run_export({"ledger", "--data", data.path().string(), "--output",
                              (data / name).string()}),
                  2)
            << name;
    }
    // Nor through a link, which the output replaces at the file it names.
    TempDir out;
    // The link lies outside the data folder under a harmless name, so the refusal needs the path
    // that the link leads to.
    std::filesystem::create_symlink(data / "MASTER.DAT", out / "shop.journal");
    EXPECT_EQ(run_export({"ledger", "--data", data.path().string(), "--output",
                          (out / "shop.journal").string()}),
              2);
    EXPECT_EQ(data.read("MASTER.DAT"), transaction_record(roses));
    // Nothing was added either: no refused run may leave a file under one of the names it was
    // given.
    EXPECT_EQ(files_in(data.path()), (std::set<std::string>{"MASTER.DAT", "names.dat"}));
}

// The file the printer setting appends the shop's printouts to is kept as
// well, by whatever name or link the output reaches it; a file beside it is not.
TEST(ExportCommand, RefusesToWriteOverThePrintersFile) {
    // A status of 2 means refused and 0 means exported. A name without a folder in the printer
    // setting is taken from the data folder, which is why JOURNAL.TXT there is the file kept.
    struct Case {
        std::string what;
        std::string printer;  // PETALYX.INI's printer, {elsewhere} for the other folder
        std::string output;   // the output, {data} or {elsewhere} for the folders
        int status;
    } cases[] = {
        {"a file in the data folder", "file:JOURNAL.TXT", "{data}/JOURNAL.TXT", 2},
        {"not made yet", "file:LATER.TXT", "{data}/LATER.TXT", 2},
        {"in a folder of the data folder", "file:paper/shop.prn", "{data}/paper/../paper/shop.prn",
         2},
        {"named with its whole path", "file:{elsewhere}/shop.prn", "{elsewhere}/shop.prn", 2},
        {"through a link", "file:JOURNAL.TXT", "{elsewhere}/link", 2},
        {"a file beside it", "file:JOURNAL.TXT", "{data}/ledger.journal", 0},
        {"another destination", "cups:SHOP", "{data}/JOURNAL.TXT", 0},
    };
    for (const Case& c : cases) {
        TempDir data, elsewhere;
        // Puts the real folders in place of the marks, which is only possible once the temporary
        // folders exist. Text without a mark comes back unchanged, as for the printer cups:SHOP.
        auto place = [&](std::string text) {
            for (auto [mark, dir] :
                 {std::pair{std::string("{data}"), data.path().string()},
                  std::pair{std::string("{elsewhere}"), elsewhere.path().string()}})
                for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
                    text.replace(at, mark.size(), dir);
            return text;
        };
        // The same files are laid out for each case, so the setting and the output alone decide
        // the outcome. LATER.TXT is the one target that is not made, to show that a printer file
        // is kept before its first printout.
        data.write("MASTER.DAT", transaction_record(roses));
        data.write("PETALYX.INI", "printer = " + place(c.printer) + "\n");
        std::filesystem::create_directory(data / "paper");
        data.write("JOURNAL.TXT", "the printouts\n");
        data.write("paper/shop.prn", "the printouts\n");
        elsewhere.write("shop.prn", "the printouts\n");
        std::filesystem::create_symlink(data / "JOURNAL.TXT", elsewhere / "link");

        const Streams run = run_export_caught(
            {"ledger", "--data", data.path().string(), "--output", place(c.output)});
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        // A refusal must leave the printouts as they were. In the last case JOURNAL.TXT is no
        // printer file, and so it is expected to be replaced by the journal.
        if (c.status == 2) {
            EXPECT_NE(run.err.find("is one of the shop's files"), std::string::npos) << c.what;
            EXPECT_EQ(data.read("JOURNAL.TXT"), "the printouts\n") << c.what;
            EXPECT_EQ(data.read("paper/shop.prn"), "the printouts\n") << c.what;
            EXPECT_EQ(elsewhere.read("shop.prn"), "the printouts\n") << c.what;
            EXPECT_FALSE(std::filesystem::exists(data / "LATER.TXT")) << c.what;
        } else {
            // Both accepted cases write into the data folder, so the last part of the path is
            // enough to read the result back from there.
            EXPECT_NE(
                data.read(std::filesystem::path(place(c.output)).filename().string()).find("ROSES"),
                std::string::npos)
                << c.what;
        }
    }
}

// An output that is a link to anything but a file (a device, a FIFO, a
// folder, a socket, nothing) is refused before anything is written.
TEST(ExportCommand, AnOutputLinkedToAnythingButAFileIsRefused) {
    for (const OddTargetCase& c : odd_targets()) {
        TempDir data, out, elsewhere;
        data.write("MASTER.DAT", transaction_record(roses));
        // ASSERT, because without the link in place the export would simply succeed and the checks
        // below would blame the wrong thing.
        ASSERT_TRUE(plant_link_to(c.kind, out / "shop.journal", elsewhere.path())) << c.what;
        Streams run = run_export_caught({"ledger", "--data", data.path().string(), "--output",
                                         (out / "shop.journal").string()});
        // The status is 1 and not the 2 of the shop's own files: the arguments are well formed,
        // and it is the file system that has no file to replace there.
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(std::string("Cannot replace shop.journal: ") + c.refusal),
                  std::string::npos)
            << c.what << run.err;
        EXPECT_TRUE(target_untouched(c.kind, elsewhere.path())) << c.what;
        // Replacing the link itself by a regular file would also leave the target untouched, so
        // the link is checked on its own.
        EXPECT_TRUE(std::filesystem::is_symlink(out / "shop.journal")) << c.what;
    }
}

TEST(ExportCommand, BadArgumentsAndAMissingFolder) {
    EXPECT_EQ(run_export({}), 2);
    EXPECT_EQ(run_export({"xml"}), 2);
    EXPECT_EQ(run_export({"ledger", "--colour"}), 2);
    TempDir data;
    // A folder that is not there is a failure of the run, status 1, while the calls above are
    // mistakes in the arguments, status 2. The folder must not be created on the way.
    EXPECT_EQ(run_export({"ledger", "--data", (data / "NOT-THERE").string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(data / "NOT-THERE"));
}

// The file system's own refusal, a write cut short inside it, beside the
// seam's failures and kills below.
// Runs the export in a child whose files may not grow past `limit` bytes.
// SIGXFSZ ignored: the write fails; default: the child is killed at that
// write. Returns the exit status, or 100 + the signal.
int export_past_size_limit(const std::vector<std::string>& args, rlim_t limit, bool killed) {
    // The limit is set in a child because a lowered hard limit cannot be raised again by an
    // ordinary process, and because one of the two outcomes is the death of the process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        rlimit rl{limit, limit};
        // Ends with 10, which is none of the export's own statuses, so a limit that could not be
        // set is not taken for a failed export. The child leaves by _exit to skip the exit
        // handlers and buffers it has copied from the test program.
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(10);
        ::_exit(run_export(args));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The 100 keeps signals apart from exit statuses, so one number tells the caller which of the
    // two it was.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ExportCommand, AFailedExportLeavesTheOldOutputWhole) {
    TempDir data, out;
    // An entry takes about 136 bytes, so 8000 of them make some 1.09 million. That is more than
    // the largest limit below, 1048576 + 4096 = 1052672, which therefore stops the export within
    // the second piece.
    std::string master;
    // A journal written in 2 pieces.
    for (int i = 0; i < 8000; ++i) master += transaction_record(roses);
    data.write("MASTER.DAT", master);
    const std::vector<std::string> args = {"ledger", "--data", data.path().string(), "--output",
                                           (out / "shop.journal").string()};
    out.write("shop.journal", "the last good export\n");
    // Refused, or killed, at the first and at the second write.
    for (rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{(1 << 20) + 4096}}) {
        // With the signal ignored the write returns an error, and the export still has the chance
        // to remove its temporary file: the folder must hold the old output alone.
        EXPECT_EQ(export_past_size_limit(args, limit, false), 1) << limit;
        EXPECT_EQ(out.read("shop.journal"), "the last good export\n") << limit;
        EXPECT_EQ(files_in(out.path()), std::set<std::string>{"shop.journal"}) << limit;

        EXPECT_EQ(export_past_size_limit(args, limit, true), 100 + SIGXFSZ) << limit;
        EXPECT_EQ(out.read("shop.journal"), "the last good export\n") << limit;
        // A killed export cannot take its temporary file away; it is all it leaves.
        for (const std::string& name : files_in(out.path())) {
            if (name == "shop.journal") continue;
            EXPECT_TRUE(name.starts_with("shop.journal.") && name.ends_with(".tmp")) << name;
            // Removed here so that the next limit begins with a clean folder, whose content is
            // compared exactly.
            std::filesystem::remove(out / name);
        }
    }
    EXPECT_EQ(data.read("MASTER.DAT"), master);
    // Without a limit the same arguments succeed, so the failures above came from the limit and
    // not from the set-up.
    EXPECT_EQ(run_export(args), 0);
    EXPECT_EQ(out.read("shop.journal").substr(0, header.size()), header);
}

// ---------------------------------------------------------------------------
// Killed or failing at each file operation of the output

struct OutputCase {
    // The value given to --export; the output below is a plain file name, which OutputRun places
    // in its own folder.
    const char* format;
    const char* output;
    int writes;  // of the output; then its flush, the rename and the folder's flush
};
// The journal stays first, because the test of standard output takes it by its index. The counts
// of writes hold for the data that OutputRun makes; more records there would change them.
const OutputCase output_cases[] = {{"ledger", "shop.journal", 2},
                                   {"csv-accounts", "names.csv", 1},
                                   {"csv-transactions", "master.csv", 1}};

const std::string old_output = "the last good export\n";

// A shop whose journal goes out in two writes, an earlier export's output
// beside it, and the arguments that export one format there again.
struct OutputRun {
    // The folders belong to the object and the arguments hold their paths, so a run must live as
    // long as any job made from it.
    TempDir data, out;
    std::string master, names;
    std::vector<std::string> args;

    explicit OutputRun(const OutputCase& c) {
        // As many records as it takes for the journal to need a second write, while the CSV of the
        // same records still goes out in one.
        for (int i = 0; i < 8000; ++i) master += transaction_record(roses);
        names = account_record({"SMITH", "JOHN", "12 MAPLE DR", "SPRINGFIELD IL", "60003",
                                "217 555 0103", " ", " 10"});
        data.write("MASTER.DAT", master);
        data.write("NAMES.DAT", names);
        out.write(c.output, old_output);
        // The first three arguments are the format and the data folder and the last two the
        // output. The test of standard output relies on that order to cut the output off.
        args = {c.format, "--data", data.path().string(), "--output", (out / c.output).string()};
    }

    // Compares the list of files as well as the bytes, so a lock or a temporary file left among
    // the shop's data would show.
    void expect_data_untouched(const std::string& what) const {
        EXPECT_EQ(files_in(data.path()), (std::set<std::string>{"MASTER.DAT", "NAMES.DAT"}))
            << what;
        EXPECT_EQ(data.read("MASTER.DAT"), master) << what;
        EXPECT_EQ(data.read("NAMES.DAT"), names) << what;
    }

    // The files beside the output other than itself.
    std::set<std::string> left_beside(const OutputCase& c) const {
        // A local set that hides the member of the same name, which holds the account record.
        std::set<std::string> names = files_in(out.path());
        names.erase(c.output);
        return names;
    }
};

// Which output a file is, told briefly: a journal is megabytes long.
std::string which_output(const std::string& bytes, const std::string& new_output) {
    // The old output is asked for first, so the two must differ for the answer to mean anything.
    // What is neither of them, such as a half-written journal, is told by its size.
    if (bytes == old_output) return "old";
    if (bytes == new_output) return "new";
    return "neither, " + std::to_string(bytes.size()) + " bytes";
}

// The output of an export that ran to its end.
std::string complete_output(const OutputCase& c) {
    // Made in folders of its own that are gone afterwards. It can be compared with the other runs
    // because the output depends on the records and not on where they lie.
    OutputRun run(c);
    EXPECT_EQ(run_export(run.args), 0) << c.format;
    return run.out.read(c.output);
}

// For the journal there are five operations: two writes, the flush, the rename and the flush of
// the folder. The kill comes before the operation it is set to, so a run killed at 4 still has the
// old output, and one killed at 5 has the new one.
TEST(ExportCrash, KilledAtEachFileOperationTheOutputIsTheOldOneOrTheNewOne) {
    for (const OutputCase& c : output_cases) {
        const std::string new_output = complete_output(c);
        // If both were equal, the brief answers old and new would no longer tell whether the
        // rename had happened.
        ASSERT_NE(new_output, old_output);
        // The inner function holds a reference to the run and no copy. Given a temporary, as in
        // the count below, it may be called within that same expression and not later.
        auto job = [&](const OutputRun& run) { return [&] { run_export(run.args); }; };
        const int operations = count_file_operations(job(OutputRun(c)));
        // Three more than the writes: flush, rename, folder flush. Should this count change, the
        // places at which the tests below expect the rename have to change too.
        EXPECT_EQ(operations, c.writes + 3) << c.format;
        // Goes one past the last operation, where nothing is left to kill and the export must run
        // to its end.
        for (int n = 1; n <= operations + 1; ++n) {
            const std::string what = std::string(c.format) + " killed at " + std::to_string(n);
            OutputRun run(c);
            const CrashRun crash = run_killed_at(n, job(run));
            EXPECT_EQ(crash.killed, n <= operations) << what;
            // The rename (the last operation but one) makes the output new.
            EXPECT_EQ(which_output(run.out.read(c.output), new_output),
                      n >= operations ? "new" : "old")
                << what;
            run.expect_data_untouched(what);
            // A killed export cannot take its temporary file away; it is all it leaves.
            for (const std::string& name : run.left_beside(c)) {
                // Once the rename is done the temporary file has become the output, so a kill at
                // the last operation leaves nothing beside it.
                EXPECT_LT(n, operations) << what << ": " << name;
                EXPECT_TRUE(name.starts_with(std::string(c.output) + ".") && name.ends_with(".tmp"))
                    << what << ": " << name;
            }
        }
    }
}

// What a killed export left beside its output goes with the next export to
// it; the temporary file of an export still running, and one of another
// output, stay.
TEST(ExportCrash, TheNextExportRemovesWhatAKilledOneLeft) {
    for (const OutputCase& c : output_cases) {
        const std::string new_output = complete_output(c);
        auto job = [&](const OutputRun& run) { return [&] { run_export(run.args); }; };
        const int operations = count_file_operations(job(OutputRun(c)));
        // Stops before the last operation, since a run killed there has already renamed its
        // temporary file and leaves nothing to remove.
        for (int n = 1; n < operations; ++n) {
            const std::string what = std::string(c.format) + " killed at " + std::to_string(n);
            OutputRun run(c);
            ASSERT_TRUE(run_killed_at(n, job(run)).killed) << what;
            const std::set<std::string> left = run.left_beside(c);
            // Exactly one, so that the first element taken below is the file meant.
            ASSERT_EQ(left.size(), 1u) << what;
            // ".PID-N.tmp" of the killed export, whose process is gone.
            const std::string suffix = left.begin()->substr(std::string(c.output).size());
            // Has the same dead process in its name but belongs to another output, so it must be
            // left alone by an export to this one.
            const std::string other = "other.csv" + suffix;
            // Carries the number of the test program itself, a process that is certainly running,
            // so the file must count as in use.
            const std::string live =
                std::string(c.output) + "." + std::to_string(::getpid()) + "-999.tmp";
            run.out.write(other, "another output's");
            run.out.write(live, "an export still running");
            // The removal is the next export's first file operation: killed
            // there the output is the old one; failing there, the export
            // goes on and the name waits for the one after.
            const auto next = [&] { run_export(run.args); };
            ASSERT_TRUE(run_killed_at(1, next).killed) << what;
            EXPECT_EQ(which_output(run.out.read(c.output), new_output), "old") << what;
            Streams failed;
            // Failing to clean up must not cost the shop its export: the status stays 0 and the
            // old temporary file is still there afterwards, beside the two planted ones.
            run_failing_at(1, EIO, [&] { failed = run_export_caught(run.args); });
            EXPECT_EQ(failed.status, 0) << what;
            EXPECT_EQ(run.left_beside(c), (std::set<std::string>{*left.begin(), live, other}))
                << what;
            // With nothing in the way, this run removes the leftover and keeps the two others,
            // which shows that the failed attempt had not made it lasting.
            EXPECT_EQ(run_export(run.args), 0) << what;
            EXPECT_EQ(run.left_beside(c), (std::set<std::string>{live, other})) << what;
            EXPECT_EQ(which_output(run.out.read(c.output), new_output), "new") << what;
        }
    }
}

TEST(ExportFailure, AFailingFileOperationEndsTheExportWithItsReason) {
    for (const OutputCase& c : output_cases) {
        const std::string new_output = complete_output(c);
        // Taken from the table and not counted again; the test of kills checks that this sum is
        // the number of operations.
        const int operations = c.writes + 3;
        for (int n = 1; n <= operations; ++n) {
            for (int err : {ENOSPC, EIO}) {
                const std::string what = std::string(c.format) + " failing at " +
                                         std::to_string(n) + " with " + reason_of(err);
                OutputRun run(c);
                Streams streams;
                // The streams are caught inside the job, so the message and status belong to the
                // very run whose operation failed.
                run_failing_at(n, err, [&] { streams = run_export_caught(run.args); });
                EXPECT_EQ(streams.status, 1) << what;
                // The rename is the last operation but one and has its own wording, since by then
                // all was written and only the exchange failed. The flushes are reported as failed
                // writes.
                const bool rename = n == operations - 1;
                EXPECT_EQ(streams.err, std::string("petalyx --export: ") +
                                           (rename ? "Cannot replace " : "Cannot write ") +
                                           c.output + ": " + reason_of(err) + "\n")
                    << what;
                // Only a failing flush of the folder comes after the rename.
                EXPECT_EQ(which_output(run.out.read(c.output), new_output),
                          n == operations ? "new" : "old")
                    << what;
                // Unlike a killed export, one that meets an error is still running and has to take
                // its temporary file away itself.
                EXPECT_TRUE(run.left_beside(c).empty()) << what << ": a temporary file was left";
                run.expect_data_untouched(what);
            }
        }
    }
}

// Standard output cannot be replaced whole; a failing write of it still
// ends the export with exit 1 and its reason.
TEST(ExportFailure, AFailingWriteOfStandardOutputIsReported) {
    const OutputCase& ledger = output_cases[0];
    OutputRun run(ledger);
    // Keeps the format and the data folder and drops --output with its path, so the journal goes
    // to standard output.
    const std::vector<std::string> args(run.args.begin(), run.args.begin() + 3);
    // Caught here too, so that the journal of a megabyte does not run through the output of the
    // tests.
    const int operations = count_file_operations([&] { run_export_caught(args); });
    // Only the writes are left: there is no temporary file to flush or rename and no folder to
    // flush.
    EXPECT_EQ(operations, ledger.writes);
    for (int n = 1; n <= operations; ++n) {
        Streams streams;
        run_failing_at(n, EIO, [&] { streams = run_export_caught(args); });
        EXPECT_EQ(streams.status, 1) << n;
        EXPECT_EQ(streams.err,
                  "petalyx --export: Cannot write standard output: " + reason_of(EIO) + "\n")
            << n;
    }
    run.expect_data_untouched("standard output");
}

}  // namespace
}  // namespace px
