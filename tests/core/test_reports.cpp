// Site and connection report builders: whole reports of a small log in both separator modes and
// with the options that change the layout, the value texts, the inactive-site rule and clamping.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "reports/ConnReport.h"
#include "reports/SiteReport.h"

namespace kelvane {
namespace {

using test::At;

// Options named as on the command line: "tab", "no-filter-dates", "no-headings", "no-sites",
// "conn-stats", "inactive-sites", "unit-lines", "site-alarms", "key"; "none" clears every box.
SiteReportOptions Options(std::string_view words) {
    // Words are applied from left to right to the default options, whose filter dates, headings
    // and sites are switched on. "none" clears just those three, so a word after it still takes
    // effect: "none key" asks for the key and nothing else.
    SiteReportOptions o;
    std::istringstream in{std::string(words)};
    // Extraction skips blanks, so an empty string yields the defaults, and callers may join words
    // with leading or trailing blanks.
    for (std::string w; in >> w;) {
        if (w == "none") {
            o.filterDates = o.columnHeadings = o.sites = false;
        } else if (w == "tab") {
            o.separator = FieldSeparator::Tab;
        } else if (w == "no-filter-dates") {
            o.filterDates = false;
        } else if (w == "no-headings") {
            o.columnHeadings = false;
        } else if (w == "no-sites") {
            o.sites = false;
        } else if (w == "conn-stats") {
            o.connStats = true;
        } else if (w == "inactive-sites") {
            o.inactiveSites = true;
        } else if (w == "unit-lines") {
            o.unitLines = true;
        } else if (w == "site-alarms") {
            o.siteAlarms = true;
        } else if (w == "key") {
            o.key = true;
        } else {
            // A misspelt word fails the test but parsing goes on; without this the case would
            // silently run with other options than its text says.
            ADD_FAILURE() << "unknown option word " << w;
        }
    }
    return o;
}

// Joins the parts in the order given, so an expected report can be put together from a shared
// header, its own rows and a key. An empty part adds nothing.
ReportLines Cat(std::initializer_list<ReportLines> parts) {
    ReportLines all;
    for (const ReportLines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A day/month/year locale with "." decimals, as en_GB.
Locale DayMonthYear() { return Locale::Default(); }

// Handed to the reports as the current date, which keeps the header's Report line independent of
// the day the tests run.
const TDateTime kToday = At(2006, 12, 1);

// report_sites.log filtered as the window filters 1 to 30 November 2006 with Days 3: the list is
// given the day after the End date, which is what the header's End line shows.
class ReportOfLog : public ::testing::Test {
protected:
    // The test framework makes a new fixture object for each test, so the log is parsed afresh and
    // no test sees a list that another has used. The filter is set last, once the sites are there,
    // as in the hand-built tests below.
    void SetUp() override {
        TBrelLogParser parser(DayMonthYear());
        parser.ParseFile(test::FixturePath("report_sites.log"), sites);
        sites.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 30), 3});
    }

    // Building twice from one report object checks that Build leaves nothing behind that changes a
    // later result, such as lines that pile up. The check is not fatal, so the first result is
    // still returned and compared by the caller.
    ReportLines Site(const SiteReportOptions& options) {
        SiteReport report(sites, options, DayMonthYear(), kToday);
        ReportLines lines = report.Build();
        EXPECT_EQ(report.Build(), lines) << "a second build differs";
        return lines;
    }

    // Callers pass what Options returns, a SiteReportOptions, which converts to the parameter type
    // here. The same option words therefore serve both reports.
    ReportLines Conn(const ConnReportOptions& options) {
        ConnReport report(sites, options, DayMonthYear(), kToday);
        ReportLines lines = report.Build();
        EXPECT_EQ(report.Build(), lines) << "a second build differs";
        return lines;
    }

