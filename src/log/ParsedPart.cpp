#include "log/ParsedPart.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace kelvane {

std::uint32_t ParsedPart::SiteFor(std::string_view name, std::string_view path) {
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
    lastKnown_ = entry;
    Known& known = known_[entry - 1];
    if (known.stamp != stamp_) {
        // New to this part: it takes this header's spelling and path, as the part's first mention.
        if (known.name != name) known.name.assign(name);
        if (known.path != path) known.path.assign(path);
        known.stamp = stamp_;
        known.local = static_cast<std::uint32_t>(sites_.size());
        sites_.push_back(Site{entry - 1, 0, 0, 0});
    }
    lastSite_ = known.local;
    return lastSite_;
}

void ParsedPart::AddAttempt(std::uint32_t site, TDateTime time) {
    attempts_.emplace_back(time);
    attemptSites_.push_back(site);
    ++sites_[site].attempts;
    grouped_ = false;
}

void ParsedPart::AddEvent(std::int32_t unit, std::uint32_t bits, bool trip) {
    const auto attempt = static_cast<std::uint32_t>(attempts_.size() - 1);
    events_.push_back(Event{attempt, unit, bits, trip});
    ++sites_[attemptSites_.back()].events;
    grouped_ = false;
}

bool ParsedPart::Current(std::string& name, std::string& path, TDateTime& time) const {
    if (attempts_.empty()) return false;
    const Known& known = KnownOf(attemptSites_.back());
    name = known.name;
    path = known.path;
    time = attempts_.back().Time;
    return true;
}

void ParsedPart::Reopen(std::string_view name, std::string_view path, TDateTime time) {
    Clear();
    // Not counted among its site's attempts: Group and TakeInto leave it out.
    attempts_.emplace_back(time);
    attemptSites_.push_back(SiteFor(name, path));
    reopened_ = true;
}

bool ParsedPart::ReviseReopened(TAlSiteList& sites, std::int32_t rank) const {
    if (!reopened_) return true;
    const TAlConn& conn = attempts_.front();
    TAlSite* site = sites.FindSite(KnownOf(attemptSites_.front()).name);
    return site &&
           site->ReviseConn(conn.Time, rank, conn.Status, reopenedOnline_ ? &conn.OnlineSecs : nullptr);
}

void ParsedPart::Group() {
    if (grouped_) return;
    // A counting sort: each site's records go to its own stretch, in line order. A reopened attempt
    // is in its list already and is left out.
    std::vector<std::uint32_t>& next = next_;
    Fit(next, sites_.size());
    std::uint32_t at = 0;
    for (std::size_t k = 0; k < sites_.size(); ++k) {
        next[k] = at;
        at += sites_[k].attempts;
    }
    Fit(groupedConns_, at);
    for (std::size_t i = reopened_ ? 1 : 0; i < attempts_.size(); ++i)
        groupedConns_[next[attemptSites_[i]]++] = attempts_[i];

    at = 0;
    for (std::size_t k = 0; k < sites_.size(); ++k) {
        next[k] = at;
        at += sites_[k].events;
    }
    Fit(bySite_, events_.size());
    for (const Event& e : events_) bySite_[next[attemptSites_[e.attempt]]++] = e;

    runs_.clear();
    groupedEvents_.clear();
    if (groupedEvents_.capacity() < events_.size())
        groupedEvents_.reserve(events_.size() + events_.size() / 4);
    Event* first = bySite_.data();
    for (Site& site : sites_) {
        Event* last = first + site.events;
        GroupSiteEvents(first, last, site);
        first = last;
    }
    grouped_ = true;
}

void ParsedPart::GroupSiteEvents(Event* first, Event* last, Site& site) {
    // Within a site, events by unit and kind (keeping line order), so that each unit is looked up
    // once and its events go to it together. A site has few units, so each of its (unit, kind)
    // keys takes one pass over its events; many keys take a stable sort instead.
    site.runs = 0;
    if (first == last) return;
    using Key = std::pair<std::int32_t, bool>;
    constexpr std::size_t kFewKeys = 16;
    std::array<Key, kFewKeys> keys;
    std::size_t count = 0;
    for (const Event* e = first; e != last && count <= kFewKeys; ++e) {
        const Key key{e->unit, e->trip};
        if (std::find(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count), key) !=
            keys.begin() + static_cast<std::ptrdiff_t>(count))
            continue;
        if (count == kFewKeys) {
            ++count;
            break;
        }
        keys[count++] = key;
    }
    if (count > kFewKeys) {
        std::stable_sort(first, last, [](const Event& a, const Event& b) {
            return std::tie(a.unit, a.trip) < std::tie(b.unit, b.trip);
        });
        for (const Event* e = first; e != last; ++e) {
            const bool newRun = e == first || e->unit != (e - 1)->unit || e->trip != (e - 1)->trip;
            site.runs += newRun;
            AddToRun(*e, newRun);
        }
        return;
    }
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t k = 0; k < count; ++k) {
        bool newRun = true;
        for (const Event* e = first; e != last; ++e) {
            if (e->unit != keys[k].first || e->trip != keys[k].second) continue;
            AddToRun(*e, newRun);
            newRun = false;
        }
        ++site.runs;
    }
}

void ParsedPart::AddToRun(const Event& e, bool newRun) {
    const TDateTime time = attempts_[e.attempt].Time;
    if (newRun) {
        runs_.push_back(Run{e.unit, e.trip, static_cast<std::uint32_t>(groupedEvents_.size()), 0});
    } else if (groupedEvents_.back().Time == time) {
        // An event at the time of the one before joins it, as it would on arrival.
        groupedEvents_.back().Bits |= e.bits;
        return;
    }
    groupedEvents_.emplace_back(time, e.bits);
    ++runs_.back().count;
}

void ParsedPart::TakeInto(TAlSiteList& sites) {
    Group();
    const TAlConn* conn = groupedConns_.data();
    const Run* run = runs_.data();
    for (const Site& s : sites_) {
        const Known& known = known_[s.known];
        TAlSite& site = *sites.AddSite(known.name, known.path);
        site.AppendConns(conn, s.attempts);
        conn += s.attempts;
        for (const Run* end = run + s.runs; run != end; ++run) {
            site.AddUnitEvents(run->unit, run->trip, groupedEvents_.data() + run->start, run->count);
        }
    }
    Clear();
}

void ParsedPart::Clear() {
    // The known sites stay, no longer in a part.
    if (++stamp_ == 0) {
        for (Known& known : known_) known.stamp = 0;
        stamp_ = 1;
    }
    sites_.clear();
    lastSite_ = 0;
    attempts_.clear();
    attemptSites_.clear();
    events_.clear();
    groupedConns_.clear();
    bySite_.clear();
    runs_.clear();
    groupedEvents_.clear();
    grouped_ = false;
    reopened_ = false;
    reopenedOnline_ = false;
}

}  // namespace kelvane
