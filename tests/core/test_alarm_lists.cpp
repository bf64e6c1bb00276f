// The code lists of unit alarm lines: what each list says (whole names found at once, starts of
// names, empty items, doubled quotes, unknown names after known ones), and a log's repeated alarm
// lines, which record and fault as each would on its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "TestSupport.h"
#include "log/AlarmList.h"
#include "log/BrelLogParser.h"
#include "log/LineHandler.h"
#include "model/AlSiteList.h"
#include "model/Alarmconsts.h"

namespace kelvane {
namespace {

using namespace test;
using namespace parser_test;

std::uint32_t Bit(const char* name) { return static_cast<std::uint32_t>(AppAlarmCode(name)); }

// A list longer than a log line may be: every known name, then an unknown one, then a known one.
std::string LongList() {
    std::string list;
    for (int i = 0; i < 16; ++i) list += "\"" + AppAlarmStr(i, CodeText::Long) + "\",";
    list += "\"SENSOR FAILURES\",\"LOW TEMPERATURE\"";
    return list;
}

struct ListCase {
    std::string list;
    AlarmListCodes codes;
};

// Lists with what they say; several share their start and differ only after it, or only in their
// last byte; a whole name written in lower case, with a blank or a byte more is no name.
std::vector<ListCase> ListCases() {
    return {
        {"\"SENSOR FAILURE\"", {Bit("SENSOR FAILURE"), false}},
        {"\"SENSOR FAILURE\",\"LOW TEMPERATURE\"", {Bit("SENSOR FAILURE") | Bit("LOW TEMPERATURE"), false}},
        {"\"SENSOR FAILURE\",\"BOGUS\",\"LOW TEMPERATURE\"", {Bit("SENSOR FAILURE"), true}},
        {"\"SENSOR FAILURE\",", {Bit("SENSOR FAILURE") | 0x0080, false}},
        {"\"SENSOR FAILURE\" ", {Bit("SENSOR FAILURE"), false}},
        {"\"SENSOR FAILURE\", , \"LOW TEMPERATURE\"",
         {Bit("SENSOR FAILURE") | 0x0080 | Bit("LOW TEMPERATURE"), false}},
        {"\"SENSOR FAILURE \"", {0, true}},
        {"\"SENSOR FAILURX\"", {0, true}},
        {"\"SENSOR\"", {Bit("SENSOR FAILURE"), false}},
        {"\"SENSOR V\"", {Bit("SENSOR VARIANCE"), false}},
        {"\"S\"", {Bit("SENSOR FAILURE"), false}},
        {"\"\"", {0x0080, false}},
        {"\"", {0x0080, false}},
        {"\"\",\"\"", {0x0080, false}},
        {"\"LOW TEMPERATURE\"", {Bit("LOW TEMPERATURE"), false}},
        {"\"LOW READING\"", {Bit("LOW TEMPERATURE"), false}},
        {"\"LOW TEMPERATURES\"", {0, true}},
        {"\"BATTERY LOW", {Bit("BATTERY LOW"), false}},
        {"\"SYSTEM\",\"OUTPUT\"", {Bit("SYSTEM ERROR") | Bit("OUTPUT FAILURE"), false}},
        {"\"sensor failure\"", {0, true}},
        // doubled quotes: one quote in the item, which then names no alarm
        {"\"SENSOR \"\"FAILURE\"\"\"", {0, true}},
        {"\"SENSOR FAILURE\",\"A\"\"B\",\"LOW TEMPERATURE\"", {Bit("SENSOR FAILURE"), true}},
        {"\"A\"\"B\",\"SENSOR FAILURE\"", {0, true}},
        {"\"SENSOR FAILURE\"\"\"", {0, true}},
        {"\"SENSOR FAILURE\" \"MAINS FAILURE\"", {Bit("SENSOR FAILURE") | Bit("MAINS FAILURE"), false}},
        {"\"SENSOR FAILURE\",MAINS", {Bit("SENSOR FAILURE") | Bit("MAINS FAILURE"), false}},
        {LongList(), {0xFFFF, true}},
    };
}

TEST(AlarmList, EachListSaysWhatItsItemsName) {
    for (const auto& c : ListCases()) EXPECT_EQ(ReadAlarmList(c.list), c.codes) << c.list;
}

TEST(AlarmList, RepeatedAlarmLinesRecordAndFaultAsEachWouldAlone) {
    // Each line follows a header of its own second, so each records an event of its own.
    struct Case {
        std::string line;
        std::int32_t unit;
        std::uint32_t bits;   // 0: nothing recorded
        const char* message;  // null: no prompt
    };
    const std::uint32_t sensor = Bit("SENSOR FAILURE");
    const Case cases[] = {
        {"Unit 1 alarms: \"SENSOR FAILURE\"", 1, sensor, nullptr},
        {"Unit 1 alarms: \"SENSOR FAILURE\"", 1, sensor, nullptr},
        {"Unit 2 alarms: \"SENSOR FAILURE\"", 2, sensor, nullptr},
        {"Unit 1 alarms: \"SENSOR FAILURE\",\"BOGUS\"", 1, sensor, "Unit - unknown alarm"},
        {"Unit 1 alarms: \"SENSOR FAILURE\",\"BOGUS\"", 1, sensor, "Unit - unknown alarm"},
        {"Unit 2 alarms: \"SENSOR FAILURE\",\"BOGUS\"", 2, sensor, "Unit - unknown alarm"},
        {"Unit 1 alarms: \"SENSOR FAILURE\",", 1, sensor | 0x0080, nullptr},
        {"Unit 1 alarms: \"SENSOR FAILURE\",\"LOW TEMPERATURE\"", 1, sensor | Bit("LOW TEMPERATURE"),
         nullptr},
        {"Unit 1 alarms: x \"SENSOR FAILURE\"", 1, sensor, nullptr},
        {"Unit 1 alarms: \"BOGUS\"", 1, 0, "Unit - unknown alarm"},
        {"Unit 1 alarms: \"BOGUS\"", 1, 0, "Unit - unknown alarm"},
        {"Unit 1 alarms: \"A\"\"B\",\"SENSOR FAILURE\"", 1, 0, "Unit - unknown alarm"},
        {"Unit 1 alarms: \"A\"\"B\",\"SENSOR FAILURE\"", 1, 0, "Unit - unknown alarm"},
        {"Unit 1 alarms: \"\"", 1, 0x0080, nullptr},
        {"Unit 1 alarms: \"\"", 1, 0x0080, nullptr},
        {"Unit 1 alarms: \"SENSOR FAILURE\"", 1, sensor, nullptr},
    };
    std::string text;
    std::map<std::int32_t, std::vector<std::uint32_t>> expected;
    std::vector<Prompt> expectedPrompts;
    int lineNo = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        text += "*** Polled 17/11/2006 09:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                " Site: D:\\Logs\\Alpha\\\n" + c.line + "\n";
        lineNo += 2;
        if (c.bits != 0) expected[c.unit].push_back(c.bits);
        if (c.message) expectedPrompts.push_back(ErrorPrompt(c.message, lineNo, c.line));
    }
    PromptRecorder prompts;
    TBrelLogParser parser(Locale::Default(), prompts.Callback());
    TAlSiteList list;
    parser.ParseText(text, list);

