// Bad input from files that change while they are read (growing, shrinking) and files of faulty
// lines only: what was read stays a consistent prefix, and every faulty line is prompted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BadInputSupport.h"
#include "TestSupport.h"
#include "log/BrelLogParser.h"
#include "model/AlSiteList.h"
#include "model/SiteTree.h"
#include "reports/ConnReport.h"
#include "reports/SiteReport.h"

namespace kelvane {
namespace {

using namespace std::string_literals;
using namespace bad_input_test;
using namespace test;

// ---------------------------------------------------------------------------------------------
// Files that change while they are read

// A log of attempts one minute apart, each at a site of its own number modulo 97 with 60 seconds
// online, written until it reaches the size; the last line has no newline.
std::string AttemptsLog(std::size_t size) {
    std::string text;
    char stamp[32];
    for (int i = 0; text.size() < size; ++i) {
        const int minutes = i % 60, hours = (i / 60) % 24, days = i / 1440;
        const int month = 1 + days / 28, day = 1 + days % 28;
        std::snprintf(stamp, sizeof stamp, "%02d/%02d/2006 %02d:%02d:00", day, month, hours, minutes);
        text += Header(stamp, "S" + std::to_string(i % 97)) + "\nOnline: 60\n";
    }
    text.pop_back();
    return text;
}

// A list that already holds a site of its own before the file is added to it.
void AddEarlierSite(TAlSiteList& sites) {
    TBrelLogParser(Locale::Default())
        .ParseText(Header("01/12/2005 08:00:00", "Earlier") + "\nOnline: 30\n", sites);
}

TEST(BadInputChangingFile, AGrowingFileIsReadUpToItsSizeAtOpening) {
    struct Case {
        const char* name;
        std::size_t size;  // of the log
        int threads;       // 1: one pass; 2: in parts of about 1 MiB, from 8 MiB on
    };
    const Case cases[] = {
        {"small", 4096, 1},
        {"several read blocks", 3u << 20, 1},
        {"in parts", 9u << 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last line reads "Online: 6"; the appended text would make it 60 and add a site.
        const std::string original = AttemptsLog(c.size) + "\nOnline: 6";
        const TempLog log(original);
        TAlSiteList expected;
        AddEarlierSite(expected);
        TBrelLogParser(Locale::Default()).ParseText(original, expected);

        TAlSiteList sites;
        AddEarlierSite(sites);
        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        parser.SetParallelism(c.threads, TBrelLogParser::kParallelMinBytes, 1u << 20);
        int reports = 0;
        parser.SetProgress([&](std::uint64_t, std::uint64_t) {
            // Every report appends, the first one before most of the file has been read.
            std::ofstream out(log.Path(), std::ios::binary | std::ios::app);
            out << "0\n" + Header("18/11/2006 10:00:00", "Appended") + "\nOnline: 99\n";
            out.close();
            EXPECT_TRUE(out) << "cannot append to " << log.Path();
            ++reports;
        });
        parser.ParseFile(log.Path(), sites);

        EXPECT_GE(reports, 1);
        EXPECT_TRUE(prompts.prompts.empty());
        EXPECT_EQ(sites.FindSite("Appended"), nullptr);
        EXPECT_TRUE(Dump(sites) == Dump(expected)) << "the load differs from the file as it was at opening";
        EXPECT_TRUE(HoldsInvariants(sites));
    }
}

// Every attempt of a list as time and site name, in time order.
std::vector<std::pair<TDateTime, std::string>> AttemptsByTime(const TAlSiteList& sites) {
    std::vector<std::pair<TDateTime, std::string>> attempts;
    for (int i = 0; i < sites.Count(); ++i) {
        for (const TAlConn& conn : sites.SiteAt(i)->Conns())
            attempts.emplace_back(conn.Time, sites.SiteAt(i)->Name);
    }
    std::sort(attempts.begin(), attempts.end());
    return attempts;
}

// Loads a log into a list that already holds a site, cutting the file to a share of its size at the
// first progress report that counts at least cutOnceRead bytes read. Success when that site is kept
// as it was and what came from the file is its first attempts in file order, whether the load ends
// with an error or not; only the very last attempt may come from a line cut short.
::testing::AssertionResult LoadWhileShrinking(const std::string& original, int threads,
                                              std::uint64_t cutOnceRead, double keep,
                                              std::size_t& attemptsRead, std::size_t& attemptsInFile) {
    const TempLog log(original);
    TAlSiteList whole;
    TBrelLogParser(Locale::Default()).ParseText(original, whole);
    const auto all = AttemptsByTime(whole);  // file order: the times ascend through the file
    attemptsInFile = all.size();

    TAlSiteList sites;
    AddEarlierSite(sites);
    TBrelLogParser parser(Locale::Default(), [](const std::string&, const std::string&) { return true; });
    parser.SetParallelism(threads);
    bool cut = false;
    parser.SetProgress([&](std::uint64_t done, std::uint64_t) {
        if (cut || done < cutOnceRead) return;
        cut = true;
        const auto size = static_cast<std::uintmax_t>(static_cast<double>(original.size()) * keep);
        std::error_code failed;
        std::filesystem::resize_file(log.Path(), size, failed);
        if (failed) ADD_FAILURE() << "cannot cut the log: " << failed.message();
    });
    std::string error;
    try {
        parser.ParseFile(log.Path(), sites);
    } catch (const Exception& e) {
        error = e.Message();
        if (error.empty()) return ::testing::AssertionFailure() << "an error without a message";
    }
    if (!cut) return ::testing::AssertionFailure() << "no progress was reported";

    const TAlSite* earlier = sites.FindSite("Earlier");
    if (!earlier || earlier->ConnCount() != 1 || earlier->ConnAt(0).OnlineSecs != 30u) {
        return ::testing::AssertionFailure() << "the site loaded before is gone or changed";
    }
    auto read = AttemptsByTime(sites);
    read.erase(read.begin());  // the earlier site's attempt comes first in time
    attemptsRead = read.size();
    if (read.size() > all.size()) return ::testing::AssertionFailure() << "more attempts than the file holds";
    std::size_t same = 0;
    while (same < read.size() && read[same] == all[same]) ++same;
    if (same + 1 < read.size()) {
        return ::testing::AssertionFailure()
               << "attempt " << same << " of the " << read.size() << " read (of " << all.size()
               << " in the file) is not the file's attempt " << same
               << " (not a prefix of the file): " << read[same].second << " at " << read[same].first
               << " instead of " << all[same].second << " at " << all[same].first << "; error: \"" << error
               << "\"";
    }
    return HoldsInvariants(sites);
}

TEST(BadInputChangingFile, AShrinkingFileKeepsWhatWasReadAsAConsistentPrefix) {
    struct Case {
        const char* name;
        std::size_t size;
        int threads;
        std::uint64_t cutOnceRead;
        int runs;
    };
    const Case cases[] = {
        {"small", 4096, 1, 0, 1},
        {"several read blocks", 3u << 20, 1, 0, 1},
        // Two parts read side by side, cut once both have begun. Which of them the cut reaches
        // first varies from run to run, so the load is repeated to meet the different orders.
        {"in parts", 24u << 20, 2, 2u << 20, 4},
    };
    for (const Case& c : cases) {
        const std::string original = AttemptsLog(c.size);
        for (const double keep : {0.0, 0.25}) {
            SCOPED_TRACE(std::string(c.name) + ", cut to " + std::to_string(keep));
            for (int run = 0; run < c.runs; ++run) {
                std::size_t attemptsRead = 0, attemptsInFile = 0;
                const ::testing::AssertionResult consistent = LoadWhileShrinking(
                    original, c.threads, c.cutOnceRead, keep, attemptsRead, attemptsInFile);
                if (!consistent) {
                    ADD_FAILURE() << "run " << run << ": " << consistent.message();
                    break;
                }
                if (c.size <= (1u << 20)) {
                    // Read whole before the first report: the cut comes too late to matter.
                    EXPECT_EQ(attemptsRead, attemptsInFile);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Files of faulty lines only

TEST(BadInputFaultyLines, EveryFaultyLineIsPromptedInLineOrderWithItsPhysicalNumber) {
    struct Case {
        const char* name;
        int headerEvery;  // a good site header every so many lines, 0 for none
        int threads;
    };
    const Case cases[] = {
        {"no site at all, one pass", 0, 1},
        {"no site at all, in parts", 0, 2},
        {"sites between long runs of faulty lines, one pass", 23456, 1},
        {"sites between long runs of faulty lines, in parts", 23456, 2},
    };
    const std::string faulty = "Unit x trips: 1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        std::vector<Prompt> expected;
        int lineNo = 0;
        for (int i = 0; i < 200000; ++i) {
            if (i % 1000 == 999) {
                text += "\n";  // an empty line counts all the same
                ++lineNo;
            }
            if (c.headerEvery > 0 && i % c.headerEvery == 0) {
                text += Header("17/11/2006 09:33:49", "Alpha") + "\n";
                ++lineNo;
            }
            text += faulty + "\n";
            expected.push_back(ErrorPrompt("Unit - no number", ++lineNo, faulty));
        }
        const TempLog log(text);
        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        parser.SetParallelism(c.threads, 1, 65536);
        TAlSiteList sites;
        parser.ParseFile(log.Path(), sites);

        EXPECT_TRUE(SamePrompts(prompts.prompts, expected));
        EXPECT_EQ(sites.Count(), c.headerEvery > 0 ? 1 : 0);
        EXPECT_TRUE(HoldsInvariants(sites));
    }
}

}  // namespace
}  // namespace kelvane
