// The log parser on large logs: lines, CR LF pairs and over-long lines cut between read blocks,
// and records carried from one batch to the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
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
// Read blocks and batches

// What the large log holds for one site.
struct Tally {
    int conns = 0;
    int failed = 0;
    std::uint64_t online = 0;
    int alarmEvents = 0;
    int tripEvents = 0;
};

// The large log, what it holds per site, the prompts it must give, and the last offset that a CR LF
// pair straddles.
struct BlockLog {
    std::string text;
    std::map<std::string, Tally> tally;
    std::vector<Prompt> expected;
    std::size_t lastSplit = 0;
};

// A log of a few megabytes with CR LF line ends. Filler lines are sized so that a CR LF pair
// straddles every power-of-two offset and a few round ones: wherever the file is cut into
// reads, lines, CR LF pairs and the skipped rests of over-long lines get split between two.
BlockLog LogAcrossReadBlocks() {
    std::vector<std::size_t> splits = {10000, 64000, 100000, 1000000};
    for (int k = 9; k <= 23; ++k) splits.push_back(std::size_t{1} << k);
    std::sort(splits.begin(), splits.end());

    const char* const names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"};
    BlockLog made;
    std::string& text = made.text;
    std::map<std::string, Tally>& tally = made.tally;
    std::vector<Prompt>& expected = made.expected;
    int lineNo = 0;
    auto addLine = [&](const std::string& line) {
        text += line;
        text += "\r\n";
        ++lineNo;
    };

    std::size_t next = 0;
    for (int r = 0; next < splits.size(); ++r) {
        const std::size_t distance = splits[next] - 1 - text.size();
        if (distance < 1000) {
            addLine("filler " + std::string(distance - 7, 'f'));
            ++next;
        }
        const std::string name = names[r % 7];
        Tally& t = tally[name];
        const CivilDate day = DecodeDate(EncodeDate(2006, 1, 1) + r / 1440);
        char header[120];
        std::snprintf(header, sizeof header, "*** Polled %02d/%02d/%04d %02d:%02d:00 Site: D:\\Logs\\%s\\",
                      day.day, day.month, day.year, (r % 1440) / 60, r % 60, name.c_str());
        addLine(header);
        ++t.conns;
        if (r % 5 == 0) {
            addLine("Portix Error: TAPI: Couldn't connect call");
            ++t.failed;
        }
        const int online = r % 1000 + 1;
        addLine("Online: " + std::to_string(online));
        t.online += static_cast<std::uint64_t>(online);
        addLine("Unit " + std::to_string(r % 4) + " alarms: \"SENSOR FAILURE\",\"LOW TEMPERATURE\"");
        ++t.alarmEvents;
        if (r % 3 == 0) {
            addLine("Unit 9 trips: 0003");
            ++t.tripEvents;
        }
        if (r % 13 == 0) addLine(std::string(120, 'c') + "Unit 8 trips: 0001" + std::string(162, 'c'));
        if (r % 97 == 0) {
            addLine("Unit 1 trips 9");
            expected.push_back(ErrorPrompt("Unit trips - bad format", lineNo, "Unit 1 trips 9"));
        }
    }
    made.lastSplit = splits.back();
    return made;
}

TEST(ParseFile, LargeLogAcrossReadBlocks) {
    const BlockLog made = LogAcrossReadBlocks();
    std::map<std::string, Tally> tally = made.tally;
    const std::vector<Prompt>& expected = made.expected;
    ASSERT_EQ(made.text.compare(made.lastSplit - 1, 2, "\r\n"), 0);

    const TempLog log(made.text);
    PromptRecorder prompts;
    auto list = Parse(log.Path(), prompts);
    EXPECT_EQ(prompts.prompts.size(), expected.size());
    EXPECT_TRUE(prompts.prompts == expected);

    ASSERT_EQ(list->Count(), 7);
    for (int i = 0; i < list->Count(); ++i) {
        const TAlSite* site = list->SiteAt(i);
        const Tally& t = tally[site->Name];
        EXPECT_EQ(site->Path, "D:\\Logs\\" + site->Name + "\\");
        ASSERT_EQ(site->ConnCount(), t.conns) << site->Name;
        int failed = 0;
        std::uint64_t online = 0;
        for (int c = 0; c < site->ConnCount(); ++c) {
            failed += site->ConnAt(c).IsSuccessful() ? 0 : 1;
            online += site->ConnAt(c).OnlineSecs;
            if (c > 0) {
                EXPECT_LT(site->ConnAt(c - 1).Time, site->ConnAt(c).Time) << site->Name;
            }
        }
        EXPECT_EQ(failed, t.failed) << site->Name;
        EXPECT_EQ(online, t.online) << site->Name;
        int alarmEvents = 0;
        for (int u = 0; u < site->UnitCount(); ++u) alarmEvents += site->UnitAt(u)->AlarmCount();
        EXPECT_EQ(alarmEvents, t.alarmEvents) << site->Name;
        const TAlUnit* nine = site->FindUnit(9);
        ASSERT_NE(nine, nullptr) << site->Name;
        EXPECT_EQ(nine->Trips().Count(), t.tripEvents) << site->Name;
        EXPECT_EQ(site->FindUnit(8), nullptr) << site->Name;
    }
}

