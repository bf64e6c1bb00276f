/*
 * Recounts a site list's order, summaries, filter results and tree rows with plain full loops and
 * aborts the run at the first mismatch. CheckFilter needs a list already filtered with the filter
 * it is given. CheckTreeRows takes the model's filtered figures as they stand and tests only how
 * the rows show them, so CheckFilter is what vouches for the figures. DumpList and FirstDifference
 * serve comparisons between two lists, turning each into text and naming the first item that
 * differs.
 */
#include "ModelChecks.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "model/Alarmconsts.h"

namespace kelvane::fuzz {

namespace {

void CheckEvents(const EventList& events) {
    const auto& items = events.Items();
    KELVANE_FUZZ_CHECK(events.Count() == static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The order test below would miss a NaN in a list of one item, so each time is tested by
        // itself.
        KELVANE_FUZZ_CHECK(!std::isnan(TDateTime{items[i].Time}));
        KELVANE_FUZZ_CHECK(items[i].Bits != 0);
        if (i > 0) KELVANE_FUZZ_CHECK(items[i - 1].Time < items[i].Time);
    }
}

// Both ends of the window count as inside, and a window whose start lies after its end gives 0.
// Bits are merged by OR, so a code that occurs twice counts once: events 0x5 and 0x6 under mask
// 0x3 give 0x7 & 0x3 = 0x3.
std::uint32_t EventBitsInWindow(const EventList& events, const TAlSite& site) {
    std::uint32_t bits = 0;
    for (const TAlUnitAlarm& e : events.Items()) {
        if (site.FilterStart() <= e.Time && e.Time <= site.FilterEnd()) bits |= e.Bits;
    }
    return bits & site.EventMask;
}

std::string TreeDate(TDateTime value) { return FormatDateByPattern(kTreeDateFormat, value); }

// Hexadecimal floating point keeps every bit of the value. The six decimals of std::to_string
// would hide a difference of one millisecond, about 0.00000001 day.
std::string Exact(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", value);
    return buf;
}

}  // namespace

void CheckSortedList(const TAlSiteList& sites) {
    const TAlSite* previous = nullptr;
    for (int i = 0; i < sites.Count(); ++i) {
        const TAlSite* site = sites.SiteAt(i);
        KELVANE_FUZZ_CHECK(site != nullptr);
        if (previous) {
            // Strictly less, so two neighbours that compare equal fail as well as two in the wrong
            // order.
            KELVANE_FUZZ_CHECK_MSG(CompareSiteNames(previous->Name, site->Name) < 0,
                                   Hex(previous->Name) + " before " + Hex(site->Name));
        }
        // The lookup must return this very object, not just one with an equal name.
        KELVANE_FUZZ_CHECK(sites.FindSite(site->Name) == site);
        previous = site;

        for (int j = 0; j < site->UnitCount(); ++j) {
            const TAlUnit* unit = site->UnitAt(j);
            KELVANE_FUZZ_CHECK(unit->Site == site);
            KELVANE_FUZZ_CHECK(site->FindUnit(unit->Number) == unit);
            if (j > 0) KELVANE_FUZZ_CHECK(site->UnitAt(j - 1)->Number < unit->Number);
            KELVANE_FUZZ_CHECK(unit->AlarmCount() == unit->Alarms().Count());
            CheckEvents(unit->Alarms());
            CheckEvents(unit->Trips());
        }

        const auto& conns = site->Conns();
        KELVANE_FUZZ_CHECK(site->ConnCount() == static_cast<int>(conns.size()));
        // Zero stands for no successful attempt, the value both summaries must then hold.
        TDateTime first = 0;
        TDateTime last = 0;
        bool anySuccess = false;
        for (std::size_t k = 0; k < conns.size(); ++k) {
            KELVANE_FUZZ_CHECK(!std::isnan(conns[k].Time));
            // Attempts may share a time, unlike events, whose times must strictly rise.
            if (k > 0) KELVANE_FUZZ_CHECK(conns[k - 1].Time <= conns[k].Time);
            if (conns[k].IsSuccessful()) {
                // With times ascending, the first success met is the earliest, and the last one to
                // overwrite the variable below is the latest.
                if (!anySuccess) first = conns[k].Time;
                last = conns[k].Time;
                anySuccess = true;
            }
        }
        // Failed attempts count here, so this can be later than LastConnect.
        KELVANE_FUZZ_CHECK(site->LastAttempt == (conns.empty() ? 0.0 : conns.back().Time));
        KELVANE_FUZZ_CHECK(site->FirstConnect == first);
        KELVANE_FUZZ_CHECK(site->LastConnect == last);
        if (anySuccess) {
            KELVANE_FUZZ_CHECK(site->FirstConnect <= site->LastConnect);
            KELVANE_FUZZ_CHECK(site->LastConnect <= site->LastAttempt);
        } else {
            KELVANE_FUZZ_CHECK(site->FirstConnect == 0 && site->LastConnect == 0);
        }
    }
}

void CheckFilter(const TAlSiteList& sites, const DateFilter& filter) {
    KELVANE_FUZZ_CHECK(sites.Filter() == filter);
    // The period runs from Start to the day after End.
    const TDateTime start = filter.start;
    // Times are day numbers with the time of day as fraction, so adding 1 takes in all of the end
    // day. The comparisons include the bound, so midnight of the next day still belongs.
    const TDateTime end = filter.end + 1;
    const std::int32_t days = filter.days;
    for (int i = 0; i < sites.Count(); ++i) {
        const TAlSite& site = *sites.SiteAt(i);

        // The window: Days back from the last success when there is one, never outside the period.
        TDateTime windowStart = 0;
        TDateTime windowEnd = site.LastAttempt;
        // With 7 days and a last success at 45000.5 the window is 44993.5 to 45000.5; a period
        // starting at 44995 then moves its start to 44995. With 0 days or no success it runs from
        // 0 to the last attempt before clamping.
        if (days != 0 && site.LastConnect > 0) {
            windowEnd = site.LastConnect;
            windowStart = site.LastConnect - days;
        }
        // Each end is clamped on one side only, so a site last tried before the period gets a
        // start after its end, and nothing falls inside.
        if (windowStart < start) windowStart = start;
        if (windowEnd > end) windowEnd = end;
        KELVANE_FUZZ_CHECK(site.FilterStart() == windowStart);
        KELVANE_FUZZ_CHECK(site.FilterEnd() == windowEnd);

        std::int32_t count = 0;
        std::uint32_t secs = 0;
        for (const TAlConn& conn : site.Conns()) {
            if (site.FilterStart() <= conn.Time && conn.Time <= site.FilterEnd() && conn.IsSuccessful()) {
                ++count;
                secs += conn.OnlineSecs;
            }
        }
        // No count is negative, so -1 shows up a call that leaves the count unset.
        std::int32_t gotCount = -1;
        std::uint32_t gotSecs = 0;
        site.ConnStatsInFilter(gotCount, gotSecs);
        KELVANE_FUZZ_CHECK_MSG(gotCount == count,
                               std::to_string(gotCount) + " counted, " + std::to_string(count) + " expected");
        KELVANE_FUZZ_CHECK(gotSecs == secs);
        KELVANE_FUZZ_CHECK(site.ConnCountInFilter() == count);
        KELVANE_FUZZ_CHECK(site.OnlineSecsInFilter() == secs);

        std::uint32_t siteAlarms = 0;
        for (int j = 0; j < site.UnitCount(); ++j) {
            const TAlUnit& unit = *site.UnitAt(j);
            const std::uint32_t alarms = EventBitsInWindow(unit.Alarms(), site);
            const std::uint32_t trips = EventBitsInWindow(unit.Trips(), site);
            KELVANE_FUZZ_CHECK(unit.AlarmBitsInFilter() == alarms);
            KELVANE_FUZZ_CHECK(unit.TripBitsInFilter() == trips);
            // One name for each set bit: 0x5 must give two names.
            KELVANE_FUZZ_CHECK(unit.AlarmNamesInFilter(CodeText::Abbrev).size() ==
                               static_cast<std::size_t>(std::popcount(alarms)));
            KELVANE_FUZZ_CHECK(unit.TripNamesInFilter(CodeText::Abbrev).size() ==
                               static_cast<std::size_t>(std::popcount(trips)));
            // Only alarms reach the site's bits; trips are checked for each unit alone.
            siteAlarms |= alarms;
        }
        KELVANE_FUZZ_CHECK(site.AlarmBitsInFilter() == siteAlarms);
        KELVANE_FUZZ_CHECK(site.AlarmNamesInFilter(CodeText::Abbrev).size() ==
                           static_cast<std::size_t>(std::popcount(siteAlarms)));
    }
}

// The index r moves through the rows once, a site first and then its units, and is tested against
// the size before each read.
void CheckTreeRows(const TAlSiteList& sites, const std::vector<TreeRow>& rows, const Locale& locale) {
    std::size_t r = 0;
    for (int i = 0; i < sites.Count(); ++i) {
        TAlSite* site = sites.SiteAt(i);
        KELVANE_FUZZ_CHECK(r < rows.size());
        const TreeRow& siteRow = rows[r++];
        KELVANE_FUZZ_CHECK(siteRow.level == 0 && siteRow.site == site && siteRow.unit == nullptr);
        KELVANE_FUZZ_CHECK(TreeRowText(siteRow, TreeRow::SiteUnit, locale) == site->Name);

        std::string date = TreeDate(site->LastConnect);
        // The values are compared, not their texts, so a later failed attempt adds the brackets
        // even if both dates read the same.
        if (site->LastAttempt != site->LastConnect) date += " (" + TreeDate(site->LastAttempt) + ")";
        KELVANE_FUZZ_CHECK_MSG(TreeRowText(siteRow, TreeRow::DateTime, locale) == date,
                               TreeRowText(siteRow, TreeRow::DateTime, locale));

        const std::int32_t conns = site->ConnCountInFilter();
        KELVANE_FUZZ_CHECK(TreeRowText(siteRow, TreeRow::Conns, locale) == std::to_string(conns));
        KELVANE_FUZZ_CHECK(TreeRowText(siteRow, TreeRow::Mins, locale) ==
                           locale.FormatMinutes(site->OnlineSecsInFilter()));
        KELVANE_FUZZ_CHECK(siteRow.noConnection == (conns <= 0));

        bool anyTrips = false;
        for (int j = 0; j < site->UnitCount(); ++j) {
            TAlUnit* unit = site->UnitAt(j);
            KELVANE_FUZZ_CHECK(r < rows.size());
            const TreeRow& unitRow = rows[r++];
            KELVANE_FUZZ_CHECK(unitRow.level == 1 && unitRow.site == site && unitRow.unit == unit);
            KELVANE_FUZZ_CHECK(TreeRowText(unitRow, TreeRow::SiteUnit, locale) ==
                               "Unit " + std::to_string(unit->Number));
            const StringList alarms = unit->AlarmNamesInFilter(CodeText::Abbrev);
            const StringList trips = unit->TripNamesInFilter(CodeText::Abbrev);
            // Kept for the site's own alarm text, which can be checked only after all its units
            // have been seen.
            anyTrips = anyTrips || !trips.empty();
            KELVANE_FUZZ_CHECK(TreeRowText(unitRow, TreeRow::Alarms, locale) ==
                               (alarms.empty() ? "none" : JoinCommaText(alarms)));
            // The unit's date column carries its trips and stays blank without them, where the
            // alarm column says "none".
            KELVANE_FUZZ_CHECK(TreeRowText(unitRow, TreeRow::DateTime, locale) ==
                               (trips.empty() ? "" : JoinCommaText(trips)));
        }
        const StringList siteAlarms = site->AlarmNamesInFilter(CodeText::Abbrev);
        const std::string expected = !siteAlarms.empty() ? JoinCommaText(siteAlarms)
                                     : anyTrips          ? "AL??"
                                                         : "none";
        KELVANE_FUZZ_CHECK(TreeRowText(siteRow, TreeRow::Alarms, locale) == expected);
    }
    // Rows left over after the last site fail too.
    KELVANE_FUZZ_CHECK(r == rows.size());
}

// Names and paths go in as hex, so odd bytes in them cannot blur an item. Filter windows and masks
// are left out, so lists that differ only in those give equal dumps.
std::vector<std::string> DumpList(const TAlSiteList& sites) {
    std::vector<std::string> dump;
    for (int i = 0; i < sites.Count(); ++i) {
        const TAlSite& site = *sites.SiteAt(i);
        dump.push_back("site " + Hex(site.Name) + " path " + Hex(site.Path) + " first " +
                       Exact(site.FirstConnect) + " last " + Exact(site.LastConnect) + " attempt " +
                       Exact(site.LastAttempt));
        for (const TAlConn& c : site.Conns()) {
            dump.push_back(" conn " + Exact(c.Time) + " status " + std::to_string(c.Status) + " online " +
                           std::to_string(c.OnlineSecs));
        }
        for (int j = 0; j < site.UnitCount(); ++j) {
            const TAlUnit& unit = *site.UnitAt(j);
            dump.push_back(" unit " + std::to_string(unit.Number));
            for (const TAlUnitAlarm& e : unit.Alarms().Items()) {
                dump.push_back("  alarm " + Exact(e.Time) + " " + std::to_string(e.Bits));
            }
            for (const TAlUnitAlarm& e : unit.Trips().Items()) {
                dump.push_back("  trip " + Exact(e.Time) + " " + std::to_string(e.Bits));
            }
        }
    }
    return dump;
}

std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Runs to the end of the longer dump: with 2 items against 3 equal so far, item 2 is reported
    // with "(end)" on the left.
    for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string left = i < a.size() ? a[i] : "(end)";
        const std::string right = i < b.size() ? b[i] : "(end)";
        if (left != right) return "item " + std::to_string(i) + ": " + left + " | " + right;
    }
    return "no difference";
}

}  // namespace kelvane::fuzz
