/*
 * Gives the one list of the shop's file names and turns a name into a path whatever case the
 * folder uses. The lookup only answers with a path: it creates nothing, and a missing file still
 * yields a usable name.
 */
#include "store/data_names.h"

#include <cctype>
#include <system_error>

namespace px {

namespace {
bool same_name(std::string_view a, std::string_view b) {
    // The unsigned char casts matter: toupper is undefined for a negative char.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

std::span<const char* const> shop_file_names() {
    static constexpr const char* names[] = {
        accounts_file,         transactions_file,     shop_settings_file,
        statement_date_file,   print_order_file,      sorted_accounts_file,
        deleted_accounts_file, cleared_records_file,  repaired_transactions_file,
        old_transactions_file, install_settings_file, folder_lock_file,
        journal_file,          failure_log_file,      file_set_record,
        delivered_printer_file};
    return names;
}

std::filesystem::path find_data_file(const std::filesystem::path& dir, std::string_view name) {
    std::error_code ec;
    auto exact = dir / std::string(name);
    // The exact spelling wins when the folder holds two spellings.
    if (std::filesystem::exists(exact, ec)) return exact;
    // A folder that cannot be opened gives an empty walk, so the upper-case name is returned.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (same_name(entry.path().filename().string(), name)) return entry.path();
    }
    std::string upper(name);
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return dir / upper;
}

}  // namespace px
