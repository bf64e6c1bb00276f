// kelvane-report fed from pipes and given LOGs and outputs that do not work: standard input,
// /dev/fd paths and FIFOs read as streams; folders, devices and missing files refused with exit 1
// and no output at all; outputs that cannot be written refused with exit 1, leaving an earlier
// report file exactly as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CliSupport.h"

namespace {

namespace fs = std::filesystem;

using namespace kelvane::cli_test;

// Runs kelvane-report as a child process through Report and checks its exit status, its output and
// its error text. Where an input should make no difference, a first run on an ordinary file gives
// the output that the other runs must match, so those tests prove that the runs agree and not that
// the figures are right. Failures are held to exact messages instead, with status 1 for files that
// cannot be used and 2 for a bad option. Report puts the fixed filter before a test's own options,
// so tests that give --locale, --start or --end again rely on the later value winning.
class CliBadInput : public CliTest {
protected:
    // The names in a folder of the test: a leftover temporary file shows up here.
    std::set<std::string> NamesIn(const std::string& folder) const {
        // A set, because directory_iterator gives names in no fixed order. Dot files are included,
        // subfolders are listed but not entered, and a folder that does not exist throws.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};

const char* const kCommands[] = {"tree", "site", "conn"};

// A log far larger than a pipe holds, so that the reading has to keep pace with the writing.
std::string LargeLog() {
    std::string text;
    char line[160];
    // One round writes about 98 bytes, so the whole text is close to 6 MB, while a Linux pipe
    // holds 64 KiB by default.
    for (int i = 0; i < 60000; ++i) {
        // The remainders keep the fields valid: days run from 1 to 28 and minutes from 10 to 59.
        // For i = 299 this gives 20/11/2006 10:59:00, Site299 and Unit 3. At i = 28 the day goes
        // back to 1, so the records are not in time order, and the same record comes round again
        // after 2100 rounds.
        std::snprintf(line, sizeof line,
                      "*** Polled %02d/11/2006 10:%02d:00 Site: D:\\Logs\\Site%d\\\nOnline: 120\n"
                      "Unit %d alarms: \"SENSOR FAILURE\"\n",
                      1 + i % 28, 10 + i % 50, i % 300, i % 4);
        text += line;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Pipes

TEST_F(CliBadInput, PipesAreReadAsStreamsWithTheSameOutputAsTheFile) {
    const std::string small = ReadAll(FixtureFile("report_sites.log"));
    const std::string large = LargeLog();
    const std::string largePath = PathOf("large.log");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a program opens it.
    std::ofstream(largePath, std::ios::binary) << large;

    struct Source {
        const char* name;
        const std::string* bytes;
        std::string file;  // the same bytes as a file
    };
    const Source sources[] = {
        {"fixture", &small, FixtureFile("report_sites.log")},
        {"log larger than a pipe", &large, largePath},
    };
    for (const Source& source : sources) {
        for (const char* command : kCommands) {
            SCOPED_TRACE(std::string(source.name) + ", " + command);
            const ProcessResult fromFile = Report(command, {"--conn-stats"}, {source.file});
            ASSERT_EQ(fromFile.status, 0);
            // Without this, a program that printed nothing in any of the runs would pass the
            // comparisons below.
            ASSERT_FALSE(fromFile.out.empty());

            struct Stream {
                const char* name;
                const char* log;
                ProcessInput input;
            };
            // These cover both kinds of standard input, a pipe that cannot seek and a regular file
            // that can. Descriptor 7 lies clear of the three standard ones, so the program reaches
            // it only through the path it is given.
            const Stream streams[] = {
                {"'-' on standard input fed through a pipe", "-", StdinText(*source.bytes)},
                {"'-' on standard input redirected from the file itself", "-", StdinFrom(source.file)},
                {"a pipe named by its /dev/fd path", "/dev/fd/7", PipeOn(7, *source.bytes)},
            };
            for (const Stream& stream : streams) {
                const ProcessResult run = Report(command, {"--conn-stats"}, {stream.log}, stream.input);
                EXPECT_EQ(run.status, 0) << stream.name;
                EXPECT_EQ(run.err, "") << stream.name;
                // Compared as a bool because EXPECT_EQ would print both reports in full on a
                // failure; the message shows the first 2000 bytes instead.
                EXPECT_TRUE(run.out == fromFile.out) << stream.name << ":\n" << run.out.substr(0, 2000);
            }
        }
    }

    // A file and then standard input: the same as the file twice.
    const ProcessResult twice =
        Report("tree", {}, {FixtureFile("report_sites.log"), FixtureFile("report_sites.log")});
    const ProcessResult fileThenPipe =
        Report("tree", {}, {FixtureFile("report_sites.log"), "-"}, StdinText(small));
    EXPECT_EQ(fileThenPipe.status, 0);
    EXPECT_EQ(fileThenPipe.out, twice.out);
}

TEST_F(CliBadInput, AFifoIsReadWhileAnotherThreadWritesIt) {
    const std::string fifo = PathOf("log.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = LargeLog();
    const std::string file = PathOf("large.log");
    std::ofstream(file, std::ios::binary) << bytes;
    const ProcessResult fromFile = Report("site", {"--site-alarms"}, {file});
    ASSERT_EQ(fromFile.status, 0);

    // The writer opens without blocking, so it can stop trying once the program has ended.
    std::atomic<bool> ended{false};
    // The thread uses this test's locals by reference and has to be joined before they go. No
    // ASSERT may stand between here and the join: it would return early and destroy a joinable
    // thread, which ends the whole test program.
    std::thread writer([&] {
        int fd = -1;
        while (fd < 0 && !ended) {
            // Opening a FIFO this way fails while nobody has it open for reading, so the loop
            // tries again until the program opens its end. A blocking open would wait forever if
            // the program refused the path.
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) std::this_thread::yield();
        }
        // The program ended without opening the FIFO; the checks after the join report that.
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // The descriptor has to be blocking again by now. WriteAndClose retries only after EINTR,
        // so a full pipe on a non-blocking descriptor would make it stop and cut the log short.
        // Its close is what gives the program the end of the file.
        detail::WriteAndClose(fd, bytes);
    });
    const ProcessResult run = Report("site", {"--site-alarms"}, {fifo});
    // Set before the join, or a writer still waiting for a reader would never leave its loop.
    ended = true;
    writer.join();

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out == fromFile.out) << run.out.substr(0, 2000);
}

// ---------------------------------------------------------------------------------------------
// LOGs that cannot be read

TEST_F(CliBadInput, ALogThatIsNoFileExitsWithOneAndWritesNothingAtAll) {
    const std::string folder = PathOf("out");
    const std::string missing = PathOf("no-such.log");
    const std::string good = FixtureFile("report_sites.log");
    struct Case {
        std::vector<std::string> logs;
        std::string named;  // the LOG named in the message
    };
    // The message must repeat the argument as it was typed, a trailing slash included. /dev/zero
    // never comes to an end, so the program has to refuse it rather than read it through.
    const Case cases[] = {
        {{folder}, folder},
        {{folder + "/"}, folder + "/"},
        {{good, folder}, folder},
        {{good, missing}, missing},        // the first was fine
        {{good, good, missing}, missing},  // so were the first two
        {{missing, good}, missing},
        {{"/dev/zero"}, "/dev/zero"},
        {{good, "/dev/zero"}, "/dev/zero"},
        {{good + "/"}, good + "/"},
    };
    for (const Case& c : cases) {
        for (const char* command : kCommands) {
            std::string shown = command;
            for (const std::string& log : c.logs) shown += " " + log;
            SCOPED_TRACE(shown);
            const ProcessResult run = Report(command, {}, c.logs);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "Error opening file: " + c.named + "\n");
            // This holds even when good logs come first, so no row may be written until the last
            // LOG has been opened.
            EXPECT_EQ(run.out, "");
        }
    }
    // Standard input that is a folder is refused by the name it was given.
    const ProcessResult run = Report("tree", {}, {good, "-"}, StdinFrom(folder));
    // A folder can be opened for reading, so the program does start with it as descriptor 0 and
    // has to find out for itself that it is no log.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error opening file: -\n");
    EXPECT_EQ(run.out, "");
}

// ---------------------------------------------------------------------------------------------
// Outputs that cannot be written

TEST_F(CliBadInput, AFailedWriteLeavesAnEarlierReportAsItWas) {
    const std::string previous = "Report,01/11/2006\r\nan earlier report that must survive\r\n";
    const std::string report = PathOf("out/report.csv");
    const std::string good = FixtureFile("report_sites.log");
    const std::string missing = PathOf("no-such.log");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> logs;
        ProcessInput input;
        std::string error;
    };
    // The size limit also covers the files that catch standard output and errors, so the expected
    // message must fit in it: "Stream write error" and its line end take 19 bytes of the 100.
    const Case cases[] = {
        // Every file of the program stops growing at 100 bytes, the report needs more.
        {"the disk fills up", {"-o", report}, {good}, FileSizeLimit(100), "Stream write error\n"},
        {"the file named as a folder",
         {"-o", report + "/"},
         {good},
         {},
         "Cannot create file " + report + "/\n"},
        {"a file inside the file",
         {"-o", report + "/x.csv"},
         {good},
         {},
         "Cannot create file " + report + "/x.csv\n"},
        {"a missing folder",
         {"-o", PathOf("out/missing/report.csv")},
         {good},
         {},
         "Cannot create file " + PathOf("out/missing/report.csv") + "\n"},
        {"a device that is full", {"-o", "/dev/full"}, {good}, {}, "Stream write error\n"},
        {"a LOG that cannot be opened",
         {"-o", report},
         {good, missing},
         {},
         "Error opening file: " + missing + "\n"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"site", "conn"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            // Written afresh for each run, so that damage done by one case cannot show up in the
            // next.
            std::ofstream(report, std::ios::binary | std::ios::trunc) << previous;
            std::vector<std::string> options = c.options;
            options.push_back("--conn-stats");
            const ProcessResult run = Report(command, options, c.logs, c.input);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, c.error);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(ReadAll(report), previous);
            // Catches a temporary file left behind, and also a folder "missing" created on the way
            // to the report.
            EXPECT_EQ(NamesIn("out"), std::set<std::string>{"report.csv"});
        }
    }

