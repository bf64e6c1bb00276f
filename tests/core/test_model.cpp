// The site model: building and merging, sorting and summaries, and reading a log again.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"

namespace kelvane {
namespace {

using test::At;
using test::ThrowsMessage;
using namespace model_test;

// Reads the names through SiteAt, so the result shows the order in which the list itself presents
// its sites.
std::vector<std::string> SiteNames(const TAlSiteList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.SiteAt(i)->Name);
    return names;
}

std::vector<TDateTime> ConnTimes(const TAlSite& site) {
    std::vector<TDateTime> times;
    for (const auto& c : site.Conns()) times.push_back(c.Time);
    return times;
}

// Keeps the site's current unit order: order of first report before SortUnits, numeric order after
// it.
std::vector<std::int32_t> UnitNumbers(const TAlSite& site) {
    std::vector<std::int32_t> numbers;
    for (int i = 0; i < site.UnitCount(); ++i) numbers.push_back(site.UnitAt(i)->Number);
    return numbers;
}

// ---------------------------------------------------------------------------------------------
// Site names and the site list

TEST(SiteNames, CompareFoldsCapitalsToSmallLetters) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // In ASCII '_' is 0x5F, between 'Z' (0x5A) and 'a' (0x61). "Zulu" is compared as "zulu", so
    // '_' comes first; folding to capitals would turn that result round. The bytes 0xC9 and 0xE9
    // are not folded into each other and so differ.
    const Case cases[] = {
        {"North", "NORTH", 0},
        {"north", "North", 0},
        {"alpha", "Bravo", -1},
        {"ALPHA", "bravo", -1},
        {"ab", "abc", -1},
        {"", "a", -1},
        {"", "", 0},
        // '_' lies between the capitals and the small letters: folding to small letters puts it first.
        {"_depot", "Zulu", -1},
        {"_depot", "zulu", -1},
        {"[x", "a", -1},
        // Bytes above 127 compare unsigned and unchanged.
        {"\xe9", "z", 1},
        {"\xc9", "\xe9", -1},
        {"Caf\xe9", "CAF\xe9", 0},
    };
    for (const auto& c : cases) {
        const int forward = CompareSiteNames(c.a, c.b);
        // Each pair is also compared the other way round, because a sorted list needs an order
        // that reverses exactly when its arguments are swapped.
        const int backward = CompareSiteNames(c.b, c.a);
        // Reduces the result to -1, 0 or 1, so the test relies on its sign and not on its size.
        EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(SiteList, SitesAreKeptInNameOrderIgnoringCase) {
    TAlSiteList list;
    for (const char* name : {"charlie", "Bravo", "_depot", "ALPHA", "Zulu", "\xe9tang"})
        list.AddSite(name, "x");
    // The name starting with byte 0xE9 comes last because bytes compare unsigned. As signed values
    // it would be negative and come first.
    EXPECT_EQ(SiteNames(list),
              (std::vector<std::string>{"_depot", "ALPHA", "Bravo", "charlie", "Zulu", "\xe9tang"}));

    // Sites added after the order has been read take their place in it.
    list.AddSite("delta", "y");
    // "Able" goes before "ALPHA" because the second letters decide, 'b' before 'l', once capitals
    // are folded.
    list.AddSite("Able", "y");
    EXPECT_EQ(SiteNames(list), (std::vector<std::string>{"_depot", "Able", "ALPHA", "Bravo", "charlie",
                                                         "delta", "Zulu", "\xe9tang"}));
    EXPECT_EQ(list.Count(), 8);
}

TEST(SiteList, NamesDifferingOnlyInCaseAreOneSite) {
    TAlSiteList list;
    TAlSite* north = list.AddSite("North", "D:\\Logs\\North\\");
    // Adding a name that matches apart from case returns the existing site. The first spelling and
    // the first path stay, and the new path is dropped.
    TAlSite* again = list.AddSite("NORTH", "E:\\Other\\NORTH\\");
    EXPECT_EQ(north, again);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(north->Name, "North");
    EXPECT_EQ(north->Path, "D:\\Logs\\North\\");
    EXPECT_EQ(list.FindSite("nOrTh"), north);
    EXPECT_EQ(list.FindSite("South"), nullptr);
    // The whole name has to match; a leading part of it finds nothing.
    EXPECT_EQ(list.FindSite("Nort"), nullptr);

    // Only A-Z fold: bytes above 127 stay as they are.
    TAlSite* cafe = list.AddSite("Caf\xe9", "p");
    TAlSite* other = list.AddSite("CAF\xc9", "p");
    EXPECT_NE(cafe, other);
    // The ASCII letters fold while 0xE9 matches itself, so this finds the first of the two sites
    // and the count stays at 3.
    EXPECT_EQ(list.AddSite("CAF\xe9", "q"), cafe);
    EXPECT_EQ(list.Count(), 3);
}

TEST(SiteList, IndexOutsideTheListIsARangeError) {
    TAlSiteList list;
    EXPECT_TRUE(ThrowsMessage([&] { list.SiteAt(0); }, "List index out of bounds (0)"));
    TAlSite* site = list.AddSite("Alpha", "p");
    // With one site, the count itself is the first index that is out of range. The message repeats
    // the index as given, negative ones included.
    EXPECT_TRUE(ThrowsMessage([&] { list.SiteAt(1); }, "List index out of bounds (1)"));
    EXPECT_TRUE(ThrowsMessage([&] { list.SiteAt(-1); }, "List index out of bounds (-1)"));

    AddAttempt(site, At(2006, 11, 17), 10);
    AddAttempt(site, At(2006, 11, 18), 10);
    // Goes through a const reference so that the const form of ConnAt is checked as well.
    const TAlSite& constSite = *site;
    EXPECT_TRUE(ThrowsMessage([&] { site->ConnAt(2); }, "List index out of bounds (2)"));
    EXPECT_TRUE(ThrowsMessage([&] { constSite.ConnAt(-1); }, "List index out of bounds (-1)"));

    EXPECT_TRUE(ThrowsMessage([&] { site->UnitAt(0); }, "List index out of bounds (0)"));
    site->AddUnitAlarm(3, 0x1, At(2006, 11, 17));
    EXPECT_TRUE(ThrowsMessage([&] { site->UnitAt(1); }, "List index out of bounds (1)"));
    const TAlUnit* unit = site->UnitAt(0);
    EXPECT_TRUE(ThrowsMessage([&] { unit->AlarmAt(1); }, "List index out of bounds (1)"));
    EXPECT_TRUE(ThrowsMessage([&] { unit->AlarmAt(-7); }, "List index out of bounds (-7)"));
}

TEST(SiteList, ClearDestroysSitesButKeepsTheFilter) {
    TAlSiteList list;
    TAlSite* alpha = list.AddSite("Alpha", "p");
    AddAttempt(alpha, At(2006, 11, 17, 9), 60);
    list.AddSite("Bravo", "p");
    list.UpdateSummaries();
    list.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 19), 3});

    // Pointers to sites obtained before this call must not be used after it; the test does not
    // touch alpha again.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FindSite("Alpha"), nullptr);
    EXPECT_EQ(list.Filter(), (DateFilter{At(2006, 11, 1), At(2006, 11, 19), 3}));

    // The list is usable again: a site of an old name is a new site.
    TAlSite* fresh = list.AddSite("ALPHA", "q");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(fresh->Name, "ALPHA");
    EXPECT_EQ(fresh->ConnCount(), 0);
    EXPECT_EQ(list.SiteAt(0), fresh);
}

