// The rows of the site tree: texts of site and unit rows, the grey flag and the row order.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "model/AlSiteList.h"
#include "model/SiteName.h"
#include "model/SiteTree.h"

namespace kelvane {
namespace {

using test::At;
using Texts = std::array<std::string, TreeRow::ColumnCount>;

// Days is 0, so no site's window is narrowed and events in October fall outside for every site.
const DateFilter kNovember{At(2006, 11, 1), At(2006, 11, 30), 0};

// An attempt counts as a success only with time online and a status of 0. The cases below use both
// kinds of failure: 60 seconds with status 0x008, and 0 seconds with status 0.
void AddAttempt(TAlSite* site, TDateTime time, std::uint32_t onlineSecs, std::uint32_t status = 0) {
    TAlConn conn(time);
    conn.OnlineSecs = onlineSecs;
    conn.Status = status;
    site->AddConn(conn);
}

// A tree row with the texts its cells show.
struct ShownRow : TreeRow {
    // Indexed by TreeRow::Column, in the order site or unit, date, alarms, connections, minutes.
    Texts texts;
};

// Sorts, filters over November 2006 and builds the rows, each with its texts in a locale.
std::vector<ShownRow> Rows(TAlSiteList& list, const Locale& locale = Locale::Default()) {
    // Summaries and filter must be up to date before the rows are built from them. The rows point
    // at the list's sites and units, so the list has to outlive the result.
    list.UpdateSummaries();
    list.SetFilter(kNovember);
    std::vector<ShownRow> shown;
    for (const TreeRow& row : BuildTreeRows(list)) {
        ShownRow& next = shown.emplace_back();
        // Assigns only the TreeRow part of the new element; its texts are filled in by the loop
        // below.
        static_cast<TreeRow&>(next) = row;
        for (int column = 0; column < TreeRow::ColumnCount; ++column) {
            next.texts[static_cast<std::size_t>(column)] =
                TreeRowText(row, static_cast<TreeRow::Column>(column), locale);
        }
    }
    return shown;
}

TEST(SiteTree, EmptyListGivesNoRows) {
    TAlSiteList list;
    EXPECT_TRUE(Rows(list).empty());
}

TEST(SiteTree, SiteRowTexts) {
    struct Attempt {
        TDateTime time;
        std::uint32_t online;
        std::uint32_t status;
    };
    // The attempts of a single site, the five texts its row must show and whether the row is grey,
    // which the row calls noConnection.
    struct Case {
        const char* name;
        std::vector<Attempt> attempts;
        Texts texts;
        bool grey;
    };
    // The first date is that of the last success, and 1899-12-30, day zero of TDateTime, stands
    // for none. A later failed attempt adds its date in brackets, even on the same day. Minutes
    // are the seconds of successful attempts divided by 60: 60 + 30 gives 1.50, 1 gives 0.02 and
    // 4294967295 gives 71582788.25. The last case shows that a success before the window still
    // gives the date, while the counts stay at zero and the row is grey.
    const Case cases[] = {
        {"no attempt at all", {}, {"Site", "1899-12-30", "none", "0", "0.00"}, true},
        {"all attempts failed",
         {{At(2006, 11, 15, 10), 60, 0x008}, {At(2006, 11, 17, 9), 0, 0}},
         {"Site", "1899-12-30 (2006-11-17)", "none", "0", "0.00"},
         true},
        {"failed attempt after the last success",
         {{At(2006, 11, 15, 10), 60, 0}, {At(2006, 11, 17, 9), 60, 0x100}},
         {"Site", "2006-11-15 (2006-11-17)", "none", "1", "1.00"},
         false},
        {"last attempt successful",
         {{At(2006, 11, 14, 10), 60, 0x001}, {At(2006, 11, 15, 10), 60, 0}},
         {"Site", "2006-11-15", "none", "1", "1.00"},
         false},
        {"failed attempt later the same day",
         {{At(2006, 11, 15, 8), 60, 0}, {At(2006, 11, 15, 9), 60, 0x002}},
         {"Site", "2006-11-15 (2006-11-15)", "none", "1", "1.00"},
         false},
        {"online 60 and 30",
         {{At(2006, 11, 14), 60, 0}, {At(2006, 11, 15), 30, 0}},
         {"Site", "2006-11-15", "none", "2", "1.50"},
         false},
        {"online 1 second", {{At(2006, 11, 15), 1, 0}}, {"Site", "2006-11-15", "none", "1", "0.02"}, false},
        {"largest online total",
         {{At(2006, 11, 15), 4294967295u, 0}},
         {"Site", "2006-11-15", "none", "1", "71582788.25"},
         false},
        {"success outside the window only",
         {{At(2006, 10, 15, 12), 600, 0}},
         {"Site", "2006-10-15", "none", "0", "0.00"},
         true},
    };
    for (const auto& c : cases) {
        TAlSiteList list;
        TAlSite* site = list.AddSite("Site", "p");
        for (const auto& a : c.attempts) AddAttempt(site, a.time, a.online, a.status);
        const auto rows = Rows(list);
        // Has to stop the test on a wrong count, because rows[0] is read next.
        ASSERT_EQ(rows.size(), 1u) << c.name;
        EXPECT_EQ(rows[0].level, 0) << c.name;
        EXPECT_EQ(rows[0].texts, c.texts) << c.name;
        EXPECT_EQ(rows[0].noConnection, c.grey) << c.name;
        EXPECT_EQ(rows[0].site, site) << c.name;
        EXPECT_EQ(rows[0].unit, nullptr) << c.name;
    }
}

TEST(SiteTree, UnitRowsShowTripsUnderDateAndAlarmsUnderAlarms) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    const TDateTime t = At(2006, 11, 15, 10);
    AddAttempt(site, t, 120);
    // Two separate records of one unit have to join into one text, "SE,LT".
    site->AddUnitAlarm(4, 0x1, t);
    site->AddUnitAlarm(4, 0x4, t);
    site->AddUnitTrip(4, 0x2, t);
    const auto rows = Rows(list);

