// The log parser line by line: the format errors of each line kind, what each line records on the
// current attempt, and how headers find and add sites.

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
// Single lines

TEST(ParseLine, FormatErrorsBeforeAnySite) {
    struct Case {
        // Lines with a null message are valid headers, or lines passed over in silence: an Online
        // line with no attempt to record on, a lower-case "unit", or text of no known kind.
        const char* line;
        const char* message;  // null: no error
    };
    // The error that comes out shows the order of the checks. The link-error text wins over the
    // Unit and Online forms, so "Unit 3 Portix Error" fails as a Conn line. A Unit line with
    // "alarms" in it is an alarms line even if "trips" comes first. The missing attempt is noticed
    // before alarm names are looked up, so BOGUS is not called unknown here. Numbers must fit:
    // 4294967296 is 2 to the power 32, and hex 100000000 needs 33 bits.
    const Case cases[] = {
        {"***", "Site - incomplete line"},
        {"*** Polled 17/11/2006 09:33:49", "Site - incomplete line"},
        {"*** Polled 17/11/2006 09:33:49Site: D:\\A\\B\\", "Site - incomplete line"},
        {"*** Site:  17/11/2006 09:33:49 at D:\\A\\B\\", "Site - incomplete line"},
        {"*** Portix Error", "Site - incomplete line"},
        {"*** Polled 2006/11/17 09:33:49 Site: D:\\A\\B\\",
         "'2006/11/17 09:33:49' is not a valid date and time"},
        {"*** Polled 17/11/2006 09:33:49 x Site: D:\\A\\B\\",
         "'17/11/2006 09:33:49 x' is not a valid date and time"},
        {"*** Polled 17/11/2006 24:33:49 Site: D:\\A\\B\\",
         "'17/11/2006 24:33:49' is not a valid date and time"},
        {"*** Polled 17/11/2006 09:33:49 SiteSite: D:\\A\\B\\", nullptr},
        {"*** Polled 17/11/2006 09:33:49  Site: D:\\A\\B\\", nullptr},
        {"*** Polled 7/11/2006 09:33:49 Site: D:\\A\\B\\", nullptr},
        {"*** Polled  Site: D:\\A\\B\\", "'' is not a valid date and time"},
        {"*** Polled 17/11/2006 09:33:49 Site: NoBackslash", "Site - no name"},
        {"*** Polled 17/11/2006 09:33:49 Site: D:\\Logs\\\\", "Site - no name"},
        {"*** Polled 17/11/2006 09:33:49 Site: \\", "Site - no name"},
        {"*** Polled 17/11/2006 09:33:49 Site: \\Alpha", "Site - no name"},
        {"Portix Error: TAPI: Couldn't connect call", "Conn - status without connection"},
        {"Unit 3 Portix Error", "Conn - status without connection"},
        {"Online: 5 Portix Error", "Conn - status without connection"},
        {"Unit x alarms: \"SENSOR FAILURE\"", "Unit - no number"},
        {"Unit3 alarms: \"SENSOR FAILURE\"", "Unit - no number"},
        {"Unit 4294967296 alarms: \"SENSOR FAILURE\"", "Unit - no number"},
        {"Unit 3 alarms: SENSOR FAILURE", "Unit - no alarms"},
        {"Unit 3 trips: 5 alarms", "Unit - no alarms"},
        {"Unit 3 alarms: \"SENSOR FAILURE\"", "Unit - no site/conn"},
        {"Unit 3 alarms: \"BOGUS\"", "Unit - no site/conn"},
        {"Unit x trips: 5", "Unit - no number"},
        {"Unit 99999999999 trips: 5", "Unit - no number"},
        {"Unit 3 trips 5", "Unit trips - bad format"},
        {"Unit 3 trips:5", "Unit trips - bad format"},
        {"Unit 3 trips: ", "Unit trips - no trips"},
        {"Unit 3 trips: xyz", "Unit trips - no trips"},
        {"Unit 3 trips: 100000000", "Unit trips - no trips"},
        {"Unit 3 trips: 5", "Unit trips - no site/conn"},
        {"Unit 3 trips: 0", "Unit trips - no site/conn"},
        {"Online: 15", nullptr},
        {"Online: fifteen", nullptr},
        {"unit 3 alarms: \"SENSOR FAILURE\"", nullptr},
        {"Kelvane polling log", nullptr},
        {"Unit 3 status: ok", nullptr},
    };
    for (const auto& c : cases) {
        // A new parser for each line, so that no header from an earlier case leaves an attempt
        // current.
        TAlSiteList list;
        TBrelLogParser parser(Locale::Default());
        parser.Attach(list);
        if (c.message) {
            // ParseLine throws on a faulty line. When a whole log is read, as in the next test,
            // the message reaches the prompt callback instead.
            EXPECT_TRUE(ThrowsMessage([&] { parser.ParseLine(c.line); }, c.message)) << c.line;
        } else {
            EXPECT_NO_THROW(parser.ParseLine(c.line)) << c.line;
        }
        // This holds even for the three headers that are accepted: ParseLine alone is not expected
        // to put the new site in the attached list. After a whole log has been read the site is
        // there, as SiteHeaderGivesNamePathAndTime checks.
        EXPECT_EQ(list.Count(), 0) << c.line;
    }
}

