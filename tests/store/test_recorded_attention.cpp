// The attention list and the check seen through the operator's record, on a followed log: an
// acknowledgement holds until something new is appended (a success of the overdue site, a later
// report of the acknowledged code), then the row is listed again; a suspended site is not counted.
#include <gtest/gtest.h>

#include <cstdio>

#include "StoreTestSupport.h"
#include "model/AlSite.h"
#include "reports/AttentionCheck.h"
#include "reports/AttentionReport.h"
#include "store/RecordedAttention.h"
#include "workspace/LogWorkspace.h"

namespace kelvane {
namespace {

using namespace store_test;
namespace fs = std::filesystem;

// One attempt of a site on a day of November 2006 at 10:00, online 60 s, with a unit's alarms.
std::string Attempt(const char* site, int day, const char* alarms = nullptr) {
    // snprintf cuts the text at the buffer's size instead of writing past it; the short site names
    // used here fit. Day 5 of Alpha gives a header with 05/11/2006 and the path D:\Logs\Alpha\,
    // followed by the Online line.
    char text[200];
    std::snprintf(text, sizeof text,
                  "*** Polled %02d/11/2006 10:00:00 Site: D:\\Logs\\%s\\\r\nOnline: 60\r\n", day, site);
    std::string attempt = text;
    // Without alarms the attempt has no alarm line at all. The caller supplies the quotes around
    // each alarm's name as part of the text.
    if (alarms != nullptr) attempt += std::string("Unit 3 alarms: ") + alarms + "\r\n";
    return attempt;
}

// Alpha polled daily until the 20th (then silent: overdue), Bravo daily all month with a sensor
// alarm first reported on the 20th (a new code), Charlie daily until the 10th.
std::string FirstLog() {
    std::string log = "Polling log\r\n";
    // Going day by day keeps the log in time order across the sites. It ends up with 20 attempts
    // of Alpha, 29 of Bravo and 10 of Charlie, and Bravo's alarm is on the 20th, 21st and 22nd
    // only.
    for (int day = 1; day <= 29; ++day) {
        if (day <= 20) log += Attempt("Alpha", day);
        log += Attempt("Bravo", day, day >= 20 && day <= 22 ? "\"SENSOR FAILURE\"" : nullptr);
        if (day <= 10) log += Attempt("Charlie", day);
    }
    return log;
}

// Each test starts from a freshly written log that the workspace has open. Append makes that same
// file grow, and Compute must be called again afterwards, since the figures it returned earlier
// describe the log as it was.
class RecordedAttentionTest : public StoreTest {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so it is called explicitly, and before the
        // first path is asked for.
        StoreTest::SetUp();
        logPath_ = PathOf("poll.log");
        WriteFile(logPath_, FirstLog());
        workspace_.Open(logPath_, "poll.log");
    }

    void Append(const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before Continue reads on. Binary mode keeps each \r\n as written, where text mode
        // on Windows would add another carriage return.
        std::ofstream(logPath_, std::ios::binary | std::ios::app) << text;
        workspace_.Continue();
    }

    // The attention figures of the workspace now, for the 30th at noon.
    Attention Compute() {
        // The filter is applied on every call so that attempts appended since the last one are
        // taken in. It covers the 1st to the 30th, which includes the attempt appended for the
        // 30th.
        workspace_.ApplyFilter(DateFilter{EncodeDate(2006, 11, 1), EncodeDate(2006, 11, 30), 0});
        AttentionOptions options;
        // A fixed moment keeps the ages in the expected texts constant: Charlie, last polled on
        // the 10th, is 20 days silent, and Alpha, last polled on the 20th, is 10.
        options.now = At(12, 0, 30);
        return Attention(*workspace_.Sites(), options);
    }

    // The result refers into the vector passed in, so callers keep the rows in a variable for as
    // long as they use it. Rows without a site are skipped before the name is compared.
    static const AttentionRow& RowOf(const std::vector<AttentionRow>& rows, const char* site) {
        for (const AttentionRow& row : rows) {
            if (row.site != nullptr && row.site->site->Name == site) return row;
        }
        // A reference has to be returned even when nothing matches, so an empty static row stands
        // in. The test is already marked as failed but carries on.
        static const AttentionRow none;
        ADD_FAILURE() << site << " not listed";
        return none;
    }

