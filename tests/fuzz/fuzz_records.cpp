// The record decoders: any bytes of a record's size as an account or a transaction
// record, what the statements read of one, the checked number of a field,
// and the journal of a transaction.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "petalyx/statement_layout.h"
#include "store/internal/files.h"
#include "store/internal/journal.h"
#include "store/journal.h"
#include "store/records.h"
#include "text/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    px::fuzz::Bytes in(data, size);
    const std::uint8_t which = in.byte();
    const std::string_view rest = in.rest();

    // A record image decodes into fields that encode to the same bytes.
    std::string account(rest.substr(0, px::AccountRecord::size));
    account.resize(px::AccountRecord::size, ' ');
    if (px::AccountRecord::decode(account).encode() != account) __builtin_trap();
    std::string transaction(rest.substr(0, px::TransactionRecord::size));
    transaction.resize(px::TransactionRecord::size, ' ');
    if (px::TransactionRecord::decode(transaction).encode() != transaction) __builtin_trap();

    (void)px::is_deleted_account(rest);
    (void)px::has_statement_balance(rest);
    try {
        (void)px::read_statement_entry(rest);  // a short record reads as blank fields
    } catch (const px::Failure&) {
        // an amount of 10^14 dollars or more has no cents
    }
    using T = px::TransactionRecord;
    const std::string_view t = transaction;
    (void)px::names_match(T::last_name_field.of(t), T::first_name_field.of(t),
                          t.substr(T::charge_field.offset, which % 20),
                          t.substr(T::delivery_field.offset, which % 7));
    try {
        (void)px::number_in_field(rest.substr(0, T::charge_field.width), px::transactions_file, 1,
                                  "charge");
    } catch (const px::FileFailure&) {
    }

    // A journal is taken only whole, and then says exactly what it holds.
    if (auto entries = px::decode_journal(rest)) {
        if (px::encode_journal(*entries) != rest) __builtin_trap();
    }
    // So is a journal of replacements, naming new files of the replacement
    // form only.
    if (auto entries = px::decode_replacements(rest)) {
        if (px::encode_replacements(*entries) != rest) __builtin_trap();
        for (const auto& e : *entries)
            if (!px::is_temporary_suffix(e.suffix) || e.file.find('/') != std::string::npos)
                __builtin_trap();
    }
    return 0;
}
