/*
 * Reads the balance field twice: as a number to rule out zero, then as text for the sign.
 */
#include "store/account_sums.h"

#include "store/records.h"
#include "text/numbers.h"

namespace px {

bool has_statement_balance(std::string_view account_record) {
    std::string_view balance = AccountRecord::balance_field.within(account_record);
    if (text_to_number(balance) == 0) return false;
    return !balance.starts_with("-");
}

}  // namespace px
