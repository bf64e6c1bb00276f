/*
 * Turns the site list and the attention figures into JSON text. Each public report function fills
 * an array of row objects and passes it to Dump; IsoDateTime stands apart and supplies the form of
 * the times. Keys print in the order they are assigned, because the json type here is the ordered
 * one, so moving an assignment changes the output. SiteJson and ConnJson share SiteRows, which
 * picks the sites and fetches their connection totals, and each gives it a lambda that shapes one
 * row. Fields that do not apply are set to null rather than left out, which keeps the rows alike.
 */
#include "JsonReport.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "model/Alarmconsts.h"
#include "model/DailyFigures.h"
#include "model/SiteTree.h"
#include "reports/AttentionReport.h"
#include "store/RecordedAttention.h"

namespace kelvane {

namespace {

using json = nlohmann::ordered_json;

// Zero is the mark for no time, so it must be caught before IsoDateTime, which would format it as
// a real date.
json Time(TDateTime value) { return value == 0 ? json(nullptr) : json(IsoDateTime(value)); }

// Seconds online as minutes rounded to two decimals, as the reports print them.
json Minutes(std::uint64_t seconds) { return static_cast<double>((seconds * 100 + 30) / 60) / 100.0; }

// Rounds to hundredths of an hour: 1.23456 days is 29.62944 hours and gives 29.63. Zero and
// negative spans give null, not 0.
json Hours(double days) { return days > 0 ? json(std::round(days * 24 * 100) / 100) : json(nullptr); }

json Names(const StringList& names) { return json(names); }

// The text, its bytes taken as they are: a site name read from a log may hold bytes that are not
// UTF-8, which the JSON writer replaces instead of failing.
std::string Dump(const json& rows) { return rows.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

// The report's rule for the sites it lists.
bool Includes(const TAlSite& site, const TAlSiteList& sites, const ReportOptions& options) {
    // A site counts as inactive when its last attempt lies before the filter's start; an attempt
    // exactly at the start keeps it active. With the sites option off no site passes, whatever
    // inactiveSites says.
    return options.sites && (options.inactiveSites || !(site.LastAttempt < sites.Filter().start));
}

}  // namespace

std::string IsoDateTime(TDateTime value) {
    // To the nearest second; a time that rounds up to midnight is the next day's.
    TDateTime day = std::floor(value);
    // The fraction of the day becomes seconds: .75 gives 64800, or 18:00:00. A fraction of .999999
    // is 86399.91 seconds, which rounds to 86400 and needs the carry below, or the hour would
    // print as 24.
    long long seconds = std::llround((value - day) * 86400);
    if (seconds >= 86400) {
        day += 1;
        seconds -= 86400;
    }
    // Decoded only after the carry, so that a time rounded past midnight also moves on the month
    // and year where needed.
    const CivilDate date = DecodeDate(day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02lld:%02lld:%02lld", date.year, date.month, date.day,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string TreeJson(const TAlSiteList& sites) {
    // Starts as an array so that a list without rows prints as [] and not as null.
    json rows = json::array();
    for (const TreeRow& row : BuildTreeRows(sites)) {
        json o;
        o["level"] = row.level;
        // Unit rows repeat their site's name, so a reader can group them without relying on the
        // row order.
        o["site"] = row.site->Name;
        o["unit"] = row.level == 0 ? json(nullptr) : json(row.unitNumber);
        // Connection times, counts and minutes belong to the site; unit rows carry them as null.
        o["lastConnect"] = row.level == 0 ? Time(row.lastConnect) : json(nullptr);
        o["lastAttempt"] = row.level == 0 ? Time(row.lastAttempt) : json(nullptr);
        o["alarms"] = Names(AppAlarmStrList(row.alarms, CodeText::Long));
        std::uint32_t trips = row.trips;
        if (row.level == 0) {
            // A site row marks only that some unit trips; the JSON names the codes of all its units.
            trips = 0;
            // Or-ing the masks names a code once even if several units have it: masks 5 and 4 give
            // 5.
            for (int u = 0; u < row.site->UnitCount(); ++u) trips |= row.site->UnitAt(u)->TripBitsInFilter();
        }
        o["trips"] = Names(AppTripStrList(trips, CodeText::Long));
        o["conns"] = row.level == 0 ? json(row.conns) : json(nullptr);
        o["minutes"] = row.level == 0 ? Minutes(row.seconds) : json(nullptr);
        // Unlike the other site-only fields this one is false on unit rows, not null.
        o["noConnection"] = row.level == 0 && row.noConnection;
        rows.push_back(std::move(o));
    }
    return Dump(rows);
}

namespace {

// One JSON object a site that the report includes, in the list's order, made by row from the site
// and its connections and seconds online in the filter period.
template <typename Row>
json SiteRows(const TAlSiteList& sites, const ReportOptions& options, Row&& row) {
    json rows = json::array();
    for (int i = 0; i < sites.Count(); ++i) {
        const TAlSite& site = *sites.SiteAt(i);
        // Filtered before the statistics are asked for, so a site left out costs no lookup.
        if (!Includes(site, sites, options)) continue;
        std::int32_t conns = 0;
        std::uint32_t secs = 0;
        // Fills conns and secs through its reference parameters, limited to the filter period.
        site.ConnStatsInFilter(conns, secs);
        rows.push_back(row(site, conns, secs));
    }
    return rows;
}

}  // namespace

std::string SiteJson(const TAlSiteList& sites, const ReportOptions& options) {
    return Dump(SiteRows(sites, options, [](const TAlSite& site, std::int32_t conns, std::uint32_t secs) {
        json units = json::array();
        for (int u = 0; u < site.UnitCount(); ++u) {
            const TAlUnit& unit = *site.UnitAt(u);
            const std::uint32_t alarms = unit.AlarmBitsInFilter();
            const std::uint32_t trips = unit.TripBitsInFilter();
            // Units with neither an alarm nor a trip in the period are dropped, but their site
            // still gets its row, possibly with an empty units array.
            if ((alarms | trips) == 0) continue;
            // The braces become one object because each inner pair starts with a string; adding an
            // element that is not such a pair would make it an array.
            units.push_back({{"unit", unit.Number},
                             {"alarms", Names(AppAlarmStrList(alarms, CodeText::Long))},
                             {"trips", Names(AppTripStrList(trips, CodeText::Long))}});
        }
        json o;
        o["site"] = site.Name;
        o["lastConnect"] = Time(site.LastConnect);
        o["lastAttempt"] = Time(site.LastAttempt);
        o["conns"] = conns;
        o["minutes"] = Minutes(secs);
        o["units"] = std::move(units);
        return o;
    }));
}

std::string ConnJson(const TAlSiteList& sites, const ReportOptions& options) {
    const DateFilter& filter = sites.Filter();
    // As the connection report limits its dates; none stays none.
    auto clamp = [&](TDateTime value) {
        // Tested before the limits: zero would otherwise fall below the start and show a site that
        // never connected as connected on the first day. Both returns are json values because the
        // lambda needs a single return type.
        if (value == 0) return json(nullptr);
        if (value < filter.start) value = filter.start;
        // A later time shows as the exclusive end itself, not as the last second inside the
        // period.
        if (value > filter.EndExclusive()) value = filter.EndExclusive();
        return json(IsoDateTime(value));
    };
    // Capturing by reference is enough, since SiteRows calls the lambda only while it runs itself.
    return Dump(SiteRows(sites, options, [&](const TAlSite& site, std::int32_t conns, std::uint32_t secs) {
        json o;
        o["site"] = site.Name;
        o["firstConnect"] = clamp(site.FirstConnect);
        o["lastConnect"] = clamp(site.LastConnect);
        o["lastAttempt"] = clamp(site.LastAttempt);
        o["conns"] = conns;
        o["minutes"] = Minutes(secs);
        return o;
    }));
}

std::string DailyJson(const TAlSiteList& sites) {
    json rows = json::array();
    for (const DailyRow& day : ComputeDailyFigures(sites)) {
        json alarms = json::object(), trips = json::object(), linkErrors = json::object();
        // Every code gets a key, also with a count of zero, so all days have the same keys.
        for (int c = 0; c < kAlarmCodeCount; ++c)
            alarms[AppAlarmStr(c, CodeText::Long)] = day.alarmUnits[static_cast<std::size_t>(c)];
        for (int c = 0; c < kTripCodeCount; ++c)
            trips[AppTripStr(c, CodeText::Long)] = day.tripUnits[static_cast<std::size_t>(c)];
        // There is a list function for link errors, so a mask with one bit set fetches a single
        // name: c = 3 gives mask 8, and the front of the list is that code's text.
        for (int c = 0; c < kLinkErrCodeCount; ++c)
            linkErrors[AppLinkErrStrList(1u << c, CodeText::Long).front()] =
                day.linkErrSites[static_cast<std::size_t>(c)];
        json o;
        // The first ten characters are the date part, as in "2006-11-20".
        o["day"] = IsoDateTime(day.day).substr(0, 10);
        o["sitesPolled"] = day.sitesPolled;
        o["sitesConnected"] = day.sitesConnected;
        o["successfulAttempts"] = day.successfulAttempts;
        o["failedAttempts"] = day.failedAttempts;
        o["minutes"] = Minutes(day.onlineSecs);
        o["alarmUnits"] = std::move(alarms);
        o["tripUnits"] = std::move(trips);
        o["linkErrorSites"] = std::move(linkErrors);
        rows.push_back(std::move(o));
    }
    return Dump(rows);
}

std::string AttentionJson(const Attention& attention, const RecordedAttention* recorded) {
    json rows = json::array();
    for (const AttentionRow& row : attention.Rows()) {
        // Indexed by the numeric value of the row's reason, so the order must follow that enum,
        // and a new reason needs its name added here.
        static constexpr const char* kReasons[] = {"pollerSilent", "overdue", "failing", "newCodes"};
        // Null for a row about the poller as a whole; each use of s below has to allow for that.
        const SiteAttention* s = row.site;
        json o;
        o["reason"] = kReasons[static_cast<int>(row.reason)];
        o["site"] = s ? json(s->site->Name) : json(nullptr);
        o["lastSuccess"] = s ? Time(s->lastSuccess) : json(nullptr);
        o["lastAttempt"] = Time(s ? s->lastAttempt : attention.LatestAttempt());
        // A site's time since its last success (null when it never connected); the poller's since the
        // latest attempt (null when nothing was ever written).
        const TDateTime since = s ? s->lastSuccess : attention.LatestAttempt();
        // Without the zero test, a missing time would give the whole current date as hours of
        // silence.
        o["silenceHours"] = since == 0 ? json(nullptr) : Hours(attention.Now() - since);
        o["usualIntervalHours"] = s ? Hours(s->usualInterval) : json(nullptr);
        o["allowanceHours"] = s ? Hours(s->allowance) : json(nullptr);
        o["detail"] = row.detail;
        o["text"] = row.text;
        json changes = json::array();
        if (s) {
            for (const UnitCodeChange& c : s->codeChanges) {
                json change;
                change["unit"] = c.unit;
                change["newAlarms"] = Names(AppAlarmStrList(c.newAlarms, CodeText::Long));
                change["newTrips"] = Names(AppTripStrList(c.newTrips, CodeText::Long));
                change["clearedAlarms"] = Names(AppAlarmStrList(c.clearedAlarms, CodeText::Long));
                change["clearedTrips"] = Names(AppTripStrList(c.clearedTrips, CodeText::Long));
                changes.push_back(std::move(change));
            }
        }
        o["codeChanges"] = std::move(changes);
        // Depends on the argument and not on the row, so either all rows have the record fields or
        // none has. A row without a record gets them as null.
        if (recorded != nullptr) {
            const RowRecord record = recorded->Of(row);
            const Record* r = record.record;
            o["record"] = r ? json(RowRecordText(record.state)) : json(nullptr);
            o["recordBy"] = r ? json(r->author) : json(nullptr);
            o["recordWritten"] = r ? Time(r->written) : json(nullptr);
            o["recordText"] = r ? json(r->text) : json(nullptr);
            // Only a suspension has an end to report; other kinds give null even if the field is
            // set.
            o["recordUntil"] = r && r->kind == RecordKind::Suspension ? Time(r->until) : json(nullptr);
        }
        rows.push_back(std::move(o));
    }
    return Dump(rows);
}

std::string WorstJson(const Attention& attention, int top) {
    json rows = json::array();
    // Worst does the ranking and applies the limit; the rows are written in the order it returns.
    for (const WorstRow& row : attention.Worst(top)) {
        const SiteAttention& s = *row.site;
        json o;
        o["rank"] = row.rank;
        o["site"] = s.site->Name;
        // Each figure is paired with its counterpart from s.before, so a reader can see the change
        // without a second report.
        o["alarmEvents"] = s.period.alarmEvents;
        o["alarmEventsBefore"] = s.before.alarmEvents;
        o["failedAttempts"] = s.period.failures;
        o["failedAttemptsBefore"] = s.before.failures;
        o["successfulAttempts"] = s.period.successes;
        o["successfulAttemptsBefore"] = s.before.successes;
        o["minutes"] = Minutes(s.period.onlineSecs);
        o["minutesBefore"] = Minutes(s.before.onlineSecs);
        rows.push_back(std::move(o));
    }
    return Dump(rows);
}

}  // namespace kelvane
