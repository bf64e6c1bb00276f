// The log parser on whole files: every line kind, the error prompt with physical line numbers,
// Cancel and OK, and files read into new and existing site lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ParserTestSupport.h"
#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "model/Alarmconsts.h"

namespace kelvane {
namespace {

using namespace test;
using namespace parser_test;

// ---------------------------------------------------------------------------------------------
// Whole files

TEST(ParseFile, EveryLineKind) {
    // basic.log must parse without a prompt, so each value below comes from the lines themselves
    // and not from recovery after an error.
    PromptRecorder prompts;
    auto list = Parse(FixturePath("basic.log"), prompts);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // the empty vector of a passing run.
    EXPECT_TRUE(prompts.prompts.empty()) << prompts.prompts.front();
    // This has to be an ASSERT: SiteAt(0) and SiteAt(1) below need both sites to exist.
    ASSERT_EQ(SiteNames(*list), (std::vector<std::string>{"Alpha", "Beta"}));

    const TAlSite* alpha = list->SiteAt(0);
    EXPECT_EQ(alpha->Path, "D:\\Logs\\Alpha\\");
    ASSERT_EQ(alpha->ConnCount(), 2);
    EXPECT_EQ(alpha->ConnAt(0).Time, At(2006, 11, 17, 9, 33, 49));
    EXPECT_EQ(alpha->ConnAt(0).Status, 0x88u);
    EXPECT_EQ(alpha->ConnAt(0).OnlineSecs, 15u);
    EXPECT_EQ(alpha->ConnAt(1).Time, At(2006, 11, 18, 8));
    EXPECT_EQ(alpha->ConnAt(1).Status, 0x20u);
    EXPECT_EQ(alpha->ConnAt(1).OnlineSecs, 300u);
    // Both connect times come from the 18 November attempt. The attempt of the 17th, with status
    // 0x88, does not count as a connection even with 15 seconds online, whereas status 0x20 does
    // not stop the later one from counting.
    EXPECT_EQ(alpha->FirstConnect, At(2006, 11, 18, 8));
    EXPECT_EQ(alpha->LastConnect, At(2006, 11, 18, 8));
    EXPECT_EQ(alpha->LastAttempt, At(2006, 11, 18, 8));
    ASSERT_EQ(alpha->UnitCount(), 1);
    const TAlUnit* unit3 = alpha->UnitAt(0);
    EXPECT_EQ(unit3->Number, 3);
    // Events carry the time of the attempt they were logged under, so the event times equal the
    // two attempt times above.
    EXPECT_EQ(Times(unit3->Alarms()),
              (std::vector<TDateTime>{At(2006, 11, 17, 9, 33, 49), At(2006, 11, 18, 8)}));
    // One entry per event, in the same order as the times above. The codes of one event are ORed
    // together: 0x5 is 0x1 | 0x4, and 0x11 is 0x10 | 0x1.
    EXPECT_EQ(Bits(unit3->Alarms()), (std::vector<std::uint32_t>{0x5, 0x11}));
    EXPECT_EQ(Times(unit3->Trips()), (std::vector<TDateTime>{At(2006, 11, 17, 9, 33, 49)}));
    EXPECT_EQ(Bits(unit3->Trips()), (std::vector<std::uint32_t>{0x5}));

    const TAlSite* beta = list->SiteAt(1);
    EXPECT_EQ(beta->Path, "D:\\Logs\\Beta\\site.cfg");
    ASSERT_EQ(beta->ConnCount(), 1);
    EXPECT_EQ(beta->ConnAt(0).Time, At(2006, 11, 17, 10, 15));
    EXPECT_EQ(beta->ConnAt(0).Status, 0x1u);
    EXPECT_EQ(beta->ConnAt(0).OnlineSecs, 120u);
    EXPECT_EQ(beta->LastAttempt, At(2006, 11, 17, 10, 15));
    // With no successful attempt both connect times stay 0, although LastAttempt is set and the
    // failed attempt has 120 seconds online.
    EXPECT_EQ(beta->LastConnect, 0);
    EXPECT_EQ(beta->FirstConnect, 0);
    ASSERT_EQ(beta->UnitCount(), 2);
    // Units are expected in ascending number, 4 before 12. A unit known only from trips has an
    // empty alarm list, and the other way round for unit 12.
    EXPECT_EQ(beta->UnitAt(0)->Number, 4);
    EXPECT_EQ(beta->UnitAt(0)->AlarmCount(), 0);
    EXPECT_EQ(Bits(beta->UnitAt(0)->Trips()), (std::vector<std::uint32_t>{0x1A}));
    EXPECT_EQ(beta->UnitAt(1)->Number, 12);
    EXPECT_EQ(Bits(beta->UnitAt(1)->Alarms()), (std::vector<std::uint32_t>{0x808}));
    EXPECT_EQ(beta->UnitAt(1)->Trips().Count(), 0);
}

// Each case gives a file, the exact prompts in order, and what the list holds afterwards. The
// recorder lets parsing go on after each prompt, so one file can cover many errors.
TEST(ParseFile, PromptsWithPhysicalLineNumbersAndWhatTheFileLeaves) {
    // The fillers bring each text to exactly 119 characters, the most that is kept of a line: the
    // alarms prefix has 15 characters and takes 104, the trips prefixes have 13 and take 106.
    // Changing a prefix means changing its count too.
    std::string longAlarms = "Unit 5 alarms: " + std::string(104, 'x');
    std::string longTrips = "Unit 6 trips " + std::string(106, 'y');
    std::string cutTrips = "Unit 7 trips " + std::string(106, 'w');  // the 120th character is dropped
    // The online line ends at the end of the file, so the 15 seconds expected for this case appear
    // only if the unterminated last line is still parsed.
    const TempLog noFinalNewline(kHeader + "\r\nUnit 3 trips: 0005\r\nOnline: 15");
    struct Case {
        const char* name;
        std::string path;
        std::vector<Prompt> prompts;
        std::vector<std::string> sites;
        std::string firstSite;  // Summary of the first site's first attempt
    };
    const Case cases[] = {
        {"every error, failed headers leaving the attempt before them current",
         FixturePath("errors.log"),
         {
             ErrorPrompt("Conn - status without connection", 2, "Portix Error: TAPI: Couldn't connect call"),
             ErrorPrompt("Unit - no site/conn", 4, "Unit 1 alarms: \"SENSOR FAILURE\""),
             ErrorPrompt("Unit trips - no site/conn", 5, "Unit 1 trips: 0001"),
             ErrorPrompt("Unit - no number", 6, "Unit x alarms: \"SENSOR FAILURE\""),
             ErrorPrompt("Unit - no alarms", 7, "Unit 1 alarms: SENSOR FAILURE"),
             ErrorPrompt("Unit trips - bad format", 8, "Unit 1 trips 0001"),
             ErrorPrompt("Unit trips - no trips", 9, "Unit 1 trips: zz"),
             ErrorPrompt("Site - incomplete line", 10, "***"),
             ErrorPrompt("Site - no name", 11, "*** Polled 17/11/2006 09:33:49 Site: NoBackslash"),
             ErrorPrompt("'31/11/2006 09:33:49' is not a valid date and time", 12,
                         "*** Polled 31/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\"),
             ErrorPrompt("Unit - unknown alarm", 14,
                         "Unit 2 alarms: \"SENSOR FAILURE\",\"NO SUCH ALARM\",\"LOW TEMPERATURE\""),
             ErrorPrompt("Unit - no number", 15, "Unit y trips: 0001"),
             ErrorPrompt("Site - no name", 16, "*** Polled 18/11/2006 10:00:00 Site: D:\\Logs\\\\"),
             ErrorPrompt("'18/11/2006 1O:00:00' is not a valid date and time", 17,
                         "*** Polled 18/11/2006 1O:00:00 Site: D:\\Logs\\Gamma\\"),
         },
         {"Alpha"},
         "status=0 online=30 unit2 a1"},
        {"indented and blank lines",
         FixturePath("indented.log"),
         {
             ErrorPrompt("Unit - unknown alarm", 9, "Unit 4 alarms: \"NOT AN ALARM\""),
             ErrorPrompt("Unit trips - bad format", 11, "Unit 4 trips 3"),
             ErrorPrompt("Unit - no number", 12, "Unit x alarms:   "),
         },
         {"Alpha"},
         "status=0 online=15 unit3 a5 t5"},
        // "Online: 1<CR>5": a lone carriage return is an ordinary character, so that line does not convert.
        {"CR LF is one newline",
         FixturePath("crlf.log"),
         {
             ErrorPrompt("Unit trips - bad format", 5, "Unit 3 trips 5"),
             ErrorPrompt("Unit trips - bad format", 7, "Unit 3 trips 7"),
         },
         {"Alpha"},
         "status=0 online=15 unit3 t5"},
        // Nothing of the skipped rest of line 2 (a trips line for unit 9, an alarm for unit 5) is read.
        {"an over-long line keeps its first 119 characters",
         FixturePath("long_line.log"),
         {
             ErrorPrompt("Unit - no alarms", 2, longAlarms),
             ErrorPrompt("Unit trips - bad format", 3, "Unit 4 trips 5"),
             ErrorPrompt("Unit trips - bad format", 5, longTrips),
             ErrorPrompt("Unit trips - bad format", 6, cutTrips),
             ErrorPrompt("Unit trips - bad format", 7, "Unit 8 trips 8"),
         },
         {"Alpha"},
         "status=0 online=42"},
        {"the last line without a newline",
         noFinalNewline.Path(),
         {},
         {"Alpha"},
         "status=0 online=15 unit3 t5"},
    };
    for (const Case& c : cases) {
        // The cases share the checks below, so the trace is what tells which file a failure
        // belongs to.
        SCOPED_TRACE(c.name);
        PromptRecorder prompts;
        auto list = Parse(c.path, prompts);
        EXPECT_EQ(prompts.prompts, c.prompts);
        // A mismatch here ends the whole test, not just this case, since SiteAt(0) could not be
        // read without a site.
        ASSERT_EQ(SiteNames(*list), c.sites);
        EXPECT_EQ(list->SiteAt(0)->Path, "D:\\Logs\\Alpha\\");  // no CR of a CR LF in it
        EXPECT_EQ(Summary(*list->SiteAt(0)), c.firstSite);
    }
}

// errors.log also has headers that fail for Gamma and for 18 November. Had one been half accepted,
// there would be a second site, a second attempt or a later LastConnect.
TEST(ParseFile, FailedHeadersMakeNoAttempt) {
    PromptRecorder prompts;
    auto list = Parse(FixturePath("errors.log"), prompts);
    ASSERT_EQ(list->Count(), 1);
    const TAlSite* alpha = list->SiteAt(0);
    ASSERT_EQ(alpha->ConnCount(), 1);
    EXPECT_EQ(alpha->LastConnect, At(2006, 11, 17, 9, 33, 49));
}

TEST(ParseFile, CancelAtFirstPromptKeepsWhatWasReadAndSorts) {
    // The argument makes the recorder answer Cancel at its first prompt.
    PromptRecorder prompts(1);
    auto list = Parse(FixturePath("cancel.log"), prompts);
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0],
              ErrorPrompt("Unit - unknown alarm", 10,
                          "Unit 1 alarms: \"LOW TEMPERATURE\",\"BOGUS\",\"MAINS FAILURE\""));

