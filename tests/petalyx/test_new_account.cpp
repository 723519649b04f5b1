// The new-account form: offer, field navigation, order arithmetic, the
// records appended on confirmation and the answers that write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "petalyx/accounts.h"
#include "petalyx/menus.h"
#include "support/petalyx_harness.h"
#include "support/records_builder.h"

namespace px {
namespace {

// NAMES.DAT record of SMITH JOHN at the test address, flag blank.
std::string account_bytes(std::string_view balance, std::string_view street = "1 MAIN ST") {
    return account_record({"SMITH", "JOHN", std::string(street), "SPRINGFIELD IL", "62701",
                           "217 555 0100", " ", std::string(balance)});
}

// MASTER.DAT order record of JOHN SMITH; the amounts are given as their
// full 10-character fields, the quantity as its 5 characters.
struct Amounts {
    std::string charge, tax, delivery, payment, quantity, description, balance;
};
std::string order_bytes(const Amounts& a) {
    return transaction_record({"JOHN", "SMITH", a.charge, a.tax, a.delivery, a.payment, a.quantity,
                               a.description, " ", "03-15-1994", a.balance});
}

// The lookup of SMITH JOHN that finds no account and offers the form.
struct FormShop : Shop {
    FormShop() { fake.line("SMITH").line("JOHN"); }

    FakePlatform& accept_and_type_address() {
        return fake.line("Y")
            .line("1 MAIN ST")
            .line("SPRINGFIELD IL")
            .line("62701")
            .line("217 555 0100");
    }
    void type_all(const std::vector<std::string>& answers) { lines(answers); }

    RunResult run() { return Shop::run(lookup_account, enter_main_menu); }
};

class NewAccountForm : public ::testing::Test, protected FormShop {};

TEST_F(NewAccountForm, OfferAndFormScreens) {
    fake.line("Y");
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_EQ(at(1, 20, 43), " PRESS ( - ) = BACKUP  OR ( = ) = FOREWARD ");
    EXPECT_EQ(at(4, 15, 26), "ENTER FIRSTNAME ---- |JOHN");
    EXPECT_EQ(fake.screen().at(4, 15).fg, 2);
    EXPECT_EQ(fake.screen().at(4, 37).fg, 10);
    EXPECT_EQ(at(8, 15, 22), "STREET / RFD ------- |");
    EXPECT_EQ(fake.screen().at(1, 80).ch, 187);  // the frame reaches column 80
}

TEST_F(NewAccountForm, OfferDeclinedWritesNothing) {
    for (const char* answer : {"N", "", "YES"}) {
        SCOPED_TRACE(answer);
        FormShop shop;
        shop.fake.line(answer);
        EXPECT_EQ(shop.run().end, RunResult::End::stopped);
        EXPECT_EQ(shop.at(11, 20, 39 + std::string_view(answer).size()),
                  "NOT FOUND .. START NEW ACCOUNT (Y/N ?) " + std::string(answer));
        EXPECT_EQ(shop.at(8, 15, 22), std::string(22, ' '));  // no form
        shop.ctx.close_files();
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), "");
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), "");
    }
}

struct OrderCase {
    const char* name;
    std::vector<std::string> answers;  // from the quantity to the amount received
    Amounts stored;
};

TEST_F(NewAccountForm, ConfirmedOrderAppendsBothRecords) {
    const std::string zero = "         0";
    const std::vector<OrderCase> cases = {
        {"plain order",
         {"2", "ROSES", "N", "10", "5", "0"},
         {"        26", "         1", "         5", zero, "2    ", "ROSES", " 26"}},
        // The total is the charge, what was received the payment, and what
        // was received over the total the account's credit.
        {"paid in full and more",
         {"2", "ROSES", "N", "10", "5", "30"},
         {"        26", "         1", "         5", "        30", "2    ", "ROSES", "-4"}},
        {"77.06 with 100 received",
         {"1", "ROSES", "N", "73.39", "0", "100"},
         {"     77.06", "      3.67", zero, "       100", "1    ", "ROSES", "-22.94"}},
        {"paid exactly",
         {"2", "ROSES", "N", "10", "5", "26"},
         {"        26", "         1", "         5", "        26", "2    ", "ROSES", " 0"}},
        {"amounts typed past the cent",
         {"1", "ROSES", "N", "19.99", "4.995", "10.004"},
         {"     25.99", "         1", "         5", "        10", "1    ", "ROSES", " 15.99"}},
        {"part paid",
         {"2", "ROSES", "N", "10", "5", "10"},
         {"        26", "         1", "         5", "        10", "2    ", "ROSES", " 16"}},
        {"FTD discount",
         {"2", "ROSES", "Y", "10"},
         {"        16", zero, zero, zero, "2    ", "ROSES", " 16"}},
        {"lower-case y is no FTD",
         {"2", "ROSES", "y", "10", "5", "0"},
         {"        26", "         1", "         5", zero, "2    ", "ROSES", " 26"}},
        {"quantity cut to 5",
         {"123456", "ROSES", "N", "10", "0", "0"},
         {"  129622.5", "    6172.5", zero, zero, "12345", "ROSES", " 129622.5"}},
        {"= at the price skips delivery and received",
         {"2", "ROSES", "N", "="},
         {zero, zero, zero, zero, "2    ", "ROSES", " 0"}},
        {"empty description",
         {"2", "", "N", "10", "5", "0"},
         {"        26", "         1", "         5", zero, "2    ", "No Entry", " 26"}},
        {"non-numbers read as 0",
         {"2", "ROSES", "N", "10", "FIVE", "TEN"},
         {"        21", "         1", zero, zero, "2    ", "ROSES", " 21"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormShop shop;
        shop.accept_and_type_address();
        shop.type_all(c.answers);
        shop.fake.line("Y");
        EXPECT_EQ(shop.run().end, RunResult::End::stopped);
        EXPECT_FALSE(shop.ctx.master.is_open());
        EXPECT_FALSE(shop.ctx.names.is_open());
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), order_bytes(c.stored));
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), account_bytes(c.stored.balance));
    }
}

