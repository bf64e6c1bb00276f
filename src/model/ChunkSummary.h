#pragma once

#include <cstdint>

#include "platform/DateTime.h"

namespace kelvane {

// What one chunk of records in time order holds, so that a window answers from it without
// visiting each record: the first and last time, and a count and value summed (or joined) over it.
struct ChunkSummary {
    TDateTime first = 0;
    TDateTime last = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;
};

}  // namespace kelvane
