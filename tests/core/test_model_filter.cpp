// The filter window of each site and the statistics read from it: attempts counted and their
// time online, alarm and trip bits and names.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/AlSiteList.h"

namespace kelvane {
namespace {

using test::At;
using namespace model_test;

// ---------------------------------------------------------------------------------------------
// Filter windows

// A site with successful attempts on 2 and 10 November (14:00) and a failed one on 12 November.
struct WindowSite {
    TAlSiteList list;
    TAlSite* site;
    // The summaries must run before a filter is set: they yield the last attempt, 12 November
    // 09:00, and the last success, 10 November 14:00, from which windows are cut. Status 0x008
    // makes the latest attempt a failure, so the two times differ and a test can tell which one
    // was used.
    WindowSite() {
        site = list.AddSite("Alpha", "p");
        AddAttempt(site, At(2006, 11, 2, 10), 60);
        AddAttempt(site, At(2006, 11, 10, 14), 60);
        AddAttempt(site, At(2006, 11, 12, 9), 60, 0x008);
        list.UpdateSummaries();
    }
};

TEST(FilterWindow, FiguresMatchARecountForAnyWindow) {
    // Long runs of attempts and events are answered a chunk at a time where a chunk lies wholly
    // in the window; the figures must be those of a plain recount, for windows that cut chunks
    // anywhere, with equal times across chunk edges, and after records were added since.
    for (const int n : {1, 15, 16, 17, 31, 255, 256, 257, 1000, 3000}) {
        TAlSiteList list;
        TAlSite* site = list.AddSite("Alpha", "p");
        for (int i = 0; i < n; ++i) {
            // Integer division: attempts 0 and 1 fall at 100, 2 and 3 at 101, so a window edge at
            // 101 has to take in both or neither.
            const TDateTime time = 100 + i / 2;  // pairs of equal times
            // The online figure wraps at 32 bits once i % 50 reaches 43, and is 0 at multiples of
            // 50, which makes that attempt no success whatever its status.
            AddAttempt(site, time, static_cast<std::uint32_t>(i % 50) * 100000000u,
                       i % 7 == 0 ? 0x001 : 0x010);
            // Both alarms of a pair share a time and merge into one event: i of 2 and 3 give
            // 101.25 with 0x4 | 0x8 = 0xC. Trips come only at multiples of 3, so no two of them
            // share a time.
            site->AddUnitAlarm(1, 1u << (i % 16), time + 0.25);
            if (i % 3 == 0) site->AddUnitTrip(1, 1u << (i % 5), time + 0.5);
        }
        list.UpdateSummaries();

        // A failing ASSERT in here leaves only the lambda, so the loops below go on to the next
        // window.
        auto check = [&](TDateTime start, TDateTime end, const char* when) {
            // With Days 0 a site's window is the period up to its last attempt: with that lifted,
            // the window is the period itself.
            site->LastAttempt = 1e9;
            // The end is taken as an exact time here, without the step to the next day that a
            // DateFilter's end gets, so a window can be cut at any fraction of a day.
            site->ApplyFilter(start, end, 0);
            ASSERT_EQ(site->FilterStart(), start);
            ASSERT_EQ(site->FilterEnd(), end);
            std::int32_t count = 0;
            std::uint32_t secs = 0;
            for (const TAlConn& c : site->Conns()) {
                if (start <= c.Time && c.Time <= end && c.IsSuccessful()) {
                    ++count;
                    secs += c.OnlineSecs;  // wraps at 32 bits, as the figure does
                }
            }
            std::uint32_t alarms = 0;
            std::uint32_t trips = 0;
            const TAlUnit* unit = site->FindUnit(1);
            for (const TAlUnitAlarm& e : unit->Alarms().Items())
                alarms |= (start <= e.Time && e.Time <= end) ? e.Bits : 0;
            for (const TAlUnitAlarm& e : unit->Trips().Items())
                trips |= (start <= e.Time && e.Time <= end) ? e.Bits : 0;
            std::int32_t gotCount = 0;
            std::uint32_t gotSecs = 0;
            site->ConnStatsInFilter(gotCount, gotSecs);
            ASSERT_EQ(gotCount, count) << when << ": " << n << " attempts, window " << start << " to " << end;
            ASSERT_EQ(gotSecs, secs) << when << ": " << n << " attempts, window " << start << " to " << end;
            // The figures keep the low 16 bits. The bits used in this test reach 0x8000 at most,
            // so the mask changes nothing here; EventStats covers higher ones.
            ASSERT_EQ(unit->AlarmBitsInFilter(), alarms & 0xFFFF)
                << when << ": window " << start << " to " << end;
            ASSERT_EQ(unit->TripBitsInFilter(), trips & 0xFFFF)
                << when << ": window " << start << " to " << end;
        };
        const TDateTime last = 100 + (n - 1) / 2;
        // Quarter steps are exact in binary, so with few records the starts land exactly on
        // attempt, alarm and trip times as well as between them. Long runs take coarser steps,
        // because the number of windows grows with the square of the span. The first end equals
        // the start, which makes a window of one instant.
        for (TDateTime start = 99; start <= last + 1; start += n < 300 ? 0.25 : 13.25) {
            for (TDateTime end = start; end <= last + 2; end += n < 300 ? 0.75 : 17.75)
                check(start, end, "sorted");
        }
        // This window takes in the whole run, so figures kept per chunk must add up to the full
        // ones.
        check(0, 1e9, "everything");

        // Records added after the summaries: later ones, so the order holds.
        AddAttempt(site, last + 1, 7);
        // The newest alarm so far is at last + 0.25, so this becomes a new event at the end. The
        // next call changes an event that was there when the summaries ran: a figure kept from
        // then would lack 0x4000.
        site->AddUnitAlarm(1, 0x8000, last + 1);
        site->AddUnitAlarm(1, 0x4000, 100.25);  // merged into an existing event
        for (TDateTime start : {99.0, 100.0, last, last + 1}) check(start, last + 1, "added to");
    }
}

// With Days 0 the window runs from the start of the period to its close or the last attempt,
// whichever is earlier. With Days above 0 it runs from that many days before the last success up
// to that success, cut to the period at both ends.
TEST(FilterWindow, DerivedFromPeriodDaysAndTheSitesOwnConnections) {
    struct Case {
        const char* name;
        DateFilter filter;  // End included: the period closes at the start of the day after
        TDateTime windowStart, windowEnd;
    };
    // The last success is 10 November 14:00. One day back is 9 November 14:00; twenty days back is
    // 21 October, which is cut to 1 November. In the last case the period starts after that
    // success, so the start lies past the end and the window is empty; neither bound is adjusted
    // to hide this.
    const Case cases[] = {
        {"days 0: period up to the last attempt",
         {At(2006, 11, 1), At(2006, 11, 15), 0},
         At(2006, 11, 1),
         At(2006, 11, 12, 9)},
        {"days 0: end before the last attempt",
         {At(2006, 11, 1), At(2006, 11, 10), 0},
         At(2006, 11, 1),
         At(2006, 11, 11)},
        {"days 1: a day back from the last success",
         {At(2006, 11, 1), At(2006, 11, 15), 1},
         At(2006, 11, 9, 14),
         At(2006, 11, 10, 14)},
        {"days 20: cut at the start",
         {At(2006, 11, 1), At(2006, 11, 15), 20},
         At(2006, 11, 1),
         At(2006, 11, 10, 14)},
        {"days 1: cut at the end",
         {At(2006, 11, 1), At(2006, 11, 9), 1},
         At(2006, 11, 9, 14),
         At(2006, 11, 10)},
        {"days 3: last success before the start",
         {At(2006, 11, 11), At(2006, 11, 15), 3},
         At(2006, 11, 11),
         At(2006, 11, 10, 14)},
    };
    for (const auto& c : cases) {
        WindowSite w;
        w.list.SetFilter(c.filter);
        EXPECT_EQ(w.list.Filter(), c.filter) << c.name;
        EXPECT_DOUBLE_EQ(w.site->FilterStart(), c.windowStart) << c.name;
        EXPECT_DOUBLE_EQ(w.site->FilterEnd(), c.windowEnd) << c.name;
    }
}

// With no success to count back from, the 5 days drop out and the window is cut as for Days 0. A
// site without attempts has 0 as its last attempt, so its end becomes 0, before its start, and the
// window is empty.
TEST(FilterWindow, DaysIgnoredWithoutASuccessfulConnection) {
    TAlSiteList list;
    TAlSite* failed = list.AddSite("Failed", "p");
    AddAttempt(failed, At(2006, 11, 12, 9), 60, 0x008);
    TAlSite* empty = list.AddSite("Empty", "p");
    list.UpdateSummaries();
    list.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 15), 5});

    EXPECT_EQ(failed->FilterStart(), At(2006, 11, 1));
    EXPECT_EQ(failed->FilterEnd(), At(2006, 11, 12, 9));
    EXPECT_EQ(empty->FilterStart(), At(2006, 11, 1));
    EXPECT_EQ(empty->FilterEnd(), 0);
}

