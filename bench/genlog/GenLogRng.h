#pragma once

// Random numbers for the log generator: xoshiro256** seeded by splitmix64, so the stream is the
// same on every platform.

#include <cstddef>
#include <cstdint>

namespace kelvane::genlog {

class Rng {
public:
    explicit Rng(std::uint64_t seed);

    std::uint64_t Next() {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

    // A whole number in [0, n); n at most 2^32.
    std::uint32_t Below(std::uint64_t n) { return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32); }

    // A whole number in [lo, hi].
    int Between(int lo, int hi) {
        return lo +
               static_cast<int>(Below(static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1)));
    }

    // True with the probability whose threshold came from Threshold().
    bool Chance(std::uint64_t threshold) { return Next() < threshold; }

    // The comparison value for a probability p in [0, 1].
    static std::uint64_t Threshold(double p);

    // An index drawn by weight.
    template <typename Row, std::size_t N>
    std::size_t Weighted(const Row (&rows)[N]) {
        unsigned total = 0;
        for (const Row& row : rows) total += row.weight;
        std::uint32_t pick = Below(total);
        for (std::size_t i = 0; i < N; ++i) {
            if (pick < rows[i].weight) return i;
            pick -= rows[i].weight;
        }
        return N - 1;
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

}  // namespace kelvane::genlog
