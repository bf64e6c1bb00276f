/*
 * Grades each site and day of the filter period into one byte, and counts one site's day again in
 * detail on request. Compute takes the filter and the site pointers from the list, refuses too
 * large a map before allocating cells, and has FillRow write one row per site. ComputeSiteDay
 * applies the same windows, day index and alarm mask, so a detail agrees with its cell while the
 * records and windows stay unchanged. The map holds pointers, not copies, so the sites must
 * outlive any call to Detail.
 */
#include "model/SiteDayMap.h"

#include <algorithm>
#include <bit>

#include "model/DailyFigures.h"
#include "model/WindowScan.h"
#include "platform/Exception.h"
#include "platform/Parallel.h"

namespace kelvane {

namespace {

// The alarm bits of an event that count.
std::uint32_t CountedAlarms(const TAlSite& site, const TAlUnitAlarm& event) {
    return event.Bits & site.EventMask & 0xFFFFu;
}

// The cells of one site's row: its attempts day by day, then its units' alarm events.
void FillRow(const TAlSite& site, const DayIndexer& dayOf, DayCell* row) {
    // Negated so that a bound that is not a number also gives an empty window.
    if (!(site.FilterStart() <= site.FilterEnd())) return;  // an empty window
    std::int64_t day = -1;
    bool ok = false;
    bool failed = false;
    const auto closeDay = [&] {
        if (day < 0) return;
        const DayState state =
            ok ? (failed ? DayState::SomeFailed : DayState::AllConnected) : DayState::NoneConnected;
        // This overwrites the whole cell, so a day's attempts must come in one run, and the alarm
        // bits can be set only after all attempts are done.
        row[day] = MakeDayCell(state, false);
    };
    ForEachInWindow(site.Conns(), site.FilterStart(), site.FilterEnd(), [&](const TAlConn& conn) {
        const std::int64_t index = dayOf(conn.Time);
        if (index < 0) return;
        if (index != day) {
            closeDay();
            day = index;
            ok = failed = false;
        }
        (conn.IsSuccessful() ? ok : failed) = true;
    });
    // The loop closes a day only when another begins, so the last one is still open here.
    closeDay();
    for (int u = 0; u < site.UnitCount(); ++u) {
        ForEachInWindow(site.UnitAt(u)->Alarms().Items(), site.FilterStart(), site.FilterEnd(),
                        [&](const TAlUnitAlarm& event) {
                            if (CountedAlarms(site, event) == 0) return;
                            const std::int64_t index = dayOf(event.Time);
                            // Keeps the state and sets the lowest bit: an unpolled day with alarms
                            // goes from 6 to 7.
                            if (index >= 0) row[index] = static_cast<DayCell>(row[index] | 1);
                        });
    }
}

}  // namespace

DayState SiteDayDetail::State() const {
    if (attempts == 0) return DayState::NotPolled;
    // Needs the zero test above, or a day without attempts would pass as all connected.
    if (connected == attempts) return DayState::AllConnected;
    return connected > 0 ? DayState::SomeFailed : DayState::NoneConnected;
}

SiteDayDetail ComputeSiteDay(const TAlSite& site, const DateFilter& filter, std::int64_t day) {
    SiteDayDetail detail;
    const std::int64_t days = PeriodDayCount(filter);
    if (day < 0 || day >= days) return detail;
    const DayIndexer dayOf(filter, days);
    // Only the records of that day (and the closing instant after it) are visited.
    const TDateTime from = DateOf(filter.start) + static_cast<double>(day);
    const TDateTime lo = std::max(site.FilterStart(), from);
    const TDateTime hi = std::min(site.FilterEnd(), from + 1);
    if (!(lo <= hi)) return detail;
    ForEachInWindow(site.Conns(), lo, hi, [&](const TAlConn& conn) {
        // An event at exactly midnight after this day is within hi but belongs to the next day,
        // except on the last day, where it counts for End.
        if (dayOf(conn.Time) != day) return;
        ++detail.attempts;
        if (conn.IsSuccessful()) ++detail.connected;
    });
    for (int u = 0; u < site.UnitCount(); ++u) {
        ForEachInWindow(site.UnitAt(u)->Alarms().Items(), lo, hi, [&](const TAlUnitAlarm& event) {
            if (dayOf(event.Time) != day) return;
            const std::uint32_t bits = CountedAlarms(site, event);
            // Adds one per code, so an event carrying codes 0 and 2 adds 2, and a repeat in a
            // later event adds again.
            detail.alarms += std::popcount(bits);
            detail.alarmCodes |= bits;
        });
    }
    return detail;
}

int SiteDayMap::RowOf(const TAlSite* site) const {
    const auto found = rows_.find(site);
    return found == rows_.end() ? -1 : found->second;
}

SiteDayMap SiteDayMap::Compute(const TAlSiteList& sites, std::size_t attemptsPerThread) {
    SiteDayMap map;
    map.filter_ = sites.Filter();
    map.firstDay_ = DateOf(map.filter_.start);
    map.days_ = PeriodDayCount(map.filter_);
    const auto siteCount = static_cast<std::int64_t>(sites.Count());
    // The test for days above zero also guards the division. With 365 days, up to 273972 sites
    // fit.
    if (map.days_ > kMaxDailyRows || (map.days_ > 0 && siteCount > kMaxSiteDayCells / map.days_))
        throw Exception("The period is too long for the sites-by-days map");

    std::size_t attempts = 0;
    map.sites_.reserve(static_cast<std::size_t>(siteCount));
    map.rows_.reserve(static_cast<std::size_t>(siteCount));
    for (int s = 0; s < sites.Count(); ++s) {
        map.sites_.push_back(sites.SiteAt(s));
        map.rows_.emplace(map.sites_.back(), s);
        attempts += map.sites_.back()->Conns().size();
    }
    // FillRow leaves days without attempts untouched, so they keep this starting state.
    map.cells_.assign(static_cast<std::size_t>(siteCount * map.days_),
                      MakeDayCell(DayState::NotPolled, false));
    if (map.days_ == 0 || siteCount == 0) return map;

    // Each site writes its own row only, so shares of sites need nothing from each other.
    const DayIndexer dayOf(map.filter_, map.days_);
    const auto fill = [&map, &dayOf](std::size_t from, std::size_t to) {
        for (std::size_t s = from; s < to; ++s)
            FillRow(*map.sites_[s], dayOf, map.cells_.data() + s * static_cast<std::size_t>(map.days_));
    };
    // Share k runs from bounds[k] up to but not including bounds[k + 1], hence one thread fewer
    // than there are bounds.
    const std::vector<std::size_t> bounds = ShareSitesByAttempts(map.sites_, attempts, attemptsPerThread);
    const std::size_t threads = bounds.size() - 1;
    if (threads <= 1) {
        fill(0, map.sites_.size());
        return map;
    }
    RunOnThreads(static_cast<int>(threads), [&](int t) {
        const auto k = static_cast<std::size_t>(t);
        fill(bounds[k], bounds[k + 1]);
    });
    return map;
}

}  // namespace kelvane
