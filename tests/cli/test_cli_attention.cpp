// kelvane-report attention, worst and check end to end: byte for byte against golden files for the
// sample log and a small log made for them, check's exit statuses as a monitoring plugin gives them,
// the options that belong to other commands, and the JSON of every command parsed back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliSupport.h"

namespace {

using namespace kelvane::cli_test;
using nlohmann::json;

class AttentionCli : public CliTest {};

// attention.log, checked by hand (Now is its latest attempt, Echo's at 20/11/2006 12:00; the period
// 10 to 19 November, the one before from 31 October):
// - Alpha succeeded last at 19/11 05:00 after hourly polls, then failed: overdue for 31 h.
// - Bravo is polled weekly: its last success 7 days old is within twice its interval; its unit 2
//   reported LOW TEMPERATURE in the period and HIGH TEMPERATURE only before it.
// - Charlie never connected; Delta's only success (25/10) is before the period, then it failed.
// - Echo's unit 1 reported SENSOR FAILURE in both periods (not new), its unit 3 tripped in this one.
// - Foxtrot is fine: it is in no list.
const std::vector<std::string> kFixtureFilter{"--locale",   "en_GB", "--today",    "2006-12-01", "--start",
                                              "2006-11-10", "--end", "2006-11-19", "--days",     "0"};
const std::vector<std::string> kSampleFilter{"--locale",   "en_GB", "--today",    "2006-12-01", "--start",
                                             "2006-11-01", "--end", "2006-11-30", "--days",     "0"};

std::string SampleLog() { return FixtureFile("../../examples/sample.log"); }

struct GoldenCase {
    const char* command;
    bool sample;  // the sample log, else attention.log
    std::vector<std::string> options;
    const char* expected;
    int status;
};

const GoldenCase kGolden[] = {
    {"attention", false, {}, "attention.expected", 0},
    {"attention", false, {"--tab", "--overdue-hours", "48"}, "attention_tab_48h.expected", 0},
    {"worst", false, {}, "worst.expected", 0},
    {"check", false, {"--now", "2006-11-20 12:00"}, "check.expected", 2},
    {"attention", true, {}, "attention_sample.expected", 0},
    {"worst", true, {"--top", "5"}, "worst_sample.expected", 0},
    {"check",
     true,
     {"--now", "2006-12-01 00:00", "--warning", "3", "--critical", "6"},
     "check_sample.expected",
     1},
};

std::vector<std::string> Args(const std::string& command, bool sample,
                              const std::vector<std::string>& options) {
    std::vector<std::string> args{command};
    const auto& filter = sample ? kSampleFilter : kFixtureFilter;
    args.insert(args.end(), filter.begin(), filter.end());
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(sample ? SampleLog() : FixtureFile("attention.log"));
    return args;
}

TEST_F(AttentionCli, ReportsMatchTheGoldenFiles) {
    for (const GoldenCase& c : kGolden) {
        const ProcessResult run = Exec(Args(c.command, c.sample, c.options));
        EXPECT_EQ(run.status, c.status) << c.expected;
        EXPECT_EQ(run.err, "") << c.expected;
        EXPECT_EQ(run.out, ReadAll(FixtureFile(c.expected))) << c.expected;
    }
}

TEST_F(AttentionCli, NowMovesOverdueButNotTheWorstSites) {
    // A day later Foxtrot (polled hourly) is overdue too; Bravo is still within its weekly allowance,
    // Echo within twice its usual interval (the median of its gaps of 10 days, 5 days and two hours).
    const ProcessResult later = Exec(Args("check", false, {"--now", "2006-11-21 13:00"}));
    EXPECT_EQ(later.status, 2);
    EXPECT_EQ(
        later.out,
        "KELVANE CRITICAL - 4 of 6 sites overdue: Delta 27 days, Alpha 2 days, Foxtrot 26 h, Charlie never "
        "connected | overdue=4;;;0;6 failing=3;;;0;6\n");
    // The worst sites are about the period, whatever now is.
    EXPECT_EQ(Exec(Args("worst", false, {"--now", "2007-03-01 00:00"})).out,
              ReadAll(FixtureFile("worst.expected")));
}

TEST_F(AttentionCli, OverdueAfterComesFromTheWindowsSettingsUnlessGiven) {
    // Overdue after 48 hours in the window's Settings: the report is the one --overdue-hours 48 gives;
    // the option, given, wins over the setting.
    std::filesystem::create_directories(dir_ / "config" / "Corvane Apps");
    std::ofstream(dir_ / "config" / "Corvane Apps" / "Kelvane.conf") << "[Attention]\nOverdueHours=48\n";
    const ProcessResult fromSettings = Exec(Args("attention", false, {"--tab"}));
    EXPECT_EQ(fromSettings.status, 0) << fromSettings.err;
    EXPECT_EQ(fromSettings.out, ReadAll(FixtureFile("attention_tab_48h.expected")));
    const ProcessResult given = Exec(Args("attention", false, {"--overdue-hours", "24"}));
    EXPECT_EQ(given.out, ReadAll(FixtureFile("attention.expected")));
}

TEST_F(AttentionCli, CheckExitStatuses) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // after "check"
        int status;
        std::string outStart;  // the beginning of standard output
        std::string errStart;  // the beginning of standard error
    };
    const std::string log = FixtureFile("attention.log");
    const std::string now = "2006-11-20 12:00";
    const Case cases[] = {
        {"three overdue, no threshold",
         {"--now", now, log},
         2,
         "KELVANE CRITICAL - 3 of 6 sites overdue: ",
         ""},
        {"below --warning",
         {"--now", now, "--warning", "4", log},
         0,
         "KELVANE OK - 3 of 6 sites overdue: ",
         ""},
        {"at --warning", {"--now", now, "--warning", "3", log}, 1, "KELVANE WARNING - 3 of 6", ""},
        {"below --critical",
         {"--now", now, "--warning", "1", "--critical", "4", log},
         1,
         "KELVANE WARNING",
         ""},
        {"at --critical",
         {"--now", now, "--warning", "1", "--critical", "3", log},
         2,
         "KELVANE CRITICAL",
         ""},
        {"below --critical alone", {"--now", now, "--critical", "4", log}, 0, "KELVANE OK", ""},
        {"more hours, fewer overdue",
         {"--now", now, "--overdue-hours", "800", "--warning", "2", log},
         0,
         "KELVANE OK - 1 of 6 sites overdue: Charlie never connected | overdue=1;2;;0;6",
         ""},
        // The system's time is years after the log: the poller has stopped writing.
        {"silent poller", {"--critical", "100", log}, 2, "KELVANE CRITICAL - No attempt written for ", ""},
        {"no log readable",
         {"--now", now, FixtureFile("no_such.log")},
         3,
         "KELVANE UNKNOWN - Error opening file: " + FixtureFile("no_such.log") + "\n",
         ""},
        {"bad --warning", {"--warning", "x", log}, 3, "", "kelvane-report: --warning needs a whole number"},
        {"--warning above --critical",
         {"--warning", "5", "--critical", "2", log},
         3,
         "",
         "kelvane-report: --warning 5 is above --critical 2"},
        {"bad --now", {"--now", "2006-11-20", log}, 3, "", "kelvane-report: --now needs a date and time"},
        {"unknown option", {"--frobnicate", log}, 3, "", "kelvane-report: Unknown option 'frobnicate'"},
        {"a report option", {"--tab", log}, 3, "", "kelvane-report: --tab does not apply to check"},
        {"JSON", {"--json", log}, 3, "", "kelvane-report: --json does not apply to check"},
        {"no log", {}, 3, "", "kelvane-report: no LOG given"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"check", "--locale", "en_GB", "--today", "2006-12-01"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = Exec(args);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << c.what << "\n" << run.out;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << c.what << "\n" << run.err;
        // One line on standard output, or nothing at all for a usage error.
        if (!c.outStart.empty()) {
            EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << c.what;
        } else {
            EXPECT_EQ(run.out, "") << c.what;
        }
    }
}

