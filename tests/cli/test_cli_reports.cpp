// kelvane-report end to end: the site and connection reports byte for byte against golden files,
// to standard output and to a file, the tree rows, faulty-line prompts and the exit statuses.
// Every run names its dates and locale and gets an empty settings folder, so nothing depends on
// the machine's date, locale or saved settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliSupport.h"

namespace {

namespace fs = std::filesystem;

using namespace kelvane::cli_test;

// Runs the report program with different arguments and judges each run by its exit status,
// standard output and standard error. Report takes a command, options and optionally the logs,
// while Exec takes a bare argument list for the usage cases. Status 0 covers runs that met faulty
// log lines, 1 means a log or output file failed, and 2 means the arguments were wrong. The checks
// are EXPECT macros, so a loop carries on after a mismatch, and the text streamed after them tells
// which case failed.
class ReportCli : public CliTest {};

struct GoldenCase {
    const char* command;
    std::vector<std::string> options;
    const char* expected;  // golden file under the fixtures
};

// Both golden tests walk this table, so a row added here is checked on standard output and through
// -o alike.
const GoldenCase kGolden[] = {
    {"site", {"--unit-lines", "--conn-stats", "--key"}, "report_site_full.expected"},
    {"site", {"--tab", "--site-alarms", "--inactive-sites"}, "report_site_tab.expected"},
    {"conn", {"--conn-stats"}, "report_conn_stats.expected"},
};

TEST_F(ReportCli, ReportsToStandardOutputMatchTheGoldenFiles) {
    for (const GoldenCase& c : kGolden) {
        const ProcessResult run = Report(c.command, c.options);
        EXPECT_EQ(run.status, 0) << c.expected;
        EXPECT_EQ(run.err, "") << c.expected;
        EXPECT_EQ(run.out, ReadAll(FixtureFile(c.expected))) << c.expected;
    }
}

TEST_F(ReportCli, ReportsToAFileMatchTheGoldenFiles) {
    const std::string output = PathOf("report.csv");
    for (const GoldenCase& c : kGolden) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program opens it. Writing it anew in each round also wipes the
        // previous case's report, so a run that wrote nothing cannot pass on old content.
        std::ofstream(output, std::ios::binary)
            << "an older and longer report that must not show through\r\n";
        // A copy, because the table is const and its options must stay free of -o for the other
        // test.
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-o", output});
        const ProcessResult run = Report(c.command, options);
        EXPECT_EQ(run.status, 0) << c.expected;
        EXPECT_EQ(run.err, "") << c.expected;
        EXPECT_EQ(run.out, "") << c.expected;
        EXPECT_EQ(ReadAll(output), ReadAll(FixtureFile(c.expected))) << c.expected;
    }
    // A device name is written through, not replaced.
    const ProcessResult run = Report("conn", {"--conn-stats", "--output", "/dev/stdout"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ReadAll(FixtureFile("report_conn_stats.expected")));
}

TEST_F(ReportCli, NoCheckBoxGivesAnEmptyFile) {
    const std::string output = PathOf("empty.csv");
    for (const char* command : {"site", "conn"}) {
        // The old content makes the check meaningful: an empty file afterwards shows that the run
        // truncated it, not that it left the file alone.
        std::ofstream(output, std::ios::binary) << "old\r\n";
        const ProcessResult run =
            Report(command, {"--no-filter-dates", "--no-headings", "--no-sites", "-o", output});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_TRUE(fs::exists(output)) << command;
        EXPECT_EQ(ReadAll(output), "") << command;
    }
}

TEST_F(ReportCli, AnOutputThatCannotBeWrittenExitsWithOne) {
    struct Case {
        std::string output;
        std::string message;
    };
    // The two outputs fail at different moments. The first cannot be opened because its folder is
    // absent, while /dev/full opens normally and refuses the data only when it is written, so that
    // error must still be noticed after a successful open.
    const Case cases[] = {
        {PathOf("missing/report.csv"), "Cannot create file " + PathOf("missing/report.csv") + "\n"},
        {"/dev/full", "Stream write error\n"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"site", "conn"}) {
            const ProcessResult run = Report(command, {"-o", c.output});
            EXPECT_EQ(run.status, 1) << command << " " << c.output;
            EXPECT_EQ(run.err, c.message) << command << " " << c.output;
            EXPECT_EQ(run.out, "") << command << " " << c.output;
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(ReportCli, TreeRowsAreLevelFiveTextsAndGrey) {
    const ProcessResult run = Report("tree", {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadAll(FixtureFile("report_tree.expected")));
}

TEST_F(ReportCli, FaultyLinesArePromptedOnStandardError) {
    // The faulty line is quoted as it stands, without escaping its own quotes, so a line ending in
    // "LOW TEMPERATURE" ends the prompt with two quotes.
    const std::string noNumber =
        "BrelLogParser Error: Unit - no number\nLine 2: \"Unit x alarms: \"LOW TEMPERATURE\"\"\n";
    const std::string unknownAlarm =
        "BrelLogParser Error: Unit - unknown alarm\nLine 5: \"Unit 2 alarms: \"WARM BEER\"\"\n";
    struct Case {
        const char* onError;
        std::string tree;
        std::string prompts;
    };
    // In the stop case 1899-12-30 is how a zero date-time prints, as no attempt has succeeded by
    // then.
    const Case cases[] = {
        {"continue", "0\tNorth\t2006-11-07\tnone\t2\t3.00\t\n", noNumber + unknownAlarm},
        // Stopping at the first prompt keeps only what came before it: an attempt without online time.
        {"stop", "0\tNorth\t1899-12-30 (2006-11-06)\tnone\t0\t0.00\tgrey\n", noNumber},
    };
    for (const Case& c : cases) {
        const ProcessResult run =
            Report("tree", {"--on-error", c.onError}, {FixtureFile("report_faulty.log")});
        // Stopping at a prompt still counts as success.
        EXPECT_EQ(run.status, 0) << c.onError;
        EXPECT_EQ(run.out, c.tree) << c.onError;
        EXPECT_EQ(run.err, c.prompts) << c.onError;
    }
}

TEST_F(ReportCli, ALogThatCannotBeOpenedExitsWithOneAndWritesNothing) {
    const std::string missing = PathOf("no-such.log");
    const std::string output = PathOf("report.csv");
    for (const char* command : {"tree", "site", "conn"}) {
        // Also when it comes after a log that could be read.
        const ProcessResult run = Report(command, {"-o", output}, {FixtureFile("report_sites.log"), missing});
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err, "Error opening file: " + missing + "\n") << command;
        EXPECT_EQ(run.out, "") << command;
        // Nothing in this test creates the output beforehand, so its absence shows that the failed
        // run left no file behind.
        EXPECT_FALSE(fs::exists(output)) << command;
    }
}

TEST_F(ReportCli, UsageErrorsExitWithTwo) {
    // Each case has one fault. For example, --key is valid for site in the golden table but
    // refused for conn, and the last two lack a log and a command.
    const std::vector<std::string> cases[] = {
        {"bogus", FixtureFile("report_sites.log")},
        {"site", "--frobnicate", FixtureFile("report_sites.log")},
        {"conn", "--key", FixtureFile("report_sites.log")},
        {"site", "--today", "01/12/2006", FixtureFile("report_sites.log")},
        {"site", "--days", "-1", FixtureFile("report_sites.log")},
        {"site"},
        {},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        const ProcessResult run = Exec(args);
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for a prefix.
        EXPECT_EQ(run.err.rfind("kelvane-report: ", 0), 0u) << shown << "\n" << run.err;
    }
}

}  // namespace
