// Reading log dates in an order the user chose instead of the system's, and placing two-digit years in
// the hundred years around a given today.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "platform/Locale.h"

namespace kelvane {
namespace {

using test::At;

// Times are counted in days, so this allows about 0.09 ms: room for rounding in the time of day,
// yet far less than the one second the log texts resolve.
constexpr double kTolerance = 1e-9;

const char* OrderName(LogDateOrder order) {
    switch (order) {
        case LogDateOrder::System:
            return "system";
        case LogDateOrder::DMY:
            return "dmy";
        case LogDateOrder::MDY:
            return "mdy";
        case LogDateOrder::YMD:
            return "ymd";
    }
    // Reached only by a value outside the four named orders. The switch has no default, so a
    // compiler can warn when an order is added but not handled here.
    return "?";
}

// Starts from a copy of the default locale and sets its short date pattern and time separator. A
// refused pattern is reported as a test failure, but the function still goes on and returns the
// locale.
Locale WithPattern(const char* pattern, char timeSeparator = ':') {
    Locale locale = Locale::Default();
    EXPECT_TRUE(locale.SetShortDatePattern(pattern));
    locale.timeSeparator = timeSeparator;
    return locale;
}

TEST(LogDateOrder, HeaderDatesAreReadInTheChosenOrder) {
    const Locale british = Locale::Default();  // dd/MM/yyyy
    const Locale american = WithPattern("M/d/yyyy");
    const Locale finnish = WithPattern("d.M.yyyy", '.');
    const TDateTime kNov17 = At(2006, 11, 17, 9, 33, 49);
    const TDateTime kNone = -1;  // does not convert
    struct Case {
        const Locale* system;
        LogDateOrder order;
        const char* text;
        // kNone marks a text that must be refused, so no case can expect the real date that -1
        // would stand for.
        TDateTime want;
    };
    // 03/04/2006 fits both day-first and month-first, so its value shows which order was used: 3
    // April or 4 March. 17/11/2006 fits only day-first, as there is no month 17, and month-first
    // must refuse it instead of swapping the parts.
    const Case cases[] = {
        // As the system: its own order and separators only.
        {&british, LogDateOrder::System, "17/11/2006 09:33:49", kNov17},
        {&british, LogDateOrder::System, "11/17/2006 09:33:49", kNone},
        {&british, LogDateOrder::System, "17.11.2006 09:33:49", kNone},
        {&british, LogDateOrder::System, "03/04/2006 10:00:00", At(2006, 4, 3, 10)},
        {&american, LogDateOrder::System, "11/17/2006 09:33:49", kNov17},
        {&american, LogDateOrder::System, "03/04/2006 10:00:00", At(2006, 3, 4, 10)},
        // Day-month-year, whatever the system's order, with any usual separator.
        {&american, LogDateOrder::DMY, "17/11/2006 09:33:49", kNov17},
        {&american, LogDateOrder::DMY, "03/04/2006 10:00:00", At(2006, 4, 3, 10)},
        {&british, LogDateOrder::DMY, "17.11.2006 09:33:49", kNov17},
        {&british, LogDateOrder::DMY, "17-11-2006 09:33:49", kNov17},
        {&british, LogDateOrder::DMY, "17-11/2006 09:33:49", kNone},  // separators must agree
        {&british, LogDateOrder::DMY, "11/17/2006 09:33:49", kNone},
        {&finnish, LogDateOrder::DMY, "17/11/2006 09:33:49", kNov17},  // ':' besides the system's '.'
        {&finnish, LogDateOrder::DMY, "17.11.2006 09.33.49", kNov17},
        {&finnish, LogDateOrder::DMY, "17.11.2006 09:33.49", kNone},
        // Month-day-year.
        {&british, LogDateOrder::MDY, "11/17/2006 09:33:49", kNov17},
        {&british, LogDateOrder::MDY, "03/04/2006 10:00:00", At(2006, 3, 4, 10)},
        {&british, LogDateOrder::MDY, "3/4/2006 10:00 PM", At(2006, 3, 4, 22)},
        {&british, LogDateOrder::MDY, "17/11/2006 09:33:49", kNone},
        // Year-month-day.
        {&british, LogDateOrder::YMD, "2006-11-17 09:33:49", kNov17},
        {&british, LogDateOrder::YMD, "2006/11/17 09:33:49", kNov17},
        {&british, LogDateOrder::YMD, "2006.11.17 9:33:49", kNov17},
        {&british, LogDateOrder::YMD, "17/11/2006 09:33:49", kNone},
        {&american, LogDateOrder::YMD, "2006-02-30 09:33:49", kNone},
    };
    // The converting cases all write the year with four digits, so this date does not affect their
    // values. The two-digit test below is the one that varies it.
    const TDateTime today = At(2026, 12, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(OrderName(c.order)) + " on " + c.system->shortDatePattern + ": " + c.text);
        const Locale reading = c.system->ForLogDates(c.order, today);
        TDateTime value = -1;
        const bool ok = reading.ParseDateTime(c.text, value);
        EXPECT_EQ(ok, c.want != kNone);
        // The value is compared only when conversion was both expected and achieved. A wrong
        // success or refusal is already reported by the check above.
        if (ok && c.want != kNone) {
            EXPECT_NEAR(value, c.want, kTolerance);
        }
        // How dates are written stays the system's.
        EXPECT_EQ(reading.shortDatePattern, c.system->shortDatePattern);
        // Compares the written text as well as the pattern, so a change to anything else that
        // formatting uses would show up too.
        EXPECT_EQ(reading.FormatShortDate(kNov17), c.system->FormatShortDate(kNov17));
    }
}

TEST(LogDateOrder, TheParserReadsHeadersInTheOrderItIsGiven) {
    // Both headers name the same site, and the later date comes first, so the month-day-year
    // reading also has to put the attempts in order.
    const std::string log =
        "*** [0001] 11/17/2006 09:33:49 Site: D:\\Logs\\Alpha\\\nOnline: 10\n"
        "*** [0002] 11/03/2006 08:00:00 Site: D:\\Logs\\Alpha\\\nOnline: 20\n";
    const TDateTime today = At(2026, 12, 12);

    test::PromptRecorder asSystem;
    TAlSiteList british;
    // The parser gets its date order from the locale alone. The refused header must lead to one
    // prompt and must not stop the second header from being read.
    TBrelLogParser(Locale::Default().ForLogDates(LogDateOrder::System, today), asSystem.Callback())
        .ParseText(log, british);
    // Day-month-year: the first header has no month 17; the second is read as 11 March.
    ASSERT_EQ(asSystem.prompts.size(), 1u);
    EXPECT_EQ(asSystem.prompts[0].caption,
              "BrelLogParser Error: '11/17/2006 09:33:49' is not a valid date and time");
    // Stops the test here if no site was made, because SiteAt(0) would throw on an empty list.
    ASSERT_EQ(british.Count(), 1);
    // LastAttempt is read without a call to UpdateSummaries, so ParseText has to leave the
    // summaries up to date.
    EXPECT_DOUBLE_EQ(british.SiteAt(0)->LastAttempt, At(2006, 3, 11, 8));

    test::PromptRecorder asChosen;
    TAlSiteList american;
    TBrelLogParser(Locale::Default().ForLogDates(LogDateOrder::MDY, today), asChosen.Callback())
        .ParseText(log, american);
    EXPECT_TRUE(asChosen.prompts.empty());
    ASSERT_EQ(american.Count(), 1);
    ASSERT_EQ(american.SiteAt(0)->ConnCount(), 2);
    // Attempts are kept in time order.
    EXPECT_NEAR(american.SiteAt(0)->ConnAt(0).Time, At(2006, 11, 3, 8), kTolerance);
    EXPECT_NEAR(american.SiteAt(0)->ConnAt(1).Time, At(2006, 11, 17, 9, 33, 49), kTolerance);
}

TEST(LogDateOrder, TwoDigitYearsArePlacedInTheHundredYearsAroundToday) {
    struct Case {
        TDateTime today;
        const char* year;  // as written in the log
        int want;          // 0: no such date
    };
    // The window runs from the year of today less 50 to that year plus 49, whatever the day and
    // month. On 31 December 1999 it is 1949 to 2048, so "49" gives 1949; one day later it is 1950
    // to 2049 and "49" gives 2049.
    const Case cases[] = {
        {At(2026, 12, 12), "76", 1976},  // fifty years before: the first of the hundred
        {At(2026, 12, 12), "75", 2075},  // forty-nine after: the last
        {At(2026, 1, 1), "26", 2026},     {At(2026, 12, 12), "00", 2000}, {At(2026, 12, 12), "99", 1999},
        {At(2026, 12, 12), "6", 2006},    {At(2000, 1, 1), "50", 1950},   {At(2000, 1, 1), "49", 2049},
        {At(1999, 12, 31), "49", 1949},   {At(1999, 12, 31), "48", 2048}, {At(2049, 6, 30), "99", 1999},
        {At(2049, 6, 30), "98", 2098},    {At(2050, 1, 1), "00", 2000},   {At(2050, 1, 1), "99", 2099},
        {At(2051, 1, 1), "00", 2100},     {At(2051, 1, 1), "01", 2001},   {At(9990, 1, 1), "45", 9945},
        {At(9990, 1, 1), "39", 0},         // would be 10039
        {At(2026, 12, 12), "2006", 2006},  // four digits are taken as written
        {At(2026, 12, 12), "075", 75},
    };
    for (const Case& c : cases) {
        const CivilDate today = DecodeDate(c.today);
        // The same year is tried at the end of the text and at its start. MDY is not in the loop:
        // it would read 01/06 as 6 January, not 1 June.
        for (const LogDateOrder order : {LogDateOrder::System, LogDateOrder::DMY, LogDateOrder::YMD}) {
            const std::string text =
                order == LogDateOrder::YMD ? std::string(c.year) + "/06/01" : "01/06/" + std::string(c.year);
            SCOPED_TRACE("today " + std::to_string(today.year) + "-" + std::to_string(today.month) + "-" +
                         std::to_string(today.day) + ", " + OrderName(order) + ": " + text);
            TDateTime value = -1;
            // The text has no time part, so this also requires a date alone to convert, giving
            // midnight of that day.
            const bool ok = Locale::Default().ForLogDates(order, c.today).ParseDateTime(text, value);
            EXPECT_EQ(ok, c.want != 0);
            if (ok && c.want != 0) {
                EXPECT_DOUBLE_EQ(value, EncodeDate(c.want, 6, 1));
            }
        }
    }
}

}  // namespace
}  // namespace kelvane
