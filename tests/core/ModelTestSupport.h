#pragma once

// What the model tests share: short times and an attempt added in one call.

#include <cstdint>

#include "model/AlSite.h"
#include "platform/DateTime.h"

namespace kelvane::model_test {

inline constexpr TDateTime kMinute = 1.0 / (24 * 60);
inline constexpr TDateTime kMillisecond = 1.0 / (24 * 60 * 60 * 1000);

// Appends an attempt with the given online time and link-error bits.
inline void AddAttempt(TAlSite* site, TDateTime time, std::uint32_t onlineSecs, std::uint32_t status = 0) {
    TAlConn conn(time);
    conn.OnlineSecs = onlineSecs;
    conn.Status = status;
    site->AddConn(conn);
}

}  // namespace kelvane::model_test