TEST_F(NewAccountForm, AppendsAfterExistingRecords) {
    const std::string old_order(132, 'o');
    const std::string old_accounts(2 * 129, 'a');
    dir.write("MASTER.DAT", old_order);
    dir.write("NAMES.DAT", old_accounts);
    accept_and_type_address();
    type_all({"2", "ROSES", "Y", "10", "Y"});
    EXPECT_EQ(run().end, RunResult::End::stopped);
    const std::string zero = "         0";
    EXPECT_EQ(dir.read("MASTER.DAT"),
              old_order + order_bytes({"        16", zero, zero, zero, "2    ", "ROSES", " 16"}));
    EXPECT_EQ(dir.read("NAMES.DAT"), old_accounts + account_bytes(" 16"));
}

// An account found while MASTER.DAT is empty still leads to the form; its
// confirmation must not write a second account of the same names.
TEST_F(NewAccountForm, AnAccountOfTheseNamesIsNeverWrittenTwice) {
    const std::string names = account_bytes(" 12");
    dir.write("NAMES.DAT", names);
    accept_and_type_address();
    type_all({"2", "ROSES", "Y", "10", "Y"});
    run();
    EXPECT_NE(fake.dump().find("AN ACCOUNT OF THIS NAME EXISTS: NOTHING WAS WRITTEN"),
              std::string::npos)
        << fake.dump();
    EXPECT_EQ(dir.read("NAMES.DAT"), names);
    EXPECT_EQ(dir.read("MASTER.DAT"), "");
}

// A torn write from elsewhere left part of a record at a file's end: the
// new record covers it whole (never past it, with bytes of value 0 between,
// which would leave the fragment as a junk account), and the log says so.
TEST_F(NewAccountForm, APartialLastRecordIsCoveredNotKeptAsARecord) {
    const std::string zero = "         0";
    const std::string order =
        order_bytes({"        16", zero, zero, zero, "2    ", "ROSES", " 16"});
    const std::string old_order(132, 'o');
    const std::string old_accounts(2 * 129, 'a');
    for (const char* file : {"NAMES.DAT", "MASTER.DAT"}) {
        for (std::size_t fragment : {1, 64, 65, 66, 100, 128}) {
            const bool names = std::string_view(file) == "NAMES.DAT";
            if (!names && fragment > 131) continue;
            SCOPED_TRACE(std::string(file) + " ending in " + std::to_string(fragment) + " bytes");
            FormShop shop;
            shop.dir.write("MASTER.DAT", old_order + (names ? "" : std::string(fragment, 'Q')));
            shop.dir.write("NAMES.DAT", old_accounts + (names ? std::string(fragment, 'Q') : ""));
            shop.accept_and_type_address();
            shop.type_all({"2", "ROSES", "Y", "10", "Y"});
            EXPECT_EQ(shop.run().end, RunResult::End::stopped);
            EXPECT_EQ(shop.dir.read("MASTER.DAT"), old_order + order);
            EXPECT_EQ(shop.dir.read("NAMES.DAT"), old_accounts + account_bytes(" 16"));
            const std::string log = shop.dir.read("PETALYX.LOG");
            EXPECT_NE(log.find(std::string(file) + " ended in " + std::to_string(fragment) +
                               " bytes that were not a whole record; the new record took their "
                               "place"),
                      std::string::npos)
                << log;
        }
    }
}

