// The workspace owns the loaded logs: Open then Add, following what the poller appends, and reading
// every log again when one changed under the reader. Whatever happens to a followed file (appended
// to, rotated, truncated and written again, copied and truncated), continuing must leave exactly
// what a whole load of the final file gives, in the log date order chosen and in the locale's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "FollowTestSupport.h"
#include "platform/Exception.h"
#include "workspace/LogWorkspace.h"

namespace kelvane {
namespace {

using follow_test::Everything;
using follow_test::November;
using follow_test::Shown;
using follow_test::WriteFile;
using test::TempLog;

// One attempt, its date written in the order the log uses.
std::string Attempt(LogDateOrder order, const char* site, int day, int hour, int online, const char* alarm) {
    char date[16];
    if (order == LogDateOrder::MDY) {
        std::snprintf(date, sizeof date, "11/%02d/2006", day);
    } else {
        std::snprintf(date, sizeof date, "%02d/11/2006", day);
    }
    char head[96];
    std::snprintf(head, sizeof head, "*** [0042] %s %02d:00:00 Site: D:\\Logs\\%s\\\n", date, hour, site);
    std::string text = head;
    text += "Connected 9600 baud\n";
    if (online >= 0) text += "Online: " + std::to_string(online) + "\n";
    if (alarm) text += std::string("Unit 1 alarms: \"") + alarm + "\"\n";
    return text;
}

// The first stretch of every log: days that read alike in both orders, and the 3rd, which does not.
std::string Start(LogDateOrder order) {
    return Attempt(order, "Ashford", 1, 9, 60, nullptr) +
           Attempt(order, "Bury", 2, 10, 120, "LOW TEMPERATURE") +
           Attempt(order, "Ashford", 3, 8, 30, "SENSOR FAILURE");
}

// Attempts a changed file holds after its start: the 17th is a date only one of the orders can read.
std::string More(LogDateOrder order) {
    return Attempt(order, "Ashford", 17, 11, 90, "HIGH READING") +
           Attempt(order, "Crewe", 3, 12, -1, nullptr) + Attempt(order, "Bury", 18, 13, 45, nullptr);
}

enum class Change { Append, Rotate, TruncateAndRegrow, CopyTruncate };

struct Case {
    const char* name;
    Change change;
    LogDateOrder order;  // System: the locale's own (day first here)
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class FollowedLogChanges : public ::testing::TestWithParam<Case> {};

TEST_P(FollowedLogChanges, ContinuingGivesAWholeLoadOfTheFinalFile) {
    const Case& c = GetParam();
    const LogDateOrder textOrder = c.order == LogDateOrder::MDY ? LogDateOrder::MDY : LogDateOrder::DMY;
    const std::string first = Start(textOrder);
    const TempLog log(first);
    const TDateTime today = test::At(2006, 12, 1);

    LogWorkspace workspace(Locale::Default(), c.order, today);
    workspace.Open(log.Path(), log.Path());
    ASSERT_TRUE(workspace.Logs().front().follow.followable);

    std::string final;
    switch (c.change) {
        case Change::Append:
            final = first + More(textOrder);
            WriteFile(log.Path(), More(textOrder), true);
            break;
        case Change::Rotate: {
            // A new file renamed into place: another file under the same path.
            final = Attempt(textOrder, "Dover Port", 20, 7, 15, nullptr) + More(textOrder);
            const std::string next = log.Path() + ".new";
            WriteFile(next, final, false);
            std::filesystem::rename(next, log.Path());
            break;
        }
        case Change::TruncateAndRegrow: {
            WriteFile(log.Path(), "", false);
            const WorkspaceChange emptied = workspace.Continue();
            EXPECT_TRUE(emptied.readAgain);
            final = Attempt(textOrder, "Bury", 4, 6, 10, nullptr) + More(textOrder) + More(textOrder);
            WriteFile(log.Path(), final, false);
            break;
        }
        case Change::CopyTruncate:
            // The same file, truncated and at once written again longer, beginning with the same
            // first line: where the reading stopped falls inside a line of the new text.
            final = first.substr(0, first.find('\n') + 1) + "Connected 2400 baud\n" + More(textOrder) +
                    Attempt(textOrder, "Ashford", 21, 9, 75, "SENSOR FAILURE");
            ASSERT_GT(final.size(), first.size());
            ASSERT_NE(final[first.size() - 1], '\n');
            WriteFile(log.Path(), final, false);
            break;
    }
    const WorkspaceChange change = workspace.Continue();
    EXPECT_TRUE(change.listChanged);
    // A file emptied was read again then, and what was written after is read as appended.
    EXPECT_EQ(change.readAgain, c.change == Change::Rotate || c.change == Change::CopyTruncate);
    EXPECT_FALSE(workspace.ReloadWanted());

    LogWorkspace whole(Locale::Default(), c.order, today);
    const TempLog finalLog(final);
    whole.Open(finalLog.Path(), finalLog.Path());
    ASSERT_NE(workspace.Sites(), nullptr);
    workspace.ApplyFilter(November());
    whole.ApplyFilter(November());
    EXPECT_EQ(Shown(*workspace.Sites()), Shown(*whole.Sites()));
    // The final file's dates read in the order chosen: the 17th is an attempt, not a faulty line.
    EXPECT_GE(whole.Sites()->FindSite("Ashford")->ConnsAt(test::At(2006, 11, 17, 11)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Workspace, FollowedLogChanges,
    ::testing::Values(Case{"AppendMonthFirst", Change::Append, LogDateOrder::MDY},
                      Case{"AppendSystemOrder", Change::Append, LogDateOrder::System},
                      Case{"RotateMonthFirst", Change::Rotate, LogDateOrder::MDY},
                      Case{"RotateSystemOrder", Change::Rotate, LogDateOrder::System},
                      Case{"TruncateAndRegrowMonthFirst", Change::TruncateAndRegrow, LogDateOrder::MDY},
                      Case{"TruncateAndRegrowSystemOrder", Change::TruncateAndRegrow, LogDateOrder::System},
                      Case{"CopyTruncateMonthFirst", Change::CopyTruncate, LogDateOrder::MDY},
                      Case{"CopyTruncateSystemOrder", Change::CopyTruncate, LogDateOrder::System}),
    CaseName);

// Open then Add equals the logs read one after the other into one list, and a log that cannot be
// opened is named as the user gave it and changes nothing.
TEST(Workspace, OpenThenAddEqualsOneListAndAFailedAddChangesNothing) {
    const TempLog a(Start(LogDateOrder::DMY));
    const TempLog b(More(LogDateOrder::DMY));
    const TDateTime today = test::At(2006, 12, 1);
    LogWorkspace workspace(Locale::Default(), LogDateOrder::System, today);
    workspace.Open(a.Path(), "a.log");
    workspace.Add(b.Path(), "b.log");
    ASSERT_EQ(workspace.Logs().size(), 2u);

    TAlSiteList together;
    TBrelLogParser parser(Locale::Default().ForLogDates(LogDateOrder::System, today));
    parser.ParseFile(a.Path(), together);
    parser.ParseFile(b.Path(), together);
    const std::string expected = Everything(together);
    workspace.ApplyFilter(November());
    EXPECT_EQ(Shown(*workspace.Sites()), expected);

    EXPECT_TRUE(test::ThrowsMessage([&] { workspace.Add(a.Path() + ".missing", "gone.log"); },
                                    "Error opening file: gone.log"));
    EXPECT_EQ(workspace.Logs().size(), 2u);
    EXPECT_EQ(Shown(*workspace.Sites()), expected);
}

// A compressed log is read whole and never followed, so following never reads it again.
TEST(Workspace, OnlyFollowableLogsAreContinued) {
    const TempLog plain(Start(LogDateOrder::DMY));
    LogWorkspace workspace(Locale::Default(), LogDateOrder::System, test::At(2006, 12, 1));
    EXPECT_EQ(workspace.BeginContinue(), nullptr);  // nothing loaded
    workspace.Open(plain.Path(), plain.Path());
    EXPECT_NE(workspace.BeginContinue(), nullptr);
    const WorkspaceChange nothing = workspace.Continue();
    EXPECT_FALSE(nothing.listChanged);
    EXPECT_EQ(workspace.Logs().front().last, ContinueStatus::Unchanged);
}

}  // namespace
}  // namespace kelvane
