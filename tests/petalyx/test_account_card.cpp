// The account card, payments on account and orders: what the screens show
// and the records written, byte for byte.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/handlers.h"
#include "petalyx/menus.h"
#include "store/journal.h"
#include "support/crash.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

// Input records of the shop. Record 1 is another customer, so the account
// rewritten is record 2 of NAMES.DAT.
const std::string jones_account = account_record(
    {"JONES", "MARY", "4 ELM ST", "SPRINGFIELD IL", "60001", "217 555 0101", " ", " 5"});
const std::string jones_order = transaction_record(
    {"MARY", "JONES", " 5", " .25", "         0", " 0", " 1", "DAISIES", " ", "01-02-1994", " 5"});

std::string smith_account(std::string flag, std::string street, std::string city) {
    return account_record({"SMITH", "JOHN", street, city, "60003", "217 555 0103", flag, " 30"});
}

// The customer's earlier order that makes the card balance.
std::string smith_order(std::string charge) {
    return transaction_record({"JOHN", "SMITH", charge, " 0", "         0", " 0", " 1", "ROSES",
                               " ", "01-02-1994", charge});
}

// SMITH JOHN's account record as rewritten: only flag and balance change.
std::string smith_rewritten(std::string flag, std::string balance) {
    return account_record(
        {"SMITH", "JOHN", "12 MAPLE DR", "SPRINGFIELD IL", "60003", "217 555 0103", flag, balance});
}

// A transaction of JOHN SMITH's written today.
std::string smith_today(std::string charge, std::string tax, std::string delivery,
                        std::string payment, std::string quantity, std::string description,
                        std::string status, std::string balance) {
    return transaction_record({"JOHN", "SMITH", charge, tax, delivery, payment, quantity,
                               description, status, "03-15-1994", balance});
}

// Raises the failure of a full disk: no file of this process may grow past
// `bytes` until the guard ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

// The shop with SMITH JOHN's account and one order of `card_charge` on the
// card; the lookup of his names is typed.
struct CardShop : Shop {
    std::string names, master;

    explicit CardShop(const std::string& card_charge, const std::string& flag = " ",
                      const std::string& street = "12 MAPLE DR",
                      const std::string& city = "SPRINGFIELD IL") {
        names = jones_account + smith_account(flag, street, city);
        master = jones_order + smith_order(card_charge);
        dir.write("NAMES.DAT", names);
        dir.write("MASTER.DAT", master);
        fake.line("SMITH").line("JOHN");
    }
    CardShop& lines(const std::vector<std::string>& answers) {
        Shop::lines(answers);
        return *this;
    }
    CardShop& keys(std::string_view k) {
        fake.type(k);
        return *this;
    }
    RunResult run(Step stop_before = enter_main_menu) {
        return Shop::run(lookup_account, stop_before);
    }
};

constexpr auto stopped = RunResult::End::stopped;
constexpr auto used_up = RunResult::End::script_used_up;

TEST(AccountCard, ShowsTheAccountAndItsTotals) {
    CardShop shop("100", "X");
    ASSERT_EQ(shop.run().end, used_up);  // waits at the card
    EXPECT_TRUE(same_screen(shop.fake.screen(), "account_card"));
}

TEST(AccountCard, ZipCodeCoversTheEndOfALongCityAndOnlyXIsFlagged) {
    CardShop shop("100", "P", "12 MAPLE DR", "SPRINGFIELD HEIGHTS IL");
    ASSERT_EQ(shop.run().end, used_up);
    EXPECT_EQ(shop.at(7, 5, 53), "CITY, STATE ,ZIP --   SPRINGFIELD HEIG---  60003     ");
    EXPECT_EQ(shop.at(2, 60, 15), std::string(15, ' '));
    EXPECT_EQ(shop.at(11, 5, 23), "ACCOUNT FLAG   ----   P");
}

