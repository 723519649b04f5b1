/*
 * Builds fixed-width records of removed accounts and loads the existing ones, so that a caller can
 * append new records to them.
 */
#include "store/removed_accounts.h"

#include "store/data_names.h"
#include "store/files.h"
#include "text/failure.h"

namespace px {

std::string removed_account_record(std::string_view account_record, std::string_view date) {
    using R = RemovedAccountRecord;
    std::string record(R::size, ' ');
    // Cutting a longer value to its field's width keeps it from pushing the date out of its place.
    record.replace(R::account_field.offset, R::account_field.width,
                   account_record.substr(0, R::account_field.width));
    record.replace(R::removed_on_field.offset, R::removed_on_field.width,
                   date.substr(0, R::removed_on_field.width));
    return record;
}

std::string removed_accounts_so_far(const std::filesystem::path& data_dir) {
    const std::filesystem::path path = find_data_file(data_dir, deleted_accounts_file);
    FileRead read = read_file(path);
    if (read.state == FileRead::State::unreadable)
        throw FileFailure("Cannot read", path.filename().string(), read.reason);
    // With 139-byte records, 300 bytes leave 22 over, so 117 blanks bring them to 417.
    if (const std::size_t partial = read.bytes.size() % RemovedAccountRecord::size)
        read.bytes.append(RemovedAccountRecord::size - partial, ' ');
    // Returning a member would copy the bytes without the move.
    return std::move(read.bytes);
}

}  // namespace px
