// A shop's data folder for the balance-clearing tests: records written out
// from the two layouts, field by field, and a scripted ZEROBAL run on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/fake_platform.h"
#include "zerobal/zerobal.h"

namespace px {

// NAMES.DAT, 129 bytes: last 18, first 18, street 30, city 30, zip 10,
// phone 12, flag 1, balance 10.
struct Account {
    std::string last, first, street = "1 OAK ST", city = "SPRINGFIELD IL", zip = "60000",
                             phone = "217 555 0100", flag = " ", balance = " 26";
    std::string bytes() const {
        return text_field(last, 18) + text_field(first, 18) + text_field(street, 30) +
               text_field(city, 30) + text_field(zip, 10) + text_field(phone, 12) +
               text_field(flag, 1) + text_field(balance, 10);
    }
    // Flag "P", balance "0"; the rest as it was.
    Account cleared() const {
        Account a = *this;
        a.flag.assign(1, 'P');
        a.balance.assign(1, '0');
        return a;
    }
};

// MASTER.DAT, 132 bytes: first 18, last 18, charge 10, tax 10, delivery 10,
// payment 10, quantity 5, description 30, status 1, date 10, balance 10.
struct Transaction {
    std::string first, last, charge = "        26", tax = "         1", delivery = "         5",
                             payment = "         0", quantity = "2", description = "ROSES",
                             status = " ", date = "03-01-1994", balance = " 26";
    std::string bytes() const {
        return text_field(first, 18) + text_field(last, 18) + text_field(charge, 10) +
               text_field(tax, 10) + text_field(delivery, 10) + text_field(payment, 10) +
               text_field(quantity, 5) + text_field(description, 30) + text_field(status, 1) +
               text_field(date, 10) + text_field(balance, 10);
    }
    // One account's clearing: zero amounts, the cleared text, no status,
    // the day of clearing; the names stay.
    Transaction cleared(std::string_view today = "03-15-1994") const {
        return {first, last,
                "0",   "0",
                "0",   "0",
                "0",   "CLEARED ACCOUNT BALANCE",
                " ",   std::string(today),
                "0"};
    }
    // Clearing all accounts: the same with a blank description.
    Transaction wiped(std::string_view today = "03-15-1994") const {
        Transaction t = cleared(today);
        t.description.clear();
        return t;
    }
};

template <class Record>
std::string file_of(const std::vector<Record>& records) {
    std::string out;
    for (const auto& r : records) out += r.bytes();
    return out;
}

// The shop: accounts whose names begin with SMI and J (SMITH JOHN, SMITHERS
// JOAN) among others that do not, one whose names begin so only when the
// two name fields are mixed up (JACKSON SMIRNOFF), one with names above 127.
inline const Account smith{"SMITH", "JOHN"};
inline const Account smithers{"SMITHERS", "JOAN",         "77 RIVER RD", "DOVER DE",
                              "19901",    "302 555 0142", "X",           "-3"};
inline const Account mary{"SMITH", "MARY",         "1 OAK ST", "SPRINGFIELD IL",
                          "60000", "217 555 0100", " ",        " 100"};
inline const Account jackson{"JACKSON", "SMIRNOFF",     "3 PINE ST", "SALEM OR",
                             "97301",   "503 555 0199", "P",         " 12.5"};
inline const Account muller{
    "M\x9aLLER", "J\x99RG", "7 LINDEN WEG", "NEW ULM MN", "56073", "507 555 0123", " ", " 5"};

inline const Transaction john_roses{"JOHN", "SMITH"};
inline const Transaction mary_lilies{"MARY",       "SMITH",      "       100", "         5",
                                     "         0", " 0",         "1",          "LILIES",
                                     "X",          "03-02-1994", " 100"};
inline const Transaction joan_wreath{"JOAN", "SMITHERS", " 31", " 2",         "         0", " 34",
                                     " 1",   "WREATH",   " ",   "03-03-1994", "-3"};
inline const Transaction john_payment{"JOHN", "SMITH",        "0", "0",          "0",  " 6",
                                      "0",    "PAY ON ACCT.", "P", "03-05-1994", " 20"};
inline const Transaction smirnoff_vase{"SMIRNOFF",   "JACKSON",    " 12.5", " .5",
                                       "         2", " 0",         " 1",    "VASE",
                                       "P",          "03-06-1994", " 12.5"};
// A balance-forward record leaves tax, delivery and status as bytes of value 0.
inline const Transaction muller_forward{"J\x99RG",
                                        "M\x9aLLER",
                                        " 5",
                                        std::string(10, '\0'),
                                        std::string(10, '\0'),
                                        "0",
                                        "0",
                                        "Bal. Brougt. Fwd.",
                                        std::string(1, '\0'),
                                        "02-10-1994",
                                        " 5"};

inline std::vector<Account> shop_accounts() {
    return {jackson, smith, mary, smithers, muller};
}
inline std::vector<Transaction> shop_transactions() {
    return {muller_forward, john_roses, mary_lilies, smirnoff_vase, joan_wreath, john_payment};
}

// A scripted run of ZEROBAL from its start on a temporary data folder.
struct ClearingRun {
    TempDir dir;
    FakePlatform fake{dir.path()};
    Zerobal ctx{fake};

    void shop() const {
        dir.write("MASTER.DAT", file_of(shop_transactions()));
        dir.write("NAMES.DAT", file_of(shop_accounts()));
    }
    // Each text typed as a line (the text, then Enter).
    ClearingRun& lines(const std::vector<std::string>& typed) {
        for (const auto& l : typed) fake.line(l);
        return *this;
    }
    RunResult run() { return run_program(ctx, fake, start_zerobal); }
    std::string at(int row, int col, std::size_t n) const {
        return fake.screen().text(row).substr(static_cast<std::size_t>(col - 1), n);
    }
};

}  // namespace px