const char* const kCarryNames[] = {"Alpha", "Bravo", "Charlie"};

// An event of a unit of a site at a time.
struct Key {
    std::string site;
    int unit;
    TDateTime time;
    bool operator<(const Key& o) const {
        return std::tie(site, unit, time) < std::tie(o.site, o.unit, o.time);
    }
    bool operator==(const Key& o) const {
        return std::tie(site, unit, time) == std::tie(o.site, o.unit, o.time);
    }
};

// The log of repeated attempts, the events and attempts it holds per site, and the prompts it must give.
struct CarryLog {
    std::string text;
    std::map<Key, std::uint32_t> events;
    std::map<std::string, std::pair<int, std::uint64_t>> conns;  // attempts and seconds online
    std::vector<Prompt> expected;
};

// Lines are recorded in batches that reach the list at good site headers. Here every attempt
// could end a batch: attempts repeat each site's times 60,000 attempts later (their events
// must merge with the earlier ones), the later headers spell the names differently with
// other paths (the first stay), and each attempt is followed by a faulty header and then an
// online line, which still belongs to the attempt before the faulty header.
CarryLog LogOfRepeatedAttempts() {
    const char* const* names = kCarryNames;
    const int kAttempts = 140000;
    const int kRepeat = 60000;
    CarryLog made;
    std::string& text = made.text;
    int lineNo = 0;
    auto addLine = [&](const std::string& line) {
        text += line;
        text += '\n';
        ++lineNo;
    };
    for (int i = 0; i < kAttempts; ++i) {
        const std::string name = names[i % 3];
        const int minute = i % kRepeat;
        const TDateTime time =
            EncodeDate(2006, 1, 1) + minute / 1440 + EncodeTime(minute % 1440 / 60, minute % 60, 0, 0);
        const CivilDate day = DecodeDate(time);
        const std::string spelled = i < 3 ? name : (i % 2 ? ToUpper(name) : name);
        char header[120];
        std::snprintf(header, sizeof header, "*** Polled %02d/%02d/%04d %02d:%02d:00 Site: %s\\%s\\", day.day,
                      day.month, day.year, minute % 1440 / 60, minute % 60, i < 3 ? "D:\\Logs" : "E:\\Moved",
                      spelled.c_str());
        addLine(header);
        int online = i % 500 + 1;
        addLine("Online: " + std::to_string(online));
        const char* alarm = i < kRepeat ? "SENSOR FAILURE" : "LOW TEMPERATURE";
        addLine("Unit " + std::to_string(i % 4) + " alarms: \"" + alarm + "\"");
        made.events[Key{name, i % 4, time}] |= static_cast<std::uint32_t>(AppAlarmCode(alarm));
        addLine("*** Polled 99/99/2006 00:00:00 Site: D:\\Logs\\Zulu\\");
        made.expected.push_back(ErrorPrompt("'99/99/2006 00:00:00' is not a valid date and time", lineNo,
                                            "*** Polled 99/99/2006 00:00:00 Site: D:\\Logs\\Zulu\\"));
        online = i % 7 + 1;
        addLine("Online: " + std::to_string(online));
        ++made.conns[name].first;
        made.conns[name].second += static_cast<std::uint64_t>(online);
    }
    return made;
}

