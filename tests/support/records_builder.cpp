#include "support/records_builder.h"

#include "support/fake_platform.h"

namespace px {

std::string account_record(const AccountFields& a) {
    return text_field(a.last, 18) + text_field(a.first, 18) + text_field(a.street, 30) +
           text_field(a.city_state, 30) + text_field(a.zip, 10) + text_field(a.phone, 12) +
           text_field(a.flag, 1) + text_field(a.balance, 10);
}

std::string transaction_record(const TransactionFields& t) {
    return text_field(t.first, 18) + text_field(t.last, 18) + text_field(t.charge, 10) +
           text_field(t.tax, 10) + text_field(t.delivery, 10) + text_field(t.payment, 10) +
           text_field(t.quantity, 5) + text_field(t.description, 30) + text_field(t.status, 1) +
           text_field(t.date, 10) + text_field(t.balance, 10);
}

std::string record_file(const std::vector<AccountFields>& accounts) {
    std::string out;
    for (const auto& a : accounts) out += account_record(a);
    return out;
}

std::string record_file(const std::vector<TransactionFields>& transactions) {
    std::string out;
    for (const auto& t : transactions) out += transaction_record(t);
    return out;
}

}  // namespace px
