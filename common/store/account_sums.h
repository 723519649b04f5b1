// How the shop adds up an account's transactions: in whole cents, each
// amount read as the statement prints it (text/money.h), so the card, the
// statement, the data check and the aging report agree to the cent and a
// statement adds up line by line.
//
//   CardSums card;
//   card.add(read_money(" 23.999999", Precision::double_), Money{});
//   card.balance();  // 24.00
//
// The statement adds the charge, tax, delivery and payment of each line;
// its purchases are the charges less their taxes and deliveries.
#pragma once

#include <string_view>

#include "text/money.h"

namespace px {

struct CardSums {
    Money charges, payments;
    void add(Money charge, Money payment) {
        charges += charge;
        payments += payment;
    }
    Money balance() const { return charges - payments; }
};

struct StatementAmounts {
    Money charges, taxes, deliveries, payments;
    void add(Money charge, Money tax, Money delivery, Money payment) {
        charges += charge;
        taxes += tax;
        deliveries += delivery;
        payments += payment;
    }
    Money purchases() const { return charges - deliveries - taxes; }
    Money balance() const { return charges - payments; }
};

// An account gets a statement when its stored balance text neither reads
// as 0 nor begins with "-".
bool has_statement_balance(std::string_view account_record);

}  // namespace px
