#pragma once

#include <cstdint>

#include "platform/DateTime.h"

namespace kelvane {

// Link-error codes that make a connection attempt a failure.
inline constexpr std::uint32_t ConnFailMask = 0x18F;

// One connection attempt (one polling of a site).
struct TAlConn {
    TDateTime Time = 0;
    std::uint32_t Status = 0;      // bit n: link error n was logged
    std::uint32_t OnlineSecs = 0;  // seconds online

    TAlConn() = default;
    // An attempt at a time, with no link errors and no time online yet.
    explicit TAlConn(TDateTime time) : Time(time) {}

    // Online for a while and free of the link errors that mean no connection.
    bool IsSuccessful() const { return (Status & ConnFailMask) == 0 && OnlineSecs != 0; }
};

}  // namespace kelvane
