// kelvane-report on logs in other shapes: gzip-compressed logs (from a file whatever its name, and
// from standard input) give what the plain log gives, and damaged ones fail naming the file; log dates
// are read in the order the window's settings chose unless --locale is given, and two-digit years are
// placed around --today.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/GzipSupport.h"
#include "CliSupport.h"

namespace {

namespace fs = std::filesystem;

using namespace kelvane::cli_test;

class LogInputCli : public CliTest {
protected:
    // Stores the order log dates are read in, as the window's Settings dialog does.
    void StoreLogDateOrder(const std::string& order) const {
        fs::create_directories(dir_ / "config" / "Corvane Apps");
        std::ofstream(dir_ / "config" / "Corvane Apps" / "Kelvane.conf")
            << "[Log]\nDateOrder=" << order << "\n";
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }
};

const char* const kCommands[] = {"tree", "site", "conn"};

TEST_F(LogInputCli, CompressedLogsGiveWhatThePlainLogGives) {
    const std::string plainPath = FixtureFile("report_faulty.log");
    const std::string text = ReadAll(plainPath);
    const std::string compressed = kelvane::test::Gzip(text, {text.size() / 2});
    const std::string gzPath = WriteFile("faulty.log", compressed);  // no .gz in the name
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const ProcessResult plain = Report(command, {"--conn-stats"}, {plainPath});
        ASSERT_EQ(plain.status, 0);
        ASSERT_NE(plain.err, "");  // the faulty lines' prompts, with their line numbers

        const ProcessResult fromFile = Report(command, {"--conn-stats"}, {gzPath});
        EXPECT_EQ(fromFile.status, 0);
        EXPECT_EQ(fromFile.out, plain.out);
        EXPECT_EQ(fromFile.err, plain.err);

        const ProcessResult fromStdin = Report(command, {"--conn-stats"}, {"-"}, StdinText(compressed));
        EXPECT_EQ(fromStdin.status, 0);
        EXPECT_EQ(fromStdin.out, plain.out);
        EXPECT_EQ(fromStdin.err, plain.err);
    }
}

TEST_F(LogInputCli, DamagedCompressedLogsFailNamingTheFile) {
    const std::string text = ReadAll(FixtureFile("report_sites.log"));
    const std::string whole = kelvane::test::Gzip(text);
    std::string badCheck = whole;
    badCheck[whole.size() - 8] = static_cast<char>(badCheck[whole.size() - 8] ^ 1);
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"cut.log", whole.substr(0, whole.size() / 2), "the data ends part way"},
        {"check.log", badCheck, "the data is damaged (incorrect data check)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(c.name, c.bytes);
        // Added after a sound log: the whole run fails, and no report is written.
        const ProcessResult run = Report("tree", {}, {FixtureFile("report_sites.log"), path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Error reading compressed file: " + path + ": " + c.reason + "\n");
    }
}

TEST_F(LogInputCli, LogDatesFollowTheSettingUnlessALocaleIsGiven) {
    // 17 November, then 3 November; read day first the first does not convert and the second is March.
    const std::string log = FixtureFile("month_first.log");
    const std::vector<std::string> filter{"--today", "2006-12-01", "--start", "2006-11-01",
                                          "--end",   "2006-11-30", "--days",  "0"};
    const std::string readMonthFirst = "0\tAlpha\t2006-11-17\tnone\t2\t0.50\t\n";
    const std::string prompt = "BrelLogParser Error: '11/17/2006 09:33:49' is not a valid date and time\n";
    struct Case {
        const char* what;
        const char* stored;  // the setting; empty: none stored
        const char* system;  // LC_ALL
        std::vector<std::string> locale;
        bool monthFirst;  // the log read without prompts
    };
    const Case cases[] = {
        {"British system", "", "en_GB.UTF-8", {}, false},
        {"American system", "", "en_US.UTF-8", {}, true},
        {"British system, month-day-year chosen", "mdy", "en_GB.UTF-8", {}, true},
        {"American system, day-month-year chosen", "dmy", "en_US.UTF-8", {}, false},
        {"as the system chosen", "system", "en_US.UTF-8", {}, true},
        {"month-day-year chosen, --locale en_GB", "mdy", "en_US.UTF-8", {"--locale", "en_GB"}, false},
        {"day-month-year chosen, --locale en_US", "dmy", "en_GB.UTF-8", {"--locale", "en_US"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.stored) StoreLogDateOrder(c.stored);
        std::vector<std::string> args{"tree"};
        args.insert(args.end(), filter.begin(), filter.end());
        args.insert(args.end(), c.locale.begin(), c.locale.end());
        args.push_back(log);
        ProcessInput input;
        input.env = {std::string("LC_ALL=") + c.system};
        const ProcessResult run = Exec(args, input);
        EXPECT_EQ(run.status, 0);
        if (c.monthFirst) {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, readMonthFirst);
        } else {
            EXPECT_EQ(run.err.substr(0, prompt.size()), prompt);
        }
        fs::remove_all(dir_ / "config" / "Corvane Apps");
    }

    // Report dates still follow the system's locale: British, while the log is read month first.
    StoreLogDateOrder("mdy");
    std::vector<std::string> args{"site", "--conn-stats"};
    args.insert(args.end(), filter.begin(), filter.end());
    args.push_back(log);
    ProcessInput input;
    input.env = {"LC_ALL=en_GB.UTF-8"};
    const ProcessResult run = Exec(args, input);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Start,01/11/2006\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Alpha,17/11/2006,17/11/2006,2,0.50\r\n"), std::string::npos) << run.out;
}

TEST_F(LogInputCli, TwoDigitYearsArePlacedAroundTheGivenToday) {
    const std::string log =
        WriteFile("short_year.log", "*** [0001] 17/11/75 09:33:49 Site: D:\\Logs\\Alpha\\\nOnline: 60\n");
    struct Case {
        const char* today;
        const char* date;  // the attempt's date in the tree
    };
    const Case cases[] = {
        {"2024-06-01", "1975-11-17"},
        {"2025-12-31", "1975-11-17"},  // 1975 is fifty years before: the first of the hundred
        {"2026-01-01", "2075-11-17"},  // 2075 is forty-nine years after: the last
        {"2126-01-01", "2175-11-17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today);
        const ProcessResult run = Exec({"tree", "--locale", "en_GB", "--today", c.today, "--start",
                                        "1900-01-01", "--end", "2199-12-31", "--days", "0", log});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, std::string("0\tAlpha\t") + c.date + "\tnone\t1\t1.00\t\n");
    }
}

}  // namespace
