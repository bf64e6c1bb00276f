// Bad input to the parser and the model: binary files and NUL bytes, endless lines, and paths that
// are no log files. Whatever the input, the model stays intact and every view of it can be built.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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
// Binary files and NUL bytes

// Random bytes of every value, newlines and NULs included.
std::string RandomBytes(unsigned seed, std::size_t size) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// Random bytes mixed with pieces of log lines, so that the line kinds are reached with junk around them.
std::string RandomLogPieces(unsigned seed, std::size_t size) {
    static const char* const kPieces[] = {
        "\n*** Polled 17/11/2006 09:33:49 Site: D:\\Logs\\",
        "\n*** Polled 31/02/2006 ",
        "\nUnit ",
        " alarms: \"",
        "SENSOR FAILURE\"",
        "\"HIGH READING\",",
        " trips: ",
        "FFFFFFFF",
        "\nOnline: ",
        "\nPortix Error: TAPI: ",
        "\\",
        ",",
        "\"",
        "\r\n",
        "\n",
        "-2147483648",
        "2147483647",
        "\t  ",
        "***",
        " Site",
    };
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size) {
        if (rng() % 3 == 0) {
            text += kPieces[rng() % std::size(kPieces)];
        } else {
            const std::size_t run = rng() % 40;
            for (std::size_t i = 0; i < run; ++i) text += static_cast<char>(rng() & 0xFF);
        }
    }
    return text;
}

TEST(BadInputBinary, RandomBytesLoadWithTheModelIntactAndTheSameInParts) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"random bytes", RandomBytes(7, 1u << 20)},
        {"random bytes and log pieces", RandomLogPieces(8, 1u << 20)},
        {"only NUL bytes", std::string(300000, '\0')},
        {"only carriage returns", std::string(300000, '\r')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempLog log(c.bytes);
        const Loaded single = LoadFile(log.Path(), 1);
        const Loaded parts = LoadFile(log.Path(), 2);
        EXPECT_EQ(parts.model, single.model);
        EXPECT_TRUE(SamePrompts(parts.prompts, single.prompts));
        // Prompts name physical lines, so they never go backwards.
        int last = 0;
        for (const Prompt& p : single.prompts) {
            const int lineNo = std::stoi(p.text.substr(5));
            EXPECT_GE(lineNo, last) << p;
            last = lineNo;
        }
    }
}

TEST(BadInputBinary, NulBytesStayInTheModelAndInThePrompts) {
    const std::string text = Header("17/11/2006 09:33:49", "Al\0pha"s) + "\n" +  // 1: a NUL in the name
                             "Unit 3 alarms: \"SENSOR\0FAILURE\"\n"s +           // 2
                             "Unit\0x trips: 1\n"s +       // 3: NUL where nothing is examined
                             "Online: 6\0\n"s +            // 4: does not convert, passed over
                             "\0Unit 4 trips: 1\n"s +      // 5: of no kind
                             "Unit 4 trips: 2\0junk\n"s +  // 6: the number ends at the NUL
                             Header("17/11\0/2006 10:00:00"s, "Beta") + "\n" +  // 7: a NUL in the date
                             "Online: 60\n";                                    // 8
    const std::vector<Prompt> expected{
        ErrorPrompt("Unit - unknown alarm", 2, "Unit 3 alarms: \"SENSOR\0FAILURE\""s),
        ErrorPrompt("Unit - no number", 3, "Unit\0x trips: 1"s),
        ErrorPrompt("'17/11\0/2006 10:00:00' is not a valid date and time"s, 7,
                    Header("17/11\0/2006 10:00:00"s, "Beta")),
    };
    const TempLog log(text);
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        parser.SetParallelism(threads, 1, 65536);
        TAlSiteList sites;
        parser.ParseFile(log.Path(), sites);

        EXPECT_EQ(prompts.prompts, expected);
        ASSERT_EQ(sites.Count(), 1);
        const TAlSite& site = *sites.SiteAt(0);
        EXPECT_EQ(site.Name, "Al\0pha"s);
        EXPECT_EQ(site.Path, "D:\\Logs\\Al\0pha\\"s);
        EXPECT_EQ(sites.FindSite("AL\0PHA"s), &site);
        EXPECT_EQ(sites.FindSite("Al"), nullptr);
        ASSERT_EQ(site.ConnCount(), 1);
        EXPECT_EQ(site.ConnAt(0).OnlineSecs, 60u);  // the failed header's lines stay with Alpha's attempt
        ASSERT_EQ(site.UnitCount(), 1);
        EXPECT_EQ(site.UnitAt(0)->Number, 4);
        ASSERT_EQ(site.UnitAt(0)->Trips().Count(), 1);
        EXPECT_EQ(site.UnitAt(0)->Trips().At(0).Bits, 2u);
    }
}

