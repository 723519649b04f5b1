#include "store/record_check.h"

#include "store/records.h"

namespace px {

namespace {

using T = TransactionRecord;

// A field's text without its leading blanks and the blanks and bytes of
// value 0 that fill it.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(std::string_view(" \0", 2));
    return text.substr(first, last - first + 1);
}

}  // namespace

bool passes_record_test(std::string_view record) {
    // The byte, not a signed char: first names in the PC's upper half pass.
    return !record.empty() && static_cast<unsigned char>(record.front()) >= 'A';
}

bool is_dropped_record_place(std::string_view record) {
    return !record.empty() && record.find_first_not_of('\0') == std::string_view::npos;
}

std::string dropped_record_text(std::string_view record) {
    // The names are shown even when a partial record holds only the first.
    std::string text(trimmed(record.substr(0, T::first_name_field.width)));
    text.append(" / ").append(trimmed(T::last_name_field.within(record)));
    if (const auto date = trimmed(T::date_field.within(record)); !date.empty())
        text.append(", ").append(date);
    for (const auto& [name, field] :
         {std::pair{"charge", T::charge_field}, {"payment", T::payment_field}}) {
        const auto amount = trimmed(field.within(record));
        if (!amount.empty()) text.append(", ").append(name).append(" ").append(amount);
    }
    if (const auto description = trimmed(T::description_field.within(record)); !description.empty())
        text.append(", \"").append(description).append("\"");
    return text;
}

std::string damaged_records_notice(std::string_view file, std::int64_t damaged) {
    if (damaged <= 0) return {};
    return std::string(file) + " HAS " + std::to_string(damaged) +
           (damaged == 1 ? " DAMAGED RECORD" : " DAMAGED RECORDS") + ": RUN UTILITIES 7";
}

}  // namespace px