// ---------------------------------------------------------------------------------------------
// Attempts, units and events

TEST(Conn, SuccessfulWhenOnlineAndFreeOfFailingLinkErrors) {
    struct Case {
        std::uint32_t status;
        std::uint32_t online;
        bool successful;
    };
    // Any of the bits 0x001, 0x002, 0x004, 0x008, 0x080 and 0x100 makes an attempt fail, while
    // 0x010, 0x020, 0x040, 0x200 and 0x400 do not. So 0x270, made of harmless bits, succeeds, and
    // 0x271 fails through 0x001. The last case would fail if online seconds were tested as a
    // signed number, where 0xFFFFFFFF is -1.
    const Case cases[] = {
        {0, 1, true},       {0, 0, false},          {0x010, 12, true}, {0x008, 12, false}, {0x001, 12, false},
        {0x002, 12, false}, {0x004, 12, false},     {0x020, 12, true}, {0x040, 12, true},  {0x080, 12, false},
        {0x100, 12, false}, {0x200, 12, true},      {0x270, 12, true}, {0x271, 12, false}, {0x010, 0, false},
        {0x400, 12, true},  {0, 0xFFFFFFFFu, true},
    };
    for (const auto& c : cases) {
        TAlConn conn(At(2006, 11, 17));
        conn.Status = c.status;
        conn.OnlineSecs = c.online;
        // The status is printed in decimal here, so a failure for 0x271 shows as 625.
        EXPECT_EQ(conn.IsSuccessful(), c.successful) << "status " << c.status << " online " << c.online;
    }
}

