// A list loaded on its own and then absorbed into another must equal loading both logs into one list:
// the window reads an added log into a fresh list so that a cancelled load leaves the shown one as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace kelvane::test {
namespace {

struct AbsorbCase {
    const char* name;
    std::vector<std::string> logs;  // the first is loaded into the target, each further one absorbed
};

// Overlapping sites with other letter case and paths, out-of-order attempts, equal-time events on
// both sides, units that exist on one side only, and sites new to the target.
const char* const kFirst =
    "*** [0001] 01/11/2006 10:00:00 Site: Alpha\\\n"
    "Unit 1 alarms: \"HIGH TEMPERATURE\"\n"
    "Online: 60\n"
    "*** [0002] 03/11/2006 10:00:00 Site: Beta\\\n"
    "Unit 2 trips: 0005\n"
    "Online: 30\n";
const char* const kSecond =
    "*** [0003] 02/11/2006 10:00:00 Site: ALPHA\\Other\\\n"
    "Unit 1 alarms: \"LOW TEMPERATURE\"\n"
    "Unit 3 alarms: \"SENSOR FAILURE\"\n"
    "Online: 90\n"
    "*** [0004] 01/11/2006 10:00:00 Site: alpha\\\n"
    "Unit 1 alarms: \"SENSOR FAILURE\"\n"
    "Online: 0\n"
    "*** [0005] 04/11/2006 12:00:00 Site: Gamma\\\n"
    "Online: 15\n";

std::string Loaded(const std::vector<std::string>& paths) {
    TAlSiteList list;
    for (const std::string& path : paths) TBrelLogParser().ParseFile(path, list);
    return DumpModel(list);
}

std::string Absorbed(const std::vector<std::string>& paths) {
    TAlSiteList list;
    TBrelLogParser().ParseFile(paths.front(), list);
    for (std::size_t i = 1; i < paths.size(); ++i) {
        TAlSiteList fresh;
        TBrelLogParser().ParseFile(paths[i], fresh);
        fresh.TakeInto(list);
        EXPECT_EQ(fresh.Count(), 0);
    }
    list.UpdateSummaries();
    return DumpModel(list);
}

TEST(Absorb, EqualsLoadingEveryLogIntoOneList) {
    TempLog first(kFirst);
    TempLog second(kSecond);
    TempLog empty("");
    const std::vector<AbsorbCase> cases = {
        {"overlapping sites", {first.Path(), second.Path()}},
        {"other way round", {second.Path(), first.Path()}},
        {"the same log twice", {first.Path(), first.Path()}},
        {"into an empty list", {empty.Path(), second.Path()}},
        {"an empty log", {first.Path(), empty.Path()}},
        {"fixtures", {FixturePath("merge_a.log"), FixturePath("merge_b.log"), FixturePath("basic.log")}},
    };
    for (const AbsorbCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Absorbed(c.logs), Loaded(c.logs));
    }
}

}  // namespace
}  // namespace kelvane::test
