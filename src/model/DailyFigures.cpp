#include "model/DailyFigures.h"

#include <algorithm>
#include <bit>

#include "model/WindowScan.h"
#include "platform/Exception.h"
#include "platform/Parallel.h"

namespace kelvane {

namespace {

constexpr std::uint32_t kLinkErrMask = (1u << kLinkErrCodeCount) - 1;

// Adds one to counts[code] for each set bit of bits.
template <std::size_t N>
void CountBits(std::array<std::int32_t, N>& counts, std::uint32_t bits) {
    while (bits != 0) {
        ++counts[static_cast<std::size_t>(std::countr_zero(bits))];
        bits &= bits - 1;
    }
}

// The attempts of one site inside its window, day by day.
void AddSiteAttempts(const TAlSite& site, const DayIndexer& dayOf, std::vector<DailyRow>& rows) {
    std::int64_t day = -1;
    bool connected = false;
    std::uint32_t linkBits = 0;
    const auto closeDay = [&] {
        if (day < 0) return;
        DailyRow& row = rows[static_cast<std::size_t>(day)];
        ++row.sitesPolled;
        row.sitesConnected += connected ? 1 : 0;
        CountBits(row.linkErrSites, linkBits & kLinkErrMask);
    };
    ForEachInWindow(site.Conns(), site.FilterStart(), site.FilterEnd(), [&](const TAlConn& conn) {
        const std::int64_t index = dayOf(conn.Time);
        if (index < 0) return;
        if (index != day) {
            closeDay();
            day = index;
            connected = false;
            linkBits = 0;
        }
        DailyRow& row = rows[static_cast<std::size_t>(index)];
        if (conn.IsSuccessful()) {
            ++row.successfulAttempts;
            row.onlineSecs += conn.OnlineSecs;
            connected = true;
        } else {
            ++row.failedAttempts;
        }
        linkBits |= conn.Status;
    });
    closeDay();
}

// The alarm or trip events of one unit inside its site's window, day by day, into the counts that
// member points at in each row.
void AddUnitEvents(const TAlSite& site, const EventList& events, const DayIndexer& dayOf,
                   std::array<std::int32_t, kAlarmCodeCount> DailyRow::*member, std::vector<DailyRow>& rows) {
    static_assert(kAlarmCodeCount == kTripCodeCount);
    std::int64_t day = -1;
    std::uint32_t bits = 0;
    const auto closeDay = [&] {
        if (day >= 0) CountBits(rows[static_cast<std::size_t>(day)].*member, bits & site.EventMask & 0xFFFF);
    };
    ForEachInWindow(events.Items(), site.FilterStart(), site.FilterEnd(), [&](const TAlUnitAlarm& event) {
        const std::int64_t index = dayOf(event.Time);
        if (index < 0) return;
        if (index != day) {
            closeDay();
            day = index;
            bits = 0;
        }
        bits |= event.Bits;
    });
    closeDay();
}

// The records of some sites into rows.
void AddSites(const TAlSite* const* sites, std::size_t count, const DayIndexer& dayOf,
              std::vector<DailyRow>& rows) {
    for (std::size_t s = 0; s < count; ++s) {
        const TAlSite& site = *sites[s];
        if (!(site.FilterStart() <= site.FilterEnd())) continue;  // an empty window
        AddSiteAttempts(site, dayOf, rows);
        for (int u = 0; u < site.UnitCount(); ++u) {
            const TAlUnit& unit = *site.UnitAt(u);
            AddUnitEvents(site, unit.Alarms(), dayOf, &DailyRow::alarmUnits, rows);
            AddUnitEvents(site, unit.Trips(), dayOf, &DailyRow::tripUnits, rows);
        }
    }
}

// Adds the counts of one row of the same day into another.
void AddRow(DailyRow& to, const DailyRow& from) {
    to.sitesPolled += from.sitesPolled;
    to.sitesConnected += from.sitesConnected;
    to.successfulAttempts += from.successfulAttempts;
    to.failedAttempts += from.failedAttempts;
    to.onlineSecs += from.onlineSecs;
    for (std::size_t k = 0; k < to.alarmUnits.size(); ++k) to.alarmUnits[k] += from.alarmUnits[k];
    for (std::size_t k = 0; k < to.tripUnits.size(); ++k) to.tripUnits[k] += from.tripUnits[k];
    for (std::size_t k = 0; k < to.linkErrSites.size(); ++k) to.linkErrSites[k] += from.linkErrSites[k];
}

}  // namespace

std::vector<DailyRow> ComputeDailyFigures(const TAlSiteList& sites, std::size_t attemptsPerThread) {
    const DateFilter& filter = sites.Filter();
    const std::int64_t rowCount = PeriodDayCount(filter);
    if (rowCount > kMaxDailyRows) throw Exception("The period is too long for daily figures");
    std::vector<DailyRow> rows(static_cast<std::size_t>(rowCount));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].day = DateOf(filter.start) + static_cast<double>(i);
    if (rows.empty()) return rows;

    const DayIndexer dayOf(filter, rowCount);
    // The sites are only read from here on; a large list is shared out among threads by attempts,
    // each counting into rows of its own, added up at the end.
    std::vector<const TAlSite*> all;
    std::size_t attempts = 0;
    for (int s = 0; s < sites.Count(); ++s) {
        all.push_back(sites.SiteAt(s));
        attempts += all.back()->Conns().size();
    }
    const std::vector<std::size_t> bounds = ShareSitesByAttempts(all, attempts, attemptsPerThread);
    const std::size_t threads = bounds.size() - 1;
    if (threads <= 1) {
        AddSites(all.data(), all.size(), dayOf, rows);
        return rows;
    }
    // The last share counts into rows itself.
    std::vector<std::vector<DailyRow>> parts(threads - 1, std::vector<DailyRow>(rows.size()));
    RunOnThreads(static_cast<int>(threads), [&](int t) {
        const auto k = static_cast<std::size_t>(t);
        AddSites(all.data() + bounds[k], bounds[k + 1] - bounds[k], dayOf, k + 1 < threads ? parts[k] : rows);
    });
    for (const auto& part : parts) {
        for (std::size_t i = 0; i < rows.size(); ++i) AddRow(rows[i], part[i]);
    }
    return rows;
}

int MostReportedAlarm(const DailyRow& row) {
    int best = -1;
    for (int code = 0; code < kAlarmCodeCount; ++code) {
        const std::int32_t units = row.alarmUnits[static_cast<std::size_t>(code)];
        if (units > 0 && (best < 0 || units > row.alarmUnits[static_cast<std::size_t>(best)])) best = code;
    }
    return best;
}

}  // namespace kelvane