    ASSERT_EQ(rows.size(), 2u);
    // The site row takes its alarms from its units but leaves out the trip; 120 seconds give 2.00.
    EXPECT_EQ(rows[0].texts, (Texts{"Alpha", "2006-11-15", "SE,LT", "1", "2.00"}));
    EXPECT_FALSE(rows[0].noConnection);
    EXPECT_EQ(rows[1].level, 1);
    // A unit row reuses the date column for its trip codes and leaves connections and minutes
    // empty, since those belong to the site.
    EXPECT_EQ(rows[1].texts, (Texts{"Unit 4", "Lp1", "SE,LT", "", ""}));
    EXPECT_FALSE(rows[1].noConnection);
    EXPECT_EQ(rows[1].site, site);
    EXPECT_EQ(rows[1].unit, site->FindUnit(4));
}

TEST(SiteTree, SiteAlarmsMarker) {
    // One alarm or trip record. The bits are alarm codes or trip codes depending on the flag, so
    // 0x1 reads as SE for an alarm and Hp for a trip.
    struct Event {
        std::int32_t unit;
        bool trip;
        std::uint32_t bits;
        TDateTime time;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::string siteAlarms;
        std::vector<Texts> unitTexts;
    };
    const TDateTime in = At(2006, 11, 15, 10);
    const TDateTime out = At(2006, 10, 15, 10);
    const Case cases[] = {
        {"trips but no alarms",
         {{2, true, 0x21, in}, {5, false, 0x1, out}},
         "AL??",
         {{"Unit 2", "Hp,Dgt", "none", "", ""}, {"Unit 5", "", "none", "", ""}}},
        {"neither alarms nor trips in the window",
         {{2, true, 0x21, out}, {5, false, 0x1, out}},
         "none",
         {{"Unit 2", "", "none", "", ""}, {"Unit 5", "", "none", "", ""}}},
        {"alarms of one unit, trips of another",
         {{2, true, 0x21, in}, {5, false, 0x8, in}},
         "HT",
         {{"Unit 2", "Hp,Dgt", "none", "", ""}, {"Unit 5", "", "HT", "", ""}}},
        {"union of the units' alarms",
         {{9, false, 0x8, in}, {1, false, 0x1, in}, {1, false, 0x8000, in}},
         "SE,HT,RE",
         {{"Unit 1", "", "SE,RE", "", ""}, {"Unit 9", "", "HT", "", ""}}},
        {"bits above 15 never show",
         {{-1, true, 0x10001, in}, {-1, false, 0xFFFF0000u, in}},
         "AL??",
         {{"Unit -1", "Hp", "none", "", ""}}},
        {"every trip code",
         {{3, true, 0xFFFF, in}},
         "AL??",
         {{"Unit 3", "Hp,Lp1,Lp2,Et1,Et2,Dgt,Ops,Cmp,Hpt,Evt,Cdt,Ai1,Ao,Lpt,Ai2,Rmt", "none", "", ""}}},
    };
    for (const auto& c : cases) {
        TAlSiteList list;
        TAlSite* site = list.AddSite("Alpha", "p");
        // The attempt is on another day than the events, so these are picked by their own times
        // and not by the site's connections.
        AddAttempt(site, At(2006, 11, 20), 60);
        for (const auto& e : c.events) {
            if (e.trip)
                site->AddUnitTrip(e.unit, e.bits, e.time);
            else
                site->AddUnitAlarm(e.unit, e.bits, e.time);
        }
        const auto rows = Rows(list);
        // The extra one is the site's own row, which comes before its units.
        ASSERT_EQ(rows.size(), 1 + c.unitTexts.size()) << c.name;
        EXPECT_EQ(rows[0].texts[TreeRow::Alarms], c.siteAlarms) << c.name;
        for (std::size_t i = 0; i < c.unitTexts.size(); ++i) {
            EXPECT_EQ(rows[1 + i].level, 1) << c.name;
            EXPECT_EQ(rows[1 + i].texts, c.unitTexts[i]) << c.name << " unit row " << i;
        }
    }
}

TEST(SiteTree, SitesInListOrderEachFollowedByItsUnits) {
    TAlSiteList list;
    // The pointers are kept while more sites are added and while Rows puts the list in order, so
    // the list must not move a site to another address.
    TAlSite* bravo = list.AddSite("bravo", "p");
    TAlSite* alpha = list.AddSite("Alpha", "p");
    TAlSite* charlie = list.AddSite("Charlie", "p");
    const TDateTime t = At(2006, 11, 15);
    alpha->AddUnitAlarm(10, 0x1, t);
    alpha->AddUnitAlarm(2, 0x1, t);
    bravo->AddUnitTrip(7, 0x1, t);
    const auto rows = Rows(list);

    struct Expected {
        int level;
        const char* text;
        TAlSite* site;
    };
    // Folded names put bravo between Alpha and Charlie, where plain byte order would put it last
    // ('b' is 98, 'C' is 67). Units go by number, 2 before 10, although 10 was added first.
    // Charlie has no units and so no rows below it.
    const Expected expected[] = {
        {0, "Alpha", alpha}, {1, "Unit 2", alpha}, {1, "Unit 10", alpha},
        {0, "bravo", bravo}, {1, "Unit 7", bravo}, {0, "Charlie", charlie},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].level, expected[i].level) << i;
        EXPECT_EQ(rows[i].texts[TreeRow::SiteUnit], expected[i].text) << i;
        EXPECT_EQ(rows[i].site, expected[i].site) << i;
        if (rows[i].level == 1) {
            // Stops the test before the null pointer would be followed on the next line.
            ASSERT_NE(rows[i].unit, nullptr) << i;
            EXPECT_EQ(rows[i].unit->Site, expected[i].site) << i;
        }
    }
}

