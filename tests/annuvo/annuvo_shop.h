// The shop data of ANNUVO's tests: a NAMES.DAT of three accounts, a year's
// MASTER.DAT, and the brought-forward file expected from them, written out
// from the record layouts.
#pragma once

#include <string>
#include <vector>

#include "support/records_builder.h"

namespace px {

// A plain account, a credit with bytes above 127 in its names, and a
// deleted account with a blank balance (carried forward all the same).
inline std::vector<AccountFields> three_accounts() {
    AccountFields smith{"SMITH", "JOHN"}, muller{"M\x9aLLER", "J\x99RG"}, deleted{"JONES", "*ANN"};
    smith.balance = " 42.5";
    muller.balance = "-12.5";
    deleted.street = "DELETE";
    deleted.balance = "";
    return {smith, muller, deleted};
}

inline std::string year_of_transactions() {
    return record_file(std::vector<TransactionFields>{
        {"JOHN", "SMITH", " 42.5", " 2", " 5", "0", " 2", "ROSES", " ", "11-02-1994", " 42.5"},
        {"J\x99RG", "M\x9aLLER", "0", "0", "0", " 12.5", "0", "PAY ON ACCT.", "N", "12-01-1994",
         "-12.5"},
        {"ANN", "JONES", " 10", "0", "0", " 10", " 1", "LILIES", " ", "12-20-1994", "0"},
    });
}

// The brought-forward record of an account: names and balance text as stored,
// tax, delivery and status as bytes of value 0, payment and quantity "0".
inline std::string brought_forward_of(const AccountFields& a, const std::string& date10) {
    const std::string zeros(10, '\0');
    return transaction_record({a.first, a.last, a.balance, zeros, zeros, "0", "0",
                               "Bal. Brougt. Fwd.", std::string(1, '\0'), date10, a.balance});
}

inline std::string brought_forward_file_of(const std::vector<AccountFields>& accounts,
                                           const std::string& date10) {
    std::string out;
    for (const AccountFields& a : accounts) out += brought_forward_of(a, date10);
    return out;
}

}  // namespace px