    // Charlie is missing because its lines come after the stop; the run with OK below does find
    // it.
    ASSERT_EQ(SiteNames(*list), (std::vector<std::string>{"Alpha", "Bravo"}));
    const TAlSite* bravo = list->SiteAt(1);
    ASSERT_EQ(bravo->ConnCount(), 2);
    EXPECT_EQ(bravo->ConnAt(0).Time, At(2006, 11, 15, 8));
    EXPECT_EQ(bravo->ConnAt(0).OnlineSecs, 5u);
    EXPECT_EQ(bravo->ConnAt(1).Time, At(2006, 11, 17, 9, 33, 49));
    // The summaries are filled in and the attempts sorted after a Cancel too, so a partly read
    // list is still consistent.
    EXPECT_EQ(bravo->FirstConnect, At(2006, 11, 15, 8));
    EXPECT_EQ(bravo->LastConnect, At(2006, 11, 17, 9, 33, 49));
    EXPECT_EQ(bravo->LastAttempt, At(2006, 11, 17, 9, 33, 49));
    ASSERT_EQ(bravo->UnitCount(), 3);
    EXPECT_EQ(bravo->UnitAt(0)->Number, 1);
    // The code read before the Cancel stays. Reading on instead gives 0x104 for the same unit,
    // that is 0x100 joined to this 0x4.
    EXPECT_EQ(Bits(bravo->UnitAt(0)->Alarms()), (std::vector<std::uint32_t>{0x4}));
    EXPECT_EQ(bravo->UnitAt(1)->Number, 2);
    EXPECT_EQ(bravo->UnitAt(2)->Number, 7);
    EXPECT_EQ(list->SiteAt(0)->LastConnect, At(2006, 11, 16, 8));
}

TEST(ParseFile, OkAtEveryPromptReadsToTheEnd) {
    // Without an argument the recorder answers OK each time, so both faults are reported and the
    // sites after them are read.
    PromptRecorder prompts;
    auto list = Parse(FixturePath("cancel.log"), prompts);
    const std::vector<Prompt> expected = {
        ErrorPrompt("Unit - unknown alarm", 10,
                    "Unit 1 alarms: \"LOW TEMPERATURE\",\"BOGUS\",\"MAINS FAILURE\""),
        ErrorPrompt("Unit trips - bad format", 14, "Unit 1 trips 2"),
    };
    EXPECT_EQ(prompts.prompts, expected);
    ASSERT_EQ(SiteNames(*list), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    // One event with both codes, 0x100 | 0x4, not two events.
    EXPECT_EQ(Bits(list->SiteAt(1)->UnitAt(0)->Alarms()), (std::vector<std::uint32_t>{0x104}));
    EXPECT_EQ(list->SiteAt(2)->LastConnect, At(2006, 11, 18, 9));
}

TEST(ParseFile, EmptyAndBlankFilesGiveNoSites) {
    for (const char* name : {"empty.log", "blank_only.log"}) {
        PromptRecorder prompts;
        auto list = Parse(FixturePath(name), prompts);
        // An empty file still gives a list object, with no sites in it, rather than null.
        ASSERT_NE(list, nullptr) << name;
        EXPECT_EQ(list->Count(), 0) << name;
        EXPECT_TRUE(prompts.prompts.empty()) << name;
    }
}

TEST(ParseFile, LineErrorsNeverLeaveParseFileEvenWithoutAPrompt) {
    TAlSiteList list;
    // No callback is given here, so line errors have nobody to ask and must still not escape as
    // exceptions. Failing to open the file is different: that does throw, as the next test checks.
    TBrelLogParser parser;
    EXPECT_NO_THROW(parser.ParseFile(FixturePath("errors.log"), list));
}

TEST(ParseFile, MissingFileIsReportedAndChangesNothing) {
    const std::string path = FixturePath("no_such_file.log");
    TAlSiteList list;
    // The site is there so that a failed open can be seen to leave an existing list as it was.
    TAlSite* keep = list.AddSite("Keep", "p");
    keep->AddConn(TAlConn(At(2006, 11, 17)));

    PromptRecorder prompts;
    TBrelLogParser parser(Locale::Default(), prompts.Callback());
    EXPECT_TRUE(ThrowsMessage([&] { parser.ParseFile(path, list); }, "Error opening file: " + path));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(keep->ConnCount(), 1);
    EXPECT_EQ(keep->LastAttempt, 0);  // no summaries were run

    TBrelLogParser another(Locale::Default(), prompts.Callback());
    // The overload that returns a new list reports the failure with the same message.
    EXPECT_TRUE(ThrowsMessage([&] { another.ParseFile(path); }, "Error opening file: " + path));
    // An open failure reaches the caller as an exception and does not go through the prompt as
    // well.
    EXPECT_TRUE(prompts.prompts.empty());
}

TEST(ParseFile, IntoAnExistingListUpdatesEverySite) {
    TAlSiteList list;
    TAlSite* old = list.AddSite("Old", "p");
    TAlConn later(At(2006, 11, 17));
    later.OnlineSecs = 5;
    // The later attempt goes in before the earlier one, and unit 9 before unit 3, so the checks
    // below pass only if the order is put right.
    old->AddConn(later);
    old->AddConn(TAlConn(At(2006, 11, 1)));
    old->AddUnitAlarm(9, 0x1, At(2006, 11, 17));
    old->AddUnitAlarm(3, 0x1, At(2006, 11, 17));

    PromptRecorder prompts;
    // The file adds nothing, yet the parse must still sort and summarise the sites that were
    // already in the list.
    TBrelLogParser(Locale::Default(), prompts.Callback()).ParseFile(FixturePath("empty.log"), list);
    EXPECT_EQ(old->ConnAt(0).Time, At(2006, 11, 1));
    EXPECT_EQ(old->LastAttempt, At(2006, 11, 17));
    EXPECT_EQ(old->LastConnect, At(2006, 11, 17));
    EXPECT_EQ(old->UnitAt(0)->Number, 3);
}

TEST(ParseFile, TwoFilesIntoOneList) {
    TAlSiteList list;
    // Each file gets its own parser and recorder, so the prompts can be told apart and the second
    // file's line numbers start again at 1.
    PromptRecorder first, second;
    TBrelLogParser(Locale::Default(), first.Callback()).ParseFile(FixturePath("merge_a.log"), list);
    TBrelLogParser(Locale::Default(), second.Callback()).ParseFile(FixturePath("merge_b.log"), list);

    EXPECT_TRUE(first.prompts.empty());
    // The second file starts without a current site, whatever the list already holds.
    const std::vector<Prompt> expected = {
        ErrorPrompt("Unit - no site/conn", 1, "Unit 1 alarms: \"LOW TEMPERATURE\""),
        ErrorPrompt("Conn - status without connection", 3, "Portix Error: TAPI: Couldn't connect call"),
    };
    EXPECT_EQ(second.prompts, expected);

    ASSERT_EQ(SiteNames(list), (std::vector<std::string>{"Alpha", "Charlie", "North"}));
    // The status line rejected in the second file must not fall through to a site already in the
    // list; Alpha's status stays 0.
    EXPECT_EQ(Summary(*list.SiteAt(0)), "status=0 online=30");
    const TAlSite* north = list.SiteAt(2);
    EXPECT_EQ(north->Name, "North");
    EXPECT_EQ(north->Path, "D:\\Logs\\North\\");
    ASSERT_EQ(north->ConnCount(), 2);
    EXPECT_EQ(north->ConnAt(0).OnlineSecs, 60u);
    EXPECT_EQ(north->ConnAt(1).OnlineSecs, 45u);
    EXPECT_EQ(north->LastConnect, At(2006, 11, 18, 9));
    ASSERT_EQ(north->UnitCount(), 1);
    // Two events with equal bits stay separate because their times differ; events merge only at
    // the same time.
    EXPECT_EQ(Times(north->UnitAt(0)->Alarms()),
              (std::vector<TDateTime>{At(2006, 11, 17, 9), At(2006, 11, 18, 9)}));
    EXPECT_EQ(Bits(north->UnitAt(0)->Alarms()), (std::vector<std::uint32_t>{0x1, 0x1}));
}

// month_first.log is read twice, and only the locale differs. Read day first, 11/17/2006 would
// need a month 17 and is refused.
TEST(ParseFile, HeaderDatesFollowTheLocaleOrder) {
    PromptRecorder dayFirst;
    auto list = Parse(FixturePath("month_first.log"), dayFirst);
    EXPECT_EQ(dayFirst.prompts,
              (std::vector<Prompt>{ErrorPrompt("'11/17/2006 09:33:49' is not a valid date and time", 1,
                                               "*** Polled 11/17/2006 09:33:49 Site: D:\\Logs\\Alpha\\")}));
    ASSERT_EQ(list->Count(), 1);
    ASSERT_EQ(list->SiteAt(0)->ConnCount(), 1);
    // The day and month of this header are both 12 or less, so it converts in either order: 11
    // March here, 3 November below. No prompt can warn of the wrong order.
    EXPECT_EQ(list->SiteAt(0)->ConnAt(0).Time, At(2006, 3, 11, 8));
    // The 10 seconds that belong to the refused header do not show up here, and their line, having
    // no attempt to go to, raised no prompt.
    EXPECT_EQ(list->SiteAt(0)->ConnAt(0).OnlineSecs, 20u);

    Locale monthFirst = Locale::Default();
    // If the pattern were refused, the second run would still read day first and the failures
    // below would mislead, so the test stops here.
    ASSERT_TRUE(monthFirst.SetShortDatePattern("M/d/yyyy"));
    PromptRecorder none;
    list = Parse(FixturePath("month_first.log"), none, monthFirst);
    EXPECT_TRUE(none.prompts.empty());
    const TAlSite* alpha = list->SiteAt(0);
    ASSERT_EQ(alpha->ConnCount(), 2);
    EXPECT_EQ(alpha->ConnAt(0).Time, At(2006, 11, 3, 8));
    EXPECT_EQ(alpha->ConnAt(0).OnlineSecs, 20u);
    EXPECT_EQ(alpha->ConnAt(1).Time, At(2006, 11, 17, 9, 33, 49));
    EXPECT_EQ(alpha->ConnAt(1).OnlineSecs, 10u);
}

}  // namespace
}  // namespace kelvane