TEST(SiteTree, DatesKeepTheirFormatAndMinutesTakeTheLocaleSeparator) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    AddAttempt(site, At(2006, 11, 14), 60);
    AddAttempt(site, At(2006, 11, 15), 30);
    AddAttempt(site, At(2006, 11, 17), 30, 0x008);
    Locale locale = Locale::Default();
    // Dates that followed this pattern would read 15.11.06; the row must still show 2006-11-15.
    ASSERT_TRUE(locale.SetShortDatePattern("dd.MM.yy"));
    locale.decimalSeparator = ",";
    const auto rows = Rows(list, locale);
    ASSERT_EQ(rows.size(), 1u);
    // The failed attempt of the 17th adds only the date in brackets. The other two make 2
    // connections and 90 seconds, shown as "1,50".
    EXPECT_EQ(rows[0].texts, (Texts{"Alpha", "2006-11-15 (2006-11-17)", "none", "2", "1,50"}));
}

// Two sites' rows compared by each column's key: numbers as numbers (where their texts would order
// "10" before "2"), dates by day then by a later attempt, alarm kinds before codes, names folded.
TEST(SiteTree, SortKeysOrderSiteRows) {
    // A site with alarm or trip bits needs at least one attempt, because the bits are recorded at
    // the time of the first.
    struct Site {
        const char* name;
        std::vector<std::pair<TDateTime, std::uint32_t>> attempts;  // time, seconds online (0: failed)
        std::uint32_t alarmBits;                                    // on unit 1 at the first attempt
        std::uint32_t tripBits;
    };
    struct Case {
        const char* what;
        TreeRow::Column column;
        Site a, b;
        int order;  // CompareTreeRows(a, b): -1, 0 or 1
    };
    const TDateTime nov1 = At(2006, 11, 1, 8);
    // Dates compare by day, so 08:00 and 20:00 are equal, but a failed attempt at 10:24 after the
    // success puts B behind A. The day of the last success decides first: A's, one day later,
    // outweighs B's failure two days after that. Minutes compare by seconds, 61 against 60. In the
    // alarm column "HT" (bit 0x8) comes before "SE" (bit 0x1), so the text decides and not the
    // bits. "ALPHA" comes before "alpha2" because once folded it is the beginning of it.
    const Case cases[] = {
        {"2 conns before 10",
         TreeRow::Conns,
         {"A", {{nov1, 5}, {nov1 + 1, 5}}, 0, 0},
         {"B",
          {{nov1, 1},
           {nov1 + 1, 1},
           {nov1 + 2, 1},
           {nov1 + 3, 1},
           {nov1 + 4, 1},
           {nov1 + 5, 1},
           {nov1 + 6, 1},
           {nov1 + 7, 1},
           {nov1 + 8, 1},
           {nov1 + 9, 1}},
          0,
          0},
         -1},
        {"9.00 mins before 10.00", TreeRow::Mins, {"A", {{nov1, 540}}, 0, 0}, {"B", {{nov1, 600}}, 0, 0}, -1},
        {"one second apart", TreeRow::Mins, {"A", {{nov1, 61}}, 0, 0}, {"B", {{nov1, 60}}, 0, 0}, 1},
        {"same day, other hour",
         TreeRow::DateTime,
         {"A", {{nov1, 5}}, 0, 0},
         {"B", {{nov1 + 0.5, 5}}, 0, 0},
         0},
        {"a later attempt follows",
         TreeRow::DateTime,
         {"A", {{nov1, 5}}, 0, 0},
         {"B", {{nov1, 5}, {nov1 + 0.1, 0}}, 0, 0},
         -1},
        {"later connection day",
         TreeRow::DateTime,
         {"A", {{nov1 + 1, 5}}, 0, 0},
         {"B", {{nov1, 5}, {nov1 + 3, 0}}, 0, 0},
         1},
        {"none before AL??", TreeRow::Alarms, {"A", {{nov1, 5}}, 0, 0}, {"B", {{nov1, 5}}, 0, 1}, -1},
        {"AL?? before codes", TreeRow::Alarms, {"A", {{nov1, 5}}, 0, 1}, {"B", {{nov1, 5}}, 8, 0}, -1},
        {"codes by text", TreeRow::Alarms, {"A", {{nov1, 5}}, 8, 0}, {"B", {{nov1, 5}}, 1, 0}, -1},
        {"names folded", TreeRow::SiteUnit, {"alpha", {}, 0, 0}, {"Bravo", {}, 0, 0}, -1},
        {"names equal but for case", TreeRow::SiteUnit, {"ALPHA", {}, 0, 0}, {"alpha2", {}, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        TAlSiteList list;
        for (const Site& s : {c.a, c.b}) {
            TAlSite* site = list.AddSite(s.name, "p");
            for (const auto& [time, online] : s.attempts) AddAttempt(site, time, online, online ? 0 : 0x008);
            // Zero bits add no record, so the unit row and the site's alarm text appear only where
            // a case asks for them.
            if (s.alarmBits) site->AddUnitAlarm(1, s.alarmBits, s.attempts.front().first);
            if (s.tripBits) site->AddUnitTrip(1, s.tripBits, s.attempts.front().first);
        }
        const auto rows = Rows(list);
        const TreeRow* a = nullptr;
        const TreeRow* b = nullptr;
        for (const ShownRow& row : rows) {
            // Any site row not named like A is taken as B, so the two names in a case must differ.
            // Unit rows are skipped.
            if (row.level == 0) (row.texts[TreeRow::SiteUnit] == c.a.name ? a : b) = &row;
        }
        ASSERT_TRUE(a && b) << c.what;
        EXPECT_EQ(CompareTreeRows(*a, *b, c.column), c.order) << c.what;
        // Swapping the rows must turn the sign round, or a sort using this comparison could give
        // different results for the same rows.
        EXPECT_EQ(CompareTreeRows(*b, *a, c.column), -c.order) << c.what;
    }
}

// Text comparisons promise only the sign of their result, so it is brought to -1, 0 or 1 before it
// is checked against CompareTreeRows.
int Sign(int order) { return order < 0 ? -1 : (order > 0 ? 1 : 0); }

// The order of two rows of one level by a column as their shown cells give it: the sort number first,
// then the text, names with A-Z folded to a-z and other texts byte by byte.
int OrderByTexts(const ShownRow& a, const ShownRow& b, TreeRow::Column column) {
    const std::int64_t numberA = TreeRowSortNumber(a, column);
    const std::int64_t numberB = TreeRowSortNumber(b, column);
    // Compared and not subtracted, as a difference of two 64-bit numbers might not fit the int
    // result.
    if (numberA != numberB) return numberA < numberB ? -1 : 1;
    const auto index = static_cast<std::size_t>(column);
    if (column == TreeRow::SiteUnit) return Sign(CompareSiteNames(a.texts[index], b.texts[index]));
    return Sign(a.texts[index].compare(b.texts[index]));
}

// Rows made of numbers order exactly as their texts do: unit numbers as "Unit n" names, alarm and
// trip code sets as their comma texts (where "SE,LT" and "SE" and "LT" interleave unlike the bits).
TEST(SiteTree, RowsOrderAsTheirTexts) {
    struct Unit {
        int number;
        std::uint32_t alarms;
        std::uint32_t trips;
    };
    // Unit numbers are chosen so that text and number order differ: as texts, "Unit -1", "Unit 1",
    // "Unit 10" and "Unit 2" follow each other. Some code sets are the beginning of others, such
    // as 0x1 (SE) and 0x9 (SE,HT). The same unit number and codes appear under different sites so
    // that ties occur too, and the last site has no units.
    const std::vector<std::vector<Unit>> sites = {
        {{1, 0x1, 0x1}, {2, 0x3, 0x2}, {10, 0x2, 0x3}, {-1, 0, 0x8000}, {3, 0x8000, 0}},
        {{9, 0x9, 0x4}, {19, 0x8, 0x5}, {100, 0x10, 0xFFFF}, {0, 0xFFFF, 0x10}, {4, 0x1, 0x1}},
        {{5, 0x4, 0}, {6, 0, 0x40}, {7, 0x6, 0x41}},
        {{1, 0, 0}},
        {},
    };
    TAlSiteList list;
    const TDateTime t = At(2006, 11, 15, 9);
    for (std::size_t s = 0; s < sites.size(); ++s) {
        TAlSite* site = list.AddSite("Site" + std::to_string(s), "p");
        // Sites with an odd number are polled at 15:00 and the others at 09:00 of the same day.
        // Time online cycles through 0, 60 and 120 seconds, so sites 0 and 3 have only a failed
        // attempt.
        AddAttempt(site, t + static_cast<double>(s % 2) * 0.25, 60 * static_cast<std::uint32_t>(s % 3));
        for (const Unit& unit : sites[s]) {
            if (unit.alarms) site->AddUnitAlarm(unit.number, unit.alarms, t);
            if (unit.trips) site->AddUnitTrip(unit.number, unit.trips, t);
            // Bit 16 creates the unit without giving it a code to show, so its row has an empty
            // trip text and "none" under alarms.
            if (!unit.alarms && !unit.trips) site->AddUnitTrip(unit.number, 0x10000, t);
        }
    }
    const auto rows = Rows(list);
    for (int column = 0; column < TreeRow::ColumnCount; ++column) {
        const auto c = static_cast<TreeRow::Column>(column);
        for (const ShownRow& a : rows) {
            for (const ShownRow& b : rows) {
                // OrderByTexts is meant for rows of one level, so site rows are not compared with
                // unit rows.
                if (a.level != b.level) continue;
                // The loops take each pair in both orders and each row with itself, so reversed
                // signs and equality are checked as well.
                EXPECT_EQ(CompareTreeRows(a, b, c), OrderByTexts(a, b, c))
                    << "column " << column << ": " << a.texts[0] << " " << a.texts[column] << " / "
                    << b.texts[0] << " " << b.texts[column];
            }
        }
    }
}

}  // namespace
}  // namespace kelvane
