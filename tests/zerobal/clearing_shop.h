// A shop's data folder for the balance-clearing tests, the records as the
// clearing leaves them, and a scripted ZEROBAL run on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/fake_platform.h"
#include "support/records_builder.h"
#include "zerobal/zerobal.h"

namespace px {

// Account flag "P", balance "0"; the rest as it was.
inline AccountFields cleared(AccountFields a) {
    a.flag = "P";
    a.balance = "0";
    return a;
}

// One account's clearing of a transaction: zero amounts, the cleared text,
// no status, the day of clearing; the names stay.
inline TransactionFields cleared(const TransactionFields& t,
                                 std::string_view today = "03-15-1994") {
    return {t.first, t.last,
            "0",     "0",
            "0",     "0",
            "0",     "CLEARED ACCOUNT BALANCE",
            " ",     std::string(today),
            "0"};
}

// Clearing all accounts: the same with a blank description.
inline TransactionFields wiped(const TransactionFields& t, std::string_view today = "03-15-1994") {
    TransactionFields w = cleared(t, today);
    w.description.clear();
    return w;
}

// The shop: accounts whose names begin with SMI and J (SMITH JOHN, SMITHERS
// JOAN) among others that do not, one whose names begin so only when the
// two name fields are mixed up (JACKSON SMIRNOFF), one with names above 127.
inline const AccountFields smith{"SMITH", "JOHN",         "1 OAK ST", "SPRINGFIELD IL",
                                 "60000", "217 555 0100", " ",        " 26"};
inline const AccountFields smithers{"SMITHERS", "JOAN",         "77 RIVER RD", "DOVER DE",
                                    "19901",    "302 555 0142", "X",           "-3"};
inline const AccountFields mary{"SMITH", "MARY",         "1 OAK ST", "SPRINGFIELD IL",
                                "60000", "217 555 0100", " ",        " 100"};
inline const AccountFields jackson{"JACKSON", "SMIRNOFF",     "3 PINE ST", "SALEM OR",
                                   "97301",   "503 555 0199", "P",         " 12.5"};
inline const AccountFields muller{
    "M\x9aLLER", "J\x99RG", "7 LINDEN WEG", "NEW ULM MN", "56073", "507 555 0123", " ", " 5"};

inline const TransactionFields john_roses{"JOHN",       "SMITH",      "        26", "         1",
                                          "         5", "         0", "2",          "ROSES",
                                          " ",          "03-01-1994", " 26"};
inline const TransactionFields mary_lilies{"MARY",       "SMITH",      "       100", "         5",
                                           "         0", " 0",         "1",          "LILIES",
                                           "X",          "03-02-1994", " 100"};
inline const TransactionFields joan_wreath{
    "JOAN", "SMITHERS", " 31", " 2", "         0", " 34", " 1", "WREATH", " ", "03-03-1994", "-3"};
inline const TransactionFields john_payment{"JOHN", "SMITH",        "0", "0",          "0",  " 6",
                                            "0",    "PAY ON ACCT.", "P", "03-05-1994", " 20"};
inline const TransactionFields smirnoff_vase{"SMIRNOFF",   "JACKSON",    " 12.5", " .5",
                                             "         2", " 0",         " 1",    "VASE",
                                             "P",          "03-06-1994", " 12.5"};
// A balance-forward record leaves tax, delivery and status as bytes of value 0.
inline const TransactionFields muller_forward{"J\x99RG",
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

inline std::vector<AccountFields> shop_accounts() {
    return {jackson, smith, mary, smithers, muller};
}
inline std::vector<TransactionFields> shop_transactions() {
    return {muller_forward, john_roses, mary_lilies, smirnoff_vase, joan_wreath, john_payment};
}

// A scripted run of ZEROBAL from its start on a temporary data folder.
struct ClearingRun {
    TempDir dir;
    FakePlatform fake{dir.path()};
    Zerobal ctx{fake};

    void shop() const {
        dir.write("MASTER.DAT", record_file(shop_transactions()));
        dir.write("NAMES.DAT", record_file(shop_accounts()));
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
