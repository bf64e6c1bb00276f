#pragma once

#include <cstdint>

#include "platform/DateTime.h"

namespace kelvane {

// One alarm or trip event of a unit: every code reported for one point in time.
//
// Packed to 4-byte alignment: 12 bytes rather than 16 with padding, and an alarm-heavy log holds
// millions of these. Read the members by value; taking their address is not allowed.
#pragma pack(push, 4)
struct TAlUnitAlarm {
    TDateTime Time = 0;
    std::uint32_t Bits = 0;

    TAlUnitAlarm() = default;
    // An event at a time with its code bits.
    TAlUnitAlarm(TDateTime time, std::uint32_t bits) : Time(time), Bits(bits) {}
};
#pragma pack(pop)
static_assert(sizeof(TAlUnitAlarm) == 12);

}  // namespace kelvane
