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
    std::uint64_t seed = 1;
    double sizeMb = 0.0;  // 0: no size limit
    std::string output;   // empty: standard output
};

// The options of the command line. Prints the usage text and exits on --help; prints what is
// wrong and exits with status 2 on a bad argument.
Options ParseOptions(int argc, char** argv);

}  // namespace kelvane::genlog
