// The balance-brought-forward record: the account's names and balance text
// carried over as they are stored, the fields it does not fill left as
// bytes of value 0.
#include "annuvo/annuvo.h"
#include "store/records.h"

namespace px {

namespace {

std::string brought_forward(std::string_view account, std::string_view date) {
    using T = TransactionRecord;
    using A = AccountRecord;
    const std::string_view balance = A::balance_field.of(account);
    const TransactionRecord r{
        .first_name = std::string(A::first_name_field.of(account)),
        .last_name = std::string(A::last_name_field.of(account)),
        .charge = std::string(balance),
        .tax = T::tax_field.zeros(),
        .delivery = T::delivery_field.zeros(),
        .payment = std::string("0"),
        .quantity = std::string("0"),
        .description = std::string("Bal. Brougt. Fwd."),
        .status = T::status_field.zeros(),
        .date = std::string(date.substr(0, T::date_field.width)),
        .balance = std::string(balance),
    };
    return r.encode();
}

}  // namespace

std::string brought_forward_file(std::string_view account_file, std::string_view date) {
    const std::size_t accounts = account_file.size() / AccountRecord::size;
    std::string out;
    out.reserve(accounts * TransactionRecord::size);
    for (std::size_t i = 0; i < accounts; ++i)
        out += brought_forward(account_file.substr(i * AccountRecord::size, AccountRecord::size),
                               date);
    return out;
}

}  // namespace px
