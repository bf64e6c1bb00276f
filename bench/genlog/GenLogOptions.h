#pragma once

// The log generator's options and the reading of its command line.

#include <cstdint>
#include <string>

namespace kelvane::genlog {

struct Options {
    int sites = 30;
    int units = 8;
    std::int64_t days = 90;
    bool daysGiven = false;
    int intervalMinutes = 240;
    int startYear = 2006, startMonth = 9, startDay = 2;
    double errorRate = 0.05;
    double malformedRate = 0.0;
    double alarmRate = 0.05;  // chance per unit and attempt of an alarms line (trips: 0.6 of it)
    int retired = 0;          // sites no longer polled after the first two thirds of the days
    int silent = 0;           // sites that never connect
    bool crlf = false;
    // Dense: every attempt is a header, perhaps one link error, the units' alarms and trips (a
    // 0.3 and a 0.2 chance per unit, 1 to 3 units per site) and "Online:"; no dialling noise.
    // Sets 2,000 sites polled every 6 hours with CR LF unless --sites or --interval-minutes say else.
    bool dense = false;
    std::uint64_t seed = 1;
    double sizeMb = 0.0;  // 0: no size limit
    std::string output;   // empty: standard output
};

// The options of the command line. Prints the usage text and exits on --help; prints what is
// wrong and exits with status 2 on a bad argument.
Options ParseOptions(int argc, char** argv);

}  // namespace kelvane::genlog