TEST(Conn, AttemptsWithTheSameTimeAreAllKept) {
    TAlSite site("Alpha", "p");
    const TDateTime t = At(2006, 11, 17, 9, 33, 49);
    // AddConn returns the index of the new attempt. Unlike unit events, attempts are not merged by
    // time, so the second one gets index 1. A new attempt starts with status and online seconds at
    // zero.
    EXPECT_EQ(site.AddConn(TAlConn(t)), 0);
    EXPECT_EQ(site.AddConn(TAlConn(t)), 1);
    EXPECT_EQ(site.ConnCount(), 2);
    EXPECT_EQ(site.ConnAt(1).Time, t);
    EXPECT_EQ(site.ConnAt(1).Status, 0u);
    EXPECT_EQ(site.ConnAt(1).OnlineSecs, 0u);
}

TEST(UnitEvents, SameUnitAndTimeMergeIntoOneEvent) {
    TAlSite site("Alpha", "p");
    const TDateTime t = At(2006, 11, 17, 9, 33, 49);
    site.AddUnitAlarm(5, 0x1, t);
    // The bits are joined with OR: 0x1 and 0x4 at the same time become one event with 0x5.
    site.AddUnitAlarm(5, 0x4, t);
    ASSERT_EQ(site.UnitCount(), 1);
    TAlUnit* unit = site.UnitAt(0);
    EXPECT_EQ(unit->Number, 5);
    EXPECT_EQ(unit->Site, &site);
    ASSERT_EQ(unit->AlarmCount(), 1);
    EXPECT_EQ(unit->AlarmAt(0).Bits, 0x5u);
    EXPECT_EQ(unit->AlarmAt(0).Time, t);

    site.AddUnitAlarm(5, 0x1, t + kMinute);
    EXPECT_EQ(unit->AlarmCount(), 2);

    // Exact equality only: a time a hair's breadth away is another event.
    site.AddUnitAlarm(5, 0x2, t + 1e-9);
    EXPECT_EQ(unit->AlarmCount(), 3);
    EXPECT_EQ(unit->AlarmAt(0).Bits, 0x5u);
}

TEST(UnitEvents, AlarmsAndTripsAreSeparateLists) {
    TAlSite site("Alpha", "p");
    const TDateTime t = At(2006, 11, 17, 9, 33, 49);
    site.AddUnitAlarm(5, 0x1, t);
    site.AddUnitTrip(5, 0x2, t);
    site.AddUnitTrip(5, 0x8, t);
    ASSERT_EQ(site.UnitCount(), 1);
    const TAlUnit* unit = site.UnitAt(0);
    ASSERT_EQ(unit->AlarmCount(), 1);
    EXPECT_EQ(unit->AlarmAt(0).Bits, 0x1u);
    ASSERT_EQ(unit->Trips().Count(), 1);
    // Trips merge among themselves, 0x2 and 0x8 to 0xA, while the alarm at the very same time
    // keeps 0x1.
    EXPECT_EQ(unit->Trips().At(0).Bits, 0xAu);
}

