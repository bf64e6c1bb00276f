// The network's daily figures: against a plain recount over every record for windows that cut the
// record chunks anywhere, with Days, sites that appear mid-period and days without attempts; and the
// rules a recount could share by mistake, spelled out case by case.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/AlSiteList.h"
#include "model/DailyFigures.h"

namespace kelvane {
namespace {

using test::At;
using namespace model_test;

// The figures by a walk over every record of every site, with no search and no early stop.
std::vector<DailyRow> Recount(const TAlSiteList& list) {
    const DateFilter& f = list.Filter();
    std::vector<DailyRow> rows;
    for (TDateTime day = f.start; day <= f.end; day += 1) rows.push_back(DailyRow{.day = day});
    const auto rowOf = [&](TDateTime t) -> DailyRow* {
        if (t == f.end + 1) return rows.empty() ? nullptr : &rows.back();
        for (DailyRow& row : rows) {
            if (row.day <= t && t < row.day + 1) return &row;
        }
        return nullptr;
    };
    for (int s = 0; s < list.Count(); ++s) {
        const TAlSite& site = *list.SiteAt(s);
        const auto inside = [&](TDateTime t) { return site.FilterStart() <= t && t <= site.FilterEnd(); };
        for (DailyRow& row : rows) {
            bool polled = false, connected = false;
            std::uint32_t link = 0;
            for (const TAlConn& c : site.Conns()) {
                if (!inside(c.Time) || rowOf(c.Time) != &row) continue;
                polled = true;
                connected = connected || c.IsSuccessful();
                c.IsSuccessful() ? ++row.successfulAttempts : ++row.failedAttempts;
                row.onlineSecs += c.IsSuccessful() ? c.OnlineSecs : 0;
                link |= c.Status;
            }
            row.sitesPolled += polled;
            row.sitesConnected += connected;
            for (int k = 0; k < kLinkErrCodeCount; ++k) row.linkErrSites[k] += (link >> k) & 1;
            for (int u = 0; u < site.UnitCount(); ++u) {
                std::uint32_t alarms = 0, trips = 0;
                for (const TAlUnitAlarm& e : site.UnitAt(u)->Alarms().Items())
                    if (inside(e.Time) && rowOf(e.Time) == &row) alarms |= e.Bits;
                for (const TAlUnitAlarm& e : site.UnitAt(u)->Trips().Items())
                    if (inside(e.Time) && rowOf(e.Time) == &row) trips |= e.Bits;
                for (int k = 0; k < 16; ++k) {
                    row.alarmUnits[k] += (alarms >> k) & 1;
                    row.tripUnits[k] += (trips >> k) & 1;
                }
            }
        }
    }
    return rows;
}

std::string Describe(const DailyRow& r) {
    std::string s = std::to_string(r.day) + ": polled " + std::to_string(r.sitesPolled) + " connected " +
                    std::to_string(r.sitesConnected) + " ok " + std::to_string(r.successfulAttempts) +
                    " failed " + std::to_string(r.failedAttempts) + " secs " + std::to_string(r.onlineSecs) +
                    " alarms";
    for (int n : r.alarmUnits) s += " " + std::to_string(n);
    s += " trips";
    for (int n : r.tripUnits) s += " " + std::to_string(n);
    s += " link";
    for (int n : r.linkErrSites) s += " " + std::to_string(n);
    return s;
}

void ExpectRows(const std::vector<DailyRow>& got, const std::vector<DailyRow>& want,
                const std::string& when) {
    ASSERT_EQ(got.size(), want.size()) << when;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(Describe(got[i]), Describe(want[i])) << when << ", row " << i;
}

// Sites polled at uneven steps (several attempts a day, some days none), each with a few units whose
// alarm and trip events carry codes above 15 too, and link errors above code 9; one site starts
// mid-period and one never connects.
void FillNetwork(TAlSiteList& list, int attemptsPerSite) {
    const TDateTime first = At(2006, 11, 1);
    for (int s = 0; s < 6; ++s) {
        TAlSite* site = list.AddSite("Site" + std::to_string(s), "p");
        const TDateTime from = first + (s == 4 ? 9.5 : 0);  // site 4 appears on 10 November
        TDateTime t = from + 0.01 * s;
        for (int i = 0; i < attemptsPerSite; ++i) {
            // Steps of 1 to 7 hours, and now and then a gap of three days.
            t += (1 + (i * 7 + s) % 7) / 24.0 + (i % 41 == 40 ? 3 : 0);
            const bool fails = s == 5 || (i + s) % 5 == 0;
            const std::uint32_t status =
                (i % 3 == 0 ? 0x010u : 0u) | (fails ? 1u << (i % 4) : 0u) | (i % 13 == 0 ? 0x400u : 0u);
            AddAttempt(site, t, fails && i % 2 ? 0 : 30u + static_cast<std::uint32_t>(i % 100), status);
            site->AddUnitAlarm(1 + i % 3, 1u << ((i + s) % 18), t);
            if (i % 4 == 0) site->AddUnitTrip(1 + i % 2, 0x10001u << (i % 3), t);
        }
        // A site polled exactly at the midnights of the period.
        if (s == 0) AddAttempt(site, At(2006, 11, 20), 60);
    }
    list.UpdateSummaries();
}

TEST(DailyFigures, MatchARecountForAnyPeriodAndDays) {
    // Enough attempts per site to fill several chunks (16, 16, 32, 64, 128, then 256 each).
    for (const int n : {5, 40, 300}) {
        TAlSiteList list;
        FillNetwork(list, n);
        const TDateTime nov1 = At(2006, 11, 1);
        for (TDateTime start = nov1 - 1; start <= nov1 + 40; start += n < 100 ? 1 : 3) {
            for (TDateTime end = start - 1; end <= start + 50; end += n < 100 ? 2 : 7) {
                for (const std::int32_t days : {0, 1, 4}) {
                    list.SetFilter(DateFilter{start, end, days});
                    const std::vector<DailyRow> want = Recount(list);
                    const std::string when = std::to_string(n) + " per site, " + std::to_string(start) +
                                             " to " + std::to_string(end) + " days " + std::to_string(days);
                    ExpectRows(ComputeDailyFigures(list), want, when);
                    // Shared out among threads by a few attempts each, as a large list is.
                    ExpectRows(ComputeDailyFigures(list, 7), want, when + ", threads");
                }
            }
        }
    }
}

TEST(DailyFigures, RowsAddUpToTheSitesFilterTotals) {
    TAlSiteList list;
    FillNetwork(list, 300);
    for (const std::int32_t days : {0, 2}) {
        list.SetFilter(DateFilter{At(2006, 11, 3), At(2006, 11, 20), days});
        std::int64_t ok = 0;
        std::uint64_t secs = 0;
        for (const DailyRow& row : ComputeDailyFigures(list)) {
            ok += row.successfulAttempts;
            secs += row.onlineSecs;
        }
        std::int64_t wantOk = 0;
        std::uint64_t wantSecs = 0;
        for (int s = 0; s < list.Count(); ++s) {
            wantOk += list.SiteAt(s)->ConnCountInFilter();
            wantSecs += list.SiteAt(s)->OnlineSecsInFilter();
        }
        EXPECT_EQ(ok, wantOk) << "days " << days;
        EXPECT_EQ(secs, wantSecs) << "days " << days;
    }
}

// One site's figures on the rows of a period, for the cases below.
struct Case {
    const char* what;
    DateFilter filter;
    std::vector<DailyRow> rows;
};

TEST(DailyFigures, WhichRecordsCountForWhichDay) {
    const TDateTime d1 = At(2006, 11, 1), d2 = At(2006, 11, 2), d3 = At(2006, 11, 3);
    TAlSiteList list;
    TAlSite* north = list.AddSite("North", "p");
    AddAttempt(north, d1 - kMillisecond, 60);         // before the period
    AddAttempt(north, d1, 60);                        // the period's first instant
    AddAttempt(north, d1 + 0.5, 0, 0x008);            // failed, link error 3
    AddAttempt(north, d1 + 0.6, 120, 0x010 | 0x800);  // link error 4 does not spoil it; bit 11 has no code
    AddAttempt(north, d3, 30);                        // midnight after 2 November
    AddAttempt(north, d3 + kMillisecond, 30);         // after the period ending 2 November
    north->AddUnitAlarm(1, 0x0008, d1);               // unit 1 HighTemp twice on 1 November
    north->AddUnitAlarm(1, 0x0008 | 0x0004, d1 + 0.6);
    north->AddUnitAlarm(2, 0x0008 | 0x10000, d1 + 0.5);  // unit 2 too; bit 16 is masked
    north->AddUnitTrip(1, 0x0001, d3);                   // at the closing instant
    north->AddUnitAlarm(3, 0x8000, d1 - kMillisecond);   // before the period
    list.UpdateSummaries();

    DailyRow day1{.day = d1,
                  .sitesPolled = 1,
                  .sitesConnected = 1,
                  .successfulAttempts = 2,
                  .failedAttempts = 1,
                  .onlineSecs = 180};
    day1.alarmUnits[3] = 2;
    day1.alarmUnits[2] = 1;
    day1.linkErrSites[3] = 1;
    day1.linkErrSites[4] = 1;
    DailyRow day2{
        .day = d2, .sitesPolled = 1, .sitesConnected = 1, .successfulAttempts = 1, .onlineSecs = 30};
    day2.tripUnits[0] = 1;
    DailyRow day3{
        .day = d3, .sitesPolled = 1, .sitesConnected = 1, .successfulAttempts = 2, .onlineSecs = 60};
    day3.tripUnits[0] = 1;

    // Days 1: the window runs from a day before the last connection (3 November 00:00:00.001).
    DailyRow day2Days{
        .day = d2, .sitesPolled = 1, .sitesConnected = 1, .successfulAttempts = 1, .onlineSecs = 30};
    day2Days.tripUnits[0] = 1;
    DailyRow day3Days = day3;

    const Case cases[] = {
        {"two days, the closing instant counts for the last", DateFilter{d1, d2, 0}, {day1, day2}},
        {"the day in the middle has no attempt", DateFilter{d1, d3, 0}, {day1, DailyRow{.day = d2}, day3}},
        {"one day", DateFilter{d2, d2, 0}, {day2}},
        {"end before start", DateFilter{d2, d1, 0}, {}},
        {"Days 1 leaves out 1 November",
         DateFilter{d1, d3, 1},
         {DailyRow{.day = d1}, DailyRow{.day = d2}, day3Days}},
        {"Days 1 and a period ending on 2 November", DateFilter{d1, d2, 1}, {DailyRow{.day = d1}, day2Days}},
    };
    for (const Case& c : cases) {
        list.SetFilter(c.filter);
        ExpectRows(ComputeDailyFigures(list), c.rows, c.what);
    }
}

TEST(DailyFigures, SitesAndUnitsCountOncePerDay) {
    const TDateTime d1 = At(2006, 11, 1);
    TAlSiteList list;
    TAlSite* a = list.AddSite("A", "p");
    TAlSite* b = list.AddSite("B", "p");
    TAlSite* c = list.AddSite("C", "p");  // never polled in the period
    for (int i = 0; i < 5; ++i) {
        AddAttempt(a, d1 + 0.1 * i, 60, 0x080);  // link user abort each time: all fail
        a->AddUnitAlarm(7, 0x0001, d1 + 0.1 * i);
    }
    AddAttempt(b, d1 + 0.2, 60);
    AddAttempt(b, d1 + 0.3, 0);
    b->AddUnitAlarm(7, 0x0001, d1 + 0.2);
    b->AddUnitAlarm(8, 0x0001, d1 + 0.3);
    AddAttempt(c, d1 - 5, 60);
    list.UpdateSummaries();
    list.SetFilter(DateFilter{d1, d1, 0});

    const std::vector<DailyRow> rows = ComputeDailyFigures(list);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sitesPolled, 2);
    EXPECT_EQ(rows[0].sitesConnected, 1);
    EXPECT_EQ(rows[0].successfulAttempts, 1);
    EXPECT_EQ(rows[0].failedAttempts, 6);
    EXPECT_EQ(rows[0].onlineSecs, 60u);
    EXPECT_EQ(rows[0].alarmUnits[0], 3);  // A's unit 7, B's units 7 and 8
    EXPECT_EQ(rows[0].linkErrSites[7], 1);
    EXPECT_EQ(MostReportedAlarm(rows[0]), 0);
}

TEST(DailyFigures, APeriodOfCenturiesIsRefused) {
    TAlSiteList list;
    list.SetFilter(DateFilter{0, kMaxDailyRows - 1, 0});
    EXPECT_EQ(ComputeDailyFigures(list).size(), static_cast<std::size_t>(kMaxDailyRows));
    list.SetFilter(DateFilter{0, kMaxDailyRows, 0});
    EXPECT_TRUE(
        test::ThrowsMessage([&] { ComputeDailyFigures(list); }, "The period is too long for daily figures"));
}

TEST(DailyFigures, MostReportedAlarmPrefersTheLowestCodeAmongEquals) {
    DailyRow row;
    EXPECT_EQ(MostReportedAlarm(row), -1);
    row.alarmUnits[5] = 2;
    row.alarmUnits[9] = 2;
    EXPECT_EQ(MostReportedAlarm(row), 5);
    row.alarmUnits[12] = 3;
    EXPECT_EQ(MostReportedAlarm(row), 12);
}

}  // namespace
}  // namespace kelvane