TEST(FilterWindow, OnlySetFilterDerivesWindows) {
    TAlSiteList list;
    TAlSite* alpha = list.AddSite("Alpha", "p");
    AddAttempt(alpha, At(2006, 11, 10), 60);
    alpha->AddUnitAlarm(1, 0x1, At(2006, 11, 10));
    list.UpdateSummaries();

    // Before any filter the window is [0, 0] and nothing counts.
    EXPECT_EQ(alpha->FilterStart(), 0);
    EXPECT_EQ(alpha->FilterEnd(), 0);
    EXPECT_EQ(alpha->ConnCountInFilter(), 0);
    EXPECT_EQ(alpha->OnlineSecsInFilter(), 0u);
    EXPECT_EQ(alpha->AlarmBitsInFilter(), 0u);
    EXPECT_TRUE(alpha->AlarmNamesInFilter(CodeText::Abbrev).empty());

    list.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 15), 0});
    EXPECT_EQ(alpha->ConnCountInFilter(), 1);

    // A later site keeps [0, 0], and summaries leave the windows alone, until the next filter.
    TAlSite* bravo = list.AddSite("Bravo", "p");
    AddAttempt(bravo, At(2006, 11, 11), 60);
    AddAttempt(alpha, At(2006, 11, 12), 60);
    list.UpdateSummaries();
    EXPECT_EQ(bravo->FilterStart(), 0);
    EXPECT_EQ(bravo->FilterEnd(), 0);
    EXPECT_EQ(bravo->ConnCountInFilter(), 0);
    EXPECT_EQ(alpha->FilterEnd(), At(2006, 11, 10));

    // The same values again must still be worked out anew, since the attempts have changed:
    // Alpha's end moves to 12 November and Bravo gets its first real window.
    list.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 15), 0});
    EXPECT_EQ(bravo->ConnCountInFilter(), 1);
    EXPECT_EQ(alpha->ConnCountInFilter(), 2);
}