TEST(AccountCard, DeletedAccountShowsItsTotalsButNoBalance) {
    CardShop shop("100", " ", "DELETE");
    ASSERT_EQ(shop.run().end, used_up);
    EXPECT_EQ(shop.at(18, 35, 40), "TO DATE ACCT. CHARGES -----   $   100.00");
    EXPECT_EQ(shop.at(22, 35, 40), "TO DATE BALANCE OF ACCT. --   $     0.00");

    // An order on it starts from that balance of 0.
    CardShop order("100", " ", "DELETE");
    order.keys("TO").lines({"1", "VASE", "N", "5", "0", "0"}).keys("YN");
    ASSERT_EQ(order.run().end, stopped);
    EXPECT_EQ(order.dir.read("MASTER.DAT"),
              order.master +
                  smith_today(" 5.25", " .25", "         0", " 0", " 1", "VASE", " ", " 5.25"));
}

TEST(AccountCard, TransactionChoiceClearsTheLowerBox) {
    CardShop shop("100");
    shop.keys("T");
    ASSERT_EQ(shop.run().end, used_up);  // waits at the choice
    EXPECT_EQ(shop.at(14, 24, 34), " ENTER -- PAYMENT=(P) / ORDER=(O) ");
    EXPECT_EQ(shop.fg(14, 24), 10);
    for (int row = 16; row <= 23; ++row) EXPECT_EQ(shop.at(row, 4, 74), std::string(74, ' '));
    EXPECT_EQ(shop.fake.row(18), "║" + std::string(77, ' ') + "║");
}

// Everything that leaves the card without writing a record.
TEST(AccountCard, NothingIsWrittenWithoutAConfirmedTransaction) {
    struct Case {
        const char* what;
        const char* choice;              // keys at the card and the choice
        std::vector<std::string> lines;  // answers after the choice
        const char* keys;                // keys after the answers
    };
    const std::vector<std::string> order = {"3", "ROSES", "N", "10", "0", "4"};
    const Case cases[] = {
        {"Enter at the card", "\r", {}, ""},
        {"lower-case t at the card", "t", {}, ""},
        {"lower-case p at the choice", "Tp", {}, ""},
        {"payment of 0", "TP", {"0"}, ""},
        {"payment that is no number", "TP", {"ABC"}, ""},
        {"payment below half a cent", "TP", {".004"}, ""},
        {"order costing 0", "TO", {"3", "ROSES", "N", "0", "0", "0"}, ""},
        {"FTD order of quantity 0", "TO", {"0", "ROSES", "Y", "10", "5"}, ""},
        {"order not confirmed", "TO", order, "N"},
        {"lower-case n", "TO", order, "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardShop shop("50");
        shop.keys(c.choice).lines(c.lines).keys(c.keys);
        std::vector<SeenOp> ops;
        record_file_operations(ops, [&] { EXPECT_EQ(shop.run().end, stopped); });
        EXPECT_EQ(shop.fake.keys_left(), 0u);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), shop.master);
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), shop.names);
        // Files that were only read are not flushed either.
        for (const SeenOp& op : ops) EXPECT_EQ(op.op, FileOp::read) << op.file;
    }
}

// A confirmed transaction is on disk before the screen moves on: by the
// next key wait (the order's "another?") or the main menu (the payment's)
// both records are written and flushed.
TEST(Order, AConfirmedTransactionIsOnDiskBeforeTheScreenMovesOn) {
    for (const char* kind : {"order", "payment"}) {
        SCOPED_TRACE(kind);
        CardShop shop("50");
        if (std::string(kind) == "order")
            shop.keys("TO").lines({"3", "ROSES", "N", "10", "0", "4"}).keys("Y");
        else
            shop.keys("TP").lines({"20"});
        std::vector<SeenOp> ops, at_next_wait;
        const int waits_before = static_cast<int>(shop.fake.keys_left()) + 1;
        shop.fake.on_wait = [&](int wait) {
            if (wait == waits_before) at_next_wait = ops;
        };
        bool waited = false;
        record_file_operations(ops, [&] { waited = shop.run().end == used_up; });
        // A payment goes straight to the main menu, where the run stops.
        if (!waited) at_next_wait = ops;
        auto has = [&](FileOp op, const char* file) {
            return std::find(at_next_wait.begin(), at_next_wait.end(), SeenOp{op, file}) !=
                   at_next_wait.end();
        };
        EXPECT_TRUE(has(FileOp::write, "MASTER.DAT") && has(FileOp::flush, "MASTER.DAT"));
        EXPECT_TRUE(has(FileOp::write, "NAMES.DAT") && has(FileOp::flush, "NAMES.DAT"));
    }
}

