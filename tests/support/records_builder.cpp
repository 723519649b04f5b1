/*
 * Turns structs of texts into fixed-width record images and joins them into whole files without
 * separators. Field widths come from the layout tables, while the order of the texts is spelled
 * out here and has to follow those tables.
 */
#include "support/records_builder.h"

#include <array>
#include <string_view>

#include "store/records.h"
#include "support/fake_platform.h"

namespace px {

namespace {

// Each text cut or blank-filled to the width of its field, in the order of
// the layout.
template <class Record, std::size_t N>
std::string build_record(const RecordLayout<Record, N>& layout,
                         const std::array<std::string_view, N>& texts) {
    std::string image;
    // A zip of "60000" in its field of 10 gets five blanks after it.
    for (std::size_t i = 0; i < N; ++i) image += text_field(texts[i], layout.fields[i].width);
    return image;
}

}  // namespace

std::string account_record(const AccountFields& a) {
    // Texts and widths are matched by position alone: a swapped pair still compiles, and a text
    // left out at the end gives a blank field.
    return build_record(AccountRecord::layout, {a.last, a.first, a.street, a.city_state, a.zip,
                                                a.phone, a.flag, a.balance});
}

std::string transaction_record(const TransactionFields& t) {
    // Here the first name precedes the last name, the reverse of an account.
    return build_record(TransactionRecord::layout,
                        {t.first, t.last, t.charge, t.tax, t.delivery, t.payment, t.quantity,
                         t.description, t.status, t.date, t.balance});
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