TEST_F(AttentionCli, OptionsOfOtherCommandsAreUsageErrors) {
    struct Case {
        const char* command;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"tree", {"--top", "3"}},
        {"site", {"--now", "2006-11-20 12:00"}},
        {"daily", {"--overdue-hours", "3"}},
        {"attention", {"--warning", "1"}},
        {"attention", {"--top", "3"}},
        {"worst", {"--critical", "1"}},
        {"attention", {"--conn-stats"}},
        {"worst", {"--inactive-sites"}},
        {"worst", {"--top", "-1"}},
        {"attention", {"--overdue-hours", "0"}},
    };
    for (const Case& c : cases) {
        const ProcessResult run = Exec(Args(c.command, false, c.options));
        EXPECT_EQ(run.status, 2) << c.command << " " << c.options[0];
        EXPECT_EQ(run.out, "") << c.command << " " << c.options[0];
        EXPECT_EQ(run.err.rfind("kelvane-report: --", 0), 0u) << c.command << "\n" << run.err;
    }
}

TEST_F(AttentionCli, HelpSaysWhatCheckExitsWith) {
    const ProcessResult run = Exec({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* text :
         {"attention, worst", "check exits 0 OK, 1 WARNING, 2 CRITICAL", "3 UNKNOWN", "--json"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

// Every command's --json output parsed back: one array of objects, every object with the same
// fields, and the values the delimited output shows.
TEST_F(AttentionCli, JsonParsesBackToTheSameRows) {
    struct Case {
        const char* command;
        std::vector<std::string> options;
        std::size_t rows;
    };
    const Case cases[] = {
        {"tree", {}, 10},  {"site", {}, 6},      {"conn", {"--inactive-sites"}, 6},
        {"daily", {}, 10}, {"attention", {}, 5}, {"worst", {}, 5},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        options.push_back("--json");
        const ProcessResult run = Exec(Args(c.command, false, options));
        ASSERT_EQ(run.status, 0) << c.command << run.err;
        const json rows = json::parse(run.out);
        ASSERT_TRUE(rows.is_array()) << c.command;
        EXPECT_EQ(rows.size(), c.rows) << c.command;
        std::set<std::string> keys;
        for (const auto& [key, value] : rows.front().items()) keys.insert(key);
        for (const json& row : rows) {
            ASSERT_TRUE(row.is_object()) << c.command;
            std::set<std::string> these;
            for (const auto& [key, value] : row.items()) these.insert(key);
            EXPECT_EQ(these, keys) << c.command << " " << row.dump();
        }
    }

    // The tree's rows in the tree's order with its figures.
    const json tree = json::parse(Exec(Args("tree", false, {"--json"})).out);
    std::istringstream lines(Exec(Args("tree", false, {})).out);
    std::string line;
    for (const json& row : tree) {
        ASSERT_TRUE(std::getline(lines, line));
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        EXPECT_EQ(std::to_string(row["level"].get<int>()), fields[0]);
        if (row["level"] == 0) {
            EXPECT_EQ(row["site"].get<std::string>(), fields[1]);
            EXPECT_EQ(std::to_string(row["conns"].get<int>()), fields[4]) << line;
            EXPECT_EQ(row["noConnection"].get<bool>(), fields.size() > 6 && fields[6] == "grey") << line;
        } else {
            EXPECT_EQ("Unit " + std::to_string(row["unit"].get<int>()), fields[1]);
        }
    }

    // The attention rows with their times and changes.
    const json attention = json::parse(Exec(Args("attention", false, {"--json"})).out);
    EXPECT_EQ(attention[0]["reason"], "overdue");
    EXPECT_EQ(attention[0]["site"], "Delta");
    EXPECT_EQ(attention[0]["lastSuccess"], "2006-10-25T09:00:00");
    EXPECT_EQ(attention[1]["site"], "Alpha");
    EXPECT_EQ(attention[1]["silenceHours"], 31.0);
    EXPECT_EQ(attention[1]["usualIntervalHours"], 1.0);
    EXPECT_EQ(attention[2]["site"], "Charlie");
    EXPECT_TRUE(attention[2]["lastSuccess"].is_null());
    EXPECT_EQ(attention[3]["site"], "Bravo");
    EXPECT_EQ(attention[3]["codeChanges"],
              json::parse(R"([{"unit":2,"newAlarms":["LOW TEMPERATURE"],"newTrips":[],)"
                          R"("clearedAlarms":["HIGH TEMPERATURE"],"clearedTrips":[]}])"));

    const json worst = json::parse(Exec(Args("worst", false, {"--json", "--top", "1"})).out);
    ASSERT_EQ(worst.size(), 1u);
    EXPECT_EQ(worst[0]["site"], "Alpha");
    EXPECT_EQ(worst[0]["alarmEvents"], 2);
    EXPECT_EQ(worst[0]["minutes"], 1.5);

    // Daily figures add up to the tree's connections.
    const json daily = json::parse(Exec(Args("daily", false, {"--json"})).out);
    EXPECT_EQ(daily[0]["day"], "2006-11-10");
    long long successes = 0;
    for (const json& day : daily) successes += day["successfulAttempts"].get<long long>();
    long long conns = 0;
    for (const json& row : tree) {
        if (row["level"] == 0) conns += row["conns"].get<long long>();
    }
    EXPECT_EQ(successes, conns);
}

TEST_F(AttentionCli, JsonGoesToTheOutputFileToo) {
    const std::string output = PathOf("out/attention.json");
    const ProcessResult run = Exec(Args("attention", false, {"--json", "-o", output}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadAll(output), Exec(Args("attention", false, {"--json"})).out);
}

}  // namespace
