/*
 * Turns the attention figures into a monitoring plugin's status and its single output line.
 * RunCheck sets the status from the overdue count and the thresholds, lets a silent poller
 * override it, and then joins the summary and the performance figures. UnknownCheck builds a line
 * without any figures.
 */
#include "reports/AttentionCheck.h"

#include <algorithm>

namespace kelvane {

namespace {

// A site name on the status line: '|' would start the performance data, a line end a second line.
std::string LineSafe(std::string name) {
    std::replace(name.begin(), name.end(), '|', '/');
    std::replace(name.begin(), name.end(), '\n', ' ');
    std::replace(name.begin(), name.end(), '\r', ' ');
    return name;
}

// One performance figure: label=value;warn;crit;0;sites.
std::string PerfData(const char* label, int value, int warn, int crit, int sites) {
    std::string text = std::string(label) + "=" + std::to_string(value) + ";";
    // A limit of 0 leaves its place empty but keeps its semicolon: 3 overdue of 2000 with a
    // warning of 5 alone gives "overdue=3;5;;0;2000".
    if (warn > 0) text += std::to_string(warn);
    text += ";";
    if (crit > 0) text += std::to_string(crit);
    return text + ";0;" + std::to_string(sites);
}

}  // namespace

const char* CheckStatusName(CheckStatus status) {
    switch (status) {
        case CheckStatus::Ok:
            return "OK";
        case CheckStatus::Warning:
            return "WARNING";
        case CheckStatus::Critical:
            return "CRITICAL";
        case CheckStatus::Unknown:
            break;
    }
    return "UNKNOWN";
}

CheckResult RunCheck(const Attention& attention, const CheckThresholds& thresholds) {
    const int overdue = attention.OverdueCount();
    const int sites = attention.SiteCount();
    CheckResult result;
    result.status = CheckStatus::Ok;
    const bool given = thresholds.warning > 0 || thresholds.critical > 0;
    // With only a warning of 5 given, critical is 0 and switched off, so 7 overdue sites give
    // WARNING.
    const int critical = given ? thresholds.critical : 1;
    // Critical is tested first, so a count that reaches both limits is critical.
    if (critical > 0 && overdue >= critical) {
        result.status = CheckStatus::Critical;
    } else if (thresholds.warning > 0 && overdue >= thresholds.warning) {
        result.status = CheckStatus::Warning;
    }

    std::string summary;
    const std::vector<AttentionRow> rows = attention.Rows();
    if (attention.PollerSilent()) {
        result.status = CheckStatus::Critical;
        // Relies on the poller's row being the first one whenever PollerSilent() is true.
        summary = rows.front().text;
    } else {
        summary = std::to_string(overdue) + " of " + std::to_string(sites) + " sites overdue";
        int named = 0;
        for (const AttentionRow& row : rows) {
            if (row.reason != AttentionReason::Overdue) continue;
            // With 12 overdue sites, ten are named and the eleventh overdue row adds ", and 2
            // more" and ends the loop.
            if (named == kCheckNamedSites) {
                summary += ", and " + std::to_string(overdue - named) + " more";
                break;
            }
            summary += named == 0 ? ": " : ", ";
            summary += LineSafe(row.site->site->Name) + " " + row.detail;
            ++named;
        }
    }
    // The thresholds appear as given, so the implied critical of 1 stays blank in the figures.
    result.line = std::string("KELVANE ") + CheckStatusName(result.status) + " - " + summary + " | " +
                  PerfData("overdue", overdue, thresholds.warning, thresholds.critical, sites) + " " +
                  PerfData("failing", attention.FailingCount(), 0, 0, sites);
    return result;
}

CheckResult UnknownCheck(const std::string& reason) {
    return {CheckStatus::Unknown, "KELVANE UNKNOWN - " + LineSafe(reason)};
}

}  // namespace kelvane
