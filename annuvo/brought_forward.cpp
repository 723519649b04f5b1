// The balance-brought-forward record: the account's names as they are
// stored and its carried balance, the fields it does not fill left as
// bytes of value 0. Every record of a rebuild shares all but the names and
// the balance, so those bytes are made once and the three fields copied in.
#include <algorithm>

#include "annuvo/annuvo.h"
#include "store/records.h"

namespace px {

namespace {
using T = TransactionRecord;
using A = AccountRecord;

void copy_field(std::string_view from_record, const Field& from, char* to_record, const Field& to) {
    std::copy_n(from_record.data() + from.offset, to.width, to_record + to.offset);
}
}  // namespace

BroughtForwardRecord::BroughtForwardRecord(std::string_view date) {
    static_assert(T::first_name_field.width == A::first_name_field.width &&
                  T::last_name_field.width == A::last_name_field.width &&
                  T::charge_field.width == A::balance_field.width &&
                  T::balance_field.width == A::balance_field.width);
    const TransactionRecord r{
        .first_name = {},
        .last_name = {},
        .charge = {},
        .tax = T::tax_field.zeros(),
        .delivery = T::delivery_field.zeros(),
        .payment = std::string("0"),
        .quantity = std::string("0"),
        .description = std::string("Bal. Brougt. Fwd."),
        .status = T::status_field.zeros(),
        .date = std::string(date.substr(0, T::date_field.width)),
        .balance = {},
    };
    const std::string bytes = r.encode();
    std::copy_n(bytes.data(), image_.size(), image_.data());
}

void BroughtForwardRecord::write_for(std::string_view account, std::string_view carried,
                                     char* out) const {
    std::copy(image_.begin(), image_.end(), out);
    copy_field(account, A::first_name_field, out, T::first_name_field);
    copy_field(account, A::last_name_field, out, T::last_name_field);
    std::copy_n(carried.data(), T::charge_field.width, out + T::charge_field.offset);
    std::copy_n(carried.data(), T::balance_field.width, out + T::balance_field.offset);
}

}  // namespace px
