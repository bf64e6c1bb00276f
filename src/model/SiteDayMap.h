#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/AlSiteList.h"
#include "platform/DateTime.h"

namespace kelvane {

// How a site's attempts went on one day, from best to worst. A day without any attempt is the worst:
// a site that was not polled at all is what a pixel of many rows must not hide behind its neighbours'
// successes (a retired site, a poller that skipped it).
enum class DayState : std::uint8_t {
    AllConnected = 0,   // every attempt succeeded
    SomeFailed = 1,     // some succeeded, some failed
    NoneConnected = 2,  // attempts, none of them succeeded
    NotPolled = 3,      // no attempt
};

// One cell of the map: the day's state times two, plus one when alarms were reported. A larger cell
// is a worse day (a state, then alarms within it), so cells drawn into one pixel show their maximum,
// which is always the cell of one real site and day.
using DayCell = std::uint8_t;

constexpr DayCell MakeDayCell(DayState state, bool alarms) {
    return static_cast<DayCell>((static_cast<int>(state) << 1) | (alarms ? 1 : 0));
}
constexpr DayState StateOf(DayCell cell) { return static_cast<DayState>(cell >> 1); }
constexpr bool HasAlarms(DayCell cell) { return (cell & 1) != 0; }
// The number of cell values (the states, each with and without alarms).
inline constexpr int kDayCellValues = 8;

// What a site's records of one day add up to.
struct SiteDayDetail {
    std::int32_t attempts = 0;
    std::int32_t connected = 0;    // attempts for which IsSuccessful holds
    std::int32_t alarms = 0;       // alarm codes reported, once per unit and event
    std::uint32_t alarmCodes = 0;  // bit n: alarm code n was reported

    DayState State() const;
    DayCell Cell() const { return MakeDayCell(State(), alarms > 0); }
    friend bool operator==(const SiteDayDetail&, const SiteDayDetail&) = default;
};

// Which records count, and for which day, exactly as for the daily figures (ComputeDailyFigures):
// the attempts and alarm events of a site inside its filter window (Days applied), each for the
// calendar day of its time, the period's closing instant counting for End. Alarm codes above 15
// (masked by the site's EventMask) are not counted.

// The detail of one day of a site: day is the index of the day from the filter's Start.
SiteDayDetail ComputeSiteDay(const TAlSite& site, const DateFilter& filter, std::int64_t day);

// The state of every site on every day of the period (the filter's Start to its End), as the last
// SetFilter left the list: one row per site, in the list's order, one cell per day.
//
// Cost: one pass over each site's records inside its window, a byte per cell; sites are shared out
// among threads by attempts when the list holds more than attemptsPerThread. More than
// kMaxSiteDayCells cells (10,000 sites over 27 years) throws "The period is too long for the
// sites-by-days map".
class SiteDayMap {
public:
    static constexpr std::int64_t kMaxSiteDayCells = 100'000'000;

    // An empty map: no sites, no days.
    SiteDayMap() = default;
    static SiteDayMap Compute(const TAlSiteList& sites, std::size_t attemptsPerThread = 500000);

    int SiteCount() const { return static_cast<int>(sites_.size()); }
    std::int64_t DayCount() const { return days_; }
    // The period's first day (the filter's Start as a whole day).
    TDateTime FirstDay() const { return firstDay_; }
    // The filter the cells were computed with.
    const DateFilter& Filter() const { return filter_; }
    const TAlSite* SiteAt(int row) const { return sites_[static_cast<std::size_t>(row)]; }
    // The row of a site of the list, or -1.
    int RowOf(const TAlSite* site) const;
    // The cells of a row, DayCount() of them.
    const DayCell* Row(int row) const {
        return cells_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(days_);
    }
    DayCell At(int row, std::int64_t day) const { return Row(row)[day]; }
    // The detail behind a cell, counted again from the site's records.
    SiteDayDetail Detail(int row, std::int64_t day) const {
        return ComputeSiteDay(*SiteAt(row), filter_, day);
    }

private:
    std::vector<const TAlSite*> sites_;
    std::unordered_map<const TAlSite*, int> rows_;
    std::vector<DayCell> cells_;
    std::int64_t days_ = 0;
    TDateTime firstDay_ = 0;
    DateFilter filter_;
};

}  // namespace kelvane