TEST(UnitEvents, MergingFindsEventsInAnyOrder) {
    // A unit can collect, merge and sort events without belonging to a site.
    TAlUnit unit(1, nullptr);
    const TDateTime t1 = At(2006, 11, 1), t2 = At(2006, 11, 2), t3 = At(2006, 11, 3);
    unit.AddAlarm(0x1, t3);
    unit.AddAlarm(0x2, t1);
    unit.AddAlarm(0x4, t2);
    // The list is still in the order t3, t1, t2, so the lookup cannot assume sorted times.
    // AddAlarm returns the event it merged into, here 0x2 joined with 0x8; it is read before the
    // next event is added.
    TAlUnitAlarm& merged = unit.AddAlarm(0x8, t1);
    EXPECT_EQ(merged.Bits, 0xAu);
    EXPECT_EQ(merged.Time, t1);
    unit.AddAlarm(0x10, t3);
    EXPECT_EQ(unit.AlarmCount(), 3);

    unit.SortEvents();
    ASSERT_EQ(unit.AlarmCount(), 3);
    EXPECT_EQ(unit.AlarmAt(0).Time, t1);
    EXPECT_EQ(unit.AlarmAt(0).Bits, 0xAu);
    EXPECT_EQ(unit.AlarmAt(1).Time, t2);
    EXPECT_EQ(unit.AlarmAt(1).Bits, 0x4u);
    EXPECT_EQ(unit.AlarmAt(2).Time, t3);
    EXPECT_EQ(unit.AlarmAt(2).Bits, 0x11u);
}

TEST(UnitEvents, ManyEventsStillMergeBeforeAndAfterSorting) {
    // Times arrive shuffled; every time is reported again later with another bit.
    const int n = 257;
    std::vector<int> order(n);
    // 257 is prime, so stepping by 97 and taking the remainder visits each number from 0 to 256
    // exactly once: 0, 97, 194, 34 and so on.
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = (i * 97) % n;
    // Computes the same double for the same k every time, which matters because events merge only
    // on exactly equal times.
    auto timeOf = [](int k) { return At(2006, 1, 1) + k * 7 * kMinute; };

    TAlUnit unit(1, nullptr);
    for (int k : order) unit.AddAlarm(0x1, timeOf(k));
    // Runs backwards over 256, 254 and so on down to 0, so the even numbers get a second bit while
    // the list is still unsorted.
    for (int k = n - 1; k >= 0; k -= 2) unit.AddAlarm(0x2, timeOf(k));
    EXPECT_EQ(unit.AlarmCount(), n);

    unit.SortEvents();
    // Repeats every third time after sorting. These must merge into the moved events, so the count
    // grows only by the one new time that follows.
    for (int k = 0; k < n; k += 3) unit.AddAlarm(0x4, timeOf(k));
    unit.AddAlarm(0x8, timeOf(n));  // a new, latest time
    ASSERT_EQ(unit.AlarmCount(), n + 1);

    unit.SortEvents();
    for (int k = 0; k < n; ++k) {
        const TAlUnitAlarm& e = unit.AlarmAt(k);
        // Rebuilds the bits from the three passes above. For example, 1 was reported once and has
        // 0x1, 3 has 0x5, and 6, both even and a multiple of three, has 0x7.
        std::uint32_t expected = 0x1;
        if ((n - 1 - k) % 2 == 0) expected |= 0x2;
        if (k % 3 == 0) expected |= 0x4;
        EXPECT_EQ(e.Time, timeOf(k)) << k;
        EXPECT_EQ(e.Bits, expected) << k;
    }
    EXPECT_EQ(unit.AlarmAt(n).Bits, 0x8u);
}