TEST(Order, ConfirmationAsksAgainForKeysOutsideNToY) {
    for (const std::string& first :
         {std::string("y"), std::string("M"), std::string("Z"), std::string("\r"), key::up}) {
        SCOPED_TRACE(first);
        CardShop shop("50");
        shop.keys("TO").lines({"3", "ROSES", "N", "10", "0", "4"});
        shop.fake.press(first).type("YN");
        EXPECT_EQ(shop.run().end, stopped);
        EXPECT_EQ(shop.fake.keys_left(), 0u);
        EXPECT_EQ(shop.dir.read("MASTER.DAT").size(), shop.master.size() + 132);
    }
}

TEST(Payment, WritesThePaymentAndTheNewBalance) {
    struct Case {
        const char* card;  // the card balance
        const char* flag;
        const char* amount;
        // Expected fields of the appended record.
        const char* charge_tax_delivery;  // each of the three
        const char* payment;
        const char* status;
        const char* balance;
        const char* flag_after;
        const char* paid_shown;  // "PAID ON ACCOUNT $" figure
        const char* shown;       // "New Balance = " figure
    };
    const Case cases[] = {
        {"100", " ", "40", "0         ", " 40       ", "P", " 60       ", "P", "    40.00",
         "   60.00"},
        {"100", " ", "100", "0         ", " 100      ", "N", "0         ", " ", "   100.00",
         "    0.00"},
        // Paid over: the credit is kept, and nothing is owed ("N").
        {"100", " ", "120", "0         ", " 120      ", "N", "-20       ", " ", "   120.00",
         "  -20.00"},
        {"46.22", " ", "100", "0         ", " 100      ", "N", "-53.78    ", " ", "   100.00",
         "  -53.78"},
        {"100", "X", "40", "0         ", " 40       ", "P", " 60       ", "P", "    40.00",
         "   60.00"},
        {"100", "X", "100", "0         ", " 100      ", "N", "0         ", "X", "   100.00",
         "    0.00"},
        {"100", "X", "150", "0         ", " 150      ", "N", "-50       ", "X", "   150.00",
         "  -50.00"},
        // A negative payment leaves the charge, tax and delivery blank.
        {"100", " ", "-10", "          ", "-10       ", "P", " 110      ", "P", "   -10.00",
         "  110.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " pays " + c.amount + " on " + c.card);
        CardShop shop(c.card, c.flag);
        shop.keys("TP").lines({c.amount});
        ASSERT_EQ(shop.run().end, stopped);

        const std::string ctd(c.charge_tax_delivery);
        const std::string record =
            smith_today(ctd, ctd, ctd, c.payment, "0", "PAY ON ACCT.", c.status, c.balance);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), shop.master + record);
        EXPECT_EQ(shop.dir.read("NAMES.DAT"),
                  jones_account + smith_rewritten(c.flag_after, c.balance));
        EXPECT_EQ(shop.at(22, 55, 22), std::string("New Balance = ") + c.shown);
        EXPECT_EQ(shop.at(18, 25, 26), std::string("PAID ON ACCOUNT $") + c.paid_shown);
        EXPECT_GT(shop.fake.paused_ms, 0);
        EXPECT_FALSE(shop.ctx.master.is_open());
        EXPECT_FALSE(shop.ctx.names.is_open());
    }
}