    // Standard output that cannot take the tree.
    const ProcessResult run = Report("tree", {}, {good}, FileSizeLimit(40));
    // The output caught here may hold up to 40 bytes of the tree, so it is not compared; the 19
    // bytes of the message still fit.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Stream write error\n");

    // The same reports do replace it when nothing fails.
    for (const char* command : {"site", "conn"}) {
        std::ofstream(report, std::ios::binary | std::ios::trunc) << previous;
        const ProcessResult written = Report(command, {"-o", report, "--conn-stats"}, {good});
        EXPECT_EQ(written.status, 0) << command;
        // The file must hold the same bytes as the command prints without -o.
        EXPECT_EQ(ReadAll(report), Report(command, {"--conn-stats"}, {good}).out) << command;
        EXPECT_EQ(NamesIn("out"), std::set<std::string>{"report.csv"}) << command;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Options and inputs that mean nothing are said to mean nothing

TEST_F(CliBadInput, AnUnknownLocaleIsAUsageErrorNamingLocalesThatWork) {
    struct Case {
        std::string locale;
        int status;
    };
    const Case cases[] = {{"xx_YY", 2}, {"nonsense", 2}, {"en_GB", 0}, {"en_US", 0}, {"fr_FR", 0}, {"C", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const ProcessResult run = Report("tree", {"--locale", c.locale});
        EXPECT_EQ(run.status, c.status);
        if (c.status == 2) {
            // Looks for parts of the message, so its other wording and its list of locales may
            // change.
            EXPECT_NE(run.err.find("unknown locale '" + c.locale + "'"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("en_GB"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST_F(CliBadInput, APeriodThatEndsBeforeItStartsIsSaidOnStandardError) {
    struct Case {
        std::string start, end;
        bool warned;
    };
    // The second pair is the nearest miss, ending one day before it starts. The third starts and
    // ends on the same day, which is a valid period of one day and gives no warning.
    const Case cases[] = {
        {"2006-11-30", "2006-11-01", true},
        {"2006-11-02", "2006-11-01", true},
        {"2006-11-01", "2006-11-01", false},
        {"2006-11-01", "2006-11-30", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " to " + c.end);
        const ProcessResult run = Report("tree", {"--start", c.start, "--end", c.end});
        EXPECT_EQ(run.status, 0);  // the rows are still written, as the window shows them
        EXPECT_NE(run.out, "");
        const std::string warning = "kelvane-report: warning: the period starts (" + c.start +
                                    ") after it ends (" + c.end + "): no attempt falls in it\n";
        // Compared whole, so a valid period must leave standard error empty.
        EXPECT_EQ(run.err, c.warned ? warning : "");
    }
}

TEST_F(CliBadInput, EmptyFilesPipesAndTheNullDeviceAllReadAsEmpty) {
    const std::string empty = PathOf("empty.log");
    { std::ofstream(empty, std::ios::binary); }
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        // An empty log is no error: the run on an empty file exits with 0, and its output and
        // errors are the measure for the other sources.
        const ProcessResult file = Report(command, {}, {empty});
        EXPECT_EQ(file.status, 0) << file.err;
        struct Case {
            const char* what;
            std::string log;
            ProcessInput input;
        };
        // The null device is accepted although /dev/zero is refused, so being a device cannot be
        // the reason for a refusal. For the empty pipe the writer closes its end without writing,
        // and the program meets the end of the file at once.
        const Case cases[] = {
            {"an empty pipe on standard input", "-", StdinText("")},
            {"standard input from the null device", "-", StdinFrom("/dev/null")},
            {"the null device named", "/dev/null", {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const ProcessResult run = Report(command, {}, {c.log}, c.input);
            EXPECT_EQ(run.status, file.status);
            EXPECT_EQ(run.out, file.out);
            EXPECT_EQ(run.err, file.err);
        }
    }
}
