#pragma once

#include <cstdint>

#include "platform/DateTime.h"

namespace kelvane {

// One alarm or trip event of a unit: every code reported for one point in time.
struct TAlUnitAlarm {
    TDateTime Time = 0;
    std::uint32_t Bits = 0;

    TAlUnitAlarm() = default;
    // An event at a time with its code bits.
    TAlUnitAlarm(TDateTime time, std::uint32_t bits) : Time(time), Bits(bits) {}
};

}  // namespace kelvane