    // The two filters differ in effect. A suspended site leaves the check altogether, so three
    // sites become "of 2"; an acknowledged one is only not counted as overdue, and the total stays
    // at 3. The lambdas hold recorded by reference, which is enough because RunCheck is finished
    // before this returns.
    static CheckResult Check(const RecordedAttention& recorded) {
        CheckLeaveOut leaveOut;
        leaveOut.site = [&](const SiteAttention& s) { return recorded.SuspensionOf(s) != nullptr; };
        leaveOut.overdue = [&](const SiteAttention& s) {
            return recorded.OverdueAcknowledgementOf(s) != nullptr;
        };
        return RunCheck(recorded.Figures(), {}, leaveOut);
    }

    std::string logPath_;
    // The day-first order matches the dates that Attempt writes; 05/11/2006 has to be read as 5
    // November.
    LogWorkspace workspace_{Locale::Default(), LogDateOrder::DMY, EncodeDate(2006, 12, 1)};
};

TEST_F(RecordedAttentionTest, AnAcknowledgementHoldsUntilTheFollowedLogShowsSomethingNew) {
    RecordStore store(PathOf("records.sqlite"));
    {
        const Attention attention = Compute();
        const std::vector<AttentionRow> rows = attention.Rows();
        const AttentionRow& alpha = RowOf(rows, "Alpha");
        const AttentionRow& bravo = RowOf(rows, "Bravo");
        ASSERT_EQ(alpha.reason, AttentionReason::Overdue);
        ASSERT_EQ(bravo.reason, AttentionReason::NewCodes);
        ASSERT_EQ(bravo.site->codeChanges.size(), 1u);
        const UnitCodeChange& change = bravo.site->codeChanges[0];
        // An empty mask would leave the search below without a bit to stop at, so this must be an
        // ASSERT, which ends the test, and not an EXPECT.
        ASSERT_NE(change.newAlarms, 0u);
        // Bit n of newAlarms stands for code n. The loop stops at the lowest bit set: a mask of
        // binary 10000 gives code 4.
        int code = 0;
        while ((change.newAlarms & (1u << code)) == 0) ++code;

        // Acknowledged as the window would, from what the rows show.
        ASSERT_TRUE(
            store.Add(MakeOverdueAcknowledgement("ALPHA", alpha.site->lastSuccess, "modem replaced")).Ok());
        // Both acknowledgements name the site in another case than the log does, so they apply
        // only if names are compared case folded. What they saw is Alpha's success of the 20th and
        // Bravo's alarm report of the 22nd.
        ASSERT_TRUE(store
                        .Add(MakeCodeAcknowledgement(
                            "bravo", change.unit, CodeKind::Alarm, code,
                            LatestCodeReport(*bravo.site->site, change.unit, CodeKind::Alarm, code), "known"))
                        .Ok());
    }
    {
        const RecordSet records = store.Read();
        const Attention attention = Compute();
        const RecordedAttention recorded(attention, records);
        const std::vector<AttentionRow> rows = attention.Rows();
        EXPECT_EQ(recorded.Of(RowOf(rows, "Alpha")).state, RowRecord::State::Acknowledged);
        EXPECT_EQ(recorded.Of(RowOf(rows, "Alpha")).record->text, "modem replaced");
        EXPECT_EQ(recorded.Of(RowOf(rows, "Bravo")).state, RowRecord::State::Acknowledged);
        EXPECT_EQ(recorded.Of(RowOf(rows, "Charlie")).state, RowRecord::State::None);
        EXPECT_EQ(recorded.OverdueCount(), 1);  // Charlie
        // Two rows are acknowledged but the count is 1: it covers acknowledgements of being
        // overdue, and Bravo's is of a code.
        EXPECT_EQ(recorded.AcknowledgedCount(), 1);
        EXPECT_EQ(
            Check(recorded).line,
            "KELVANE CRITICAL - 1 of 3 sites overdue: Charlie 20 days | overdue=1;;;0;3 failing=0;;;0;3 "
            "suspended=0;;;0;3 acknowledged=1;;;0;3");
    }
    // Something new for each: a success of Alpha (still overdue on the 30th), Bravo's code again.
    Append(Attempt("Alpha", 22) + Attempt("Bravo", 30, "\"SENSOR FAILURE\""));
    {
        // The store still holds the same two acknowledgements; only the log has moved on. Alpha's
        // latest success is now the 22nd against the 20th that was seen, and Bravo's alarm the
        // 30th against the 22nd, so neither holds any longer.
        const RecordSet records = store.Read();
        const Attention attention = Compute();
        const RecordedAttention recorded(attention, records);
        const std::vector<AttentionRow> rows = attention.Rows();
        ASSERT_EQ(RowOf(rows, "Alpha").reason, AttentionReason::Overdue);
        EXPECT_EQ(recorded.Of(RowOf(rows, "Alpha")).state, RowRecord::State::None);
        ASSERT_EQ(RowOf(rows, "Bravo").reason, AttentionReason::NewCodes);
        EXPECT_EQ(recorded.Of(RowOf(rows, "Bravo")).state, RowRecord::State::None);
        EXPECT_EQ(recorded.OverdueCount(), 2);
        // The first 41 characters end just after "overdue: ", which leaves the order and ages of
        // the sites out of the comparison.
        EXPECT_EQ(Check(recorded).line.substr(0, 41), "KELVANE CRITICAL - 2 of 3 sites overdue: ");
    }
}

TEST_F(RecordedAttentionTest, ASuspendedSiteIsNotOverdueNorCountedByTheCheck) {
    struct Case {
        const char* what;
        TDateTime from;
        TDateTime until;
        bool suspended;
        const char* check;
    };
    // The moment judged is noon on the 30th. In the open case Alpha drops out of the overdue and
    // failing totals, which become 2, while suspended and acknowledged are still given out of 3. A
    // null check means that only the counts and the status are compared.
    const Case cases[] = {
        {"open", At(9, 0, 21), 0, true,
         "KELVANE CRITICAL - 1 of 2 sites overdue: Charlie 20 days | overdue=1;;;0;2 failing=0;;;0;2 "
         "suspended=1;;;0;3 acknowledged=0;;;0;3"},
        {"until after now", At(9, 0, 21), At(0, 0, 31) + 7, true, nullptr},
        {"ended before now", At(9, 0, 21), At(9, 0, 29), false,
         "KELVANE CRITICAL - 2 of 3 sites overdue: Charlie 20 days, Alpha 10 days | overdue=2;;;0;3 "
         "failing=0;;;0;3 suspended=0;;;0;3 acknowledged=0;;;0;3"},
        {"from after now", At(9, 0, 31) + 1, 0, false, nullptr},
    };
    // The figures are computed once for all the cases, as the log does not change here; only the
    // record laid over them does.
    const Attention attention = Compute();
    const std::vector<AttentionRow> rows = attention.Rows();
    for (const Case& c : cases) {
        NewRecord suspension = Suspension("alpha", c.from, c.until, At(9, 0, 21));
        suspension.author = "bob";
        std::vector<Record> records(1);
        static_cast<NewRecord&>(records[0]) = suspension;
        const RecordSet set(records);
        const RecordedAttention recorded(attention, set);
        const RowRecord row = recorded.Of(RowOf(rows, "Alpha"));
        EXPECT_EQ(row.state == RowRecord::State::Suspended, c.suspended) << c.what;
        EXPECT_EQ(recorded.SuspendedCount(), c.suspended ? 1 : 0) << c.what;
        EXPECT_EQ(recorded.OverdueCount(), c.suspended ? 1 : 2) << c.what;
        if (c.check != nullptr) {
            EXPECT_EQ(Check(recorded).line, c.check) << c.what;
        }
        if (c.suspended) {
            EXPECT_EQ(Check(recorded).status, CheckStatus::Critical) << c.what;  // Charlie still counts
        }
    }
    // How the reports show a suspension and an acknowledgement.
    NewRecord open = Suspension("Alpha", At(9, 0, 21), 0, At(9, 0, 21));
    open.author = "bob";
    Record kept;
    static_cast<NewRecord&>(kept) = open;
    const Locale british = Locale::Default();
    // An until of 0 is shown as "until ended" in place of a date. The expected text is built with
    // the same date function and locale, so this fixes the wording and the order of the parts but
    // not the date format.
    EXPECT_EQ(RowRecordDetail({RowRecord::State::Suspended, &kept}, british),
              "until ended, bob " + ReportDateTimeText(british, At(9, 0, 21)) + ": refit");
    kept.until = At(0, 0, 24);
    EXPECT_EQ(RowRecordDetail({RowRecord::State::Suspended, &kept}, british),
              "until " + ReportDateTimeText(british, At(0, 0, 24)) + ", bob " +
                  ReportDateTimeText(british, At(9, 0, 21)) + ": refit");
}

}  // namespace
}  // namespace kelvane
