#pragma once

// The sites of a synthetic polling log: their names, paths, units and alarm rates, and the state
// of their polling.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "GenLogOptions.h"
#include "GenLogRng.h"

namespace kelvane::genlog {

struct Site {
    std::string pathTail;  // " Site: " and the path, up to the end of the header line
    std::string path;      // the path alone, for faulty header lines
    std::string name;
    std::string dialLine;  // "Dialling ..." or "Connecting ..."
    std::string connectLine;
    bool lan = false;
    std::vector<int> units;            // unit numbers, ascending
    std::uint64_t alarmThreshold = 0;  // per unit and attempt
    std::uint64_t tripThreshold = 0;
    std::int64_t lastDay = -1;     // day of the last attempt, for outage rolls
    std::int64_t outageUntil = 0;  // first day after the current outage
    std::size_t outageError = 0;   // index into kFatalErrors during an outage
    std::int64_t lastPolledDay = std::numeric_limits<std::int64_t>::max();
    bool neverConnects = false;
};

// The sites the options ask for, drawn from rng.
std::vector<Site> MakeSites(const Options& o, Rng& rng);

}  // namespace kelvane::genlog