// ---------------------------------------------------------------------------------------------
// Over-long lines

TEST(BadInputLongLines, OnlyTheFirst119CharactersFormTheLineAndLineNumbersStayPhysical) {
    // Each long line is a faulty unit line followed by a short faulty line; the tails hide a site
    // header and a carriage return that must never be read as lines of their own.
    const std::size_t lengths[] = {118, 119, 120, 121, (1u << 20) - 1, (1u << 20) + 1, 5u << 20};
    const std::string tail = "\r*** Polled 18/11/2006 10:00:00 Site: D:\\Logs\\Ghost\\";
    std::string text = kAlphaHeader + "\n";
    std::vector<Prompt> expected;
    int lineNo = 1;
    for (std::size_t length : lengths) {
        std::string line = "Unit x alarms: \"";
        while (line.size() + tail.size() < length) line += static_cast<char>('a' + line.size() % 26);
        line += tail;
        line.resize(length, 'z');
        text += line + "\n";
        expected.push_back(ErrorPrompt("Unit - no number", ++lineNo, line.substr(0, 119)));
        text += "\n  \nUnit y trips: 1\n";
        lineNo += 2;
        expected.push_back(ErrorPrompt("Unit - no number", ++lineNo, "Unit y trips: 1"));
    }
    // A long site header: its first 119 characters name the site; the rest plays no part.
    text += Header("17/11/2006 10:00:00", "Beta") + std::string(3u << 20, 'q') + "\nOnline: 60\n";
    lineNo += 2;
    text += "Unit z trips: 1";  // the last line, without a newline
    expected.push_back(ErrorPrompt("Unit - no number", ++lineNo, "Unit z trips: 1"));

    const TempLog log(text);
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        parser.SetParallelism(threads, 1, 65536);
        TAlSiteList sites;
        parser.ParseFile(log.Path(), sites);

        EXPECT_TRUE(SamePrompts(prompts.prompts, expected));
        ASSERT_EQ(sites.Count(), 2);
        EXPECT_EQ(sites.SiteAt(0)->Name, "Alpha");
        const TAlSite& beta = *sites.SiteAt(1);
        EXPECT_EQ(beta.Name, "Beta");
        const std::string header = Header("17/11/2006 10:00:00", "Beta");
        EXPECT_EQ(beta.Path, "D:\\Logs\\Beta\\" + std::string(119 - header.size(), 'q'));
        ASSERT_EQ(beta.ConnCount(), 1);
        EXPECT_EQ(beta.ConnAt(0).OnlineSecs, 60u);
        EXPECT_EQ(sites.FindSite("Ghost"), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Paths that are no log files

TEST(BadInputPaths, FoldersDevicesAndMissingFilesAreRefusedAndTheListKept) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kelvane_bad_input_folder_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const TempLog regular(kAlphaHeader + "\n");
    const std::string paths[] = {
        folder.string(),
        folder.string() + "/",
        "/dev/zero",
        (folder / "no-such.log").string(),
        regular.Path() + "/",            // a file named as a folder
        regular.Path() + "/inside.log",  // a file inside a file
        "",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TAlSiteList sites;
        TBrelLogParser first(Locale::Default());
        first.ParseText(Header("01/11/2006 08:00:00", "North") + "\nOnline: 60\nUnit 2 trips: 3\n" +
                            Header("02/11/2006 08:00:00", "South") + "\n",
                        sites);
        sites.SetFilter(DateFilter{At(2006, 11, 1), At(2006, 11, 30), 3});
        const std::string before = Dump(sites);

        PromptRecorder prompts;
        TBrelLogParser parser(Locale::Default(), prompts.Callback());
        EXPECT_TRUE(ThrowsMessage([&] { parser.ParseFile(path, sites); }, "Error opening file: " + path));
        EXPECT_THROW(TBrelLogParser(Locale::Default()).ParseFile(path, sites), FileOpenError);
        EXPECT_TRUE(ThrowsMessage([&] { TBrelLogParser(Locale::Default()).ParseFile(path); },
                                  "Error opening file: " + path));
        EXPECT_EQ(Dump(sites), before);
        EXPECT_EQ(sites.Filter().days, 3);
        EXPECT_TRUE(prompts.prompts.empty());
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kelvane
