// How the shop adds up an account's transactions. Two jobs add them, each
// in its own precision and order, and every later figure (the card, the
// statement, the data check, the aging report) must agree with them to the
// last digit, so they are written once here.
//
// The card (the lookup's verification): each charge read in double and
// added into a single-precision total, each payment read in single and
// added in single; the balance is charges less payments in single.
//
//   CardSums card;
//   card.add(text_to_number(" 23.999999"), text_to_number(" 0"));
//   card.balance();  // 23.999999f
//
// The statement: the charge added as the card adds it, tax, delivery and
// payment in single; the balance worked out as the statement's foot does,
// ((charges - deliveries) - taxes - payments + taxes) + deliveries.
#pragma once

#include <string_view>

namespace px {

struct CardSums {
    float charges = 0, payments = 0;
    void add(double charge, double payment) {
        charges = static_cast<float>(static_cast<double>(charges) + charge);
        payments += static_cast<float>(payment);
    }
    float balance() const { return charges - payments; }
};

struct StatementAmounts {
    float charges = 0, taxes = 0, deliveries = 0, payments = 0;
    void add(double charge, float tax, float delivery, float payment) {
        charges = static_cast<float>(static_cast<double>(charges) + charge);
        taxes += tax;
        deliveries += delivery;
        payments += payment;
    }
    float purchases() const { return (charges - deliveries) - taxes; }
    float balance() const {
        const float balance = purchases() - payments;
        return (balance + taxes) + deliveries;
    }
};

// An account gets a statement when its stored balance text neither reads
// as 0 nor begins with "-".
bool has_statement_balance(std::string_view account_record);

}  // namespace px
