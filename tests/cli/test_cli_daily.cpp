// kelvane-report daily end to end: the daily figures of the sample log and of a log with faulty
// lines, byte for byte against golden files, in both separator modes and with and without the
// header block and headings; the options that do not apply to it are usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliSupport.h"

namespace {

using namespace kelvane::cli_test;

class DailyCli : public CliTest {};

// The golden files were checked by hand against the logs: daily_faulty.log has a day without
// attempts (6 November), two attempts of one site on one day, a unit reporting the same alarm twice
// on one day, a link error that does not spoil a connection and one that does, a site that first
// appears at the period's closing instant (9 November 00:00, counted for 8 November) and one
// attempt before and one after the period.
struct GoldenCase {
    const char* log;
    std::vector<std::string> options;
    const char* expected;
    std::string prompts;  // what standard error shows
};

const std::string kFaultyPrompts =
    "BrelLogParser Error: Unit - no number\nLine 9: \"Unit x alarms: \"SENSOR FAILURE\"\"\n"
    "BrelLogParser Error: Unit - unknown alarm\nLine 11: \"Unit 2 alarms: \"WARM BEER\"\"\n"
    "BrelLogParser Error: '31/11/2006 12:00:00' is not a valid date and time\n"
    "Line 24: \"*** [0008] 31/11/2006 12:00:00 Site: D:\\Logs\\North\\\"\n";

const GoldenCase kGolden[] = {
    {"../../examples/sample.log",
     {"--start", "2006-11-01", "--end", "2006-11-30", "--days", "0"},
     "daily_sample.expected",
     ""},
    {"daily_faulty.log",
     {"--start", "2006-11-05", "--end", "2006-11-08", "--days", "0"},
     "daily_faulty.expected",
     kFaultyPrompts},
    // Days 1: each site only from a day before its last connection, which for West is cut at the
    // period's end.
    {"daily_faulty.log",
     {"--start", "2006-11-05", "--end", "2006-11-08", "--days", "1", "--tab", "--no-filter-dates"},
     "daily_faulty_days_tab.expected",
     kFaultyPrompts},
};

TEST_F(DailyCli, DailyFiguresMatchTheGoldenFiles) {
    for (const GoldenCase& c : kGolden) {
        std::vector<std::string> args{"daily", "--locale", "en_GB", "--today", "2006-12-01"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(FixtureFile(c.log));
        const ProcessResult run = Exec(args);
        EXPECT_EQ(run.status, 0) << c.expected;
        EXPECT_EQ(run.err, c.prompts) << c.expected;
        EXPECT_EQ(run.out, ReadAll(FixtureFile(c.expected))) << c.expected;

        // To a file, the same bytes.
        args.insert(args.begin() + 1, {"-o", PathOf("daily.csv")});
        EXPECT_EQ(Exec(args).status, 0) << c.expected;
        EXPECT_EQ(ReadAll(PathOf("daily.csv")), ReadAll(FixtureFile(c.expected))) << c.expected;
    }
}

TEST_F(DailyCli, HeaderBlockAndHeadingsCanBeLeftOut) {
    const std::vector<std::string> period{"--locale", "en_GB",      "--start", "2006-11-05",
                                          "--end",    "2006-11-06", "--days",  "0"};
    struct Case {
        std::vector<std::string> options;
        std::string firstLine;
        std::size_t lines;
    };
    const Case cases[] = {
        {{}, "Report,", 5 + 1 + 2},
        {{"--no-filter-dates"}, "Date,\"Sites Polled\",\"Sites Connected\",Conns,Failed,Mins,Sensor,", 1 + 2},
        {{"--no-filter-dates", "--no-headings"}, "05/11/2006,2,2,2,1,2.00,0,0,1,2,", 2},
        {{"--no-filter-dates", "--no-headings", "--tab"}, "05/11/2006\t2\t2\t2\t1\t2.00\t0\t0\t1\t2\t", 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"daily"};
        args.insert(args.end(), period.begin(), period.end());
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(FixtureFile("daily_faulty.log"));
        const ProcessResult run = Exec(args);
        EXPECT_EQ(run.status, 0) << c.firstLine;
        EXPECT_EQ(run.out.rfind(c.firstLine, 0), 0u) << run.out;
        std::size_t lines = 0;
        for (std::size_t at = run.out.find("\r\n"); at != std::string::npos;
             at = run.out.find("\r\n", at + 2))
            ++lines;
        EXPECT_EQ(lines, c.lines) << c.firstLine;
        EXPECT_EQ(run.out.size() >= 2 ? run.out.substr(run.out.size() - 2) : "", "\r\n");
    }
}

TEST_F(DailyCli, EndBeforeStartGivesNoDayLines) {
    const ProcessResult run =
        Exec({"daily", "--locale", "en_GB", "--start", "2006-11-08", "--end", "2006-11-05", "--days", "0",
              "--no-filter-dates", FixtureFile("daily_faulty.log")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("\r\n") + 2, run.out.size()) << run.out;  // the heading line only
}

TEST_F(DailyCli, APeriodOfCenturiesIsRefused) {
    const ProcessResult run = Exec({"daily", "--locale", "en_GB", "--start", "0100-01-01", "--end",
                                    "9999-12-31", "--days", "0", FixtureFile("daily_faulty.log")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("The period is too long for daily figures\n"), std::string::npos) << run.err;
}

TEST_F(DailyCli, OptionsAboutSitesAreUsageErrors) {
    for (const char* option : {"--no-sites", "--conn-stats", "--inactive-sites", "--key", "--unit-lines"}) {
        const ProcessResult run = Report("daily", {option}, {FixtureFile("daily_faulty.log")});
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_EQ(run.out, "") << option;
        EXPECT_EQ(run.err.rfind("kelvane-report: --", 0), 0u) << option << "\n" << run.err;
    }
}

TEST_F(DailyCli, HelpNamesTheDailyCommand) {
    const ProcessResult run = Exec({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("tree, site, conn or daily"), std::string::npos) << run.out;
}

}  // namespace