TEST_F(NewAccountForm, ChargePlusTaxBlinksAfterThePrice) {
    accept_and_type_address();
    type_all({"2", "ROSES", "N", "10"});
    EXPECT_EQ(run().end, RunResult::End::script_used_up);  // at the delivery prompt
    EXPECT_EQ(at(4, 53, 24), "CHARGE + TAX = $   21.00");
    EXPECT_EQ(fake.screen().at(4, 53).fg, 10);
    EXPECT_EQ(fake.screen().at(4, 74).fg, 26);
    EXPECT_EQ(at(18, 15, 22), "ENTER DELIVERY CHARGE ");
}

TEST_F(NewAccountForm, TotalsShownBeforeConfirmation) {
    accept_and_type_address();
    type_all({"2", "ROSES", "N", "10", "5", "30"});
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    // The total replaces the blinking charge with tax on row 4.
    EXPECT_TRUE(same_screen(fake.screen(), "new_account_form"));
}

TEST_F(NewAccountForm, FtdOrderShowsDiscountedTotalOnly) {
    accept_and_type_address();
    type_all({"2", "ROSES", "Y", "10"});
    // Stops at the confirmation: no delivery or received prompts.
    EXPECT_EQ(run().end, RunResult::End::script_used_up);
    EXPECT_EQ(at(20, 15, 36), "TOTAL CHARGES W/DISCOUNT = $   16.00");
    EXPECT_EQ(fake.row(4).find("CHARGE + TAX"), std::string::npos);
    EXPECT_EQ(at(18, 2, 78), std::string(78, ' '));
    EXPECT_EQ(at(22, 15, 23), "DOES EVERYTHING LOOK OK");
}

TEST_F(NewAccountForm, NoAtConfirmationStartsTheOrderOver) {
    const std::string zero = "         0";
    const std::vector<OrderCase> cases = {
        // Each case: a first order answered "N", then the second order.
        {"second order with FTD",
         {"2", "ROSES", "N", "10", "5", "10", "N", "3", "TULIPS", "Y", "20"},
         {"        48", zero, zero, zero, "3    ", "TULIPS", " 48"}},
        {"the first delivery charge is gone",
         {"2", "ROSES", "N", "10", "5", "10", "N", "3", "TULIPS", "N", "="},
         {zero, zero, zero, zero, "3    ", "TULIPS", " 0"}},
        {"the first FTD answer is gone",
         {"2", "ROSES", "Y", "10", "N", "3", "=", "20", "5", "0"},
         {"        68", "         3", "         5", zero, "3    ", "=", " 68"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormShop shop;
        shop.accept_and_type_address();
        shop.type_all(c.answers);
        shop.fake.line("Y");
        EXPECT_EQ(shop.run().end, RunResult::End::stopped);
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), order_bytes(c.stored));
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), account_bytes(c.stored.balance));
        if (&c == &cases.front()) {  // the FTD order shows no new figure there
            EXPECT_EQ(shop.at(4, 69, 8), "        ");
        }
    }
}

TEST_F(NewAccountForm, QuitAndOtherAnswersWriteNothing) {
    struct Case {
        const char* answer;
        bool closes_files;
    };
    for (const Case c : {Case{"X", false}, Case{"x", false}, Case{"Q", true}, Case{"", true}}) {
        SCOPED_TRACE(c.answer);
        FormShop shop;
        shop.accept_and_type_address();
        shop.type_all({"2", "ROSES", "N", "10", "5", "0", c.answer});
        EXPECT_EQ(shop.run().end, RunResult::End::stopped);
        EXPECT_EQ(shop.ctx.master.is_open(), !c.closes_files);
        EXPECT_EQ(shop.ctx.names.is_open(), !c.closes_files);
        shop.ctx.close_files();
        EXPECT_EQ(shop.dir.read("MASTER.DAT"), "");
        EXPECT_EQ(shop.dir.read("NAMES.DAT"), "");
    }
}

TEST_F(NewAccountForm, BackAndForwardAnswers) {
    fake.line("Y")
        .line("=")         // street "=": on to the city
        .line("-")         // city "-": back to the street
        .line("4 ELM ST")  // street again
        .line("SPRINGFIELD IL")
        .line("62701-12345")  // zip over 10: beep, asked again
        .line("62701")
        .line("-")  // phone "-": back to the zip
        .line("62701")
        .line("217 555 0100")
        .line("0")  // quantity 0: beep
        .line("=")  // "=" reads as 0: beep
        .line("2")
        .line("ROSES")
        .line("Y")   // FTD
        .line("-")   // price "-": back to the description
        .line("=")   // description "=": past the FTD question
        .line("10")  // the earlier FTD answer still holds
        .line("Y");
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(fake.beeps, 3);
    const std::string zero = "         0";
    EXPECT_EQ(dir.read("MASTER.DAT"),
              order_bytes({"        16", zero, zero, zero, "2    ", "=", " 16"}));
    EXPECT_EQ(dir.read("NAMES.DAT"), account_bytes(" 16", "4 ELM ST"));
}