// ---------------------------------------------------------------------------------------------
// Connection statistics

TEST(ConnStats, DaysWindowIncludesBothEnds) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    AddAttempt(site, At(2006, 11, 9, 13, 59), 1000);  // a minute before the window
    AddAttempt(site, At(2006, 11, 9, 14), 60);
    AddAttempt(site, At(2006, 11, 10, 14), 30);    // last success
    AddAttempt(site, At(2006, 11, 11), 7, 0x080);  // failed, after
    list.UpdateSummaries();
    // One day back from the last success is 9 November 14:00, exactly the time of the second
    // attempt. The failure on the 11th does not move the end.
    list.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 15), 1});

    EXPECT_EQ(site->ConnCountInFilter(), 2);
    EXPECT_EQ(site->OnlineSecsInFilter(), 90u);
    // Starting values that show whether the call assigns: adding to them would give 1 and 91.
    std::int32_t count = -1;
    std::uint32_t secs = 1;
    site->ConnStatsInFilter(count, secs);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(secs, 90u);
}

TEST(ConnStats, PeriodWindow) {
    struct Case {
        const char* name;
        std::vector<TAlConn> conns;
        std::int32_t count;
        std::uint32_t secs;
    };
    auto conn = [](TDateTime t, std::uint32_t online, std::uint32_t status = 0) {
        TAlConn c(t);
        c.OnlineSecs = online;
        c.Status = status;
        return c;
    };
    // The period 1 to 15 November closes at the start of the 16th.
    const DateFilter filter{At(2006, 11, 1), At(2006, 11, 15), 0};
    // EndExclusive is midnight after the last day. The window takes in that instant, so an attempt
    // at exactly 16 November 00:00 counts.
    const TDateTime start = filter.start, end = filter.EndExclusive();
    // Different powers of two let a wrong total tell which attempt was taken or missed. In the
    // first case 2 + 8 + 16 = 26 leaves out 1 (too early), 4 (failed) and the attempt with 0
    // seconds, which is no success even with status 0. In the wrapping case 4500000000 -
    // 4294967296 = 205032704.
    const Case cases[] = {
        {"every success from start to end",
         {conn(start - kMillisecond, 1), conn(start, 2), conn(At(2006, 11, 5), 4, 0x008),
          conn(At(2006, 11, 6), 8), conn(At(2006, 11, 7), 0), conn(end, 16)},
         3,
         26},
        {"an attempt a millisecond after end",
         {conn(At(2006, 11, 6), 8), conn(end, 16), conn(end + kMillisecond, 32)},
         2,
         24},
        {"two successes at the same time", {conn(At(2006, 11, 6), 8), conn(At(2006, 11, 6), 8)}, 2, 16},
        {"only failures", {conn(At(2006, 11, 6), 8, 0x001), conn(At(2006, 11, 7), 0)}, 0, 0},
        {"everything before the start", {conn(At(2006, 10, 1), 8), conn(At(2006, 10, 2), 8)}, 0, 0},
        {"online total wraps at 32 bits",
         {conn(At(2006, 11, 6), 4000000000u), conn(At(2006, 11, 7), 500000000u)},
         2,
         205032704u},
    };
    for (const auto& c : cases) {
        TAlSiteList list;
        TAlSite* site = list.AddSite("Alpha", "p");
        // Added newest first: the statistics rely on the sorting done by the summaries.
        for (auto it = c.conns.rbegin(); it != c.conns.rend(); ++it) site->AddConn(*it);
        list.UpdateSummaries();
        list.SetFilter(filter);
        EXPECT_EQ(site->ConnCountInFilter(), c.count) << c.name;
        EXPECT_EQ(site->OnlineSecsInFilter(), c.secs) << c.name;
    }
}

