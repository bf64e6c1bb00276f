// The sites-by-days map: the state of each site on each day from small logs (mixed days, alarms,
// Days, the period's edges, list order), the detail behind a cell, and the cells of a larger network
// against a plain recount for periods that cut the record chunks anywhere, in one thread and shared
// out among several.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "ParserTestSupport.h"
#include "TestSupport.h"
#include "model/AlSiteList.h"
#include "model/SiteDayMap.h"

namespace kelvane {
namespace {

using test::At;
using test::PromptRecorder;
using test::TempLog;
using namespace model_test;

// A cell as one letter: '.' not polled, 'g' every attempt connected, 'y' some failed, 'r' none
// connected; upper case when alarms were reported.
char Letter(DayCell cell) {
    // Each letter fills two neighbouring places, so the table reads the same whatever the lowest
    // bit holds, and HasAlarms alone decides the case. The mask keeps the index inside the eight
    // letters.
    static const char letters[] = "ggyyrr..";
    const char letter = letters[cell & 7];
    // The dot is kept out of the case shift because it isn't a letter: 46 - 97 + 65 would give
    // control character 14, while 'g' becomes 'G'.
    return HasAlarms(cell) && letter != '.' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// Every row of a map as "Name: cells".
std::vector<std::string> Rows(const SiteDayMap& map) {
    std::vector<std::string> rows;
    for (int r = 0; r < map.SiteCount(); ++r) {
        // A period without days leaves just the name, colon and space, which is what the case with
        // End before Start expects.
        std::string row = map.SiteAt(r)->Name + ": ";
        for (std::int64_t d = 0; d < map.DayCount(); ++d) row += Letter(map.At(r, d));
        rows.push_back(row);
    }
    return rows;
}

// A site header; the attempt's number takes four digits, as the poller writes it.
std::string Header(int n, const char* when, const char* site) {
    std::string number = std::to_string(n);
    // Pads 7 to "0007". The number must have at most four digits, since 4 - size is unsigned and
    // would wrap round for a fifth.
    number.insert(0, 4 - number.size(), '0');
    return "*** [" + number + "] " + when + " Site: D:\\Logs\\" + site + "\\\r\n";
}
const std::string kOk = "Online: 60\r\n";
const std::string kFail = "Portix Error: TAPI: Couldn't connect call\r\n";

// One log and the rows it must give. The name goes into the failure trace, and the filter holds
// the start day, the end day and the Days setting, in that order.
struct MapCase {
    const char* name;
    std::string log;
    DateFilter filter;
    std::vector<std::string> rows;
};

TEST(SiteDayMap, CellsOfSmallLogs) {
    const TDateTime nov17 = At(2006, 11, 17);
    // Both ends of a period count, so nov17 to nov17 + 5 gives six cells. In the first case the
    // 18th has one success and one failure (y), the 20th has no attempt (.), and the alarms of the
    // 21st and 22nd turn g and r into G and R. In the Days case Alpha last connected on the 19th,
    // so one day back keeps the failure of the 18th and drops that of the 17th.
    const std::vector<MapCase> cases = {
        {"each state and alarms on a success and on a failure",
         Header(1, "17/11/2006 08:00:00", "Alpha") + kOk + Header(2, "17/11/2006 20:00:00", "Alpha") + kOk +
             Header(3, "18/11/2006 08:00:00", "Alpha") + kOk + Header(4, "18/11/2006 09:00:00", "Alpha") +
             kFail + Header(5, "19/11/2006 08:00:00", "Alpha") + kFail +
             Header(6, "21/11/2006 08:00:00", "Alpha") + "Unit 2 alarms: \"SENSOR VARIANCE\"\r\n" + kOk +
             Header(7, "22/11/2006 08:00:00", "Alpha") + kFail + "Unit 1 alarms: \"HIGH TEMPERATURE\"\r\n",
         DateFilter{nov17, nov17 + 5, 0},
         {"Alpha: gyr.GR"}},
        {"an attempt with no time online failed",
         Header(1, "17/11/2006 08:00:00", "Alpha") + "Online: 0\r\n" +
             Header(2, "18/11/2006 08:00:00", "Alpha"),
         DateFilter{nov17, nov17 + 1, 0},
         {"Alpha: rr"}},
        {"alarms of a day with successes and failures",
         Header(1, "17/11/2006 08:00:00", "Alpha") + kOk + Header(2, "17/11/2006 09:00:00", "Alpha") + kFail +
             "Unit 3 alarms: \"LOW TEMPERATURE\"\r\n",
         DateFilter{nov17, nov17, 0},
         {"Alpha: Y"}},
        {"sites in the list's order, letter case folded, one never polled in the period",
         Header(1, "18/11/2006 08:00:00", "bravo") + kOk + Header(2, "17/11/2006 08:00:00", "Alpha") + kFail +
             Header(3, "01/11/2006 08:00:00", "Charlie") + kOk,
         DateFilter{nov17, nov17 + 1, 0},
         {"Alpha: r.", "bravo: .g", "Charlie: .."}},
        {"Days narrows a site's window to the days before its last success; one that never connected keeps "
         "the period",
         Header(1, "17/11/2006 08:00:00", "Alpha") + kFail + Header(2, "18/11/2006 08:00:00", "Alpha") +
             kFail + Header(3, "19/11/2006 08:00:00", "Alpha") + kOk +
             Header(4, "17/11/2006 09:00:00", "Bravo") + kFail + Header(5, "19/11/2006 09:00:00", "Bravo") +
             kFail,
         DateFilter{nov17, nov17 + 2, 1},
         {"Alpha: .rg", "Bravo: r.r"}},
        {"midnight at Start counts, the closing midnight counts for End, before and after do not",
         Header(1, "16/11/2006 23:59:59", "Alpha") + kFail + Header(2, "17/11/2006 00:00:00", "Alpha") + kOk +
             Header(3, "19/11/2006 00:00:00", "Alpha") + kFail + Header(4, "19/11/2006 00:00:01", "Alpha") +
             kFail,
         DateFilter{nov17, nov17 + 1, 0},
         {"Alpha: gr"}},
        {"End before Start: no days",
         Header(1, "17/11/2006 08:00:00", "Alpha") + kOk,
         DateFilter{nov17, nov17 - 1, 0},
         {"Alpha: "}},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TempLog log(c.log);
        PromptRecorder prompts;
        const auto list = parser_test::Parse(log.Path(), prompts);
        // Rows from a log that made the parser prompt would not show what the case means, so the
        // test stops here. front() runs only when the check fails, and then there is at least one
        // prompt.
        ASSERT_TRUE(prompts.prompts.empty()) << prompts.prompts.front();
        // The filter goes in before Compute, which takes its period from the list.
        list->SetFilter(c.filter);
        const SiteDayMap map = SiteDayMap::Compute(*list);
        EXPECT_EQ(map.FirstDay(), c.filter.start);
        EXPECT_EQ(Rows(map), c.rows);
        // Each cell agrees with the detail counted for it alone.
        for (int r = 0; r < map.SiteCount(); ++r) {
            // RowOf has to undo SiteAt, so a site found by its row leads back to the same row.
            EXPECT_EQ(map.RowOf(map.SiteAt(r)), r);
            for (std::int64_t d = 0; d < map.DayCount(); ++d)
                EXPECT_EQ(map.Detail(r, d).Cell(), map.At(r, d)) << map.SiteAt(r)->Name << " day " << d;
        }
    }
}

TEST(SiteDayMap, DetailCountsAttemptsAndAlarmsOfTheDay) {
    // Four attempts on the 17th, three connected; two units report alarms, one of them twice.
    const TempLog log(
        Header(1, "17/11/2006 06:00:00", "Alpha") + kOk + "Unit 1 alarms: \"SENSOR VARIANCE\"\r\n" +
        Header(2, "17/11/2006 12:00:00", "Alpha") + kFail + Header(3, "17/11/2006 18:00:00", "Alpha") + kOk +
        "Unit 1 alarms: \"SENSOR VARIANCE\"\r\n" +
        "Unit 4 alarms: \"HIGH TEMPERATURE\",\"SENSOR FAILURE\"\r\n" +
        Header(4, "17/11/2006 23:00:00", "Alpha") + kOk + Header(5, "18/11/2006 01:00:00", "Alpha") + kOk +
        "Unit 1 alarms: \"LOW TEMPERATURE\"\r\n");
    PromptRecorder prompts;
    const auto list = parser_test::Parse(log.Path(), prompts);
    const TDateTime nov17 = At(2006, 11, 17);
    list->SetFilter(DateFilter{nov17, nov17 + 1, 0});
    const TAlSite& alpha = *list->SiteAt(0);

    // The last argument counts days from the filter's start: 0 is the 17th and 1 the 18th.
    const SiteDayDetail day17 = ComputeSiteDay(alpha, list->Filter(), 0);
    EXPECT_EQ(day17.attempts, 4);
    EXPECT_EQ(day17.connected, 3);
    // A repeated alarm counts each time: one report at 06:00 and three at 18:00 make 4. alarmCodes
    // is a set of bits, so the repeated code appears in it once.
    EXPECT_EQ(day17.alarms, 4);
    EXPECT_EQ(day17.alarmCodes, 0x0001u | 0x0002u | 0x0008u);  // failure, variance, high temperature
    EXPECT_EQ(day17.State(), DayState::SomeFailed);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((ComputeSiteDay(alpha, list->Filter(), 1)), (SiteDayDetail{1, 1, 1, 0x0004u}));
    // Days outside the period have nothing.
    EXPECT_EQ(ComputeSiteDay(alpha, list->Filter(), -1), SiteDayDetail{});
    EXPECT_EQ(ComputeSiteDay(alpha, list->Filter(), 2), SiteDayDetail{});

    // Codes the site's event mask hides are not counted.
    list->SiteAt(0)->EventMask = 0xFFFFu & ~0x0002u;
    list->SetFilter(DateFilter{nov17, nov17 + 1, 0});
    // Both SENSOR VARIANCE reports carry bit 0x0002, so of the four alarms only unit 4's two are
    // left.
    EXPECT_EQ(ComputeSiteDay(alpha, list->Filter(), 0).alarms, 2);
}

TEST(SiteDayMap, CellValuesRiseWithHowBadTheDayWas) {
    // Alarms raise a cell within its state but never past the next state. A day not polled ranks
    // above them all and is listed only without alarms.
    const DayCell order[] = {
        MakeDayCell(DayState::AllConnected, false),  MakeDayCell(DayState::AllConnected, true),
        MakeDayCell(DayState::SomeFailed, false),    MakeDayCell(DayState::SomeFailed, true),
        MakeDayCell(DayState::NoneConnected, false), MakeDayCell(DayState::NoneConnected, true),
        MakeDayCell(DayState::NotPolled, false)};
    for (std::size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]);
    for (const DayCell cell : order) {
        // kDayCellValues is an exclusive bound, so it can size a table indexed by cell.
        EXPECT_LT(cell, kDayCellValues);
        EXPECT_EQ(MakeDayCell(StateOf(cell), HasAlarms(cell)), cell);
    }
}

// Cells by a walk over every record of every site, with no search and no early stop.
std::vector<DayCell> Recount(const TAlSiteList& list) {
    // Cells come out site by site and, within a site, day by day, the same order as the map's rows
    // joined end to end.
    const DateFilter& f = list.Filter();
    std::vector<DayCell> cells;
    for (int s = 0; s < list.Count(); ++s) {
        const TAlSite& site = *list.SiteAt(s);
        for (TDateTime day = f.start; day <= f.end; day += 1) {
            // A day runs from its midnight up to but not including the next. The last day also
            // takes the closing midnight: for the 17th to the 18th, an attempt at 00:00:00 on the
            // 19th belongs to the 18th. The site's own window applies as well, since Days can make
            // it shorter than the period.
            const auto counts = [&](TDateTime t) {
                const bool inside = site.FilterStart() <= t && t <= site.FilterEnd();
                return inside && ((day <= t && t < day + 1) || (day == f.end && t == f.end + 1));
            };
            SiteDayDetail detail;
            for (const TAlConn& c : site.Conns()) {
                if (!counts(c.Time)) continue;
                ++detail.attempts;
                detail.connected += c.IsSuccessful() ? 1 : 0;
            }
            // One record can hold several codes, so its bits are counted: 0x5 adds 2. Codes hidden
            // by the site's mask and bits above 15 add nothing.
            for (int u = 0; u < site.UnitCount(); ++u) {
                for (const TAlUnitAlarm& e : site.UnitAt(u)->Alarms().Items())
                    if (counts(e.Time)) detail.alarms += std::popcount(e.Bits & site.EventMask & 0xFFFFu);
            }
            cells.push_back(detail.Cell());
        }
    }
    return cells;
}

TEST(SiteDayMap, MatchesARecountForAnyPeriodAndDays) {
    TAlSiteList list;
    const TDateTime first = At(2006, 11, 1);
    for (int s = 0; s < 7; ++s) {
        TAlSite* site = list.AddSite("Site" + std::to_string(s), "p");
        TDateTime t = first + (s == 4 ? 9.5 : 0) + 0.01 * s;  // site 4 appears on 10 November
        for (int i = 0; i < 300; ++i) {
            // The remainder is s for every i, so site s is polled every 1 + s hours. The three
            // extra days after every 41st attempt leave days that were not polled.
            t += (1 + (i * 7 + s) % 7) / 24.0 + (i % 41 == 40 ? 3 : 0);
            // Site 5 never connects, so Days has no last success to narrow its window from.
            // Failures come in both kinds: odd attempts have no time online, even ones have 30
            // seconds but an error status.
            const bool fails = s == 5 || (i + s) % 5 == 0;
            AddAttempt(site, t, fails && i % 2 ? 0 : 30, fails ? 1u << (i % 4) : 0u);
            // The shift runs up to 17, so some sites get bits 16 and 17, which must not count as
            // alarms.
            if (i % 3 == 0) site->AddUnitAlarm(1 + i % 3, 1u << ((i + s) % 18), t);
        }
        if (s == 0) AddAttempt(site, At(2006, 11, 20), 60);  // exactly at a midnight
    }
    list.SiteAt(6)->EventMask = 0;  // its alarms never count
    // Runs once all records are in, because site 0's midnight attempt was added behind later ones.
    list.UpdateSummaries();
    for (TDateTime start = first - 1; start <= first + 40; start += 3) {
        // Starts at an empty period, then gives lengths of 7, 14 and so on up to 49 days, both
        // ends counted.
        for (TDateTime end = start - 1; end <= start + 50; end += 7) {
            for (const std::int32_t days : {0, 1, 4}) {
                list.SetFilter(DateFilter{start, end, days});
                const std::vector<DayCell> want = Recount(list);
                // The large share is far above the 2101 attempts in the list and keeps the work in
                // one thread; a share of 7 spreads it over several. Both must give the same cells.
                for (const std::size_t perThread : {std::size_t{500000}, std::size_t{7}}) {
                    const SiteDayMap map = SiteDayMap::Compute(list, perThread);
                    std::vector<DayCell> got;
                    for (int r = 0; r < map.SiteCount(); ++r)
                        got.insert(got.end(), map.Row(r), map.Row(r) + map.DayCount());
                    ASSERT_EQ(got, want)
                        << start << " to " << end << " days " << days << " per thread " << perThread;
                }
            }
        }
    }
}

TEST(SiteDayMap, RefusesAPeriodTooLongForIt) {
    TAlSiteList list;
    list.AddSite("Alpha", "p");
    // These 300 years come to 109574 days, both ends counted.
    list.SetFilter(DateFilter{At(1900, 1, 1), At(2200, 1, 1), 0});
    EXPECT_TRUE(test::ThrowsMessage([&] { SiteDayMap::Compute(list); },
                                    "The period is too long for the sites-by-days map"));
    TAlSiteList empty;
    empty.SetFilter(DateFilter{At(2006, 1, 1), At(2006, 12, 31), 0});
    const SiteDayMap map = SiteDayMap::Compute(empty);
    EXPECT_EQ(map.SiteCount(), 0);
    // The number of days comes from the period alone, so it is right even without sites: 364 days
    // apart, plus one because End counts.
    EXPECT_EQ(map.DayCount(), 365);
}

}  // namespace
}  // namespace kelvane
