#pragma once

#include <string>

#include "model/Attention.h"

namespace kelvane {

// The exit statuses of a monitoring plugin.
enum class CheckStatus { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

// The overdue-site counts from which a check warns and is critical. With neither given, one overdue
// site is critical; once either is given, only the given ones apply.
struct CheckThresholds {
    int warning = 0;   // WARNING from this many overdue sites; 0: not given
    int critical = 0;  // CRITICAL from this many overdue sites; 0: not given
};

// What a check says: its status and its one line, "KELVANE CRITICAL - 3 of 2000 sites overdue:
// Alpha 31 h, ... | overdue=3;;;0;2000 failing=5;;;0;2000" (no line end).
struct CheckResult {
    CheckStatus status = CheckStatus::Unknown;
    std::string line;
};

// The overdue sites named on the line at most: more are counted as "and 12 more".
inline constexpr int kCheckNamedSites = 10;

// The check of the attention figures: a silent poller is critical whatever the sites.
CheckResult RunCheck(const Attention& attention, const CheckThresholds& thresholds);

// The line of a check that could not look at any site (no log read, a bad option).
CheckResult UnknownCheck(const std::string& reason);

// The status as the line names it: OK, WARNING, CRITICAL or UNKNOWN.
const char* CheckStatusName(CheckStatus status);

}  // namespace kelvane
