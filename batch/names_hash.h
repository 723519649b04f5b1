// The hash by which the batch jobs' open-addressed tables find a customer:
// the 36 bytes of a record's two name fields, whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace px::exporting {

inline std::size_t names_hash(const std::array<char, 36>& names) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::size_t at = 0; at < 32; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, names.data() + at, 8);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 29;
    }
    std::uint32_t tail;
    std::memcpy(&tail, names.data() + 32, 4);
    h = (h ^ tail) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

}  // namespace px::exporting
