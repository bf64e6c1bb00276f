// The date filter: its closing time, its form relative to today as the settings keep it, and the
// site list applying it.

#include <gtest/gtest.h>

#include <cstdint>

#include "TestSupport.h"
#include "model/AlSiteList.h"
#include "model/DateFilter.h"

namespace kelvane {
namespace {

using test::At;

TEST(DateFilter, EndExclusiveIsTheDayAfterEnd) {
    struct Case {
        TDateTime end, closing;
    };
    // The result is one day on, whatever month or year that falls in. In the last row the end is
    // serial -1, so the closing time is 0, an ordinary value and not a sign of no end.
    const Case cases[] = {
        {At(2006, 11, 15), At(2006, 11, 16)},  //
        {At(2006, 11, 30), At(2006, 12, 1)},   // month end
        {At(2006, 12, 31), At(2007, 1, 1)},    // year end
        {At(2008, 2, 28), At(2008, 2, 29)},    // leap year
        {At(2007, 2, 28), At(2007, 3, 1)},     //
        {At(1899, 12, 29), 0},                 // before day zero
    };
    for (const Case& c : cases) {
        // The extra parentheses keep the macro from splitting the braced list at its commas. Start
        // and days are the same in each row and have no effect on the result.
        EXPECT_EQ((DateFilter{At(2006, 1, 1), c.end, 3}.EndExclusive()), c.closing) << c.end;
    }
}

TEST(DateFilter, RelativeToTodayAsTheSettingsKeepIt) {
    struct Case {
        const char* name;
        TDateTime today;
        int startBefore, endBefore;
        std::int32_t days;
        DateFilter filter;
    };
    // Both counts are subtracted from today: from 2 December, 3 and 1 give 29 November and 1
    // December, and -2 from 30 December gives 1 January.
    const Case cases[] = {
        {"today", At(2006, 11, 20), 0, 0, 1, {At(2006, 11, 20), At(2006, 11, 20), 1}},
        {"across a month end", At(2006, 12, 2), 3, 1, 0, {At(2006, 11, 29), At(2006, 12, 1), 0}},
        {"across a year end", At(2007, 1, 1), 1, 0, 5, {At(2006, 12, 31), At(2007, 1, 1), 5}},
        {"a leap day", At(2008, 3, 1), 2, 1, 2, {At(2008, 2, 28), At(2008, 2, 29), 2}},
        {"negative: days after today", At(2006, 12, 30), -2, -3, 0, {At(2007, 1, 1), At(2007, 1, 2), 0}},
        {"a year back", At(2007, 1, 15), 365, 0, 0, {At(2006, 1, 15), At(2007, 1, 15), 0}},
    };
    for (const Case& c : cases) {
        const DateFilter filter = DateFilter::FromDaysBefore(c.today, c.startBefore, c.endBefore, c.days);
        EXPECT_EQ(filter, c.filter) << c.name;
        // Converting back against the same today must return the counts that went in, which holds
        // for whole days.
        EXPECT_EQ(filter.StartDaysBefore(c.today), c.startBefore) << c.name;
        EXPECT_EQ(filter.EndDaysBefore(c.today), c.endBefore) << c.name;
        EXPECT_EQ(filter.days, c.days) << c.name;
    }
}

// A fraction is cut, not floored: 1.5 days after gives -1 where flooring would give -2. Such a
// filter does not survive the trip through the counts, since 2 days before the 20th is midnight on
// the 18th, not 06:00 on the 17th.
TEST(DateFilter, DaysBeforeTodayDropFractionsTowardZero) {
    const TDateTime today = At(2006, 11, 20);
    const DateFilter filter{At(2006, 11, 17, 6), At(2006, 11, 21, 12), 0};
    EXPECT_EQ(filter.StartDaysBefore(today), 2);  // 2.75 days before
    EXPECT_EQ(filter.EndDaysBefore(today), -1);   // 1.5 days after
}

TEST(DateFilter, EqualOnlyWithTheSameStartEndAndDays) {
    const DateFilter base{At(2006, 11, 1), At(2006, 11, 30), 3};
    EXPECT_EQ(base, (DateFilter{At(2006, 11, 1), At(2006, 11, 30), 3}));
    EXPECT_NE(base, (DateFilter{At(2006, 11, 2), At(2006, 11, 30), 3}));
    EXPECT_NE(base, (DateFilter{At(2006, 11, 1), At(2006, 12, 1), 3}));
    EXPECT_NE(base, (DateFilter{At(2006, 11, 1), At(2006, 11, 30), 0}));
    EXPECT_EQ(DateFilter{}, (DateFilter{0, 0, 0}));
}

TEST(DateFilter, SiteListWindowsCloseAtTheDayAfterEnd) {
    // Days 0 and a non-zero Days, on a site whose last attempt lies after the period.
    for (const std::int32_t days : {0, 2}) {
        TAlSiteList list;
        TAlSite* site = list.AddSite("North", "p");
        for (const TDateTime t : {At(2006, 11, 30, 23, 59), At(2006, 12, 1), At(2006, 12, 5)}) {
            TAlConn conn(t);
            // With no online time an attempt counts as failed, and a non-zero Days needs a success
            // to measure from.
            conn.OnlineSecs = 60;
            site->AddConn(conn);
        }
        list.UpdateSummaries();
        const DateFilter filter{At(2006, 11, 1), At(2006, 11, 30), days};
        list.SetFilter(filter);
        EXPECT_EQ(list.Filter(), filter);
        // With Days the window ends at the last success, 5 December, then is cut at the period's end.
        EXPECT_EQ(site->FilterStart(), days == 0 ? At(2006, 11, 1) : At(2006, 12, 3)) << days;
        EXPECT_EQ(site->FilterEnd(), At(2006, 12, 1)) << days;
        // Both ends belong to the window, so Days 0 counts 23:59 on 30 November and midnight on 1
        // December. With Days 2 the start, 3 December, lies after the end, and such a window
        // counts nothing.
        EXPECT_EQ(site->ConnCountInFilter(), days == 0 ? 2 : 0) << days;
    }
    EXPECT_EQ(TAlSiteList().Filter(), DateFilter{});
}

}  // namespace
}  // namespace kelvane