// The clerk sees a new balance only when it is stored: killed at each file
// change of the payment (the window closed), whenever the screen had shown
// "New Balance" the payment is in MASTER.DAT and the account holds its
// balance, once the next start has completed a journal.
TEST(Payment, KilledAtAnyFileChangeANewBalanceShownIsStored) {
    const auto job_of = [](CardShop& shop, const std::filesystem::path& seen) {
        return [&shop, seen] {
            shop.keys("TP").lines({"40"});
            shop.run();
            std::ofstream(seen) << shop.fake.dump();
        };
    };
    int changes = 0;
    {
        CardShop probe("100");
        changes = count_file_operations(job_of(probe, probe.dir / "seen.txt"));
    }
    ASSERT_GT(changes, 0);
    const std::string payment = smith_today("0         ", "0         ", "0         ", " 40", "0",
                                            "PAY ON ACCT.", "P", " 60");
    int shown_points = 0, stored_points = 0;
    for (int n = 1; n <= changes + 1; ++n) {
        SCOPED_TRACE("killed at change " + std::to_string(n));
        CardShop shop("100");
        const std::filesystem::path seen = shop.dir / "seen.txt";
        const CrashRun run =
            run_killed_at(n, job_of(shop, seen), [&] { std::ofstream(seen) << shop.fake.dump(); });
        EXPECT_EQ(run.killed, n <= changes);
        replay_journal(shop.dir.path());
        const bool shown = shop.dir.read("seen.txt").find("New Balance =") != std::string::npos;
        const std::string master = shop.dir.read("MASTER.DAT");
        const bool stored = master == shop.master + payment;
        EXPECT_TRUE(stored || master == shop.master) << "a torn MASTER.DAT";
        EXPECT_EQ(shop.dir.read("NAMES.DAT"),
                  stored ? jones_account + smith_rewritten("P", " 60       ") : shop.names);
        if (shown) {
            EXPECT_TRUE(stored) << "the new balance was shown, the payment is lost";
        }
        shown_points += shown;
        stored_points += stored;
    }
    // Run to its end, the payment is stored and shown.
    EXPECT_GE(shown_points, 1);
    EXPECT_GE(stored_points, shown_points);
}

// 100 paid on 46.22: the 53.78 over is the customer's, on the card too.
TEST(Payment, ACreditIsKeptAndTheCardShowsIt) {
    CardShop shop("46.22");
    shop.keys("TP").lines({"100"});
    ASSERT_EQ(shop.run().end, stopped);
    shop.fake.line("SMITH").line("JOHN");
    ASSERT_EQ(shop.run().end, used_up);  // the card again
    EXPECT_EQ(shop.at(18, 35, 40), "TO DATE ACCT. CHARGES -----   $    46.22");
    EXPECT_EQ(shop.at(20, 35, 40), "TO DATE PAYMENTS ----------   $   100.00");
    EXPECT_EQ(shop.at(22, 35, 40), "TO DATE BALANCE OF ACCT. --   $   -53.78");
    EXPECT_EQ(shop.at(12, 44, 15), "[ PAY ON ACCT. ");
}

TEST(Payment, Screen) {
    CardShop shop("100");
    shop.keys("TP").lines({"40"});
    ASSERT_EQ(shop.run().end, stopped);  // written, on the way to the main menu
    EXPECT_TRUE(same_screen(shop.fake.screen(), "payment"));
}

TEST(Payment, TheAmountIsMadeToTheCentAndTheBalanceIsTheCentsLeft) {
    // 1.05 - .18 is .87 (not .8699999), .53 - .52 leaves the cent owed, and
    // an amount typed past the cent is the cents shown ("PAID ON ACCOUNT").
    struct Case {
        const char* card;
        const char* amount;
        const char* payment;
        const char* balance;
        const char* paid_shown;
    };
    const Case cases[] = {
        {"1.05", ".18", " .18      ", " .87      ", "     0.18"},
        {".53", ".52", " .52      ", " .01      ", "     0.52"},
        {"100", "38.245", " 38.25    ", " 61.75    ", "    38.25"},
        {"100", "38.2449", " 38.24    ", " 61.76    ", "    38.24"},
        {"123500", "43.22", " 43.22    ", " 123456.78", "    43.22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " less " + c.amount);
        CardShop shop(c.card);
        shop.keys("TP").lines({c.amount});
        ASSERT_EQ(shop.run().end, stopped);
        const std::string ctd = "0         ";
        const std::string record =
            smith_today(ctd, ctd, ctd, c.payment, "0", "PAY ON ACCT.", "P", c.balance);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), shop.master + record);
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), jones_account + smith_rewritten("P", c.balance));
        EXPECT_EQ(shop.at(18, 25, 26), std::string("PAID ON ACCOUNT $") + c.paid_shown);
    }
}