TEST(ConnStats, EmptyWindowCountsNothing) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    AddAttempt(site, At(2006, 11, 8), 60);  // last success, before the start
    AddAttempt(site, At(2006, 11, 12), 60, 0x008);
    site->AddUnitAlarm(1, 0x1, At(2006, 11, 8));
    site->AddUnitAlarm(1, 0x2, At(2006, 11, 12));
    site->AddUnitTrip(1, 0x4, At(2006, 11, 11));
    list.UpdateSummaries();
    // Three days back from the success on the 8th is the 5th, cut to the 10th, while the end stays
    // at the 8th. The trip of the 11th and the alarm of the 12th lie in the period but must not
    // count.
    list.SetFilter(DateFilter{At(2006, 11, 10), At(2006, 11, 15), 3});

    EXPECT_GT(site->FilterStart(), site->FilterEnd());
    EXPECT_EQ(site->ConnCountInFilter(), 0);
    EXPECT_EQ(site->OnlineSecsInFilter(), 0u);
    EXPECT_TRUE(site->AlarmNamesInFilter(CodeText::Abbrev).empty());
    const TAlUnit* unit = site->UnitAt(0);
    EXPECT_EQ(unit->AlarmBitsInFilter(), 0u);
    EXPECT_EQ(unit->TripBitsInFilter(), 0u);
    EXPECT_TRUE(unit->AlarmNamesInFilter(CodeText::Abbrev).empty());
    EXPECT_TRUE(unit->TripNamesInFilter(CodeText::Abbrev).empty());
}

// ---------------------------------------------------------------------------------------------
// Alarm and trip statistics