TEST_F(NewAccountForm, EqualsAtStreetIsStored) {
    fake.line("Y").line("=").line("SPRINGFIELD IL").line("62701").line("217 555 0100");
    type_all({"2", "ROSES", "Y", "10", "Y"});
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(dir.read("NAMES.DAT"), account_bytes(" 16", "="));
}

TEST_F(NewAccountForm, OverLongTextAnswersBeepAndAskAgain) {
    fake.line("Y").line(std::string(31, 'S')).line(std::string(30, 'S'));
    fake.line("SPRINGFIELD IL").line("62701").line("217 555 0100");
    type_all({"2", "ROSES", "Y", "10", "Y"});
    EXPECT_EQ(run().end, RunResult::End::stopped);
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(dir.read("NAMES.DAT"), account_bytes(" 16", std::string(30, 'S')));
}

// The screen shows what is stored: a field asked again after a refused
// answer, or after "-" led back to it, keeps nothing of the earlier answer
// beyond the new one ("626990000000" refused, then "62699" taken, once read
// "626990000000"; "9 ELM RD" retyped over "9 ELM STREET" kept its end), and
// an over-long answer leaves nothing over the frame or the row below.
// The total takes the place of the amount received: it is drawn on a
// blanked row, so no digit of a longer answer stays beside it.
TEST_F(NewAccountForm, TheTotalIsDrawnOnABlankedRow) {
    accept_and_type_address();
    type_all({"2", "ROSES", "N", "10", "5", "0000000005"});
    EXPECT_EQ(run().end, RunResult::End::script_used_up);  // at the confirmation
    EXPECT_EQ(at(20, 15, 66), "TOTAL WITH TAXES |    26.00   LESS PAYMENT OF     5.00" +
                                  std::string(11, ' ') + "\xBA")
        << fake.dump();
}

TEST_F(NewAccountForm, AFieldAskedAgainShowsOnlyTheNewAnswer) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        int row, col;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"refused ZIP",
         {"Y", "1 MAIN ST", "SPRINGFIELD IL", "626990000000", "62699"},
         12,
         37,
         "62699" + std::string(38, ' ') + "\xBA"},
        {"street again after -",
         {"Y", "9 ELM STREET", "-", "9 ELM RD"},
         8,
         37,
         "9 ELM RD" + std::string(35, ' ') + "\xBA"},
        {"over-long street past the frame",
         {"Y", std::string(46, 'S'), "9 ELM RD"},
         8,
         37,
         "9 ELM RD" + std::string(35, ' ') + "\xBA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormShop shop;
        shop.type_all(c.answers);
        EXPECT_EQ(shop.run().end, RunResult::End::script_used_up);
        EXPECT_EQ(shop.at(c.row, c.col, c.shown.size()), c.shown);
        // The row below an over-long answer is the frame and blanks again.
        EXPECT_EQ(shop.at(c.row + 1, 1, 80), "\xBA" + std::string(78, ' ') + "\xBA");
    }
}

// Each address question's "-" (back a field) and "=" (forward, the "="
// stored) as the screen shows them at the next question, every cell and
// its colour: the rows each answer blanks, and what stays.
TEST_F(NewAccountForm, TheAddressQuestionsGoBackAndForward) {
    struct Case {
        const char* golden;
        std::vector<std::string> answers;  // after the offer's "Y"
    };
    const std::vector<Case> cases = {
        {"new_account_street_back", {"1 MAIN ST", "SPRINGFIELD IL", "-", "-", "-"}},
        {"new_account_street_forward", {"="}},
        {"new_account_city_back", {"1 MAIN ST", "SPRINGFIELD IL", "-"}},
        {"new_account_city_forward", {"1 MAIN ST", "="}},
        {"new_account_zip_back", {"1 MAIN ST", "SPRINGFIELD IL", "62701", "-"}},
        {"new_account_zip_forward", {"1 MAIN ST", "SPRINGFIELD IL", "="}},
        {"new_account_phone_back", {"1 MAIN ST", "SPRINGFIELD IL", "62701", "217 555 0100", "-"}},
        {"new_account_phone_forward", {"1 MAIN ST", "SPRINGFIELD IL", "62701", "="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        FormShop shop;
        shop.fake.line("Y");
        shop.type_all(c.answers);
        EXPECT_EQ(shop.run().end, RunResult::End::script_used_up);
        EXPECT_TRUE(same_screen(shop.fake.screen(), c.golden));
    }
}

}  // namespace
}  // namespace px
