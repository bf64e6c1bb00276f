#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "platform/DateTime.h"

namespace kelvane {

// A TDateTime kept as its eight bytes in two 32-bit words, so that a record holding it needs only
// 4-byte alignment. It reads and writes as a TDateTime, bit for bit (-0.0 and every NaN included),
// but holds no double object: nothing can take the address of a double at a 4-byte boundary.
// Comparisons and arithmetic go through the conversion to TDateTime; where an overload or a
// template wants the TDateTime itself, convert explicitly (TDateTime{time}).
class PackedTime {
public:
    constexpr PackedTime() = default;
    constexpr PackedTime(TDateTime time) noexcept : words_(std::bit_cast<Words>(time)) {}
    constexpr operator TDateTime() const noexcept { return std::bit_cast<TDateTime>(words_); }

private:
    struct Words {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
    };
    static_assert(sizeof(Words) == sizeof(TDateTime));
    Words words_;  // all zero: the TDateTime 0
};

// One alarm or trip event of a unit: every code reported for one point in time.
//
// 12 bytes with no padding: an alarm-heavy log holds millions of these.
struct TAlUnitAlarm {
    PackedTime Time = 0.0;
    std::uint32_t Bits = 0;

    TAlUnitAlarm() = default;
    // An event at a time with its code bits.
    TAlUnitAlarm(TDateTime time, std::uint32_t bits) : Time(time), Bits(bits) {}
};
static_assert(sizeof(TAlUnitAlarm) == 12 && alignof(TAlUnitAlarm) <= 4);
static_assert(std::is_trivially_copyable_v<TAlUnitAlarm> && std::is_trivially_destructible_v<TAlUnitAlarm>);

}  // namespace kelvane