    ASSERT_EQ(list.Count(), 1);
    const TAlSite& site = *list.SiteAt(0);
    for (const auto& [unit, bits] : expected) {
        const TAlUnit* u = site.FindUnit(unit);
        ASSERT_NE(u, nullptr) << unit;
        EXPECT_EQ(Bits(u->Alarms()), bits) << "unit " << unit;
    }
    EXPECT_EQ(prompts.prompts, expectedPrompts);
}

TEST(AlarmList, AnOverlongLineGivenTwiceRecordsAndFaultsBothTimes) {
    // Longer than the line reader lets a line be, so given to the handler directly.
    const std::string line = "Unit 4 alarms: " + LongList();
    LineHandler handler(Locale::Default());
    for (const char* time : {"09:00:00", "09:00:01"}) {
        handler.Handle(std::string("*** Polled 17/11/2006 ") + time + " Site: D:\\Logs\\Alpha\\");
        try {
            handler.Handle(line);
            ADD_FAILURE() << "no fault at " << time;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Unit - unknown alarm");
        }
    }
    TAlSiteList list;
    handler.Records().TakeInto(list);
    list.UpdateSummaries();
    ASSERT_EQ(list.Count(), 1);
    const TAlUnit* unit = list.SiteAt(0)->FindUnit(4);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Bits(unit->Alarms()), (std::vector<std::uint32_t>{0xFFFF, 0xFFFF}));
}

}  // namespace
}  // namespace kelvane