TEST(ParseLines, WhatEachLineRecordsOnTheCurrentAttempt) {
    // Each line follows a site header and "Online: 15" and is line 3 of its log.
    struct Case {
        // For an Online line, the text after the colon must be a number from 0 to 2147483647 right
        // up to its last character: leading blanks, zeros and a plus sign pass, a trailing blank
        // does not. The text is cut to 20 characters first, so 19 blanks leave room for just one
        // digit of 12345.
        const char* line;
        const char* summary;
        // A bad Online number is dropped without a prompt, while a faulty Unit or header line
        // gives one. An unknown alarm name stops its line but keeps the bits set before it: SENSOR
        // FAILURE stays, and LOW TEMPERATURE after BOGUS is lost.
        const char* message;  // null: no prompt
    };
    // An empty alarm name stands for bit 0x80, and a trailing comma counts as one: 0x1 | 0x80 =
    // 0x81. The unit number is read from the sixth character on, so "Unit12" means unit 2 and
    // "Unit3" has no number. Trips are hex of up to 32 bits, kept whole here although the filter
    // figures take only the low 16. Text after the number is ignored, so "4 (HP)" is 4, and a
    // value of zero records no event.
    const Case cases[] = {
        // online lines
        {"Online: 20", "status=0 online=20", nullptr},
        {"Online:20", "status=0 online=20", nullptr},
        {"Online:    7", "status=0 online=7", nullptr},
        {"Online: +9", "status=0 online=9", nullptr},
        {"Online: 00020", "status=0 online=20", nullptr},
        {"Online: 2147483647", "status=0 online=2147483647", nullptr},
        {"Online: 0", "status=0 online=0", nullptr},
        {"Online:                   12345", "status=0 online=1", nullptr},  // only 20 characters are read
        {"Online: 2147483648", "status=0 online=15", nullptr},
        {"Online: -5", "status=0 online=15", nullptr},
        {"Online: 20 secs", "status=0 online=15", nullptr},
        {"Online: 20 ", "status=0 online=15", nullptr},
        {"Online: ", "status=0 online=15", nullptr},
        {"Online:", "status=0 online=15", nullptr},
        {"Online: 12x", "status=0 online=15", nullptr},
        {"Online: 0x1F", "status=0 online=15", nullptr},
        {"online: 20", "status=0 online=15", nullptr},
        {"ONLINE: 20", "status=0 online=15", nullptr},
        // link-error lines
        {"Portix Error: TAPI: Couldn't connect call", "status=8 online=15", nullptr},
        {"Portix Error: Corvane link: Read/write op failure", "status=200 online=15", nullptr},
        {"Portix Error: Portix Unknown Error", "status=1 online=15", nullptr},
        {"Portix Error", "status=1 online=15", nullptr},
        {"Unit 3 Portix Error: Corvane link: User abort", "status=80 online=15", nullptr},
        {"Online: 5 Portix Error", "status=1 online=15", nullptr},
        {"portix error: TAPI: Couldn't connect call", "status=0 online=15", nullptr},
        // unit alarms lines
        {"Unit 3 alarms: \"SENSOR FAILURE\",\"LOW TEMPERATURE\"", "status=0 online=15 unit3 a5", nullptr},
        {"Unit 3 alarms: \"\"", "status=0 online=15 unit3 a80", nullptr},
        {"Unit 3 alarms: \"SENSOR FAILURE\",", "status=0 online=15 unit3 a81", nullptr},
        {"Unit 3 alarms: \"SENSOR FAILURE\", , \"LOW TEMPERATURE\"", "status=0 online=15 unit3 a85", nullptr},
        {"Unit 3 alarms: \"SENSOR FAILURE\" \"MAINS FAILURE\"", "status=0 online=15 unit3 a101", nullptr},
        {"Unit 3 alarms: \"SENSOR\"", "status=0 online=15 unit3 a1", nullptr},
        {"Unit 3 alarms: \"SYSTEM\",\"OUTPUT\"", "status=0 online=15 unit3 aa00", nullptr},
        {"Unit 3 alarms: \"HIGH READING\",\"CONFIG ERROR\",\"LOW READING\"", "status=0 online=15 unit3 a80c",
         nullptr},
        {"Unit 3 alarms: x \"NO SENSORS\"", "status=0 online=15 unit3 a10", nullptr},
        {"Unit 3 alarms: \"BATTERY LOW", "status=0 online=15 unit3 a2000", nullptr},
        {"Unit 3 alarms and trips: \"FEED FAILURE\"", "status=0 online=15 unit3 a40", nullptr},
        {"Unit12 alarms: \"SENSOR FAILURE\"", "status=0 online=15 unit2 a1", nullptr},
        {"Unit  -4 alarms: \"SENSOR FAILURE\"", "status=0 online=15 unit-4 a1", nullptr},
        {"Unit 7,alarms: \"TRIP FAILURE\"", "status=0 online=15 unit7 a20", nullptr},
        {"Unit 2147483647 alarms: \"SENSOR FAILURE\"", "status=0 online=15 unit2147483647 a1", nullptr},
        {"Unit 3 alarms: \"SENSOR FAILURE\",\"BOGUS\",\"LOW TEMPERATURE\"", "status=0 online=15 unit3 a1",
         "Unit - unknown alarm"},
        {"Unit 3 alarms: \"sensor failure\"", "status=0 online=15", "Unit - unknown alarm"},
        {"Unit 3 alarms: \"SENSOR FAILURE \"", "status=0 online=15", "Unit - unknown alarm"},
        {"Unit 3 alarms: SENSOR FAILURE", "status=0 online=15", "Unit - no alarms"},
        {"Unit x alarms: \"SENSOR FAILURE\"", "status=0 online=15", "Unit - no number"},
        {"Unit3 alarms: \"SENSOR FAILURE\"", "status=0 online=15", "Unit - no number"},
        {"Unit 4294967296 alarms: \"SENSOR FAILURE\"", "status=0 online=15", "Unit - no number"},
        {"unit 3 alarms: \"SENSOR FAILURE\"", "status=0 online=15", nullptr},
        {"Hello Unit 3 alarms: \"SENSOR FAILURE\"", "status=0 online=15", nullptr},
        // unit trips lines
        {"Unit 3 trips: 0005", "status=0 online=15 unit3 t5", nullptr},
        {"Unit 3 trips: ff", "status=0 online=15 unit3 tff", nullptr},
        {"Unit 3 trips: 1A", "status=0 online=15 unit3 t1a", nullptr},
        {"Unit 3 trips:    8", "status=0 online=15 unit3 t8", nullptr},
        {"Unit 3 trips: 4 (HP)", "status=0 online=15 unit3 t4", nullptr},
        {"Unit 3 trips - status: 2", "status=0 online=15 unit3 t2", nullptr},
        {"Unit 3 trips: 10001", "status=0 online=15 unit3 t10001", nullptr},
        {"Unit 3 trips: FFFFFFFF", "status=0 online=15 unit3 tffffffff", nullptr},
        {"Unit -2147483648 trips: 1", "status=0 online=15 unit-2147483648 t1", nullptr},
        {"Unit 3 trips: 0", "status=0 online=15", nullptr},
        {"Unit 3 trips: 00000000", "status=0 online=15", nullptr},
        {"Unit 3 trips: 100000000", "status=0 online=15", "Unit trips - no trips"},
        {"Unit 3 trips: G1", "status=0 online=15", "Unit trips - no trips"},
        {"Unit 3 trips: ", "status=0 online=15", "Unit trips - no trips"},
        {"Unit 3 trips:5", "status=0 online=15", "Unit trips - bad format"},
        {"Unit 3 trips", "status=0 online=15", "Unit trips - bad format"},
        {"Unit x trips: 5", "status=0 online=15", "Unit - no number"},
        {"Unit 4294967296 trips: 1", "status=0 online=15", "Unit - no number"},
        {"unit 3 trips: 5", "status=0 online=15", nullptr},
        // a failing header keeps the attempt before it current
        {"*** Portix Error", "status=0 online=15", "Site - incomplete line"},
    };
    for (const auto& c : cases) {
        const std::string line = c.line;
        // The tested line is also the last of the log, so its effect must be there without a later
        // header to close the attempt.
        const TempLog log(kHeader + "\nOnline: 15\n" + line + "\n");
        PromptRecorder prompts;
        auto list = Parse(log.Path(), prompts);
        // ASSERT rather than EXPECT, because the lines below index site 0 and then attempt 0.
        ASSERT_EQ(list->Count(), 1) << line;
        const TAlSite* site = list->SiteAt(0);
        ASSERT_EQ(site->ConnCount(), 1) << line;
        EXPECT_EQ(Summary(*site), c.summary) << line;
        if (c.message) {
            EXPECT_EQ(prompts.prompts, (std::vector<Prompt>{ErrorPrompt(c.message, 3, line)})) << line;
        } else {
            // The streamed text is evaluated only when the check fails, and then there is a prompt
            // for front() to return; on a pass it is not called on the empty vector.
            EXPECT_TRUE(prompts.prompts.empty()) << line << ": " << prompts.prompts.front();
        }
    }
}

