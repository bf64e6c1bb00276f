#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/AlSiteList.h"
#include "platform/DateTime.h"

namespace kelvane {

// The "Overdue after" setting's default, in hours.
inline constexpr int kDefaultOverdueHours = 24;

// What the attention figures are computed for.
struct AttentionOptions {
    // The moment "now": 0 takes the latest attempt in all loaded logs (logs read after the fact stay
    // meaningful); the command line's --now, or the system's local time for a check or followed logs.
    TDateTime now = 0;
    // True when now is the system's time: a poller that has written nothing for longer than
    // "Overdue after" is reported as silent.
    bool nowIsClock = false;
    // "Overdue after", in hours: a site is overdue when its last success is older than the larger
    // of this and twice its usual interval.
    double overdueHours = kDefaultOverdueHours;
    // With more attempts than this in the list, the sites are shared out among threads (one per
    // processor), each computing the figures of its share.
    std::int64_t attemptsPerThread = 500000;
};

// A site's figures in one period (alarm and trip events counted as the site's EventMask leaves them).
struct PeriodFigures {
    std::int32_t successes = 0;    // successful attempts (as the tree counts a connection)
    std::int32_t failures = 0;     // the other attempts
    std::int64_t alarmEvents = 0;  // alarm events carrying a code 0-15
    std::uint64_t onlineSecs = 0;  // seconds online of the successful attempts

    friend bool operator==(const PeriodFigures&, const PeriodFigures&) = default;
};

// The alarm and trip codes of one unit that changed between the period before and this one.
struct UnitCodeChange {
    std::int32_t unit = 0;
    std::uint32_t newAlarms = 0;      // alarm bits reported in this period, not in the one before
    std::uint32_t newTrips = 0;       // trip bits reported in this period, not in the one before
    std::uint32_t clearedAlarms = 0;  // alarm bits of the period before, not of this one
    std::uint32_t clearedTrips = 0;   // trip bits of the period before, not of this one

    friend bool operator==(const UnitCodeChange&, const UnitCodeChange&) = default;
};

// Everything the attention view, the reports and the check know of one site.
struct SiteAttention {
    const TAlSite* site = nullptr;
    TDateTime lastSuccess = 0;  // the latest successful attempt in all loaded logs; 0 for none
    TDateTime lastAttempt = 0;  // the latest attempt; 0 for none
    double usualInterval = 0;   // median gap between consecutive attempts, in days; 0 for none
    double allowance = 0;       // days a success may be old before the site is overdue
    bool overdue = false;       // never succeeded, or the last success is older than the allowance
    bool failing = false;       // the latest attempt failed
    int failLinkError = -1;     // the code of the link error that explains the failure; -1 for none
    PeriodFigures period;       // Start to End, as the filter gives it
    PeriodFigures before;       // the same length just before Start
    std::vector<UnitCodeChange> codeChanges;  // units with new or cleared codes, by unit number

    bool NeverConnected() const { return lastSuccess == 0; }
    bool HasNewCodes() const;
    // Days from the last success to now; for a site that never connected, 0.
    double SilenceDays(TDateTime now) const { return lastSuccess == 0 ? 0 : now - lastSuccess; }
};

// Why a row is in the attention list, in the order the list shows them.
enum class AttentionReason { PollerSilent, Overdue, Failing, NewCodes };

// One row of the attention list: the poller's silence first, then the overdue sites (longest silence
// first, those that never connected after them), then the failing ones, then those with new codes; a site is
// listed once, under its first reason.
struct AttentionRow {
    AttentionReason reason = AttentionReason::Overdue;
    const SiteAttention* site = nullptr;  // null for the poller's row
    std::string detail;                   // "31 h", "never connected", a link error's text, the new codes
    std::string text;                     // the whole reason as a sentence, for a list or a tooltip
};

// One row of the worst sites: a site with its figures of the period and of the one before.
struct WorstRow {
    const SiteAttention* site = nullptr;
    int rank = 0;  // 1 for the worst
};

// The attention figures of a site list, as its last SetFilter left it, for one moment "now":
// computed in one pass over the sites, the attempts and events of the two periods from their chunk
// sums and each site's usual interval as the site keeps it (TAlSite::UsualInterval). It points into
// the list: compute it again when the list changes or is replaced (after a Refresh, a load, an append
// taken in).
class Attention {
public:
    // Nothing computed: no sites, now 0.
    Attention() = default;
    // Computes every site's figures.
    Attention(const TAlSiteList& sites, const AttentionOptions& options);

    // The moment the figures are for.
    TDateTime Now() const { return now_; }
    // The latest attempt in all loaded logs; 0 for none.
    TDateTime LatestAttempt() const { return latestAttempt_; }
    // The period before: its first moment (Start minus the period's length) and Start, excluded.
    TDateTime BeforeStart() const { return beforeStart_; }
    // True when now is the system's time and nothing was written for longer than "Overdue after".
    bool PollerSilent() const { return pollerSilent_; }
    // The options the figures were computed with.
    const AttentionOptions& Options() const { return options_; }

    // The sites in the list's order (index i is the list's SiteAt(i)).
    const std::vector<SiteAttention>& Sites() const { return sites_; }
    int SiteCount() const { return static_cast<int>(sites_.size()); }
    // The figures of a site of the list, or null for a site it does not hold.
    const SiteAttention* Find(const TAlSite* site) const;
    // True for a site of the list that is overdue, for the tree's mark.
    bool IsOverdue(const TAlSite* site) const;

    int OverdueCount() const { return overdueCount_; }
    int FailingCount() const { return failingCount_; }
    int NewCodesCount() const { return newCodesCount_; }

    // The attention list (AttentionRow).
    std::vector<AttentionRow> Rows() const;
    // The worst sites: those with alarm events or failed attempts in the period, ranked by alarm
    // events, then failed attempts, then the fewest minutes online, then name; at most top (0: all).
    std::vector<WorstRow> Worst(int top = 0) const;

private:
    AttentionOptions options_;
    TDateTime now_ = 0;
    TDateTime latestAttempt_ = 0;
    TDateTime beforeStart_ = 0;
    bool pollerSilent_ = false;
    std::vector<SiteAttention> sites_;
    std::vector<const TAlSite*> byAddress_;  // the sites sorted by address, for Find
    std::vector<int> byAddressIndex_;        // the index in sites_ of each
    int overdueCount_ = 0;
    int failingCount_ = 0;
    int newCodesCount_ = 0;
};

// How long a silence lasts, as the list shows it: "45 min" under an hour, "31 h" under two days,
// then "4 days" (whole units, rounded down).
std::string SilenceText(double days);

// The status bar's words for the overdue sites: "3 sites overdue", "1 site overdue", "no site overdue".
std::string OverdueStatusText(int overdue);

// The poller's row: "No attempt written for 30 h: is the poller running?".
std::string PollerSilentText(double days);

// The text of a link-error code in its long form; "no time online" for -1 (an attempt that failed
// with no link error logged).
std::string FailureText(int linkError);

// The new codes of a site: "unit 3: SENSOR VARIANCE, trip OVERLOAD; unit 5: ..."; empty for none.
std::string NewCodesText(const SiteAttention& site);

}  // namespace kelvane
