// The record decoders: any 129 or 132 bytes as an account or a transaction
// record, what the statements read of one, the checked number of a field,
// and the journal of a transaction.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "petalyx/statement_layout.h"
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
    (void)px::read_statement_entry(rest);  // a short record reads as blank fields
    const std::string_view t = transaction;
    (void)px::names_match(t.substr(0, 18), t.substr(18, 18), t.substr(36, which % 20),
                          t.substr(56, which % 7));
    try {
        (void)px::number_in_field(rest.substr(0, 10), "MASTER.DAT", 1, "charge");
    } catch (const px::FileFailure&) {
    }

    // A journal is taken only whole, and then says exactly what it holds.
    if (auto entries = px::decode_journal(rest)) {
        if (px::encode_journal(*entries) != rest) __builtin_trap();
    }
    return 0;
}
