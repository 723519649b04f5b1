// The customers of a batch job by their names: last name then first name,
// whole fields (36 bytes), each given an index from 0 in the order added.
// An open table of a size fixed by the names, kept under half full: a
// transaction is looked up without building a text, and each slot holds the
// index and a part of the names' hash (8 bytes), the names kept once beside.
// Found read-only from any number of threads once it is filled.
//
//   NamesTable table;
//   table.add(names_of("SMITH", "JOHN"));    // {0, true}; again: {0, false}
//   table.find(names_of("SMITH", "JOHN"));   // 0
//   table.names(0);                          // the 36 bytes
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/names_hash.h"
#include "store/records.h"

namespace px::exporting {

using Names = std::array<char, 36>;

inline Names names_of(std::string_view last, std::string_view first) {
    Names names;
    std::memcpy(names.data(), last.data(), 18);
    std::memcpy(names.data() + 18, first.data(), 18);
    return names;
}

class NamesTable {
public:
    // Room for `count` names without growing.
    void reserve(std::size_t count) {
        names_.reserve(count);
        std::size_t slots = 1024;
        while (slots < count * 2) slots *= 2;
        if (slots > slots_.size()) rehash(slots);
    }
    // The index of `names`, a new one when they are new.
    std::pair<std::uint32_t, bool> add(const Names& names) {
        if ((names_.size() + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 1024 : slots_.size() * 2);
        const std::size_t h = names_hash(names);
        Slot& slot = slots_[place(names, h)];
        if (slot.index != 0) return {slot.index - 1, false};
        names_.push_back(names);
        slot = {static_cast<std::uint32_t>(names_.size()), tag_of(h)};
        return {slot.index - 1, true};
    }
    // The index of `names`, or none.
    std::optional<std::uint32_t> find(const Names& names) const {
        return find(names, names_hash(names));
    }
    // The same for names whose names_hash is `h`.
    std::optional<std::uint32_t> find(const Names& names, std::size_t h) const {
        if (names_.empty()) return std::nullopt;
        const Slot& slot = slots_[place(names, h)];
        if (slot.index == 0) return std::nullopt;
        return slot.index - 1;
    }
    // What a lookup of hash `h` reads first, fetched into the cache ahead.
    void fetch_slot(std::size_t h) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[h & (slots_.size() - 1)]);
    }
    // The index the first slot of hash `h` holds (its names fetched ahead),
    // a guess that find() confirms; none when that slot is free.
    std::optional<std::uint32_t> fetch_names(std::size_t h) const {
        if (slots_.empty()) return std::nullopt;
        const Slot& slot = slots_[h & (slots_.size() - 1)];
        if (slot.index == 0 || slot.tag != tag_of(h)) return std::nullopt;
        __builtin_prefetch(&names_[slot.index - 1]);
        return slot.index - 1;
    }
    const Names& names(std::uint32_t index) const { return names_[index]; }
    std::string_view last_name(std::uint32_t index) const { return {names_[index].data(), 18}; }
    std::string_view first_name(std::uint32_t index) const {
        return {names_[index].data() + 18, 18};
    }
    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }

private:
    struct Slot {
        std::uint32_t index = 0;  // the index + 1; 0 for a free slot
        std::uint32_t tag = 0;    // the high half of the hash
    };
    static std::uint32_t tag_of(std::size_t h) { return static_cast<std::uint32_t>(h >> 32); }
    // The slot of `names`, or the free one where they would go.
    std::size_t place(const Names& names, std::size_t h) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = tag_of(h);
        std::size_t at = h & mask;
        while (slots_[at].index != 0 &&
               (slots_[at].tag != tag || names_[slots_[at].index - 1] != names))
            at = (at + 1) & mask;
        return at;
    }
    void rehash(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index == 0) continue;
            std::size_t at = names_hash(names_[slot.index - 1]) & mask;
            while (slots_[at].index != 0) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }
    std::vector<Slot> slots_;
    std::vector<Names> names_;  // by index
};

// The records of a block (`count` whole records of `size` bytes, the first
// numbered `first`) with the index of their transaction names in `table`:
// visit(number, record, found). The block's lookups are begun well before
// each is needed, so that a table far larger than the caches is read at the
// speed of the block; `ahead(index)` fetches what the visit will add to.
template <class Visit, class Ahead>
void visit_by_names(const NamesTable& table, const char* block, std::size_t count, std::size_t size,
                    std::int64_t first, Visit&& visit, Ahead&& ahead) {
    constexpr std::size_t slots_ahead = 16, names_ahead = 8;
    thread_local std::vector<Names> names;
    thread_local std::vector<std::size_t> hashes;
    names.resize(count);
    hashes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view record(block + i * size, size);
        names[i] = names_of(TransactionRecord::last_name_field.of(record),
                            TransactionRecord::first_name_field.of(record));
        hashes[i] = names_hash(names[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i + slots_ahead < count) table.fetch_slot(hashes[i + slots_ahead]);
        if (i + names_ahead < count)
            if (const auto guess = table.fetch_names(hashes[i + names_ahead])) ahead(*guess);
        visit(first + static_cast<std::int64_t>(i), std::string_view(block + i * size, size),
              table.find(names[i], hashes[i]));
    }
}

}  // namespace px::exporting
