#pragma once

// Site names compared, ordered and hashed as the site list knows them: their bytes with A-Z folded
// to a-z, every other byte (bytes from 0x80 included) unchanged. Hash and equality go a word at a
// time, since every log line that names a site looks its name up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TextScan.h"

namespace kelvane {

namespace site_name {

// A-Z as a-z; every other byte unchanged.
inline unsigned char FoldByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// Eight bytes with A-Z folded to a-z in each, every other byte (bytes from 0x80 included) unchanged.
inline std::uint64_t FoldWord(std::uint64_t x) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t low = x & ~kHigh;                         // each byte's low seven bits
    const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;    // high bit: at least 'A'
    const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;  // high bit: above 'Z'
    const std::uint64_t upper = atLeastA & ~aboveZ & ~x & kHigh;
    return x | (upper >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

// The folded bytes of a name in words: whole words from the start, then the last eight bytes
// (overlapping) for the rest; names shorter than a word make one word padded with zeros.
template <typename Visit>
inline void ForEachFoldedWord(std::string_view name, Visit&& visit) {
    const std::size_t n = name.size();
    const char* p = name.data();
    if (n < 8) {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        visit(FoldWord(w));
        return;
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) visit(FoldWord(LoadWord(p + i)));
    if (i < n) visit(FoldWord(LoadWord(p + n - 8)));
}

}  // namespace site_name

// The name as every comparison of site names sees it: A-Z as a-z, every other byte unchanged.
inline std::string FoldedSiteName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(site_name::FoldByte(c));
    return folded;
}

// Orders site names by their bytes with A-Z folded to a-z: negative, zero or positive.
inline int CompareSiteNames(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = site_name::FoldByte(a[i]);
        const unsigned char cb = site_name::FoldByte(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Hash of a site name with A-Z folded to a-z, for lookups without copying names.
struct SiteNameHash {
    // Equal for names that differ only in the case of A-Z.
    std::uint64_t operator()(std::string_view name) const noexcept {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
        site_name::ForEachFoldedWord(name, [&h](std::uint64_t w) {
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        });
        h *= 0x94D049BB133111EBull;
        h ^= h >> 29;
        return h;
    }
};

// Equality of site names with A-Z folded to a-z.
struct SiteNameEqual {
    // True for names that differ at most in the case of A-Z.
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        using site_name::FoldByte;
        using site_name::FoldWord;
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        if (n < 8) {
            for (std::size_t i = 0; i < n; ++i) {
                if (FoldByte(a[i]) != FoldByte(b[i])) return false;
            }
            return true;
        }
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            if (FoldWord(LoadWord(a.data() + i)) != FoldWord(LoadWord(b.data() + i))) return false;
        }
        return i == n || FoldWord(LoadWord(a.data() + n - 8)) == FoldWord(LoadWord(b.data() + n - 8));
    }
};

}  // namespace kelvane