TEST(ParseFile, RecordsCarryOverFromBatchToBatch) {
    const CarryLog made = LogOfRepeatedAttempts();
    const char* const* names = kCarryNames;
    const std::string& text = made.text;
    const std::map<Key, std::uint32_t>& events = made.events;
    std::map<std::string, std::pair<int, std::uint64_t>> conns = made.conns;
    const std::vector<Prompt>& expected = made.expected;

    auto check = [&](const TAlSiteList& list, const PromptRecorder& prompts, const char* how) {
        EXPECT_TRUE(prompts.prompts == expected) << how;
        ASSERT_EQ(list.Count(), 3) << how;
        for (int s = 0; s < 3; ++s) {
            const TAlSite& site = *list.SiteAt(s);
            EXPECT_EQ(site.Name, names[s]) << how;
            EXPECT_EQ(site.Path, std::string("D:\\Logs\\") + names[s] + "\\") << how;
            EXPECT_EQ(site.ConnCount(), conns[site.Name].first) << how << " " << site.Name;
            std::uint64_t online = 0;
            for (const TAlConn& c : site.Conns()) online += c.OnlineSecs;
            EXPECT_EQ(online, conns[site.Name].second) << how << " " << site.Name;
            std::map<Key, std::uint32_t> got;
            for (int u = 0; u < site.UnitCount(); ++u) {
                for (const TAlUnitAlarm& e : site.UnitAt(u)->Alarms().Items()) {
                    EXPECT_EQ(got.count(Key{site.Name, site.UnitAt(u)->Number, e.Time}), 0u) << how;
                    got[Key{site.Name, site.UnitAt(u)->Number, e.Time}] = e.Bits;
                }
            }
            std::map<Key, std::uint32_t> want;
            for (const auto& [key, bits] : events) {
                if (key.site == site.Name) want[key] = bits;
            }
            EXPECT_TRUE(got == want) << how << " " << site.Name << ": " << got.size() << " events, "
                                     << want.size() << " expected";
        }
    };

    {
        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        TAlSiteList list;
        parser.ParseText(text, list);
        check(list, prompts, "one pass");
    }
    {
        const TempLog log(text);
        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        parser.SetParallelism(2, 1, 1u << 20);
        TAlSiteList list;
        parser.ParseFile(log.Path(), list);
        check(list, prompts, "in parts");
    }
}

// Events go to their own unit and kind whatever the mix: many units a site, alarms and trips of one
// unit, several lines of one unit and kind in one attempt (their codes joining one event), and
// attempts of a site at the same time (whose events merge). The reference is the same lines handed
// to the list one by one.
TEST(ParseFile, EventsOfManyUnitsGoToTheirUnitsAndKinds) {
    std::mt19937 rng(20061117);
    const char* const names[] = {"Ashford", "Bury", "Crewe"};
    const char* const alarms[] = {"SENSOR FAILURE", "LOW TEMPERATURE", "NO SENSORS", "BATTERY LOW"};
    std::string text;
    TAlSiteList want;
    for (int a = 0; a < 30000; ++a) {
        const char* name = names[rng() % 3];
        const int minute = static_cast<int>(rng() % 2000);  // times repeat
        const TDateTime time =
            EncodeDate(2006, 11, 1) + minute / 1440 + EncodeTime(minute % 1440 / 60, minute % 60, 0, 0);
        const CivilDate day = DecodeDate(time);
        char header[120];
        std::snprintf(header, sizeof header, "*** Polled %02d/%02d/%04d %02d:%02d:00 Site: D:\\Logs\\%s\\\n",
                      day.day, day.month, day.year, minute % 1440 / 60, minute % 60, name);
        text += header;
        TAlSite* site = want.AddSite(name, std::string("D:\\Logs\\") + name + "\\");
        site->AddConn(TAlConn(time));
        for (int l = static_cast<int>(rng() % 5); l > 0; --l) {
            const auto unit = static_cast<std::int32_t>(rng() % 12);
            if (rng() % 2) {
                const char* alarm = alarms[rng() % 4];
                text += "Unit " + std::to_string(unit) + " alarms: \"" + alarm + "\"\n";
                site->AddUnitAlarm(unit, static_cast<std::uint32_t>(AppAlarmCode(alarm)), time);
            } else {
                const std::uint32_t bits = 1u << (rng() % 16);
                char line[64];
                std::snprintf(line, sizeof line, "Unit %d trips: %04X\n", unit, bits);
                text += line;
                site->AddUnitTrip(unit, bits, time);
            }
        }
    }
    want.UpdateSummaries();
    const std::string expected = DumpModel(want);

    TAlSiteList onePass;
    TBrelLogParser(Locale::Default()).ParseText(text, onePass);
    EXPECT_EQ(DumpModel(onePass), expected);

    const TempLog log(text);
    TBrelLogParser parser(Locale::Default());
    parser.SetParallelism(2, 1, 16u << 10);
    TAlSiteList inParts;
    parser.ParseFile(log.Path(), inParts);
    EXPECT_EQ(DumpModel(inParts), expected);
}

}  // namespace
}  // namespace kelvane