    TAlSiteList sites;
};

// The closing empty string is the blank line between the header and the body. It belongs to the
// header: "no-filter-dates" removes it together with the four lines above it.
const ReportLines kHeaderComma{"Report,01/12/2006", "Start,01/11/2006", "End,01/12/2006", "Days,3", ""};
const ReportLines kHeaderTab{"Report\t01/12/2006", "Start\t01/11/2006", "End\t01/12/2006", "Days\t3", ""};

// One row of a layout table: the option words and the complete report they must give. Whole
// reports are compared, so a missing, extra or reordered line fails the case.
struct GoldenCase {
    const char* options;
    ReportLines expected;
};

// Charlie's last attempt, on 20 October, is before the start, so it is listed only with
// "inactive-sites". Delta never connected and shows 30/12/1899, the zero TDateTime. Echo's
// 02/12/2006 lies past the period and still appears as it is, because this report does not clamp
// dates; the connection report does.
TEST_F(ReportOfLog, SiteReportLayouts) {
    // The Alarms and Trips headings appear even when the rows end before those columns;
    // "site-alarms" fills them, and "unit-lines" drops both headings. A unit line starts with a
    // field of one blank, quoted in comma mode, then has the unit, its alarms and its trips, and
    // keeps an empty last field. With "site-alarms" every unit entry ends in a blank, as in
    // "U2:LT,HT ", and an empty line follows each site.
    const GoldenCase cases[] = {
        {"", Cat({kHeaderComma,
                  {"Site,\"Last Connection\",\"Last Attempt\",Alarms,Trips", "Alpha,28/11/2006,29/11/2006",
                   "\"Bravo, Depot\",15/11/2006,15/11/2006", "Delta,30/12/1899,10/11/2006",
                   "Echo,02/12/2006,02/12/2006"}})},
        {"tab", Cat({kHeaderTab,
                     {"Site\tLast Connection\tLast Attempt\tAlarms\tTrips", "Alpha\t28/11/2006\t29/11/2006",
                      "Bravo, Depot\t15/11/2006\t15/11/2006", "Delta\t30/12/1899\t10/11/2006",
                      "Echo\t02/12/2006\t02/12/2006"}})},
        {"conn-stats inactive-sites no-filter-dates",
         {"Site,\"Last Connection\",\"Last Attempt\",Conns,Mins,Alarms,Trips",
          "Alpha,28/11/2006,29/11/2006,3,11.50", "\"Bravo, Depot\",15/11/2006,15/11/2006,1,0.98",
          "Charlie,20/10/2006,20/10/2006,0,0.00", "Delta,30/12/1899,10/11/2006,0,0.00",
          "Echo,02/12/2006,02/12/2006,1,100.00"}},
        {"unit-lines conn-stats",
         Cat({kHeaderComma,
              {"Site,\"Last Connection\",\"Last Attempt\",Conns,Mins", "Alpha,28/11/2006,29/11/2006,3,11.50",
               "\" \",Unit2,\"LT,HT\",", "\" \",Unit5,,Hp", "\"Bravo, Depot\",15/11/2006,15/11/2006,1,0.98",
               "\" \",Unit1,SE,", "\" \",Unit3,,\"Hp,Lp1\"", "Delta,30/12/1899,10/11/2006,0,0.00",
               "\" \",Unit4,MA,", "Echo,02/12/2006,02/12/2006,1,100.00"}})},
        {"unit-lines tab no-filter-dates",
         {"Site\tLast Connection\tLast Attempt", "Alpha\t28/11/2006\t29/11/2006", " \tUnit2\tLT,HT\t",
          " \tUnit5\t\tHp", "Bravo, Depot\t15/11/2006\t15/11/2006", " \tUnit1\tSE\t", " \tUnit3\t\tHp,Lp1",
          "Delta\t30/12/1899\t10/11/2006", " \tUnit4\tMA\t", "Echo\t02/12/2006\t02/12/2006"}},
        {"site-alarms inactive-sites no-filter-dates",
         {"Site,\"Last Connection\",\"Last Attempt\",Alarms,Trips",
          "Alpha,28/11/2006,29/11/2006,\"U2:LT,HT \",\"U5:Hp \"", "",
          "\"Bravo, Depot\",15/11/2006,15/11/2006,\"U1:SE \",\"U3:Hp,Lp1 \"", "",
          "Charlie,20/10/2006,20/10/2006,,", "", "Delta,30/12/1899,10/11/2006,\"U4:MA \",", "",
          "Echo,02/12/2006,02/12/2006,,", ""}},
        {"site-alarms tab no-headings no-filter-dates",
         {"Alpha\t28/11/2006\t29/11/2006\tU2:LT,HT \tU5:Hp ", "",
          "Bravo, Depot\t15/11/2006\t15/11/2006\tU1:SE \tU3:Hp,Lp1 ", "",
          "Delta\t30/12/1899\t10/11/2006\tU4:MA \t", "", "Echo\t02/12/2006\t02/12/2006\t\t", ""}},
        {"no-sites", Cat({kHeaderComma, {"Site,\"Last Connection\",\"Last Attempt\",Alarms,Trips"}})},
        {"no-headings no-filter-dates conn-stats tab",
         {"Alpha\t28/11/2006\t29/11/2006\t3\t11.50", "Bravo, Depot\t15/11/2006\t15/11/2006\t1\t0.98",
          "Delta\t30/12/1899\t10/11/2006\t0\t0.00", "Echo\t02/12/2006\t02/12/2006\t1\t100.00"}},
        {"none", {}},
        {"none tab unit-lines site-alarms conn-stats inactive-sites", {}},
    };
    for (const GoldenCase& c : cases) {
        EXPECT_EQ(Site(Options(c.options)), c.expected) << "options: " << c.options;
    }
}

// Both options want to show alarms and trips, but in different shapes. With both set the result
// must equal that of "unit-lines" alone, so neither the extra columns nor the blank lines after
// the sites may slip in.
TEST_F(ReportOfLog, UnitLinesTakePrecedenceOverSiteAlarms) {
    for (const char* mode : {"", "tab"}) {
        // For comma mode this text begins with a blank, which Options skips.
        const std::string base = std::string(mode) + " unit-lines conn-stats";
        EXPECT_EQ(Site(Options(base + " site-alarms")), Site(Options(base))) << mode;
    }
}

// Dates here are held within 1 November to 1 December 2006, the limits shown in the header.
// Alpha's dates fall inside and stay unchanged, while Echo's last attempt on 2 December is shown
// as 01/12/2006. The Conns and Mins values are not affected by the clamping and match those of the
// site report.
TEST_F(ReportOfLog, ConnReportLayouts) {
    const GoldenCase cases[] = {
        {"",
         Cat({kHeaderComma,
              {"Site,\"First Connect\",\"Last Connect\",\"Last Attempt\"",
               "Alpha,20/11/2006,28/11/2006,29/11/2006", "\"Bravo, Depot\",15/11/2006,15/11/2006,15/11/2006",
               // Never connected: both connection dates are the filter start.
               "Delta,01/11/2006,01/11/2006,10/11/2006",
               // First connection before the start, last after the end (the day after the End date).
               "Echo,01/11/2006,01/12/2006,01/12/2006"}})},
        {"tab conn-stats", Cat({kHeaderTab,
                                {"Site\tFirst Connect\tLast Connect\tLast Attempt\tConns\tMins",
                                 "Alpha\t20/11/2006\t28/11/2006\t29/11/2006\t3\t11.50",
                                 "Bravo, Depot\t15/11/2006\t15/11/2006\t15/11/2006\t1\t0.98",
                                 "Delta\t01/11/2006\t01/11/2006\t10/11/2006\t0\t0.00",
                                 "Echo\t01/11/2006\t01/12/2006\t01/12/2006\t1\t100.00"}})},
        {"inactive-sites no-filter-dates no-headings",
         {"Alpha,20/11/2006,28/11/2006,29/11/2006", "\"Bravo, Depot\",15/11/2006,15/11/2006,15/11/2006",
          // Last attempt before the start: every date column shows the start.
          "Charlie,01/11/2006,01/11/2006,01/11/2006", "Delta,01/11/2006,01/11/2006,10/11/2006",
          "Echo,01/11/2006,01/12/2006,01/12/2006"}},
        {"no-sites conn-stats",
         Cat({kHeaderComma, {"Site,\"First Connect\",\"Last Connect\",\"Last Attempt\",Conns,Mins"}})},
        {"none", {}},
        {"none tab conn-stats inactive-sites", {}},
    };
    for (const GoldenCase& c : cases) {
        EXPECT_EQ(Conn(Options(c.options)), c.expected) << "options: " << c.options;
    }
}

// The three texts of every alarm code, then of every trip code, in code order.
struct KeyTexts {
    // The abbreviation is the text that alarm and trip fields use, such as LT or Lp1. The other
    // two appear in these tests just in the key. Short names hold no blank or comma, so they stay
    // bare in both modes.
    const char* abbrev;
    const char* shortName;
    const char* longName;
};
// The order of the rows is part of the expected result, since the key is compared line by line. A
// new code needs its row at the position of its code, not at the end of the table for convenience.
constexpr KeyTexts kAlarmKey[] = {
    {"SE", "Sensor", "SENSOR FAILURE"},    {"VA", "Variance", "SENSOR VARIANCE"},
    {"LT", "LowTemp", "LOW TEMPERATURE"},  {"HT", "HighTemp", "HIGH TEMPERATURE"},
    {"NS", "NoSens", "NO SENSORS"},        {"TR", "Trip", "TRIP FAILURE"},
    {"FE", "Feed", "FEED FAILURE"},        {"WA", "Water", "WATER FAILURE"},
    {"MA", "Mains", "MAINS FAILURE"},      {"OF", "Output", "OUTPUT FAILURE"},
    {"OV", "Override", "MANUAL OVERRIDE"}, {"SY", "System", "SYSTEM ERROR"},
    {"TO", "Timeout", "OUTPUT TIMEOUT"},   {"BA", "Battery", "BATTERY LOW"},
    {"NE", "Network", "NETWORK FAILURE"},  {"RE", "Reset", "SYSTEM RESET"},
};
// Abbreviations and short names can differ by case alone, as Hp and HP do, so the columns must not
// be swapped or folded to one case.
constexpr KeyTexts kTripKey[] = {
    {"Hp", "HP", "HIGH PRESSURE"},         {"Lp1", "LP1", "EVAP PRESSURE 1"},
    {"Lp2", "LP2", "EVAP PRESSURE 2"},     {"Et1", "EvapTs1", "EVAP TEMP 1"},
    {"Et2", "EvapTs2", "EVAP TEMP 2"},     {"Dgt", "DGT", "DISCHARGE GAS"},
    {"Ops", "OPSS", "OPSS TRIP"},          {"Cmp", "CompTrip", "COMPRESSOR TRIP"},
    {"Hpt", "HPTrip", "HP TRIP"},          {"Evt", "EvapTrip", "EVAPORATOR TRIP"},
    {"Cdt", "CondTrip", "CONDENSER TRIP"}, {"Ai1", "AirIn1", "AIR INLET TEMP"},
    {"Ao", "AirOut", "AIR OUTLET TEMP"},   {"Lpt", "LPTrip", "LP TRIP"},
    {"Ai2", "AirIn2", "AIR INLET TEMP2"},  {"Rmt", "Remote", "REMOTE OVERRIDE"},
};

// The key is two tables, each with a title line and an empty line before it. In comma mode the
// first alarm row reads SE,Sensor,"SENSOR FAILURE"; in Tab mode the same three texts are joined by
// tabs without quotes.
TEST_F(ReportOfLog, KeyFollowsTheSitesAfterAnEmptyLine) {
    // Every long name holds a blank, so comma text quotes it; Tab mode writes it bare.
    auto keyLines = [](const char* title, const auto& table, bool tab) {
        // The braces make a list of one line, the title, to which the rows are then added.
        ReportLines lines{tab ? title : "\"" + std::string(title) + "\""};
        for (const KeyTexts& k : table) {
            // Copies into std::string let the texts be joined with +, which two plain character
            // pointers do not allow.
            const std::string a = k.abbrev, s = k.shortName, l = k.longName;
            lines.push_back(tab ? a + "\t" + s + "\t" + l : a + "," + s + ",\"" + l + "\"");
        }
        return lines;
    };
    for (const bool tab : {false, true}) {
        // The leading empty line belongs to the key itself, so it is expected even when "none"
        // leaves nothing above it.
        const ReportLines key =
            Cat({{""}, keyLines("Alarm Key", kAlarmKey, tab), {""}, keyLines("Trip Key", kTripKey, tab)});
        // The trailing blank keeps "tab" apart from the word that is appended to it.
        const std::string mode = tab ? "tab " : "";
        EXPECT_EQ(Site(Options(mode + "none key")), key) << mode;
        // With sites above it the key is the same block, so exactly one empty line stands between
        // the last site and the alarm title.
        EXPECT_EQ(
            Site(Options(mode + "no-filter-dates no-headings key")),
            Cat({tab ? ReportLines{"Alpha\t28/11/2006\t29/11/2006", "Bravo, Depot\t15/11/2006\t15/11/2006",
                                   "Delta\t30/12/1899\t10/11/2006", "Echo\t02/12/2006\t02/12/2006"}
                     : ReportLines{"Alpha,28/11/2006,29/11/2006", "\"Bravo, Depot\",15/11/2006,15/11/2006",
                                   "Delta,30/12/1899,10/11/2006", "Echo,02/12/2006,02/12/2006"},
                 key}))
            << mode;
    }
}

// ---- Reports of hand-built site lists ----

// A site with one successful attempt of the given seconds online (none when 0) at a time.
TAlSite* AddSiteWithAttempt(TAlSiteList& list, const std::string& name, TDateTime time, std::uint32_t secs) {
    // Calling this again with the same name adds to the same site: the locale test adds North
    // twice and expects a single row. Callers must run UpdateSummaries after the last attempt is
    // added and before building a report, because the reports show the summed-up dates and totals.
    TAlSite* site = list.AddSite(name, "D:\\Logs\\" + name + "\\");
    TAlConn conn(time);
    conn.OnlineSecs = secs;
    site->AddConn(conn);
    return site;
}

// Leaves just the site rows, so the expected text of a test holds nothing but the values it is
// about. Words in the extra text are applied last.
SiteReportOptions BareLines(std::string_view extra) {
    return Options("no-filter-dates no-headings " + std::string(extra));
}

// Both reports must show the same count and minutes for one attempt of a given length. An attempt
// of 0 seconds is no connection: it counts as 0 but still sets the last attempt.
TEST(ReportValues, MinutesOnlineAreSecondsOverSixtyWithTwoDecimals) {
    struct Case {
        std::uint32_t secs;
        const char* count;
        const char* mins;
    };
    // The values are rounded, not cut off: 1 second is 0.0167 minutes and gives 0.02, 59 seconds
    // are 0.9833 and give 0.98, and 61 seconds are 1.0167 and give 1.02.
    const Case cases[] = {
        {0, "0", "0.00"},
        {1, "1", "0.02"},
        {59, "1", "0.98"},
        {61, "1", "1.02"},
        {90, "1", "1.50"},
        {6000, "1", "100.00"},
        {4294967295u, "1", "71582788.25"},  // the largest total: no overflow, no grouping
    };
    for (const Case& c : cases) {
        TAlSiteList list;
        AddSiteWithAttempt(list, "North", At(2006, 3, 2, 10), c.secs);
        list.UpdateSummaries();
        list.SetFilter(DateFilter{At(2006, 3, 1), At(2006, 3, 5), 0});
        const std::string tail = std::string(",") + c.count + "," + c.mins;
        // Without a connection this report shows the zero date, 30/12/1899, in the connection
        // column.
        EXPECT_EQ(
            SiteReport(list, BareLines("conn-stats"), DayMonthYear(), kToday).Build(),
            ReportLines{(c.secs ? "North,02/03/2006,02/03/2006" : "North,30/12/1899,02/03/2006") + tail})
            << c.secs;
        // The same missing connection is clamped here, so both connection columns show the filter
        // start, 01/03/2006.
        EXPECT_EQ(ConnReport(list, BareLines("conn-stats"), DayMonthYear(), kToday).Build(),
                  ReportLines{(c.secs ? "North,02/03/2006,02/03/2006,02/03/2006"
                                      : "North,01/03/2006,01/03/2006,02/03/2006") +
                              tail})
            << c.secs;
    }
}

// The first attempt connects for 90 seconds and the later one fails, so last connection (2 March)
// and last attempt (5 March) differ and a swap of the columns would show. The attempt at 16:30 on
// the End day is still inside the period, which closes at the start of 6 March, so the connection
// report leaves it unclamped.
TEST(ReportValues, DatesAndDecimalsFollowTheLocale) {
    TAlSiteList list;
    AddSiteWithAttempt(list, "North", At(2006, 3, 2, 10), 90);
    AddSiteWithAttempt(list, "North", At(2006, 3, 5, 16, 30), 0);
    list.UpdateSummaries();
    list.SetFilter(DateFilter{At(2006, 3, 1), At(2006, 3, 5), 0});

    Locale monthFirst = Locale::Default();
    ASSERT_TRUE(monthFirst.SetShortDatePattern("M/d/yy"));
    Locale decimalComma = Locale::Default();
    ASSERT_TRUE(decimalComma.SetShortDatePattern("dd.MM.yyyy"));
    // The decimal separator is set apart from the date pattern. It does not change the separator
    // between fields, which stays a comma or a tab.
    decimalComma.decimalSeparator = ",";

    struct Case {
        const char* name;
        Locale locale;
        const char* options;
        ReportLines site;
        ReportLines conn;
    };
    // The first case keeps the header, so its Report, Start and End lines are checked against the
    // date pattern too. In the others 90 seconds become 1,50: quoted in comma mode, bare in Tab
    // mode, where a comma has no special meaning.
    const Case cases[] = {
        {"month first",
         monthFirst,
         "",
         {"Report,12/1/06", "Start,3/1/06", "End,3/6/06", "Days,0", "",
          "Site,\"Last Connection\",\"Last Attempt\",Alarms,Trips", "North,3/2/06,3/5/06"},
         {"Report,12/1/06", "Start,3/1/06", "End,3/6/06", "Days,0", "",
          "Site,\"First Connect\",\"Last Connect\",\"Last Attempt\"", "North,3/2/06,3/2/06,3/5/06"}},
        // A decimal comma makes the total a field that comma text must quote.
        {"decimal comma",
         decimalComma,
         "no-filter-dates no-headings conn-stats",
         {"North,02.03.2006,05.03.2006,1,\"1,50\""},
         {"North,02.03.2006,02.03.2006,05.03.2006,1,\"1,50\""}},
        {"decimal comma tab",
         decimalComma,
         "no-filter-dates no-headings conn-stats tab",
         {"North\t02.03.2006\t05.03.2006\t1\t1,50"},
         {"North\t02.03.2006\t02.03.2006\t05.03.2006\t1\t1,50"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SiteReport(list, Options(c.options), c.locale, kToday).Build(), c.site) << c.name;
        EXPECT_EQ(ConnReport(list, Options(c.options), c.locale, kToday).Build(), c.conn) << c.name;
    }
}

// In comma mode a comma, a blank or a double quote in the name calls for quotes around it, and an
// inner quote is doubled: Say "Hi" becomes "Say ""Hi""". In Tab mode the name is written as it
// stands, quotes included.
TEST(ReportValues, SiteNamesAreQuotedOnlyInCommaMode) {
    struct Case {
        std::string name;
        std::string comma;  // the name as the first field of a comma line
    };
    const Case cases[] = {
        {"Bravo, Depot", "\"Bravo, Depot\""},
        {"Kings Lynn", "\"Kings Lynn\""},
        {"Say \"Hi\"", "\"Say \"\"Hi\"\"\""},
        {"Caf\xe9", "Caf\xe9"},  // bytes above 127 are written unchanged
    };
    for (const Case& c : cases) {
        TAlSiteList list;
        AddSiteWithAttempt(list, c.name, At(2006, 3, 2, 10), 60);
        list.UpdateSummaries();
        list.SetFilter(DateFilter{At(2006, 3, 1), At(2006, 3, 5), 0});
        EXPECT_EQ(SiteReport(list, BareLines(""), DayMonthYear(), kToday).Build(),
                  ReportLines{c.comma + ",02/03/2006,02/03/2006"})
            << c.name;
        EXPECT_EQ(SiteReport(list, BareLines("tab"), DayMonthYear(), kToday).Build(),
                  ReportLines{c.name + "\t02/03/2006\t02/03/2006"})
            << c.name;
    }
}

// The rule compares the last attempt with the start, and equal counts as active. Early misses the
// start by one second and is left out, while OnTime falls exactly on it and is listed. Silent has
// the zero date as its last attempt, which is before the start, so it is inactive as well.
TEST(ReportValues, SitesWithTheirLastAttemptBeforeTheStartAreInactive) {
    const TDateTime start = At(2006, 3, 1);
    TAlSiteList list;
    AddSiteWithAttempt(list, "Early", At(2006, 2, 28, 23, 59, 59), 60);
    AddSiteWithAttempt(list, "OnTime", start, 60);
    list.AddSite("Silent", "D:\\Logs\\Silent\\");  // no attempt at all
    list.UpdateSummaries();
    list.SetFilter(DateFilter{start, At(2006, 3, 5), 0});

    EXPECT_EQ(SiteReport(list, BareLines(""), DayMonthYear(), kToday).Build(),
              ReportLines{"OnTime,01/03/2006,01/03/2006"});
    // Inactive sites keep their real dates in this report, even those outside the period.
    EXPECT_EQ(SiteReport(list, BareLines("inactive-sites"), DayMonthYear(), kToday).Build(),
              (ReportLines{"Early,28/02/2006,28/02/2006", "OnTime,01/03/2006,01/03/2006",
                           "Silent,30/12/1899,30/12/1899"}));
    EXPECT_EQ(ConnReport(list, BareLines(""), DayMonthYear(), kToday).Build(),
              ReportLines{"OnTime,01/03/2006,01/03/2006,01/03/2006"});
    // Here the clamping raises every date to the start, so an inactive site looks the same as one
    // whose attempt was made exactly then.
    EXPECT_EQ(
        ConnReport(list, BareLines("inactive-sites"), DayMonthYear(), kToday).Build(),
        (ReportLines{"Early,01/03/2006,01/03/2006,01/03/2006", "OnTime,01/03/2006,01/03/2006,01/03/2006",
                     "Silent,01/03/2006,01/03/2006,01/03/2006"}));
}

// The value is first raised to the start and then lowered to the end. Inside the period it comes
// back unchanged, with its time of day; the limits themselves are allowed results.
TEST(ReportValues, ClampToFilterLimitsDatesToThePeriod) {
    struct Case {
        const char* name;
        TDateTime start, end, value, expected;
    };
    // With 7 March as the limit, one second past midnight on that day is already too late and
    // comes back as 7 March 00:00.
    const TDateTime s = At(2006, 3, 1), e = At(2006, 3, 7);
    const Case cases[] = {
        {"before the start", s, e, At(2006, 2, 1, 12), s},
        {"no such time", s, e, 0, s},
        {"at the start", s, e, s, s},
        {"inside, time of day kept", s, e, At(2006, 3, 4, 9, 30), At(2006, 3, 4, 9, 30)},
        {"at the end", s, e, e, e},
        {"after the end", s, e, At(2006, 3, 7, 0, 0, 1), e},
        // Start later than end: the end is applied last, so every date becomes the end.
        {"empty period, before", e, s, At(2006, 2, 1), s},
        {"empty period, between", e, s, At(2006, 3, 4), s},
        {"empty period, after", e, s, At(2006, 4, 1), s},
    };
    for (const Case& c : cases) {
        // The list needs no sites, because the limits come from its filter alone. Taking one day
        // from the wanted limit gives the End date to set: 7 March becomes End 6 March, which
        // closes the period at 7 March again.
        TAlSiteList list;
        // The period closes at the start of the day after End.
        list.SetFilter(DateFilter{c.start, c.end - 1, 0});
        EXPECT_EQ(ConnReport(list, ReportOptions{}, DayMonthYear(), kToday).ClampToFilter(c.value),
                  c.expected)
            << c.name;
    }
}

// Start 5 March and End 3 March give the limits 5 March and 4 March. The connection of 2 March is
// raised to the 5th and then lowered to the 4th, and that of 9 March is lowered to the 4th
// directly.
TEST(ReportValues, StartLaterThanTheEndShowsTheEndInEveryDateColumn) {
    TAlSiteList list;
    TAlSite* site = AddSiteWithAttempt(list, "North", At(2006, 3, 2, 10), 60);
    // This later attempt keeps the site active. With the one of 2 March alone, the last attempt
    // would be before the start and the row would be left out.
    TAlConn late(At(2006, 3, 9, 10));
    late.OnlineSecs = 60;
    site->AddConn(late);
    list.UpdateSummaries();
    list.SetFilter(DateFilter{At(2006, 3, 5), At(2006, 3, 3), 0});
    EXPECT_EQ(ConnReport(list, BareLines(""), DayMonthYear(), kToday).Build(),
              ReportLines{"North,04/03/2006,04/03/2006,04/03/2006"});
}

}  // namespace
}  // namespace kelvane
