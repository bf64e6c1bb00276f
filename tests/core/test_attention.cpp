// What needs attention: the moment now, a silent poller, last success, usual interval, overdue,
// failing, the changes against the period before and the worst sites, each as a table of small
// site lists; then the rows' order and texts, the lookup the tree's mark uses and the check line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/AlSiteList.h"
#include "model/Attention.h"
#include "model/EventList.h"
#include "reports/AttentionCheck.h"

namespace kelvane {
namespace {

using test::At;
using namespace model_test;

constexpr TDateTime kHour = 1.0 / 24;
constexpr std::uint32_t kNoCall = 1u << 3;    // "TAPI: Couldn't connect call", a failure
constexpr std::uint32_t kDownload = 1u << 4;  // "Log download failed: Link exception", not a failure

// One attempt: its time, seconds online and link errors.
struct Try {
    TDateTime time;
    std::uint32_t online;
    std::uint32_t status = 0;
};

// A list of sites from their attempts, summed up and filtered to November 2006.
class Sites {
public:
    explicit Sites(DateFilter filter = {At(2006, 11, 1), At(2006, 11, 30), 0}) : filter_(filter) {}
    TAlSite* Add(const std::string& name, const std::vector<Try>& tries) {
        TAlSite* site = list_.AddSite(name, "D:\\Logs\\" + name + "\\");
        for (const Try& t : tries) AddAttempt(site, t.time, t.online, t.status);
        return site;
    }
    const TAlSiteList& List() {
        list_.UpdateSummaries();
        list_.SetFilter(filter_);
        return list_;
    }
    Attention Compute(AttentionOptions options = {}) { return Attention(List(), options); }

private:
    DateFilter filter_;
    TAlSiteList list_;
};

// Attempts every step from first, count of them, all successful.
std::vector<Try> Every(TDateTime first, TDateTime step, int count) {
    std::vector<Try> tries;
    for (int i = 0; i < count; ++i) tries.push_back({first + i * step, 60});
    return tries;
}

TEST(Attention, LastSuccessUsualIntervalAndOverdue) {
    const TDateTime now = At(2006, 11, 30, 12);
    struct Case {
        const char* what;
        std::vector<Try> tries;
        double overdueHours;
        TDateTime lastSuccess;
        double usualIntervalHours;  // 0: none
        bool overdue;
        std::string detail;  // the overdue row's, empty when not overdue
    };
    std::vector<Try> beforePeriod = Every(At(2006, 10, 20), 1, 3);
    for (int d = 0; d < 5; ++d) beforePeriod.push_back({At(2006, 11, 26 + d), 0, kNoCall});
    const Case cases[] = {
        {"hourly, last success 31 h ago", Every(now - 31 * kHour - 10 * 24 * kHour, kHour, 241), 24,
         now - 31 * kHour, 1, true, "31 h"},
        {"hourly, last success 23 h ago", Every(now - 23 * kHour - 10 * 24 * kHour, kHour, 241), 24,
         now - 23 * kHour, 1, false, ""},
        {"31 h ago but Overdue after 48", Every(now - 31 * kHour - 10 * 24 * kHour, kHour, 241), 48,
         now - 31 * kHour, 1, false, ""},
        // The only success before the filter period still counts, whatever the filter.
        {"only success before the period", beforePeriod, 24, At(2006, 10, 22), 24, true, "39 days"},
        {"never connected",
         {{now - 5, 0, kNoCall}, {now - 4, 0}, {now - 3, 0, kNoCall}},
         24,
         0,
         24,
         true,
         "never connected"},
        // Two attempts have no usual interval: the allowance is Overdue after alone.
        {"two attempts, 30 h ago",
         {{now - 3 - 30 * kHour, 60}, {now - 30 * kHour, 60}},
         24,
         now - 30 * kHour,
         0,
         true,
         "30 h"},
        // Weekly polls: twice the interval (14 days) is the allowance, not 24 h.
        {"weekly, 6 days ago", Every(now - 6 - 28, 7, 5), 24, now - 6, 7 * 24, false, ""},
        {"weekly, 15 days ago", Every(now - 15 - 28, 7, 5), 24, now - 15, 7 * 24, true, "15 days"},
        // Median of gaps 1, 1, 10 h; and of 1, 2, 3, 10 h (even: the mean of the middle two).
        {"median of three gaps",
         {{now - 12 * kHour, 60}, {now - 11 * kHour, 60}, {now - 10 * kHour, 60}, {now, 60}},
         24,
         now,
         1,
         false,
         ""},
        {"median of four gaps",
         {{now - 16 * kHour, 60},
          {now - 15 * kHour, 60},
          {now - 13 * kHour, 60},
          {now - 10 * kHour, 60},
          {now, 60}},
         24,
         now,
         2.5,
         false,
         ""},
    };
    for (const Case& c : cases) {
        Sites sites;
        sites.Add("Alpha", c.tries);
        AttentionOptions options;
        options.now = now;
        options.overdueHours = c.overdueHours;
        const Attention a = sites.Compute(options);
        ASSERT_EQ(a.SiteCount(), 1) << c.what;
        const SiteAttention& s = a.Sites()[0];
        EXPECT_NEAR(s.lastSuccess, c.lastSuccess, 1e-9) << c.what;
        EXPECT_NEAR(s.usualInterval * 24, c.usualIntervalHours, 1e-6) << c.what;
        EXPECT_NEAR(s.allowance * 24, std::max(c.overdueHours, 2 * c.usualIntervalHours), 1e-6) << c.what;
        EXPECT_EQ(s.overdue, c.overdue) << c.what;
        EXPECT_EQ(a.OverdueCount(), c.overdue ? 1 : 0) << c.what;
        const std::vector<AttentionRow> rows = a.Rows();
        const bool listed = !rows.empty() && rows[0].reason == AttentionReason::Overdue;
        EXPECT_EQ(listed, c.overdue) << c.what;
        if (listed) {
            EXPECT_EQ(rows[0].detail, c.detail) << c.what;
        }
    }
}

TEST(Attention, NowAndASilentPoller) {
    const TDateTime latest = At(2006, 11, 20, 8);
    struct Case {
        const char* what;
        TDateTime now;    // 0: the latest attempt
        bool nowIsClock;  // now stands for the system's time
        TDateTime expectedNow;
        bool silent;
        std::string firstRow;  // the first row's text, when the poller is silent
    };
    const Case cases[] = {
        {"the latest attempt of all logs", 0, false, latest, false, ""},
        {"--now", At(2006, 11, 21, 14), false, At(2006, 11, 21, 14), false, ""},
        {"the clock, 30 h after the latest attempt", latest + 30 * kHour, true, latest + 30 * kHour, true,
         "No attempt written for 30 h: is the poller running?"},
        {"the clock, 20 h after it", latest + 20 * kHour, true, latest + 20 * kHour, false, ""},
        {"the clock, 4 days after it", latest + 4, true, latest + 4, true,
         "No attempt written for 4 days: is the poller running?"},
    };
    for (const Case& c : cases) {
        Sites sites;
        sites.Add("Alpha", Every(latest - 10 * kHour, kHour, 11));
        sites.Add("Bravo", Every(latest - 30 * kHour, kHour, 5));  // its last attempt is older
        AttentionOptions options;
        options.now = c.now;
        options.nowIsClock = c.nowIsClock;
        const Attention a = sites.Compute(options);
        EXPECT_DOUBLE_EQ(a.Now(), c.expectedNow) << c.what;
        EXPECT_DOUBLE_EQ(a.LatestAttempt(), latest) << c.what;
        EXPECT_EQ(a.PollerSilent(), c.silent) << c.what;
        const std::vector<AttentionRow> rows = a.Rows();
        ASSERT_FALSE(rows.empty()) << c.what;  // Bravo is overdue in every case
        EXPECT_EQ(rows[0].reason == AttentionReason::PollerSilent, c.silent) << c.what;
        if (c.silent) {
            EXPECT_EQ(rows[0].text, c.firstRow) << c.what;
        }
    }
}

TEST(Attention, NoAttemptAtAllIsASilentPollerByTheClock) {
    Sites sites;
    sites.Add("Alpha", {});
    AttentionOptions options;
    options.now = At(2006, 11, 30);
    options.nowIsClock = true;
    const Attention a = sites.Compute(options);
    EXPECT_TRUE(a.PollerSilent());
    EXPECT_EQ(a.Rows().front().text, "No attempt written in the logs: is the poller running?");
}

TEST(Attention, FailingIsTheLatestAttemptWithItsLinkError) {
    const TDateTime t = At(2006, 11, 30, 10);
    struct Case {
        const char* what;
        std::vector<Try> tries;
        bool failing;
        std::string detail;
    };
    const Case cases[] = {
        {"refused call", {{t - kHour, 60}, {t, 0, kNoCall}}, true, "TAPI: Couldn't connect call"},
        {"no time online, no link error", {{t - kHour, 60}, {t, 0}}, true, "no time online"},
        // A link error that does not spoil a call explains one without time online.
        {"download failed, no time online",
         {{t - kHour, 60}, {t, 0, kDownload}},
         true,
         "Log download failed: Link exception"},
        // The failing code explains, not the other logged beside it.
        {"both", {{t - kHour, 60}, {t, 30, kNoCall | kDownload}}, true, "TAPI: Couldn't connect call"},
        {"failed before, connected last", {{t - kHour, 0, kNoCall}, {t, 60}}, false, ""},
        {"connected despite a minor error", {{t - kHour, 60}, {t, 60, kDownload}}, false, ""},
    };
    for (const Case& c : cases) {
        Sites sites;
        sites.Add("Alpha", c.tries);
        AttentionOptions options;
        options.now = t;
        const Attention a = sites.Compute(options);
        EXPECT_EQ(a.Sites()[0].failing, c.failing) << c.what;
        EXPECT_EQ(a.FailingCount(), c.failing ? 1 : 0) << c.what;
        const std::vector<AttentionRow> rows = a.Rows();
        ASSERT_EQ(rows.size(), c.failing ? 1u : 0u) << c.what;
        if (c.failing) {
            EXPECT_EQ(rows[0].reason, AttentionReason::Failing) << c.what;
            EXPECT_EQ(rows[0].detail, c.detail) << c.what;
            EXPECT_EQ(rows[0].text, "Failing: " + c.detail) << c.what;
        }
    }
}

// Filter 10 to 19 November: the period runs to 20 November 00:00 included, the one before from
// 31 October 00:00 to 10 November 00:00 excluded.
TEST(Attention, ChangesAgainstThePeriodBefore) {
    Sites sites({At(2006, 11, 10), At(2006, 11, 19), 0});
    TAlSite* alpha = sites.Add("Alpha", {{At(2006, 10, 30, 23, 59), 60},  // before both
                                         {At(2006, 10, 31), 60},          // first moment before
                                         {At(2006, 11, 5), 0, kNoCall},
                                         {At(2006, 11, 9, 23, 59), 30},
                                         {At(2006, 11, 10), 90},  // first moment of the period
                                         {At(2006, 11, 15), 0, kNoCall},
                                         {At(2006, 11, 16), 0},
                                         {At(2006, 11, 20), 120},  // the closing instant counts
                                         {At(2006, 11, 20, 0, 1), 60}});
    const std::uint32_t sensor = 1u << 0, variance = 1u << 1, low = 1u << 2, high = 1u << 3;
    alpha->AddUnitAlarm(1, sensor, At(2006, 11, 1));     // before
    alpha->AddUnitAlarm(1, variance, At(2006, 11, 12));  // period: new
    alpha->AddUnitAlarm(2, low, At(2006, 11, 2));        // both: unchanged
    alpha->AddUnitAlarm(2, low, At(2006, 11, 13));
    alpha->AddUnitAlarm(3, high, At(2006, 11, 3));       // before only: cleared
    alpha->AddUnitTrip(1, 1u << 5, At(2006, 11, 14));    // a new trip
    alpha->AddUnitTrip(4, 1u << 6, At(2006, 11, 4));     // a cleared trip
    alpha->AddUnitAlarm(5, sensor, At(2006, 10, 20));    // outside both periods
    alpha->AddUnitAlarm(5, 1u << 20, At(2006, 11, 15));  // above code 15: not a code
    const Attention a = sites.Compute();
    EXPECT_DOUBLE_EQ(a.BeforeStart(), At(2006, 10, 31));
    const SiteAttention& s = a.Sites()[0];
    EXPECT_EQ(s.before, (PeriodFigures{2, 1, 3, 90}));
    EXPECT_EQ(s.period, (PeriodFigures{2, 2, 2, 210}));
    const std::vector<UnitCodeChange> expected{
        {1, variance, 1u << 5, sensor, 0},
        {3, 0, 0, high, 0},
        {4, 0, 0, 0, 1u << 6},
    };
    EXPECT_EQ(s.codeChanges, expected);
    EXPECT_TRUE(s.HasNewCodes());
    EXPECT_EQ(NewCodesText(s), "unit 1: SENSOR VARIANCE, trip DISCHARGE GAS");
}

TEST(Attention, ThePeriodBeforeMayStartBeforeTheFirstLogDay) {
    // The logs begin on 12 November; the period before (31 October to 10 November) holds nothing, so
    // every code of the period is new and nothing is cleared.
    Sites sites({At(2006, 11, 10), At(2006, 11, 19), 0});
    TAlSite* alpha = sites.Add("Alpha", Every(At(2006, 11, 12), 1, 5));
    alpha->AddUnitAlarm(2, 1u << 2, At(2006, 11, 13));
    alpha->AddUnitTrip(2, 1u << 0, At(2006, 11, 14));
    const Attention a = sites.Compute();
    const SiteAttention& s = a.Sites()[0];
    EXPECT_EQ(s.before, PeriodFigures{});
    EXPECT_EQ(s.period, (PeriodFigures{5, 0, 1, 300}));
    EXPECT_EQ(s.codeChanges, (std::vector<UnitCodeChange>{{2, 1u << 2, 1u << 0, 0, 0}}));
    EXPECT_EQ(NewCodesText(s), "unit 2: LOW TEMPERATURE, trip HIGH PRESSURE");
}

TEST(Attention, TheEventMaskLeavesCodesOut) {
    Sites sites;
    TAlSite* alpha = sites.Add("Alpha", Every(At(2006, 11, 2), 1, 3));
    alpha->AddUnitAlarm(1, 1u << 0 | 1u << 1, At(2006, 11, 3));
    alpha->AddUnitAlarm(1, 1u << 1, At(2006, 11, 4));
    alpha->EventMask = ~(1u << 1);
    const Attention a = sites.Compute();
    const SiteAttention& s = a.Sites()[0];
    EXPECT_EQ(s.period.alarmEvents, 1);
    EXPECT_EQ(s.codeChanges, (std::vector<UnitCodeChange>{{1, 1u << 0, 0, 0, 0}}));
}

TEST(Attention, WorstSitesRankByAlarmsThenFailuresThenLeastOnline) {
    Sites sites;
    const TDateTime d = At(2006, 11, 10);
    struct SiteCase {
        const char* name;
        int alarmEvents;
        int failures;
        std::uint32_t online;  // seconds of its one success
        int beforeAlarms;
    };
    const SiteCase list[] = {
        {"Alpha", 1, 0, 60, 0}, {"Bravo", 3, 0, 60, 5}, {"Charlie", 1, 2, 60, 0},
        {"Delta", 1, 2, 30, 0}, {"Echo", 0, 0, 60, 9},  {"Foxtrot", 0, 1, 60, 0},
    };
    for (const SiteCase& c : list) {
        std::vector<Try> tries{{d, c.online}};
        for (int i = 0; i < c.failures; ++i) tries.push_back({d + 1 + i, 0, kNoCall});
        tries.push_back({d + 5, c.online});
        TAlSite* site = sites.Add(c.name, tries);
        for (int i = 0; i < c.alarmEvents; ++i) site->AddUnitAlarm(1, 1, d + i * kHour);
        for (int i = 0; i < c.beforeAlarms; ++i) site->AddUnitAlarm(1, 1, At(2006, 10, 20) + i * kHour);
    }
    const Attention a = sites.Compute();
    struct Case {
        int top;
        std::vector<std::string> names;
    };
    // Echo had alarms only in the period before: nothing bad now, so not listed.
    const Case cases[] = {
        {0, {"Bravo", "Delta", "Charlie", "Alpha", "Foxtrot"}},
        {2, {"Bravo", "Delta"}},
        {10, {"Bravo", "Delta", "Charlie", "Alpha", "Foxtrot"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        int rank = 0;
        for (const WorstRow& row : a.Worst(c.top)) {
            names.push_back(row.site->site->Name);
            EXPECT_EQ(row.rank, ++rank);
        }
        EXPECT_EQ(names, c.names) << c.top;
    }
    EXPECT_EQ(a.Worst(1)[0].site->before.alarmEvents, 5);
}

TEST(Attention, RowsListEachSiteOnceInTheirOrder) {
    const TDateTime now = At(2006, 11, 30, 12);
    Sites sites;
    sites.Add("Alpha", {{now - 26 * kHour, 60}, {now - kHour, 0, kNoCall}});         // 26 h
    sites.Add("Bravo", {{now - 31 * kHour, 60}, {now - kHour, 0, kNoCall}});         // 31 h
    sites.Add("Charlie", {{now - 3, 0, kNoCall}, {now - 2, 0, kNoCall}, {now, 0}});  // never
    sites.Add("Delta", {{now - 2 * kHour, 60}, {now - kHour, 0, kNoCall}});          // failing
    TAlSite* echo = sites.Add("Echo", {{now - 2 * kHour, 60}, {now - kHour, 60}});
    echo->AddUnitAlarm(3, 1u << 4, now - 3 * kHour);                   // new codes
    sites.Add("Foxtrot", {{now - 2 * kHour, 60}, {now - kHour, 60}});  // nothing to say
    AttentionOptions options;
    options.now = now;
    const Attention a = sites.Compute(options);
    std::vector<std::string> texts;
    for (const AttentionRow& row : a.Rows()) texts.push_back(row.site->site->Name + ": " + row.text);
    const std::vector<std::string> expected{
        "Bravo: Overdue: no success for 31 h", "Alpha: Overdue: no success for 26 h",
        "Charlie: Overdue: never connected",   "Delta: Failing: TAPI: Couldn't connect call",
        "Echo: New codes: unit 3: NO SENSORS",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(a.OverdueCount(), 3);
    EXPECT_EQ(a.FailingCount(), 4);
    EXPECT_EQ(a.NewCodesCount(), 1);

    // The tree's mark finds each site of the list, and no other.
    const TAlSiteList& list = sites.List();
    for (int i = 0; i < list.Count(); ++i) {
        const TAlSite* site = list.SiteAt(i);
        ASSERT_NE(a.Find(site), nullptr) << site->Name;
        EXPECT_EQ(a.Find(site)->site, site);
        EXPECT_EQ(a.IsOverdue(site), site->Name <= "Charlie") << site->Name;
    }
    TAlSite stranger("Alpha", "");
    EXPECT_EQ(a.Find(&stranger), nullptr);
    EXPECT_FALSE(a.IsOverdue(&stranger));
}

TEST(Attention, SitesSharedOutAmongThreadsGiveTheSameFigures) {
    Sites sites({At(2006, 11, 10), At(2006, 11, 19), 0});
    for (int i = 0; i < 40; ++i) {
        std::vector<Try> tries;
        for (int k = 0; k < 200; ++k) {
            const bool fails = (k * 7 + i) % 11 == 0;
            tries.push_back({At(2006, 10, 1) + k * (0.2 + i * 0.01), fails ? 0u : 60u, fails ? kNoCall : 0u});
        }
        TAlSite* site = sites.Add("S" + std::to_string(100 + i), tries);
        site->AddUnitAlarm(i % 3, 1u << (i % 16), At(2006, 11, 1) + i * 0.5);
    }
    AttentionOptions one;
    one.attemptsPerThread = 1000000;
    AttentionOptions many = one;
    many.attemptsPerThread = 1;
    const Attention a = sites.Compute(one);
    const Attention b = sites.Compute(many);
    ASSERT_EQ(a.SiteCount(), b.SiteCount());
    for (int i = 0; i < a.SiteCount(); ++i) {
        const SiteAttention& x = a.Sites()[static_cast<std::size_t>(i)];
        const SiteAttention& y = b.Sites()[static_cast<std::size_t>(i)];
        EXPECT_EQ(x.site, y.site);
        EXPECT_EQ(x.usualInterval, y.usualInterval);
        EXPECT_EQ(x.overdue, y.overdue);
        EXPECT_EQ(x.failing, y.failing);
        EXPECT_EQ(x.period, y.period);
        EXPECT_EQ(x.before, y.before);
        EXPECT_EQ(x.codeChanges, y.codeChanges);
    }
    EXPECT_EQ(a.OverdueCount(), b.OverdueCount());
    EXPECT_EQ(a.FailingCount(), b.FailingCount());
}

// The attempts' tally of a window against a plain recount, for windows that cut the chunks anywhere.
TEST(ConnTally, MatchesARecountForAnyWindow) {
    TAlSite site("Alpha", "");
    const TDateTime first = At(2006, 11, 1);
    for (int i = 0; i < 700; ++i)
        AddAttempt(&site, first + i * kHour, i % 7 == 0 ? 0 : 30 + i, i % 13 == 0 ? kNoCall : 0);
    site.UpdateConnSummary();
    for (int from = -3; from < 720; from += 37) {
        for (int length : {0, 1, 15, 16, 130, 400, 800}) {
            const TDateTime start = first + from * kHour;
            const TDateTime end = start + length * kHour;
            TAlSite::ConnTally expected;
            for (const TAlConn& c : site.Conns()) {
                if (c.Time < start || c.Time > end) continue;
                c.IsSuccessful() ? ++expected.successes : ++expected.failures;
                expected.onlineSecs += c.IsSuccessful() ? c.OnlineSecs : 0;
            }
            const TAlSite::ConnTally tally = site.TallyConns(start, end);
            EXPECT_EQ(tally.successes, expected.successes) << from << " " << length;
            EXPECT_EQ(tally.failures, expected.failures) << from << " " << length;
            EXPECT_EQ(tally.onlineSecs, expected.onlineSecs) << from << " " << length;
        }
    }
}

// The usual interval the site keeps holds after attempts are appended (as following a log does),
// after attempts that arrive out of order, and is worked out on first need when no summing up read
// every attempt.
TEST(UsualInterval, FollowsTheAttemptsAsTheyAreAdded) {
    // A fresh site of the same attempts, its interval worked out from nothing.
    auto fresh = [](const TAlSite& site) {
        TAlSite copy("Copy", "");
        for (const TAlConn& c : site.Conns()) copy.AddConn(c);
        copy.UpdateConnSummary();
        return copy.UsualInterval();
    };
    TAlSite site("Alpha", "");
    const TDateTime t = At(2006, 11, 1);
    for (int i = 0; i < 300; ++i) AddAttempt(&site, t + i * kHour, 60);
    site.UpdateConnSummary();
    EXPECT_NEAR(site.UsualInterval() * 24, 1, 1e-9);
    // 400 attempts every 6 hours appended: now most gaps are 6 h.
    for (int i = 0; i < 400; ++i) AddAttempt(&site, t + 300 * kHour + i * 6 * kHour, 60);
    site.UpdateConnSummary();
    EXPECT_NEAR(site.UsualInterval() * 24, 6, 1e-9);
    EXPECT_EQ(site.UsualInterval(), fresh(site));
    // Attempts in between, out of order: sorted, the gaps are those of the new order.
    for (int i = 0; i < 500; ++i) AddAttempt(&site, t + (i * 2 + 1) * kHour / 2, 60);
    site.UpdateConnSummary();
    EXPECT_NEAR(site.UsualInterval() * 24, 0.5, 1e-9);
    EXPECT_EQ(site.UsualInterval(), fresh(site));
    // A changed attempt keeps its time: the interval stays.
    const std::uint32_t online = 0;
    ASSERT_TRUE(site.ReviseConn(t, 0, kNoCall, &online));
    site.UpdateConnSummary();
    EXPECT_EQ(site.UsualInterval(), fresh(site));
}

// The tally of a window against a plain recount, for windows that cut the event chunks anywhere,
// with and without a mask that clears some events' bits, and with events that carry no bits.
TEST(EventTally, MatchesARecountForAnyWindow) {
    EventList list;
    for (int i = 0; i < 700; ++i) list.Add(i % 97 == 0 ? 0u : 1u << (i % 5), At(2006, 11, 1) + i * kHour);
    list.Sort();
    const TDateTime first = At(2006, 11, 1);
    for (const std::uint32_t mask : {0xFFFFu, 0xFFFFu & ~(1u << 3)}) {
        for (int from = -3; from < 720; from += 37) {
            for (int length : {0, 1, 15, 16, 130, 400, 800}) {
                const TDateTime start = first + from * kHour;
                const TDateTime end = start + length * kHour;
                EventList::Tally expected;
                for (const TAlUnitAlarm& e : list.Items()) {
                    if (e.Time < start || e.Time > end || (e.Bits != 0 && (e.Bits & mask) == 0)) continue;
                    expected.bits |= e.Bits & mask;
                    ++expected.events;
                }
                const EventList::Tally tally = list.TallyIn(start, end, mask);
                EXPECT_EQ(tally.bits, expected.bits) << mask << " " << from << " " << length;
                EXPECT_EQ(tally.events, expected.events) << mask << " " << from << " " << length;
            }
        }
    }
}

TEST(Attention, AnEmptyListHasNothingToSay) {
    Sites sites;
    const Attention a = sites.Compute();
    EXPECT_EQ(a.SiteCount(), 0);
    EXPECT_EQ(a.Now(), 0);
    EXPECT_TRUE(a.Rows().empty());
    EXPECT_TRUE(a.Worst().empty());
}

TEST(Attention, SilenceTexts) {
    const struct {
        double hours;
        const char* text;
    } cases[] = {
        {0, "0 min"},    {0.5, "30 min"}, {1, "1 h"},           {24, "24 h"},           {31.9, "31 h"},
        {47.99, "47 h"}, {48, "2 days"},  {24 * 4.9, "4 days"}, {24 * 400, "400 days"},
    };
    for (const auto& c : cases) EXPECT_EQ(SilenceText(c.hours / 24), c.text) << c.hours;
    EXPECT_EQ(PollerSilentText(30.0 / 24), "No attempt written for 30 h: is the poller running?");
    EXPECT_EQ(OverdueStatusText(0), "no site overdue");
    EXPECT_EQ(OverdueStatusText(1), "1 site overdue");
    EXPECT_EQ(OverdueStatusText(3), "3 sites overdue");
}

TEST(AttentionCheck, StatusByThresholds) {
    const TDateTime now = At(2006, 11, 30, 12);
    // Three overdue sites (Alpha 31 h, Bravo 26 h, Charlie never connected) of five, two failing.
    Sites sites;
    sites.Add("Alpha", {{now - 31 * kHour, 60}, {now - kHour, 0, kNoCall}});
    sites.Add("Bravo", {{now - 26 * kHour, 60}, {now - kHour, 0, kNoCall}});
    sites.Add("Charlie", {{now - kHour, 0}});
    sites.Add("Delta", {{now - kHour, 60}});
    sites.Add("Echo", {{now - kHour, 60}});
    AttentionOptions options;
    options.now = now;
    options.nowIsClock = true;
    const Attention a = sites.Compute(options);
    struct Case {
        CheckThresholds thresholds;
        CheckStatus status;
    };
    const Case cases[] = {
        {{0, 0}, CheckStatus::Critical},  // neither given: one overdue site is critical
        {{2, 0}, CheckStatus::Warning},  {{3, 0}, CheckStatus::Warning}, {{4, 0}, CheckStatus::Ok},
        {{1, 3}, CheckStatus::Critical}, {{1, 4}, CheckStatus::Warning}, {{0, 4}, CheckStatus::Ok},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunCheck(a, c.thresholds).status, c.status)
            << c.thresholds.warning << " " << c.thresholds.critical;
    }
    EXPECT_EQ(RunCheck(a, {}).line,
              "KELVANE CRITICAL - 3 of 5 sites overdue: Alpha 31 h, Bravo 26 h, Charlie never connected | "
              "overdue=3;;;0;5 failing=3;;;0;5");
    EXPECT_EQ(RunCheck(a, {2, 4}).line,
              "KELVANE WARNING - 3 of 5 sites overdue: Alpha 31 h, Bravo 26 h, Charlie never connected | "
              "overdue=3;2;4;0;5 failing=3;;;0;5");

    // A poller silent for a day and a half is critical whatever the thresholds.
    options.now = now + 36 * kHour - kHour;
    const Attention silent = sites.Compute(options);
    const CheckResult result = RunCheck(silent, {0, 100});
    EXPECT_EQ(result.status, CheckStatus::Critical);
    EXPECT_EQ(
        result.line.rfind("KELVANE CRITICAL - No attempt written for 36 h: is the poller running? | ", 0), 0u)
        << result.line;
    EXPECT_EQ(UnknownCheck("Cannot open file a|b.log").line, "KELVANE UNKNOWN - Cannot open file a/b.log");
}

TEST(AttentionCheck, NamesTenOverdueSitesAndCountsTheRest) {
    Sites sites;
    for (int i = 0; i < 13; ++i) sites.Add("S" + std::to_string(10 + i), {{At(2006, 11, 1) + i, 0}});
    AttentionOptions options;
    options.now = At(2006, 11, 30);
    const CheckResult result = RunCheck(sites.Compute(options), {});
    EXPECT_EQ(
        result.line,
        "KELVANE CRITICAL - 13 of 13 sites overdue: S10 never connected, S11 never connected, S12 never "
        "connected, S13 never connected, S14 never connected, S15 never connected, S16 never connected, "
        "S17 never connected, S18 never connected, S19 never connected, and 3 more | "
        "overdue=13;;;0;13 failing=13;;;0;13");
}

}  // namespace
}  // namespace kelvane
