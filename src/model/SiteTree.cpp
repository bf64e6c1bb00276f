#include "model/SiteTree.h"

#include <algorithm>

#include "model/Alarmconsts.h"
#include "platform/DateTime.h"

namespace kelvane {

namespace {

std::string SiteDateText(const TAlSite& site) {
    std::string text = FormatDateByPattern(kTreeDateFormat, site.LastConnect);
    if (site.LastAttempt != site.LastConnect) {
        text += " (";
        text += FormatDateByPattern(kTreeDateFormat, site.LastAttempt);
        text += ")";
    }
    return text;
}

// The Date/Time key of a site row, in the order of its text "last connect (last attempt)": the day
// of the last connection, whether a different last attempt follows, the day of that attempt.
std::int64_t SiteDateKey(const TAlSite& site) {
    constexpr std::int64_t kDayOffset = std::int64_t{1} << 22;  // days -4,194,304 to 4,194,303
    const auto day = [](TDateTime value) {
        const std::int64_t whole = static_cast<std::int64_t>(DateOf(value));  // the day the text shows
        return std::clamp<std::int64_t>(whole, -kDayOffset, kDayOffset - 1) + kDayOffset;
    };
    const bool attemptFollows = site.LastAttempt != site.LastConnect;
    return (day(site.LastConnect) << 24) | (std::int64_t{attemptFollows} << 23) |
           (attemptFollows ? day(site.LastAttempt) : 0);
}

std::string CodesOr(const StringList& names, const char* none) {
    return names.empty() ? std::string(none) : JoinCommaText(names);
}

}  // namespace

std::vector<TreeRow> BuildTreeRows(const TAlSiteList& sites, const Locale& locale) {
    // Sized once: growing a vector of a million rows moves every row many times over.
    std::size_t rowCount = static_cast<std::size_t>(sites.Count());
    for (int i = 0; i < sites.Count(); ++i)
        rowCount += static_cast<std::size_t>(sites.SiteAt(i)->UnitCount());
    std::vector<TreeRow> rows;
    rows.reserve(rowCount);
    for (int i = 0; i < sites.Count(); ++i) {
        TAlSite* site = sites.SiteAt(i);
        const std::size_t siteRow = rows.size();
        rows.emplace_back();
        {
            TreeRow& row = rows.back();
            row.level = 0;
            row.site = site;
            row.texts[TreeRow::SiteUnit] = site->Name;
            row.texts[TreeRow::DateTime] = SiteDateText(*site);
            std::int32_t conns = 0;
            std::uint32_t secs = 0;
            site->ConnStatsInFilter(conns, secs);
            row.texts[TreeRow::Conns] = std::to_string(conns);
            row.texts[TreeRow::Mins] = locale.FormatMinutes(secs);
            row.grey = conns <= 0;
            row.sortNumbers[TreeRow::DateTime] = SiteDateKey(*site);
            row.sortNumbers[TreeRow::Conns] = conns;
            row.sortNumbers[TreeRow::Mins] = secs;
        }

        // The site's alarms are the union of its units' alarms, so one pass over the units gives both.
        std::uint32_t siteAlarms = 0;
        bool anyUnitTrips = false;
        for (int j = 0; j < site->UnitCount(); ++j) {
            TAlUnit* unit = site->UnitAt(j);
            const std::uint32_t alarms = unit->AlarmBitsInFilter();
            const std::uint32_t trips = unit->TripBitsInFilter();
            siteAlarms |= alarms;
            anyUnitTrips = anyUnitTrips || trips != 0;
            TreeRow row;
            row.level = 1;
            row.site = site;
            row.unit = unit;
            row.texts[TreeRow::SiteUnit] = "Unit " + std::to_string(unit->Number);
            row.texts[TreeRow::DateTime] = CodesOr(AppTripStrList(trips, CodeText::Abbrev), "");
            row.texts[TreeRow::Alarms] = CodesOr(AppAlarmStrList(alarms, CodeText::Abbrev), "none");
            row.sortNumbers[TreeRow::Alarms] = alarms != 0 ? 2 : 0;
            row.sortNumbers[TreeRow::Conns] = -1;
            row.sortNumbers[TreeRow::Mins] = -1;
            rows.push_back(std::move(row));
        }
        std::string& siteAlarmText = rows[siteRow].texts[TreeRow::Alarms];
        if (siteAlarms != 0) {
            siteAlarmText = JoinCommaText(AppAlarmStrList(siteAlarms, CodeText::Abbrev));
        } else {
            siteAlarmText = anyUnitTrips ? "AL??" : "none";
        }
        rows[siteRow].sortNumbers[TreeRow::Alarms] = siteAlarms != 0 ? 2 : (anyUnitTrips ? 1 : 0);
    }
    return rows;
}

int CompareTreeRows(const TreeRow& a, const TreeRow& b, TreeRow::Column column) {
    const auto index = static_cast<std::size_t>(column);
    if (column == TreeRow::SiteUnit) return CompareSiteNames(a.texts[index], b.texts[index]);
    if (a.sortNumbers[index] != b.sortNumbers[index])
        return a.sortNumbers[index] < b.sortNumbers[index] ? -1 : 1;
    // Unit trip codes ("Hp,Lp1") and alarm codes ("SE,LT") order alike by bytes and with case folded.
    const int order = a.texts[index].compare(b.texts[index]);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace kelvane