TEST(Order, WorkedExamples) {
    struct Case {
        const char* what;
        const char* card;                  // the card balance
        std::vector<std::string> answers;  // quantity .. delivery
        const char* charge;
        const char* tax;
        const char* delivery;
        const char* payment;
        const char* balance;
        const char* totals;  // row 22 from column 18
    };
    const Case cases[] = {
        {"no FTD",
         "50",
         {"3", "ROSES", "N", "10", "0", "4"},
         " 35.5     ",
         " 1.5      ",
         "         4",
         " 0        ",
         " 85.5     ",
         "TOTAL CHARGES    35.50  LESS PAYMENT OF     0.00"},
        // 30 less its 20 %: 24, once 23.999999 of a single-precision rate.
        {"FTD",
         "50",
         {"3", "ROSES", "Y", "10", "0"},
         " 24       ",
         " 0        ",
         "         0",
         " 0        ",
         " 74       ",
         "TOTAL CHARGES    24.00  LESS PAYMENT OF     0.00"},
        // More paid than owed leaves a credit.
        {"overpaid",
         "50",
         {"3", "ROSES", "N", "10", "200", "4"},
         " 35.5     ",
         " 1.5      ",
         "         4",
         " 200      ",
         "-114.5    ",
         "TOTAL CHARGES    35.50  LESS PAYMENT OF   200.00"},
        // Stored whole, not as 123456.8: 54.08 and its tax of 2.704, 2.70.
        {"to 123456.78",
         "123400",
         {"3", "ROSES", "N", "18.026666", "0", "0"},
         " 56.78    ",
         " 2.7      ",
         "         0",
         " 0        ",
         " 123456.78",
         "TOTAL CHARGES    56.78  LESS PAYMENT OF     0.00"},
        // Typed past the cent: the cents the screen shows are what is stored.
        {"amounts typed past the cent",
         "50",
         {"3", "ROSES", "N", "10", "5.255", "1.994"},
         " 33.49    ",
         " 1.5      ",
         "      1.99",
         " 5.26     ",
         " 78.23    ",
         "TOTAL CHARGES    33.49  LESS PAYMENT OF     5.26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardShop shop(c.card);
        shop.keys("TO").lines(c.answers).keys("Y");
        ASSERT_EQ(shop.run().end, used_up);  // waits at "another"
        EXPECT_EQ(shop.at(22, 18, 48), c.totals);
        EXPECT_EQ(shop.at(23, 18, 42), "        DO YOU WANT TO ENTER ANOTHER Y/N  ");

        const std::string record =
            smith_today(c.charge, c.tax, c.delivery, c.payment, " 3", "ROSES", " ", c.balance);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), shop.master + record);
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), jones_account + smith_rewritten(" ", c.balance));
    }
}

TEST(Order, ConfirmationScreen) {
    CardShop shop("50");
    shop.keys("TO").lines({"3", "ROSES", "N", "10", "0", "4"});
    ASSERT_EQ(shop.run().end, used_up);  // waits at "is this correct"
    EXPECT_TRUE(same_screen(shop.fake.screen(), "order_confirmation"));
}

TEST(Order, ScreensOnTheWay) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;  // the script ends at the next question
        int row, col;
        std::string text;  // CP437
        int blinking_col;  // a column of the row that blinks, or 0
    };
    // What the confirmation screen no longer shows or never shows.
    const Case cases[] = {
        {"charge with tax", {"3", "ROSES", "N", "10"}, 23, 26, "CHARGE + TAX = $   31.50", 42},
        {"FTD: no delivery question",
         {"3", "ROSES", "Y", "10", "0"},
         20,
         46,
         "ENTER AMOUNT PAID 0",
         0},
        {"FTD: no charge with tax", {"3", "ROSES", "Y", "10"}, 23, 26, std::string(24, ' '), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardShop shop("50");
        shop.keys("TO").lines(c.answers);
        ASSERT_EQ(shop.run().end, used_up);
        EXPECT_EQ(shop.at(c.row, c.col, c.text.size()), c.text) << shop.fake.dump();
        if (c.blinking_col) {
            EXPECT_EQ(shop.fg(c.row, c.blinking_col), 26);
        }
    }
}

