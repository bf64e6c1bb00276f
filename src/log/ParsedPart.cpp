#include "log/ParsedPart.h"

#include <algorithm>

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
        sites_.push_back(Site{entry - 1, 0, 0});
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
    // A counting sort: each site's attempts go to its own stretch, in line order. A reopened
    // attempt is in its list already and is left out.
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

    // Events the same way, each beside its unit and kind. Taking them in then hands a site's
    // events to its units a stretch of one unit and kind at a time, which keeps line order per unit.
    at = 0;
    for (std::size_t k = 0; k < sites_.size(); ++k) {
        next[k] = at;
        at += sites_[k].events;
    }
    Fit(groupedEvents_, at);
    Fit(groupedKeys_, at);
    for (const Event& e : events_) {
        const std::uint32_t to = next[attemptSites_[e.attempt]]++;
        groupedEvents_[to] = TAlUnitAlarm(attempts_[e.attempt].Time, e.bits);
        groupedKeys_[to] = EventKey{e.unit, e.trip};
    }
    grouped_ = true;
}

void ParsedPart::TakeInto(TAlSiteList& sites) {
    Group();
    const TAlConn* conn = groupedConns_.data();
    std::size_t event = 0;
    for (const Site& s : sites_) {
        const Known& known = known_[s.known];
        TAlSite& site = *sites.AddSite(known.name, known.path);
        site.AppendConns(conn, s.attempts);
        conn += s.attempts;
        // The units are made in the order their events first appear; the list orders them by
        // number when it sums up.
        for (const std::size_t end = event + s.events; event < end;) {
            const EventKey key = groupedKeys_[event];
            std::size_t stretch = event + 1;
            while (stretch < end && groupedKeys_[stretch] == key) ++stretch;
            site.AddUnitEvents(key.unit, key.trip, groupedEvents_.data() + event, stretch - event);
            event = stretch;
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
    groupedEvents_.clear();
    groupedKeys_.clear();
    grouped_ = false;
    reopened_ = false;
    reopenedOnline_ = false;
}

}  // namespace kelvane