// Every time and every bit pattern comes back exactly from the event lists, in and across
// chunks, at the ends of the dates a log can hold, for the largest and smallest unit numbers.
TEST(UnitEvents, EventsKeepTimesAndBitsExactly) {
    const TDateTime early = At(1, 1, 1), late = At(9999, 12, 31, 23, 59, 59);
    // The patterns include the highest bit alone, all bits, and both sides of the 16-bit boundary,
    // so a lost upper half or a sign extension would show.
    const std::vector<std::uint32_t> bits = {0x1u, 0xFFFFFFFFu, 0x80000000u, 0xFFFFu, 0x10000u};
    // Ascending times: the first possible, a hair after it, around day 0, many in one year (with
    // parts of a second, enough to fill several chunks), and the last possible.
    std::vector<TDateTime> times = {early, early + 1e-9, -0.5, 0.0, 1e-300};
    for (int i = 0; i < 600; ++i) times.push_back(At(2006, 11, 17) + i * kMinute + i * 1e-7);
    times.push_back(late - kMinute);
    times.push_back(late);
    for (const std::int32_t number : {std::int32_t{0}, INT32_MAX, INT32_MIN}) {
        TAlSite site("Alpha", "p");
        std::vector<TAlUnitAlarm> want;
        for (std::size_t k = 0; k < times.size(); ++k) want.emplace_back(times[k], bits[k % bits.size()]);
        // Passing false adds the whole array as alarms; the count check below relies on that.
        site.AddUnitEvents(number, false, want.data(), want.size());
        site.AddUnitTrip(number, 0xFFFFFFFFu, late);
        // The trips are added latest first, so finding the early one at index 0 shows that
        // SortUnits sorts the events inside each unit, not just the units.
        site.AddUnitTrip(number, 0x1u, early);
        site.SortUnits();
        const TAlUnit* unit = site.FindUnit(number);
        ASSERT_NE(unit, nullptr) << number;
        ASSERT_EQ(unit->AlarmCount(), static_cast<int>(want.size())) << number;
        for (int i = 0; i < unit->AlarmCount(); ++i) {
            const TAlUnitAlarm e = unit->AlarmAt(i);
            const TDateTime t = e.Time;
            const TDateTime expected = want[static_cast<std::size_t>(i)].Time;
            // Compares the bytes, not the values, so even a change from 0.0 to -0.0, which ==
            // would accept, counts as a difference.
            EXPECT_EQ(std::memcmp(&t, &expected, sizeof t), 0) << number << " event " << i;
            EXPECT_EQ(e.Bits, want[static_cast<std::size_t>(i)].Bits) << number << " event " << i;
        }
        ASSERT_EQ(unit->Trips().Count(), 2);
        EXPECT_EQ(TDateTime{unit->Trips().At(0).Time}, early);
        EXPECT_EQ(std::uint32_t{unit->Trips().At(1).Bits}, 0xFFFFFFFFu);
    }
}

TEST(Units, FoundByNumberAndSortedNumerically) {
    TAlSite site("Alpha", "p");
    const TDateTime t = At(2006, 11, 17);
    for (std::int32_t number : {7, 2, 10, -3, 7, 2}) site.AddUnitAlarm(number, 0x1, t);
    // Before sorting, units stand in the order of their first report, and the repeated 7 and 2 add
    // no new units.
    EXPECT_EQ(UnitNumbers(site), (std::vector<std::int32_t>{7, 2, 10, -3}));
    TAlUnit* seven = site.FindUnit(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->Number, 7);
    EXPECT_EQ(site.FindUnit(99), nullptr);

    site.SortUnits();
    EXPECT_EQ(UnitNumbers(site), (std::vector<std::int32_t>{-3, 2, 7, 10}));
    // Sorting must not move or replace the unit objects: a pointer taken earlier still refers to
    // the same unit.
    EXPECT_EQ(site.FindUnit(7), seven);

    // Events after sorting still go to the right unit.
    site.AddUnitTrip(7, 0x4, t);
    site.AddUnitAlarm(10, 0x2, t);
    // Still four units, so lookup by number has to keep working after their positions change. The
    // second alarm on unit 10 has the same time as its first and merges to 0x3.
    EXPECT_EQ(site.UnitCount(), 4);
    EXPECT_EQ(seven->Trips().Count(), 1);
    EXPECT_EQ(site.FindUnit(10)->AlarmAt(0).Bits, 0x3u);
    EXPECT_EQ(site.FindUnit(2)->AlarmAt(0).Bits, 0x1u);
}

// ---------------------------------------------------------------------------------------------
// Summaries

TEST(Summaries, AttemptsSortedAndSummaryTimesFromSuccessfulOnes) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    AddAttempt(site, At(2006, 11, 15), 30);         // successful
    AddAttempt(site, At(2006, 11, 17), 30, 0x008);  // failed, newest
    AddAttempt(site, At(2006, 11, 10), 0);          // failed, oldest
    AddAttempt(site, At(2006, 11, 12), 30, 0x020);  // successful despite a link error
    AddAttempt(site, At(2006, 11, 16), 30, 0x100);  // failed
    // Puts the attempts in time order and derives the summary times. LastAttempt counts failed
    // attempts too, while FirstConnect and LastConnect use the successful ones, here the 12th and
    // the 15th.
    list.UpdateSummaries();

    EXPECT_EQ(ConnTimes(*site), (std::vector<TDateTime>{At(2006, 11, 10), At(2006, 11, 12), At(2006, 11, 15),
                                                        At(2006, 11, 16), At(2006, 11, 17)}));
    EXPECT_EQ(site->FirstConnect, At(2006, 11, 12));
    EXPECT_EQ(site->LastConnect, At(2006, 11, 15));
    EXPECT_EQ(site->LastAttempt, At(2006, 11, 17));
}

