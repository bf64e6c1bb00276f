/*
 * Expands a seed into the generator's four state words and turns probabilities into 64-bit
 * thresholds.
 */
#include "GenLogRng.h"

#include <limits>

namespace kelvane::genlog {

Rng::Rng(std::uint64_t seed) {
    for (auto& word : s_) {
        seed += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        word = z ^ (z >> 31);
    }
}

std::uint64_t Rng::Threshold(double p) {
    if (p <= 0.0) return 0;
    if (p >= 1.0) return std::numeric_limits<std::uint64_t>::max();
    // Scales p by 2^64, so 0.5 gives 2^63; a p of 1 would not fit the cast.
    return static_cast<std::uint64_t>(p * 18446744073709551616.0);
}

}  // namespace kelvane::genlog