// The amount paid, the delivery charge and the total take turns at row 20
// from column 46: each is drawn on a blanked field, so no digit of an
// earlier echo stays beside it ("TOTAL W/TAX 68.440" after a delivery of 10).
TEST(Order, EachAnswerBesideTheCostIsDrawnOnABlankedField) {
    struct Case {
        std::string paid, delivery;
        std::string delivery_question;  // row 20 from column 46 to the frame
        std::string total;
    };
    auto field = [](std::string text) { return text + std::string(33 - text.size(), ' '); };
    const Case cases[] = {
        {"0", "10", field("ENTER DELIVERY CHARGE "), field("  TOTAL W/TAX     41.50")},
        {"4", "4", field("ENTER DELIVERY CHARGE "), field("  TOTAL W/TAX     35.50")},
        {"123456", "4", field("ENTER DELIVERY CHARGE "), field("  TOTAL W/TAX     35.50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paid + " " + c.delivery);
        CardShop asking("50");
        asking.keys("TO").lines({"3", "ROSES", "N", "10", c.paid});
        ASSERT_EQ(asking.run().end, used_up);  // at the delivery question
        EXPECT_EQ(asking.at(20, 46, 33), c.delivery_question) << asking.fake.dump();

        CardShop shop("50");
        shop.keys("TO").lines({"3", "ROSES", "N", "10", c.paid, c.delivery});
        ASSERT_EQ(shop.run().end, used_up);  // at "is this correct"
        EXPECT_EQ(shop.at(20, 46, 33), c.total) << shop.fake.dump();
        EXPECT_EQ(shop.at(20, 79, 1), "\xba") << "the frame stays";
    }
}

TEST(Order, LongDescriptionIsAskedAgain) {
    CardShop shop("50");
    shop.keys("TO").lines({"3", std::string(31, 'A'), "ROSES", "N", "10", "0", "4"}).keys("YN");
    std::string row18;
    // At the description asked again: the refused answer once left "AA"
    // over the frame at columns 79 and 80.
    shop.fake.on_wait = [&](int) {
        if (row18.empty() && shop.fake.beeps == 1) row18 = shop.fake.screen().text(18);
    };
    ASSERT_EQ(shop.run().end, stopped);
    EXPECT_EQ(shop.fake.beeps, 1);
    EXPECT_EQ(row18.substr(19, 30), "ENTER DESCRIPTION OF PURCHASE ");
    EXPECT_EQ(row18.substr(49), std::string(29, ' ') + "\xBA ");
    EXPECT_EQ(shop.dir.read("MASTER.DAT").substr(2 * 132 + 81, 30),
              "ROSES                         ");
}

TEST(Order, AnotherOrderStartsFromTheBalanceLeft) {
    struct Case {
        const char* first_confirmation;
        bool first_written;
        const char* final_balance;
    };
    const Case cases[] = {
        {"Y", true, " 90.75    "},
        // "O" to "X" drop the first order and its balance.
        {"O", false, " 55.25    "},
        {"X", false, " 55.25    "},
    };
    const std::string first_record =
        smith_today(" 35.5", " 1.5", "         4", " 0", " 3", "ROSES", " ", " 85.5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_confirmation);
        CardShop shop("50");
        shop.keys("TO").lines({"3", "ROSES", "N", "10", "0", "4"}).keys(c.first_confirmation);
        shop.keys("Y").lines({"1", "VASE", "N", "5", "0", "0"}).keys("YN");
        ASSERT_EQ(shop.run().end, stopped);

        const std::string second_record =
            smith_today(" 5.25", " .25", "         0", " 0", " 1", "VASE", " ", c.final_balance);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"),
                  shop.master + (c.first_written ? first_record : "") + second_record);
        EXPECT_EQ(shop.dir.read("NAMES.DAT"),
                  jones_account + smith_rewritten(" ", c.final_balance));
    }
}

TEST(Order, StatusIsTheAccountFlag) {
    CardShop shop("50", "X");
    shop.keys("TO").lines({"1", "VASE", "N", "5", "0", "0"}).keys("YN");
    ASSERT_EQ(shop.run().end, stopped);
    EXPECT_EQ(shop.dir.read("MASTER.DAT").substr(2 * 132 + 111, 1), "X");
    // An order leaves the flag as it was.
    EXPECT_EQ(shop.dir.read("NAMES.DAT").substr(129 + 118, 1), "X");
}

TEST(Order, RefusedWriteAbandonsTheOrderAndNamesTheFile) {
    struct Case {
        const char* what;
        rlim_t room;  // bytes MASTER.DAT may grow by
        int orders;
        std::size_t records_kept;
    };
    const Case cases[] = {
        {"nothing fits", 0, 1, 2},
        {"half a record fits", 60, 1, 2},
        {"the second order does not fit", 132, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardShop shop("50");
        // Other customers' orders first, so the small journal of a
        // transaction fits below the limit and only MASTER.DAT hits it.
        shop.master =
            std::string(jones_order).append(jones_order).append(jones_order) + shop.master;
        shop.dir.write("MASTER.DAT", shop.master);
        shop.keys("TO").lines({"3", "ROSES", "N", "10", "0", "4"}).keys("Y");
        if (c.orders == 2) shop.keys("Y").lines({"1", "VASE", "N", "5", "0", "0"}).keys("Y");
        shop.keys("k");  // the key that leaves the failure screen
        bool named = false;
        shop.fake.on_wait = [&](int) {
            named = named || shop.fake.row(11).find("CANNOT WRITE MASTER.DAT: FILE TOO LARGE") !=
                                 std::string::npos;
        };
        RunResult result{};
        {
            FileSizeLimit limit(shop.master.size() + c.room);
            result = shop.run();
        }
        EXPECT_EQ(result.end, stopped);
        EXPECT_TRUE(named) << shop.fake.dump();
        const std::string master = shop.dir.read("MASTER.DAT");
        EXPECT_EQ(master.size(), c.records_kept * 132 + 3 * 132);
        EXPECT_EQ(master.substr(0, shop.master.size()), shop.master);
        // The account record keeps the balance of the last order written.
        EXPECT_EQ(shop.dir.read("NAMES.DAT"),
                  c.orders == 1 ? shop.names : jones_account + smith_rewritten(" ", " 85.5     "));
        EXPECT_FALSE(std::filesystem::exists(shop.dir / "PETALYX.JNL"));
    }
}

// Any other failure of an order (a cost no number holds) abandons it
// without a word, the first order of the card as well as a next one: the
// orders confirmed before it stay written, the main menu follows.
TEST(Order, OtherFailureAbandonsTheOrderWithoutAWord) {
    for (int confirmed : {0, 1}) {
        SCOPED_TRACE(confirmed);
        CardShop shop("50");
        shop.keys("TO");
        if (confirmed) shop.lines({"1", "VASE", "N", "5", "0", "0"}).keys("YY");
        shop.lines({"3", "ROSES", "N", "1E39"});
        EXPECT_EQ(shop.run().end, stopped) << shop.fake.dump();
        EXPECT_NE(shop.dir.read("PETALYX.LOG").find("Overflow"), std::string::npos);
        EXPECT_EQ(shop.fake.dump().find("OVERFLOW"), std::string::npos) << shop.fake.dump();
        EXPECT_EQ(shop.dir.read("MASTER.DAT").size(), shop.master.size() + confirmed * 132);
    }
}

TEST(Payment, RefusedWriteGoesToTheConfigurationHandler) {
    CardShop shop("100");
    shop.keys("TP").lines({"40"});
    RunResult result{};
    {
        FileSizeLimit limit(shop.master.size());
        result = shop.run(run_configuration);
    }
    EXPECT_EQ(result.end, stopped);
    EXPECT_EQ(shop.dir.read("MASTER.DAT"), shop.master);
    EXPECT_EQ(shop.dir.read("NAMES.DAT"), shop.names);
}

}  // namespace
}  // namespace px
