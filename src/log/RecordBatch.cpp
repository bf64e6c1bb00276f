#include "log/RecordBatch.h"

#include <algorithm>
#include <cstring>

namespace kelvane {

std::uint32_t RecordBatch::SiteFor(std::string_view name, std::string_view path) {
    // Consecutive headers often name the same site.
    if (!sites_.empty() && SiteNameEqual{}(KnownOf(lastSite_).name, name)) return lastSite_;

    // Sites are mostly polled in the same order round after round: the site named after the last
    // one the time before is tried first.
    std::uint32_t entry = lastKnown_ ? known_[lastKnown_ - 1].next : 0;
    if (entry == 0 || !SiteNameEqual{}(known_[entry - 1].name, name)) {
        const auto nameOf = [this](std::uint32_t e) -> std::string_view { return known_[e - 1].name; };
        entry = index_.FindOrAdd(name, nameOf, [&] {
            known_.push_back(Known{std::string(name), std::string(path), 0, 0, 0});
            return static_cast<std::uint32_t>(known_.size());
        });
        if (lastKnown_) known_[lastKnown_ - 1].next = entry;
    }
    return SiteOfKnown(entry, name, path);
}

std::uint32_t RecordBatch::ExpectedSite(std::string_view path) const {
    const std::uint32_t entry = lastKnown_ ? known_[lastKnown_ - 1].next : 0;
    return entry != 0 && known_[entry - 1].path == path ? entry : 0;
}

std::uint32_t RecordBatch::SiteFor(std::uint32_t expected) {
    const Known& known = known_[expected - 1];
    return SiteOfKnown(expected, known.name, known.path);
}

std::uint32_t RecordBatch::SiteOfKnown(std::uint32_t entry, std::string_view name, std::string_view path) {
    lastKnown_ = entry;
    Known& known = known_[entry - 1];
    if (known.stamp != stamp_) {
        // New to this batch: it takes this header's spelling and path, as the batch's first mention.
        if (known.name != name) known.name.assign(name);
        if (known.path != path) known.path.assign(path);
        known.stamp = stamp_;
        known.local = static_cast<std::uint32_t>(sites_.size());
        sites_.emplace_back();
        sites_.back().known = entry - 1;
    }
    lastSite_ = known.local;
    return lastSite_;
}

void RecordBatch::AddAttempt(std::uint32_t site, TDateTime time) {
    attempts_.emplace_back(time);
    attemptSites_.push_back(site);
    hasCurrent_ = true;
    currentSite_ = site;
    currentTime_ = time;
    ++sites_[site].attempts;
    grouped_ = false;
}

void RecordBatch::AddEvent(std::int32_t unit, std::uint32_t bits, bool trip) {
    const std::uint32_t run = RunFor(sites_[attemptSites_.back()], unit, trip);
    events_.push_back(Event{static_cast<std::uint32_t>(attempts_.size() - 1), run, bits});
    ++runs_[run].count;
    grouped_ = false;
}

std::uint32_t RecordBatch::RunFor(Site& site, std::int32_t unit, bool trip) {
    const std::uint32_t held = std::min(site.runCount, kSiteRuns);
    for (std::uint32_t i = 0; i < held; ++i) {
        if (site.runs[i].unit == unit && site.runs[i].trip == trip) return site.runs[i].run;
    }
    if (site.moreRuns) {
        for (const SiteRun& r : moreRuns_[site.moreRuns - 1]) {
            if (r.unit == unit && r.trip == trip) return r.run;
        }
    }
    const auto run = static_cast<std::uint32_t>(runs_.size());
    runs_.emplace_back();
    const SiteRun made{unit, run, trip};
    if (site.runCount < kSiteRuns) {
        site.runs[site.runCount] = made;
    } else {
        if (!site.moreRuns) {
            if (moreRunsUsed_ == moreRuns_.size()) moreRuns_.emplace_back();
            moreRuns_[moreRunsUsed_].clear();
            site.moreRuns = ++moreRunsUsed_;
        }
        moreRuns_[site.moreRuns - 1].push_back(made);
    }
    ++site.runCount;
    return run;
}

template <typename Visit>
void RecordBatch::ForEachRun(const Site& site, Visit&& visit) const {
    const std::uint32_t held = std::min(site.runCount, kSiteRuns);
    for (std::uint32_t i = 0; i < held; ++i) visit(site.runs[i]);
    if (site.moreRuns) {
        for (const SiteRun& r : moreRuns_[site.moreRuns - 1]) visit(r);
    }
}

bool RecordBatch::Current(std::string& name, std::string& path, TDateTime& time) const {
    if (!hasCurrent_) return false;
    const Known& known = KnownOf(currentSite_);
    name = known.name;
    path = known.path;
    time = currentTime_;
    return true;
}

void RecordBatch::Reopen(std::string_view name, std::string_view path, TDateTime time) {
    Clear();
    // Not counted among its site's attempts: Group and TakeInto leave it out.
    attempts_.emplace_back(time);
    attemptSites_.push_back(SiteFor(name, path));
    hasCurrent_ = true;
    currentSite_ = attemptSites_.back();
    currentTime_ = time;
    reopened_ = true;
}

bool RecordBatch::ReviseReopened(TAlSiteList& sites, std::int32_t rank) const {
    if (!reopened_) return true;
    const TAlConn& conn = attempts_.front();
    TAlSite* site = sites.FindSite(KnownOf(attemptSites_.front()).name);
    return site &&
           site->ReviseConn(conn.Time, rank, conn.Status, reopenedOnline_ ? &conn.OnlineSecs : nullptr);
}

void RecordBatch::Group() {
    if (grouped_) return;
    // With no list memory to write in, nothing is long: all is copied.
    const std::size_t minLong = listMemory_ ? ChunkedArray<TAlConn>::kMinAdopted : ~std::size_t{0};
    // A counting sort into arrays kept from batch to batch, whose memory is at hand: each site's
    // attempts go to its own stretch, in line order, the long stretches to arrays of their own. Those
    // are then copied to the list's memory in one piece, front to back, which costs far less than
    // writing there record by record, each site's to a place of its own. A reopened attempt is in
    // its list already and is left out.
    std::uint32_t longAt = 0;
    std::uint32_t shortAt = 0;
    for (Site& site : sites_) {
        site.adoptConns = site.attempts >= minLong;
        std::uint32_t& at = site.adoptConns ? longAt : shortAt;
        site.connsAt = at;
        at += site.attempts;
    }
    // Events: each run gets its stretch the same way, site by site, and its events in line order, an
    // event at the time of the one before joining it as it would on arrival.
    std::uint32_t longEventAt = 0;
    std::uint32_t shortEventAt = 0;
    for (const Site& site : sites_) {
        ForEachRun(site, [&](const SiteRun& r) {
            Run& run = runs_[r.run];
            run.adopt = run.count >= minLong;
            std::uint32_t& at = run.adopt ? longEventAt : shortEventAt;
            run.start = at;
            run.filled = 0;
            at += run.count;
        });
    }

    Fit(longConns_, longAt);
    Fit(groupedConns_, shortAt);
    std::vector<TAlConn*>& next = next_;
    Fit(next, sites_.size());
    for (std::size_t k = 0; k < sites_.size(); ++k)
        next[k] = (sites_[k].adoptConns ? longConns_ : groupedConns_).data() + sites_[k].connsAt;
    for (std::size_t i = reopened_ ? 1 : 0; i < attempts_.size(); ++i)
        *next[attemptSites_[i]]++ = attempts_[i];
    Fit(longEvents_, longEventAt);
    Fit(groupedEvents_, shortEventAt);
    for (const Event& e : events_) {
        Run& run = runs_[e.run];
        TAlUnitAlarm* events = (run.adopt ? longEvents_ : groupedEvents_).data() + run.start;
        const TDateTime time = attempts_[e.attempt].Time;
        if (run.filled > 0) {
            TAlUnitAlarm& before = events[run.filled - 1];
            if (before.Time == time) {
                before.Bits |= e.bits;
                continue;
            }
        }
        events[run.filled++] = TAlUnitAlarm(time, e.bits);
    }

    // The long stretches to the list's memory, taken in one piece for both.
    adoptedConns_ = nullptr;
    adoptedEvents_ = nullptr;
    if (longAt + longEventAt > 0) {
        static_assert(sizeof(TAlConn) % alignof(TAlUnitAlarm) == 0);
        const std::size_t connBytes = std::size_t{longAt} * sizeof(TAlConn);
        const std::size_t eventBytes = std::size_t{longEventAt} * sizeof(TAlUnitAlarm);
        auto* memory = static_cast<char*>(listMemory_->Allocate(connBytes + eventBytes));
        if (connBytes) std::memcpy(memory, longConns_.data(), connBytes);
        if (eventBytes) std::memcpy(memory + connBytes, longEvents_.data(), eventBytes);
        adoptedConns_ = reinterpret_cast<TAlConn*>(memory);
        adoptedEvents_ = reinterpret_cast<TAlUnitAlarm*>(memory + connBytes);
    }
    grouped_ = true;
}

void RecordBatch::TakeInto(TAlSiteList& sites) {
    Group();
    // Every site of the batch found (or made, in order of first appearance) first: the lookups do
    // not wait for each other, and each site's object is then at hand.
    std::vector<TAlSite*>& targets = targets_;
    Fit(targets, sites_.size());
    for (std::size_t k = 0; k < sites_.size(); ++k) {
        const Known& known = known_[sites_[k].known];
        targets[k] = sites.AddSite(known.name, known.path);
    }
    // Each site's records go to memory far from the last site's, so what a site's appends touch is
    // asked for a few sites ahead: its arrays' ends and unit tables, then its units.
    constexpr std::size_t kNear = 4;
    constexpr std::size_t kFar = 8;
    const std::size_t n = targets.size();
    for (std::size_t k = 0; k < std::min(n, kFar); ++k) targets[k]->PrefetchAppend();
    for (std::size_t k = 0; k < std::min(n, kNear); ++k) targets[k]->PrefetchUnits();
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kFar < n) targets[k + kFar]->PrefetchAppend();
        if (k + kNear < n) targets[k + kNear]->PrefetchUnits();
        const Site& s = sites_[k];
        TAlSite& site = *targets[k];
        if (s.adoptConns) {
            site.AdoptConns(adoptedConns_ + s.connsAt, s.attempts);
        } else {
            site.AppendConns(groupedConns_.data() + s.connsAt, s.attempts);
        }
        ForEachRun(s, [&](const SiteRun& r) {
            const Run& run = runs_[r.run];
            if (run.adopt) {
                site.AdoptUnitEvents(r.unit, r.trip, adoptedEvents_ + run.start, run.filled);
            } else {
                site.AddUnitEvents(r.unit, r.trip, groupedEvents_.data() + run.start, run.filled);
            }
        });
    }
    Clear();
}

void RecordBatch::Clear() {
    // The known sites stay, no longer in a batch.
    if (++stamp_ == 0) {
        for (Known& known : known_) known.stamp = 0;
        stamp_ = 1;
    }
    sites_.clear();
    lastSite_ = 0;
    attempts_.clear();
    attemptSites_.clear();
    events_.clear();
    runs_.clear();
    moreRunsUsed_ = 0;
    groupedConns_.clear();
    groupedEvents_.clear();
    adoptedConns_ = nullptr;
    adoptedEvents_ = nullptr;
    grouped_ = false;
    reopened_ = false;
    reopenedOnline_ = false;
    hasCurrent_ = false;
}

void RecordBatch::SwapLineOrder(LineOrder& lines) {
    lines.attempts.clear();
    lines.attemptSites.clear();
    lines.events.clear();
    lines.longConns.clear();
    lines.longEvents.clear();
    attempts_.swap(lines.attempts);
    attemptSites_.swap(lines.attemptSites);
    events_.swap(lines.events);
    longConns_.swap(lines.longConns);
    longEvents_.swap(lines.longEvents);
}

}  // namespace kelvane
