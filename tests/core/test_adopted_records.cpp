// A load writes the long stretches of a site's records once, in the list's memory, and the site's
// lists adopt them there instead of copying them. Whatever is adopted, the model must be the one
// that copying every record gives: the same attempts, the same events merged by time, the same
// summaries, also when a log goes back in time or is added to a list that holds the same sites.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "log/LineHandler.h"
#include "log/LinePass.h"
#include "log/LineReader.h"
#include "model/AlSiteList.h"
#include "model/EventList.h"

namespace kelvane {
namespace {

using test::TempLog;

struct Event {
    double time;
    std::uint32_t bits;
};

std::vector<Event> Items(const EventList& list) {
    std::vector<Event> items;
    for (const TAlUnitAlarm& e : list.Items()) items.push_back(Event{e.Time, e.Bits});
    return items;
}

bool operator==(const Event& a, const Event& b) { return a.time == b.time && a.bits == b.bits; }

// Adopting a run of events gives the list AddAll gives: an event at the time of the newest joins it,
// events that go back in time merge into the events they meet, and a list that is out of order
// already takes them one by one.
TEST(AdoptedRecords, AnEventListAdoptsWhatAddAllWouldAdd) {
    struct Case {
        const char* name;
        std::vector<Event> held;   // added one by one first
        std::vector<Event> batch;  // then adopted, or added with AddAll
    };
    auto rising = [](double from, int count, std::uint32_t bits) {
        std::vector<Event> events;
        for (int k = 0; k < count; ++k) events.push_back(Event{from + k, bits});
        return events;
    };
    auto join = [](std::vector<Event> a, const std::vector<Event>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"into an empty list", {}, rising(10, 40, 1)},
        {"after the newest", rising(0, 5, 2), rising(10, 40, 1)},
        {"at the time of the newest", rising(0, 10, 2), rising(9, 40, 1)},
        {"too short to adopt", rising(0, 3, 2), rising(10, 5, 1)},
        {"back in time midway", rising(0, 50, 2), join(rising(60, 40, 1), rising(20, 40, 4))},
        {"all before the held", rising(100, 50, 2), rising(20, 40, 8)},
        {"held out of order", join(rising(50, 20, 2), rising(0, 20, 2)), rising(100, 40, 1)},
        {"equal times apart", rising(0, 3, 2),
         join(join(rising(10, 35, 1), {Event{5, 16}}), rising(10, 35, 32))},
    };
    for (const Case& c : cases) {
        ModelArena arena;
        EventList adopted(&arena);
        EventList added(&arena);
        for (const Event& e : c.held) {
            adopted.Add(e.bits, e.time);
            added.Add(e.bits, e.time);
        }
        auto* records = static_cast<TAlUnitAlarm*>(arena.Allocate(c.batch.size() * sizeof(TAlUnitAlarm)));
        std::vector<TAlUnitAlarm> copy;
        for (std::size_t k = 0; k < c.batch.size(); ++k) {
            records[k] = TAlUnitAlarm(c.batch[k].time, c.batch[k].bits);
            copy.push_back(records[k]);
        }
        adopted.AdoptAll(records, c.batch.size());
        added.AddAll(copy.data(), copy.size());
        EXPECT_EQ(Items(adopted), Items(added)) << c.name;
        // Events added after them find the newest where AddAll would: one at the time of an event
        // held merges into it, a later one is appended.
        const TAlUnitAlarm more[] = {TAlUnitAlarm(30, 256), TAlUnitAlarm(5000, 512)};
        adopted.AddAll(more, 2);
        added.AddAll(more, 2);
        EXPECT_EQ(Items(adopted), Items(added)) << c.name;
        // And after more events and a sort, summed up the same.
        for (EventList* list : {&adopted, &added}) {
            list->Add(64, 10.0);
            list->Add(128, 1000.0);
            list->Sort();
        }
        EXPECT_EQ(Items(adopted), Items(added)) << c.name;
        for (const auto& [from, to] : {std::pair{0.0, 2000.0}, std::pair{9.5, 40.0}, std::pair{60.0, 60.0}}) {
            EXPECT_EQ(adopted.BitsIn(from, to), added.BitsIn(from, to)) << c.name;
            EXPECT_EQ(adopted.TallyIn(from, to, 0xFF).events, added.TallyIn(from, to, 0xFF).events) << c.name;
        }
    }
}

// A log of a few sites polled often, so that each site has long stretches in every batch and part,
// with alarms and trips at most attempts; half way it goes back to its first days, and some headers
// come twice (their events merge), so adopted stretches meet records they must merge with.
std::string BusyLog(unsigned seed, int rounds) {
    std::mt19937 rng(seed);
    const char* const sites[] = {"Ashford", "Bury", "Crewe", "Dover"};
    const char* const alarms[] = {"\"SENSOR FAILURE\"", "\"LOW TEMPERATURE\"", "\"HIGH READING\""};
    std::string log;
    for (int r = 0; r < rounds; ++r) {
        const int minute = (r < rounds / 2 ? r : r - rounds / 2 + 7) * 3;
        for (int s = 0; s < 4; ++s) {
            char header[96];
            std::snprintf(header, sizeof header,
                          "*** [0001] %02d/11/2006 %02d:%02d:%02d Site: D:\\Logs\\%s\\\n", 1 + minute / 1440,
                          minute / 60 % 24, minute % 60, s, sites[s]);
            log += header;
            if (rng() % 3 != 0) {
                log += "Unit " + std::to_string(1 + rng() % 2) + " alarms: " + alarms[rng() % 3] + "\n";
            }
            if (rng() % 2 == 0) log += "Unit 1 trips: " + std::to_string(1 + rng() % 9) + "\n";
            if (rng() % 17 == 0) log += header;  // the same attempt again
            if (rng() % 11 == 0) log += "Portix Error: TAPI: Couldn't connect call\n";
            log += "Online: " + std::to_string(rng() % 400) + "\n";
        }
    }
    return log;
}

// Every record copied into the list: the lines read with no list's memory to write in.
std::string LoadCopying(const std::vector<std::string>& logs) {
    TAlSiteList sites;
    for (const std::string& text : logs) {
        LineHandler handler(Locale::Default());
        LineReader reader(text);
        ReadSettings settings;
        PassOptions options;
        RunLines(handler, reader, settings, options);
        handler.Records().TakeInto(sites);
    }
    sites.UpdateSummaries();
    return test::DumpModel(sites);
}

std::string LoadFiles(const std::vector<std::string>& paths, int threads, std::uint64_t chunkBytes) {
    TBrelLogParser parser(Locale::Default(), nullptr);
    parser.SetParallelism(threads, 1, chunkBytes);
    TAlSiteList sites;
    for (const std::string& path : paths) parser.ParseFile(path, sites);
    return test::DumpModel(sites);
}

TEST(AdoptedRecords, ALoadGivesTheModelThatCopyingGives) {
    for (unsigned seed : {1u, 2u}) {
        const std::string first = BusyLog(seed, 900);
        const std::string second = BusyLog(seed + 10, 400);
        const TempLog firstLog(first);
        const TempLog secondLog(second);
        const std::string copied = LoadCopying({first, second});
        for (int threads : {1, 2, 3}) {
            for (std::uint64_t chunk : {std::uint64_t{3000}, std::uint64_t{40000}, std::uint64_t{1} << 20}) {
                EXPECT_EQ(LoadFiles({firstLog.Path(), secondLog.Path()}, threads, chunk), copied)
                    << "seed " << seed << " threads " << threads << " chunk " << chunk;
            }
        }
    }
}

}  // namespace
}  // namespace kelvane