TEST(Summaries, SitesWithoutSuccessOrWithoutAttempts) {
    TAlSiteList list;
    TAlSite* failed = list.AddSite("Failed", "p");
    AddAttempt(failed, At(2006, 11, 17), 0);
    // Has online time but a failing bit, while the attempt before it has no online time: either is
    // enough to fail.
    AddAttempt(failed, At(2006, 11, 16), 50, 0x001);
    // The pointer to the first site is used again below, so adding another site must leave it
    // valid.
    TAlSite* empty = list.AddSite("Empty", "p");
    list.UpdateSummaries();

    EXPECT_EQ(failed->LastAttempt, At(2006, 11, 17));
    // Zero stands for no successful connection, and for a site without attempts LastAttempt is
    // zero as well.
    EXPECT_EQ(failed->LastConnect, 0);
    EXPECT_EQ(failed->FirstConnect, 0);
    EXPECT_EQ(empty->LastAttempt, 0);
    EXPECT_EQ(empty->LastConnect, 0);
    EXPECT_EQ(empty->FirstConnect, 0);
}

TEST(Summaries, RecomputedFromScratchEachTime) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    AddAttempt(site, At(2006, 11, 15), 30);
    list.UpdateSummaries();
    EXPECT_EQ(site->LastConnect, At(2006, 11, 15));

    // Attempts added afterwards, before and after the first: all figures move with them.
    AddAttempt(site, At(2006, 11, 1), 20);
    AddAttempt(site, At(2006, 11, 20), 0);
    list.UpdateSummaries();
    // Stays at the 15th, because the attempt on the 20th has no online time and moves only
    // LastAttempt. The successful one on the 1st moves FirstConnect.
    EXPECT_EQ(site->LastConnect, At(2006, 11, 15));
    EXPECT_EQ(site->FirstConnect, At(2006, 11, 1));
    EXPECT_EQ(site->LastAttempt, At(2006, 11, 20));
    EXPECT_EQ(site->ConnAt(0).Time, At(2006, 11, 1));
}

TEST(Summaries, UnitsAndEventsSortedOnEverySite) {
    TAlSiteList list;
    TAlSite* site = list.AddSite("Alpha", "p");
    site->AddUnitAlarm(7, 0x1, At(2006, 11, 3));
    site->AddUnitAlarm(2, 0x1, At(2006, 11, 2));
    site->AddUnitAlarm(10, 0x1, At(2006, 11, 1));
    site->AddUnitAlarm(7, 0x2, At(2006, 11, 1));
    site->AddUnitTrip(7, 0x4, At(2006, 11, 5));
    site->AddUnitTrip(7, 0x8, At(2006, 11, 4));
    list.UpdateSummaries();

    EXPECT_EQ(UnitNumbers(*site), (std::vector<std::int32_t>{2, 7, 10}));
    // Unit 7 was reported first but stands at index 1 now, between 2 and 10.
    const TAlUnit* seven = site->UnitAt(1);
    ASSERT_EQ(seven->AlarmCount(), 2);
    EXPECT_EQ(seven->AlarmAt(0).Time, At(2006, 11, 1));
    EXPECT_EQ(seven->AlarmAt(0).Bits, 0x2u);
    EXPECT_EQ(seven->AlarmAt(1).Time, At(2006, 11, 3));
    ASSERT_EQ(seven->Trips().Count(), 2);
    EXPECT_EQ(seven->Trips().At(0).Time, At(2006, 11, 4));
    EXPECT_EQ(seven->Trips().At(1).Time, At(2006, 11, 5));

    // After sorting, a report for an existing time still merges.
    site->AddUnitAlarm(7, 0x8, At(2006, 11, 1));
    EXPECT_EQ(seven->AlarmCount(), 2);
    EXPECT_EQ(seven->AlarmAt(0).Bits, 0xAu);
}

