// kelvane-report with standard input named as a LOG more than once: standard input can be read only
// once (a pipe is empty the second time, a file opened as standard input would be read again and its
// attempts counted twice), so the command is refused as a usage error before anything is read. Named
// once, `-` reads what the file gives by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliSupport.h"

namespace {

using namespace kelvane::cli_test;

class StandardInputCli : public CliTest {};

// Standard input from the log itself, or from a pipe the log's bytes are written into.
struct Source {
    const char* what;
    bool pipe;
};

const Source kSources[] = {{"a file as standard input", false}, {"a pipe as standard input", true}};

ProcessInput InputOf(const Source& source, const std::string& log) {
    return source.pipe ? StdinText(ReadAll(log)) : StdinFrom(log);
}

TEST_F(StandardInputCli, NamedTwiceIsAUsageError) {
    const std::string log = FixtureFile("report_sites.log");
    const std::vector<std::vector<std::string>> logLists = {
        {"-", "-"},
        {"-", log, "-"},
    };
    for (const Source& source : kSources) {
        for (const auto& logs : logLists) {
            std::string shown = source.what;
            for (const std::string& l : logs) shown += " " + l;
            SCOPED_TRACE(shown);
            const ProcessResult run = Report("tree", {}, logs, InputOf(source, log));
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.rfind("kelvane-report: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("standard input"), std::string::npos) << run.err;
        }
    }
}

TEST_F(StandardInputCli, NamedOnceReadsWhatTheFileGives) {
    const std::string log = FixtureFile("report_sites.log");
    const ProcessResult byName = Report("tree", {}, {log});
    ASSERT_EQ(byName.status, 0);
    ASSERT_NE(byName.out, "");
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.what);
        const ProcessResult run = Report("tree", {}, {"-"}, InputOf(source, log));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, byName.out);
        EXPECT_EQ(run.err, byName.err);
    }
}

}  // namespace