TEST(EventStats, WindowIncludesBothEndsAndMasksHighBits) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    // The period 1 to 15 November closes at the start of the 16th.
    const DateFilter filter{At(2006, 11, 1), At(2006, 11, 15), 0};
    const TDateTime start = filter.start, end = filter.EndExclusive();
    // With Days 0 an earlier last attempt would end the window before the period closes, and the
    // alarm at end would drop out.
    AddAttempt(site, end + 1, 60);  // keeps the last attempt after the end
    site->AddUnitAlarm(1, 0x0100, start - kMillisecond);
    site->AddUnitAlarm(1, 0x0001, start);
    // The upper 16 bits do not reach the figures, so the alarms inside give 0x1 | 0x4 | 0x8 = 0xD.
    // Those a millisecond outside would show as 0x100 or 0x200.
    site->AddUnitAlarm(1, 0xFFFF0004u, At(2006, 11, 5));
    site->AddUnitAlarm(1, 0x0008, end);
    site->AddUnitAlarm(1, 0x0200, end + kMillisecond);
    site->AddUnitTrip(1, 0x10001, At(2006, 11, 5));
    site->AddUnitTrip(1, 0x0400, end + kMillisecond);
    list.UpdateSummaries();
    list.SetFilter(filter);

    const TAlUnit* unit = site->UnitAt(0);
    EXPECT_EQ(unit->AlarmBitsInFilter(), 0x000Du);
    EXPECT_EQ(unit->TripBitsInFilter(), 0x0001u);
    // Names come lowest bit first, here bits 0, 2 and 3.
    EXPECT_EQ(unit->AlarmNamesInFilter(CodeText::Abbrev), (StringList{"SE", "LT", "HT"}));
    EXPECT_EQ(unit->AlarmNamesInFilter(CodeText::Long),
              (StringList{"SENSOR FAILURE", "LOW TEMPERATURE", "HIGH TEMPERATURE"}));
    EXPECT_EQ(unit->TripNamesInFilter(CodeText::Abbrev), (StringList{"Hp"}));
    EXPECT_EQ(site->AlarmBitsInFilter(), 0x000Du);
}

TEST(EventStats, SiteAlarmsAreTheUnionOfItsUnitsAlarmsOnly) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    const TDateTime t = At(2006, 11, 5);
    AddAttempt(site, t, 60);
    // Unit 9 comes before unit 2, yet the site's names follow the bits: 0x8 | 0x1 = 0x9 gives SE,
    // then HT. The trip bit 0x2 of unit 4 must not show among them.
    site->AddUnitAlarm(9, 0x0008, t);
    site->AddUnitAlarm(2, 0x0001, t);
    site->AddUnitTrip(4, 0x0002, t);
    site->AddUnitAlarm(5, 0x0004, At(2006, 10, 1));  // outside the window
    list.UpdateSummaries();
    list.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 15), 0});

    EXPECT_EQ(site->AlarmBitsInFilter(), 0x0009u);
    EXPECT_EQ(site->AlarmNamesInFilter(CodeText::Abbrev), (StringList{"SE", "HT"}));
    EXPECT_EQ(site->AlarmNamesInFilter(CodeText::Short), (StringList{"Sensor", "HighTemp"}));
    // The unit can still be found when none of its events lie in the window; its figures are just
    // zero.
    const TAlUnit* outside = site->FindUnit(5);
    EXPECT_EQ(outside->AlarmBitsInFilter(), 0u);
    EXPECT_TRUE(outside->AlarmNamesInFilter(CodeText::Abbrev).empty());
}

TEST(EventStats, SiteWithTripsButNoAlarmsHasNoAlarmNames) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    const TDateTime t = At(2006, 11, 5);
    AddAttempt(site, t, 60);
    site->AddUnitTrip(4, 0x0003, t);
    list.UpdateSummaries();
    list.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 15), 0});

    EXPECT_TRUE(site->AlarmNamesInFilter(CodeText::Abbrev).empty());
    // Trips have their own names for the same bits: bit 0 is Hp here but SE as an alarm.
    EXPECT_EQ(site->FindUnit(4)->TripNamesInFilter(CodeText::Abbrev), (StringList{"Hp", "Lp1"}));
}

TEST(EventStats, DaysWindowWithoutSuccessStillCountsAlarms) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    AddAttempt(site, At(2006, 11, 5), 60, 0x008);
    // Status 0 without time online is no success, so Days drops out. As the last attempt it still
    // ends the window, on the 9th, which keeps out the alarm of the 10th.
    AddAttempt(site, At(2006, 11, 9), 0);
    site->AddUnitAlarm(3, 0x0010, At(2006, 11, 5));
    site->AddUnitAlarm(3, 0x0020, At(2006, 11, 10));  // after the last attempt
    list.UpdateSummaries();
    list.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 15), 5});

    EXPECT_EQ(site->ConnCountInFilter(), 0);
    EXPECT_EQ(site->AlarmNamesInFilter(CodeText::Abbrev), (StringList{"NS"}));
}

}  // namespace
}  // namespace kelvane