// Summing up on several threads gives each site what one thread gives it: units by number, events
// and attempts by time, the summaries, for lists smaller and larger than the threads' shares.
TEST(Summaries, SeveralThreadsSumUpAsOneDoes) {
    // Builds the same model on each call with the same number of sites, so any difference between
    // two lists comes from how they were summed up.
    const auto fill = [](TAlSiteList& list, int sites) {
        for (int s = 0; s < sites; ++s) {
            // 7919 is prime and shares no factor with the site counts used below, so each s gives
            // a different name and the list gets exactly the requested number of sites.
            TAlSite* site = list.AddSite("Site " + std::to_string((s * 7919) % sites), "p");
            for (int k = 0; k < 300; ++k) {
                const int day = 1 + (k * 13 + s) % 28;
                // Day, hour and minute repeat together only after 840 steps, so a site's 300
                // attempts all have different times and sorting has just one possible result.
                TAlConn conn(At(2006, 11, day, k % 24, (k * 7) % 60, 0));
                // For s equal to 0 or a multiple of 5 this is always zero, so such sites have no
                // successful attempt and the empty summaries are compared too.
                conn.OnlineSecs = static_cast<std::uint32_t>((k * s) % 5);
                conn.Status = (k % 11 == 0) ? 0x8u : 0u;
                site->AddConn(conn);
                if (k % 3 == 0) site->AddUnitAlarm((k * 5 + s) % 4, 1u << (k % 16), conn.Time);
                if (k % 4 == 0) site->AddUnitTrip((k + s) % 3, 1u << (k % 9), conn.Time);
            }
        }
    };
    // The counts cover fewer sites than threads, as many, and more. 61 does not divide evenly by
    // 2, 3 or 8, so the shares cannot all be equal.
    for (const int sites : {1, 3, 8, 61}) {
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE(std::to_string(sites) + " sites, " + std::to_string(threads) + " threads");
            // Two separate lists are needed because UpdateSummaries sorts and fills in the list it
            // is called on.
            TAlSiteList one;
            TAlSiteList several;
            fill(one, sites);
            fill(several, sites);
            one.UpdateSummaries();
            several.UpdateSummaries(threads);
            EXPECT_EQ(test::DumpModel(several), test::DumpModel(one));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reading a log again

TEST(Rereading, SameFileTwiceDoublesAttemptsButNotEvents) {
    const test::TempLog log(
        "*** Polled 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\\n"
        "Online: 15\n"
        "Unit 3 alarms: \"SENSOR FAILURE\",\"LOW TEMPERATURE\"\n"
        "Unit 3 trips: 0005\n"
        "*** Polled 18/11/2006 10:00:00 Site: D:\\Logs\\Alpha\\\n"
        "Unit 3 alarms: \"HIGH TEMPERATURE\"\n");
    TAlSiteList list;
    TBrelLogParser(Locale::Default()).ParseFile(log.Path(), list);
    // A second parser reads into the same list, so what is recognised from the first reading comes
    // from the list and not from the parser.
    TBrelLogParser(Locale::Default()).ParseFile(log.Path(), list);

    ASSERT_EQ(list.Count(), 1);
    const TAlSite* site = list.SiteAt(0);
    // The second reading adds its attempt of the 17th after the first reading's attempt of the
    // 18th, yet the times come out in order without a call to UpdateSummaries.
    EXPECT_EQ(ConnTimes(*site),
              (std::vector<TDateTime>{At(2006, 11, 17, 9, 33, 49), At(2006, 11, 17, 9, 33, 49),
                                      At(2006, 11, 18, 10), At(2006, 11, 18, 10)}));
    ASSERT_EQ(site->UnitCount(), 1);
    const TAlUnit* unit = site->UnitAt(0);
    ASSERT_EQ(unit->AlarmCount(), 2);
    // The repeated alarms find their unit and time again, and joining 0x5 with 0x5 changes
    // nothing, so events stay as they were after one reading.
    EXPECT_EQ(unit->AlarmAt(0).Bits, 0x5u);
    EXPECT_EQ(unit->AlarmAt(1).Bits, 0x8u);
    ASSERT_EQ(unit->Trips().Count(), 1);
    EXPECT_EQ(unit->Trips().At(0).Bits, 0x5u);
}

}  // namespace
}  // namespace kelvane
