#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/AlSiteList.h"
#include "model/Alarmconsts.h"
#include "platform/DateTime.h"

namespace kelvane {

// The network's figures for one calendar day of the filter period.
struct DailyRow {
    TDateTime day = 0;                    // the day, a whole number
    std::int32_t sitesPolled = 0;         // sites with at least one attempt that counts
    std::int32_t sitesConnected = 0;      // sites with at least one successful attempt that counts
    std::int64_t successfulAttempts = 0;  // attempts for which IsSuccessful holds
    std::int64_t failedAttempts = 0;      // the other attempts
    std::uint64_t onlineSecs = 0;         // seconds online of the successful attempts
    std::array<std::int32_t, kAlarmCodeCount> alarmUnits{};      // per alarm code: units reporting it
    std::array<std::int32_t, kTripCodeCount> tripUnits{};        // per trip code: units reporting it
    std::array<std::int32_t, kLinkErrCodeCount> linkErrSites{};  // per link-error code: sites logging it

    friend bool operator==(const DailyRow&, const DailyRow&) = default;
};

// One row per calendar day from the filter's Start to its End, both included (none when End is
// before Start), over every site of the list, as the last SetFilter left the list.
//
// Which records count, and for which day: an attempt or an alarm or trip event of a site counts
// when its time lies inside that site's filter window (FilterStart <= time <= FilterEnd, with Days
// applied), exactly the records that the tree, the reports and the site chart's period count. It
// counts for the calendar day of its time (its date, as dates are shown). The period's closing
// instant, midnight after End, lies inside the windows and counts for End, so the rows add up to
// the tree's totals. A record whose day lies outside Start to End is not counted (possible only for
// times before 30/12/1899, where the windows' bounds and the calendar days disagree).
//
// Within a day a site is polled once however many attempts it had, and connected once however many
// succeeded; a unit reports an alarm or trip code once however many events carried it; a site logs
// a link-error code once however many attempts did. Alarm and trip codes above 15 (masked by the
// site's EventMask) and link-error codes above 9 are not counted.
//
// Cost: a binary search per site and per event list to the window, then a visit of each record
// inside it, plus the rows. With more than attemptsPerThread attempts in the list, the sites are
// shared out among threads (one per processor, at most 8), each counting into rows of its own.
// A period of more than kMaxDailyRows days (some 270 years, typed by mistake) throws "The period is
// too long for daily figures" rather than take memory for every day of it.
inline constexpr std::int64_t kMaxDailyRows = 100000;
std::vector<DailyRow> ComputeDailyFigures(const TAlSiteList& sites, std::size_t attemptsPerThread = 500000);

// The alarm code most units reported on a day (the lowest code among equals), or -1 for none.
int MostReportedAlarm(const DailyRow& row);

}  // namespace kelvane
