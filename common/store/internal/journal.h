// The journal's own bytes, for the store alone: what PETALYX.JNL holds for
// a transaction of records and for whole files replaced together, written
// and read back (a torn or foreign journal reads as nothing), and what its
// records are in the shop's words. The journal's use is store/journal.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// What a journal says: for each record, its file (a name in the data
// folder), the record size, where it goes, the file's size before, the
// bytes that were there and the bytes that go there.
struct JournalEntry {
    std::string file;
    std::size_t record_size = 0;
    std::int64_t offset = 0;
    std::int64_t old_size = 0;
    std::string before, after;
    bool operator==(const JournalEntry&) const = default;
};
std::string encode_journal(const std::vector<JournalEntry>& entries);
// The entries of a whole journal; nothing for a torn or foreign one.
std::optional<std::vector<JournalEntry>> decode_journal(std::string_view bytes);

// What a journal of replacements says: for each file (a name in the data
// folder), the suffix of its new file's name and that file's size.
struct ReplacementEntry {
    std::string file;
    std::string suffix;
    std::int64_t size = 0;
    bool operator==(const ReplacementEntry&) const = default;
};
std::string encode_replacements(const std::vector<ReplacementEntry>& entries);
// The entries of a whole journal of replacements; nothing for a torn or
// foreign one.
std::optional<std::vector<ReplacementEntry>> decode_replacements(std::string_view bytes);

// What a journal's records are, in the shop's words: the first transaction
// record, or else the first account record ("THE ACCOUNT OF JOHN SMITH").
std::string describe_journal(const std::vector<JournalEntry>& entries);

}  // namespace px