TEST(ParseLines, SecondOnlineLineReplacesTheFirst) {
    const TempLog log(kHeader + "\nOnline: 15\nOnline: 20\n");
    PromptRecorder prompts;
    auto list = Parse(log.Path(), prompts);
    EXPECT_EQ(list->SiteAt(0)->ConnAt(0).OnlineSecs, 20u);

    // A smaller second value tells replacing apart from keeping the larger one or adding the two.
    const TempLog zero(kHeader + "\nOnline: 15\nOnline: 0\n");
    list = Parse(zero.Path(), prompts);
    EXPECT_EQ(list->SiteAt(0)->ConnAt(0).OnlineSecs, 0u);
    // An attempt with no time online is no success, so once 0 has replaced 15 the site has no last
    // success left.
    EXPECT_EQ(list->SiteAt(0)->LastConnect, 0);
}

TEST(ParseLines, EventsOfOneTimeMergeWhereverTheyAppear) {
    // Alarms of one unit at one time join into one event: two on one line, and again from a later
    // attempt with the same time (a repeated header), also after events of later times and with
    // another site's lines between; an earlier time becomes an event of its own before the rest.
    const auto header = [](const char* time, const char* site) {
        return std::string("*** Polled 17/11/2006 ") + time + " Site: D:\\Logs\\" + site + "\\\n";
    };
    // Alpha's attempts come at 9, 10, 9 and 8 o'clock, with Beta's between. The second one at 9
    // must find the event of 09:00 behind that of 10:00, and the one at 8 must go in front, so
    // comparing with the newest event alone would not do.
    const std::string text =
        header("09:00:00", "Alpha") + "Unit 1 alarms: \"SENSOR FAILURE\",\"LOW TEMPERATURE\"\n" +
        header("10:00:00", "Alpha") + "Unit 1 alarms: \"FEED FAILURE\"\nUnit 2 trips: 0001\n" +
        header("09:00:00", "Beta") + "Unit 1 alarms: \"FEED FAILURE\"\n" + header("09:00:00", "Alpha") +
        "Unit 2 trips: 0002\nUnit 1 alarms: \"SYSTEM RESET\"\n" + header("08:00:00", "Alpha") +
        "Unit 1 alarms: \"SYSTEM RESET\"\n";
    TBrelLogParser parser(Locale::Default());
    TAlSiteList list;
    parser.ParseText(text, list);

    ASSERT_EQ(SiteNames(list), (std::vector<std::string>{"Alpha", "Beta"}));
    const TAlSite& alpha = *list.SiteAt(0);
    // Events merge by time but attempts do not: the repeated 09:00 header adds an attempt of its
    // own.
    ASSERT_EQ(alpha.ConnCount(), 4);
    // AppAlarmCode gives the bit itself rather than its index, so results can be joined with |
    // below.
    const auto bit = [](const char* name) { return static_cast<std::uint32_t>(AppAlarmCode(name)); };
    const TAlUnit* one = alpha.FindUnit(1);
    ASSERT_NE(one, nullptr);
    // The order is by time, not by reading: 08:00 comes last in the text and stands first here.
    EXPECT_EQ(Times(one->Alarms()),
              (std::vector<TDateTime>{At(2006, 11, 17, 8, 0, 0), At(2006, 11, 17, 9, 0, 0),
                                      At(2006, 11, 17, 10, 0, 0)}));
    // The 09:00 event holds both names from Alpha's first attempt and SYSTEM RESET from its third.
    EXPECT_EQ(Bits(one->Alarms()),
              (std::vector<std::uint32_t>{
                  bit("SYSTEM RESET"), bit("SENSOR FAILURE") | bit("LOW TEMPERATURE") | bit("SYSTEM RESET"),
                  bit("FEED FAILURE")}));
    const TAlUnit* two = alpha.FindUnit(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(Times(two->Trips()),
              (std::vector<TDateTime>{At(2006, 11, 17, 9, 0, 0), At(2006, 11, 17, 10, 0, 0)}));
    // Trips are put in time order too: 0x2 was read after 0x1 but belongs to 09:00, so it comes
    // first.
    EXPECT_EQ(Bits(two->Trips()), (std::vector<std::uint32_t>{0x2, 0x1}));
    // Beta uses the same unit number and time as Alpha, so events matched without regard to the
    // site would mix their bits here.
    EXPECT_EQ(Bits(list.SiteAt(1)->FindUnit(1)->Alarms()), (std::vector<std::uint32_t>{bit("FEED FAILURE")}));
}

TEST(ParseLines, SiteHeaderGivesNamePathAndTime) {
    struct Case {
        const char* line;
        const char* name;
        const char* path;
        TDateTime time;
    };
    // The name is the folder before the last backslash, so "site.log" and "extra" are no part of
    // it, while the path keeps the whole text, even a trailing blank. The two characters after the
    // Site mark are passed over whatever they are, so "=>" serves as well as a colon and blank.
    // Dates are day first: 1/2/2006 is 1 February. A date alone means midnight, and a time alone
    // gives just the fraction of a day.
    const Case cases[] = {
        {"*** Polled 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\", "Alpha", "D:\\Logs\\Alpha\\",
         At(2006, 11, 17, 9, 33, 49)},
        {"*** Polled 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\site.log", "Alpha",
         "D:\\Logs\\Alpha\\site.log", At(2006, 11, 17, 9, 33, 49)},
        {"*** Polled 17/11/2006 09:33:49 Site: Alpha\\", "Alpha", "Alpha\\", At(2006, 11, 17, 9, 33, 49)},
        {"*** Polled 17/11/2006 09:33:49 Site: Alpha\\extra", "Alpha", "Alpha\\extra",
         At(2006, 11, 17, 9, 33, 49)},
        {"*** Polled 17/11/2006 09:33:49 Site: \\\\depot\\share\\Gamma Yard\\", "Gamma Yard",
         "\\\\depot\\share\\Gamma Yard\\", At(2006, 11, 17, 9, 33, 49)},
        {"*** Polled 17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\ ", "Alpha", "D:\\Logs\\Alpha\\ ",
         At(2006, 11, 17, 9, 33, 49)},
        {"*** Polled 17/11/2006 09:33:49 Site=>D:\\X\\Delta\\", "Delta", "D:\\X\\Delta\\",
         At(2006, 11, 17, 9, 33, 49)},
        {"*** Site   17/11/2006 09:33:49 Site: D:\\Logs\\Alpha\\", "Alpha", "D:\\Logs\\Alpha\\",
         At(2006, 11, 17, 9, 33, 49)},
        {"*** Polled 17/11/2006 Site: D:\\Logs\\Alpha\\", "Alpha", "D:\\Logs\\Alpha\\", At(2006, 11, 17)},
        {"*** Polled 09:33:49 Site: D:\\Logs\\Alpha\\", "Alpha", "D:\\Logs\\Alpha\\",
         EncodeTime(9, 33, 49, 0)},
        {"*** Polled 1/2/2006 7:05:09 Site: D:\\Logs\\Alpha\\", "Alpha", "D:\\Logs\\Alpha\\",
         At(2006, 2, 1, 7, 5, 9)},
    };
    for (const auto& c : cases) {
        // The header is the whole log, so the site and its attempt must be in the list with no
        // further line to complete them.
        const TempLog log(std::string(c.line) + "\n");
        PromptRecorder prompts;
        auto list = Parse(log.Path(), prompts);
        EXPECT_TRUE(prompts.prompts.empty()) << c.line;
        ASSERT_EQ(list->Count(), 1) << c.line;
        const TAlSite* site = list->SiteAt(0);
        EXPECT_EQ(site->Name, c.name) << c.line;
        EXPECT_EQ(site->Path, c.path) << c.line;
        ASSERT_EQ(site->ConnCount(), 1) << c.line;
        // TDateTime counts in days, so 1e-9 is under a tenth of a millisecond: rounding passes, a
        // wrong second does not.
        EXPECT_NEAR(site->ConnAt(0).Time, c.time, 1e-9) << c.line;
        EXPECT_EQ(site->ConnAt(0).Status, 0u);
        EXPECT_EQ(site->ConnAt(0).OnlineSecs, 0u);
    }
}

// A site is matched by name, without regard to case or to the rest of the path, so NORTH under
// another drive is the known North. The spelling and path of the first header stay.
TEST(ParseLines, HeaderForAKnownSiteInOtherCaseAddsAnAttempt) {
    const TempLog log(
        "*** Polled 17/11/2006 09:00:00 Site: D:\\Logs\\North\\\n"
        "*** Polled 17/11/2006 10:00:00 Site: E:\\Else\\NORTH\\\n"
        "Online: 5\n");
    PromptRecorder prompts;
    auto list = Parse(log.Path(), prompts);
    ASSERT_EQ(list->Count(), 1);
    const TAlSite* north = list->SiteAt(0);
    EXPECT_EQ(north->Name, "North");
    EXPECT_EQ(north->Path, "D:\\Logs\\North\\");
    ASSERT_EQ(north->ConnCount(), 2);
    EXPECT_EQ(north->ConnAt(0).OnlineSecs, 0u);
    // The Online line goes to the attempt of the latest header, not to the first one of the site.
    EXPECT_EQ(north->ConnAt(1).OnlineSecs, 5u);
}

}  // namespace
}  // namespace kelvane
