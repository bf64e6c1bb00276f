/*
 * Judges every site of a list by its silence, its latest attempt and the alarm and trip codes that
 * are new against an equally long period before the filter period. The constructor does all the
 * scanning and keeps one result per site in list order; Rows, Worst, Find and IsOverdue only read
 * those results, so later changes to the sites do not show in them. It counts on attempts in time
 * order and on up-to-date LastConnect and LastAttempt, so UpdateSummaries and the filter come
 * first. The results hold plain pointers to the sites and own none of them. Times are in days,
 * hence the factors 24 and 86400.
 */
#include "model/Attention.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "model/Alarmconsts.h"
#include "platform/Parallel.h"

namespace kelvane {

namespace {

// Codes 0-15 of an alarm or trip set, as the site's EventMask leaves them.
constexpr std::uint32_t kCodeBits = 0xFFFF;
// Link-error codes with a text (bits 0-9 of an attempt's status).
constexpr std::uint32_t kLinkErrBits = (1u << kLinkErrCodeCount) - 1;

// The window of each of the two periods: [periodStart, periodEnd] both included, as the site windows
// count the period's closing instant; [beforeStart, periodStart) for the one before.
struct Periods {
    TDateTime beforeStart = 0;
    TDateTime periodStart = 0;
    TDateTime periodEnd = 0;
};

// The link error that explains a failed attempt: the highest code among those that make an attempt
// fail, else the highest logged; -1 when none was logged (a call with no time online).
int ExplainingLinkError(std::uint32_t status) {
    // ConnFailMask covers bits 0-3, 7 and 8. A status of 0x208 (bits 3 and 9) gives 3, because bit
    // 9 alone fails no attempt; 0x210 (bits 4 and 9) has no failing bit and gives 9.
    const std::uint32_t failing = status & ConnFailMask & kLinkErrBits;
    const std::uint32_t any = status & kLinkErrBits;
    const std::uint32_t bits = failing != 0 ? failing : any;
    if (bits == 0) return -1;
    return static_cast<int>(std::bit_width(bits)) - 1;
}

// Fills out for one site and touches no other result, which lets several threads run it on
// different sites. out must be freshly constructed, since event counts and code changes are added
// to what it holds.
void ComputeSite(const TAlSite& site, const Periods& p, const AttentionOptions& options, TDateTime now,
                 SiteAttention& out) {
    out.site = &site;
    out.lastSuccess = site.LastConnect;
    out.lastAttempt = site.LastAttempt;
    out.usualInterval = site.UsualInterval();
    // The period before ends just before Start.
    const TDateTime beforeEnd = std::nextafter(p.periodStart, -std::numeric_limits<TDateTime>::infinity());
    const TAlSite::ConnTally period = site.TallyConns(p.periodStart, p.periodEnd);
    // beforeEnd is the largest time below periodStart, so the two windows share no instant and an
    // attempt at exactly periodStart cannot count in both.
    const TAlSite::ConnTally before = site.TallyConns(p.beforeStart, beforeEnd);
    out.period.successes = period.successes;
    out.period.failures = period.failures;
    out.period.onlineSecs = period.onlineSecs;
    out.before.successes = before.successes;
    out.before.failures = before.failures;
    out.before.onlineSecs = before.onlineSecs;
    const auto& conns = site.Conns();
    // A site polled rarely gets two of its usual intervals before it counts as overdue. With
    // overdueHours 48 and a usual interval of 1.5 days the allowance is max(2, 3) = 3 days; with
    // an interval of half a day it stays at 2.
    out.allowance = std::max(options.overdueHours / 24.0, 2 * out.usualInterval);
    out.overdue = out.lastSuccess == 0 || now - out.lastSuccess > out.allowance;
    // The last element is the latest attempt only while the attempts are in time order. It is
    // taken from the whole log, not from the period, and a site without attempts is not failing.
    if (!conns.empty()) {
        const TAlConn& latest = conns.back();
        out.failing = !latest.IsSuccessful();
        if (out.failing) out.failLinkError = ExplainingLinkError(latest.Status);
    }

    const std::uint32_t mask = site.EventMask & kCodeBits;
    for (int u = 0; u < site.UnitCount(); ++u) {
        const TAlUnit& unit = *site.UnitAt(u);
        const EventList::Tally alarms = unit.Alarms().TallyIn(p.periodStart, p.periodEnd, mask);
        const EventList::Tally alarmsBefore = unit.Alarms().TallyIn(p.beforeStart, beforeEnd, mask);
        // Trips contribute only their bits; alarms also add to the event counts by which Worst
        // ranks the sites.
        const std::uint32_t trips = unit.Trips().TallyIn(p.periodStart, p.periodEnd, mask).bits;
        const std::uint32_t tripsBefore = unit.Trips().TallyIn(p.beforeStart, beforeEnd, mask).bits;
        out.period.alarmEvents += alarms.events;
        out.before.alarmEvents += alarmsBefore.events;
        UnitCodeChange change;
        change.unit = unit.Number;
        // Codes present in one window and absent from the other: with 0x0005 in the period and
        // 0x0006 before it, 0x0001 is new, 0x0002 is cleared, and 0x0004 is in neither set.
        change.newAlarms = alarms.bits & ~alarmsBefore.bits;
        change.newTrips = trips & ~tripsBefore;
        change.clearedAlarms = alarmsBefore.bits & ~alarms.bits;
        change.clearedTrips = tripsBefore & ~trips;
        if (change.newAlarms | change.newTrips | change.clearedAlarms | change.clearedTrips)
            out.codeChanges.push_back(change);
    }
}

// A whole number and its unit, singular for one.
std::string CountText(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// text must not be empty, as its last character is read. A trailing space means the unit's prefix
// was just written, so the first name gets no comma.
void AppendCodes(std::string& text, const StringList& names, const char* kind) {
    for (const std::string& name : names) {
        if (text.back() != ' ') text += ", ";
        text += kind;
        text += name;
    }
}

}  // namespace

// An entry may hold cleared codes only, so a non-empty codeChanges is not enough.
bool SiteAttention::HasNewCodes() const {
    return std::any_of(codeChanges.begin(), codeChanges.end(),
                       [](const UnitCodeChange& c) { return (c.newAlarms | c.newTrips) != 0; });
}

Attention::Attention(const TAlSiteList& sites, const AttentionOptions& options) : options_(options) {
    const int count = sites.Count();
    std::int64_t attempts = 0;
    for (int i = 0; i < count; ++i) {
        const TAlSite& site = *sites.SiteAt(i);
        latestAttempt_ = std::max(latestAttempt_, site.LastAttempt);
        attempts += site.ConnCount();
    }
    // Without a given time, the latest attempt in any log serves as the present, so old logs are
    // judged as of their own end.
    now_ = options.now != 0 ? options.now : latestAttempt_;
    const double overdueDays = options.overdueHours / 24.0;
    // Silence of the poller is judged only against a real clock; measured from the latest attempt
    // itself it would come out as zero.
    pollerSilent_ = options.nowIsClock && (latestAttempt_ == 0 || now_ - latestAttempt_ > overdueDays);

    const DateFilter& filter = sites.Filter();
    Periods p;
    p.periodStart = filter.start;
    p.periodEnd = filter.EndExclusive();
    // For a period from day 100 to day 107 the length is 7 and the period before starts at day 93.
    const TDateTime length = p.periodEnd - p.periodStart;
    // An empty period (End before Start) has an empty period before it too.
    p.beforeStart = length > 0 ? p.periodStart - length : p.periodStart;
    beforeStart_ = p.beforeStart;

    // Sized before the threads start, so that each one writes to its own elements and the vector
    // never reallocates under them.
    sites_.resize(static_cast<std::size_t>(count));
    // One thread per attemptsPerThread attempts, at least one: 250000 attempts at 100000 each ask
    // for 2. The inner max keeps a setting of zero from dividing by zero.
    const int threads = static_cast<int>(std::clamp<std::int64_t>(
        attempts / std::max<std::int64_t>(options.attemptsPerThread, 1), 1, WorkerThreads()));
    RunOnThreads(threads, [&](int k) {
        // Consecutive shares meet without gap or overlap: 10 sites on 3 threads give 0-3, 3-6 and
        // 6-10, the end excluded. The product is taken in 64 bits so that it cannot overflow an
        // int.
        const int first = static_cast<int>(static_cast<std::int64_t>(count) * k / threads);
        const int last = static_cast<int>(static_cast<std::int64_t>(count) * (k + 1) / threads);
        for (int i = first; i < last; ++i)
            ComputeSite(*sites.SiteAt(i), p, options_, now_, sites_[static_cast<std::size_t>(i)]);
    });

    byAddressIndex_.resize(sites_.size());
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        const SiteAttention& s = sites_[i];
        byAddressIndex_[i] = static_cast<int>(i);
        // Each flag adds 0 or 1. A site may count in all three totals, whereas Rows lists it once,
        // so the totals can exceed the rows of a reason.
        overdueCount_ += s.overdue;
        failingCount_ += s.failing;
        newCodesCount_ += s.HasNewCodes();
    }
    // std::less gives a total order even for pointers to unrelated objects, which the built-in
    // comparison does not promise. Find has to search with the same order.
    std::sort(byAddressIndex_.begin(), byAddressIndex_.end(), [&](int a, int b) {
        return std::less<const TAlSite*>()(sites_[static_cast<std::size_t>(a)].site,
                                           sites_[static_cast<std::size_t>(b)].site);
    });
    byAddress_.reserve(sites_.size());
    for (int i : byAddressIndex_) byAddress_.push_back(sites_[static_cast<std::size_t>(i)].site);
}

// Binary search by address; byAddress_ and byAddressIndex_ run in parallel, so the position found
// in one leads through the other to the site's result. The pointer returned refers into sites_.
const SiteAttention* Attention::Find(const TAlSite* site) const {
    const auto it = std::lower_bound(byAddress_.begin(), byAddress_.end(), site, std::less<const TAlSite*>());
    if (it == byAddress_.end() || *it != site) return nullptr;
    return &sites_[static_cast<std::size_t>(
        byAddressIndex_[static_cast<std::size_t>(it - byAddress_.begin())])];
}

bool Attention::IsOverdue(const TAlSite* site) const {
    const SiteAttention* s = Find(site);
    return s != nullptr && s->overdue;
}

// Puts a silent poller first, then overdue, failing and new-code sites. Each site appears once at
// most, under the first reason that applies, and its row points into sites_, so the rows must not
// outlive this object.
std::vector<AttentionRow> Attention::Rows() const {
    std::vector<AttentionRow> rows;
    if (pollerSilent_) {
        AttentionRow row;
        row.reason = AttentionReason::PollerSilent;
        row.detail = latestAttempt_ == 0 ? std::string() : SilenceText(now_ - latestAttempt_);
        row.text = latestAttempt_ == 0 ? "No attempt written in the logs: is the poller running?"
                                       : PollerSilentText(now_ - latestAttempt_);
        rows.push_back(std::move(row));
    }

    std::vector<const SiteAttention*> overdue;
    for (const SiteAttention& s : sites_) {
        if (s.overdue) overdue.push_back(&s);
    }
    // The oldest last success first, the sites that never connected after them; list order among
    // equals.
    std::stable_sort(overdue.begin(), overdue.end(), [](const SiteAttention* a, const SiteAttention* b) {
        // When just one of the two never connected, a goes first exactly if b is that one. Without
        // this test a last success of 0 would sort as the oldest.
        if (a->NeverConnected() != b->NeverConnected()) return b->NeverConnected();
        return a->lastSuccess < b->lastSuccess;
    });
    for (const SiteAttention* s : overdue) {
        AttentionRow row;
        row.reason = AttentionReason::Overdue;
        row.site = s;
        row.detail = s->NeverConnected() ? "never connected" : SilenceText(s->SilenceDays(now_));
        row.text = s->NeverConnected() ? "Overdue: never connected" : "Overdue: no success for " + row.detail;
        rows.push_back(std::move(row));
    }
    for (const SiteAttention& s : sites_) {
        if (s.overdue || !s.failing) continue;
        AttentionRow row;
        row.reason = AttentionReason::Failing;
        row.site = &s;
        row.detail = FailureText(s.failLinkError);
        row.text = "Failing: " + row.detail;
        rows.push_back(std::move(row));
    }
    for (const SiteAttention& s : sites_) {
        if (s.overdue || s.failing || !s.HasNewCodes()) continue;
        AttentionRow row;
        row.reason = AttentionReason::NewCodes;
        row.site = &s;
        row.detail = NewCodesText(s);
        row.text = "New codes: " + row.detail;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Ranks by more alarm events, then more failures, then less time online; sites with neither events
// nor failures are left out. A top of zero or less keeps them all, and equal sites stay in list
// order with consecutive ranks.
std::vector<WorstRow> Attention::Worst(int top) const {
    std::vector<const SiteAttention*> ranked;
    for (const SiteAttention& s : sites_) {
        if (s.period.alarmEvents > 0 || s.period.failures > 0) ranked.push_back(&s);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const SiteAttention* a, const SiteAttention* b) {
        if (a->period.alarmEvents != b->period.alarmEvents)
            return a->period.alarmEvents > b->period.alarmEvents;
        if (a->period.failures != b->period.failures) return a->period.failures > b->period.failures;
        return a->period.onlineSecs < b->period.onlineSecs;
    });
    if (top > 0 && ranked.size() > static_cast<std::size_t>(top))
        ranked.resize(static_cast<std::size_t>(top));
    std::vector<WorstRow> rows;
    rows.reserve(ranked.size());
    for (std::size_t i = 0; i < ranked.size(); ++i) rows.push_back({ranked[i], static_cast<int>(i) + 1});
    return rows;
}

std::string SilenceText(double days) {
    // Written as a negation so that NaN ends here too, along with zero and negative spans.
    if (!(days > 0)) return "0 min";
    // To the second first: times are written to the second, and a difference of two of them must not
    // lose its last hour to a rounding error.
    const long long seconds = std::llround(std::min(days, 1e9) * 86400);
    // Units are cut off, not rounded: 59 min 59 s gives "59 min", 47.9 hours give "47 h", and from
    // 48 hours on it counts days, so 2.9 days read "2 days".
    if (seconds < 3600) return CountText(seconds / 60, "min", "min");
    if (seconds < 48 * 3600) return CountText(seconds / 3600, "h", "h");
    return CountText(seconds / 86400, "day", "days");
}

std::string OverdueStatusText(int overdue) {
    if (overdue == 0) return "no site overdue";
    return CountText(overdue, "site", "sites") + " overdue";
}

std::string PollerSilentText(double days) {
    return "No attempt written for " + SilenceText(days) + ": is the poller running?";
}

std::string FailureText(int linkError) {
    // The negative code must leave before the shift below, which is undefined for it. Code 3
    // becomes the set 0x8 and yields "TAPI: Couldn't connect call".
    if (linkError < 0) return "no time online";
    const StringList names = AppLinkErrStrList(1u << linkError, CodeText::Long);
    return names.empty() ? "no time online" : names.front();
}

std::string NewCodesText(const SiteAttention& site) {
    std::string text;
    for (const UnitCodeChange& c : site.codeChanges) {
        // Units with cleared codes only are passed over before the separator is written, so no
        // stray "; " appears. A result reads like "unit 1: LOW TEMPERATURE, trip HP TRIP; unit 4:
        // BATTERY LOW".
        if ((c.newAlarms | c.newTrips) == 0) continue;
        if (!text.empty()) text += "; ";
        text += "unit " + std::to_string(c.unit) + ": ";
        AppendCodes(text, AppAlarmStrList(c.newAlarms, CodeText::Long), "");
        AppendCodes(text, AppTripStrList(c.newTrips, CodeText::Long), "trip ");
    }
    return text;
}

}  // namespace kelvane
