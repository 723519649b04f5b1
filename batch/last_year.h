// What the summing jobs read of the kept history: the year the new-year
// rebuild filed away last (the year before the current one), and the
// balance-brought-forward records it opened MASTER.DAT with, whose amounts
// that year's transactions give.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "store/kept_history.h"
#include "store/records.h"

namespace px::exporting {

// The last year kept in `data_dir` (MASTER.1994 before MASTER.1993); none
// when the folder keeps no year.
inline std::optional<KeptYear> last_kept_year(const std::filesystem::path& data_dir) {
    std::vector<KeptYear> years = kept_years(data_dir);
    if (years.empty()) return std::nullopt;
    return std::move(years.back());
}

// A record the new-year rebuild wrote: "Bal. Brougt. Fwd.", blank-filled.
inline bool is_brought_forward(std::string_view record) {
    constexpr std::string_view text = "Bal. Brougt. Fwd.";
    const std::string_view description = TransactionRecord::description_field.of(record);
    return description.starts_with(text) &&
           description.find_first_not_of(' ', text.size()) == std::string_view::npos;
}

}  // namespace px::exporting
