#include "log/ParsedPart.h"

#include <tuple>

namespace kelvane {

std::uint32_t ParsedPart::SiteFor(std::string_view name, std::string_view path) {
    // Consecutive headers often name the same site.
    if (!sites_.empty() && SiteNameEqual{}(sites_[lastSite_].name, name)) return lastSite_;

    const auto nameOf = [this](std::uint32_t entry) -> std::string_view { return sites_[entry - 1].name; };
    const std::uint32_t entry = index_.FindOrAdd(name, nameOf, [&] {
        sites_.push_back(Site{std::string(name), std::string(path), 0, 0});
        return static_cast<std::uint32_t>(sites_.size());
    });
    lastSite_ = entry - 1;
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
    const std::uint32_t site = attemptSites_.back();
    name = sites_[site].name;
    path = sites_[site].path;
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
    TAlSite* site = sites.FindSite(sites_[attemptSites_.front()].name);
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

    // Within each site, events by unit and kind (keeping line order), so that each unit is
    // looked up once and its events go to it together. An event at the time of the one before
    // joins it, as it would on arrival.
    runs_.clear();
    groupedEvents_.clear();
    if (groupedEvents_.capacity() < events_.size())
        groupedEvents_.reserve(events_.size() + events_.size() / 4);
    const auto byUnit = [](const Event& a, const Event& b) {
        return std::tie(a.unit, a.trip) < std::tie(b.unit, b.trip);
    };
    auto first = bySite_.begin();
    for (Site& site : sites_) {
        const auto last = first + site.events;
        // A site has few events in a part: an insertion sort, which keeps line order.
        for (auto e = first + (first != last); e < last; ++e) {
            if (!byUnit(*e, *(e - 1))) continue;
            const Event moving = *e;
            auto to = e;
            do {
                *to = *(to - 1);
                --to;
            } while (to != first && byUnit(moving, *(to - 1)));
            *to = moving;
        }
        site.runs = 0;
        for (auto e = first; e != last; ++e) {
            if (e == first || byUnit(*(e - 1), *e)) {
                runs_.push_back(Run{e->unit, e->trip, static_cast<std::uint32_t>(groupedEvents_.size()), 0});
                ++site.runs;
            } else if (groupedEvents_.back().Time == attempts_[e->attempt].Time) {
                groupedEvents_.back().Bits |= e->bits;
                continue;
            }
            groupedEvents_.emplace_back(attempts_[e->attempt].Time, e->bits);
            ++runs_.back().count;
        }
        first = last;
    }
    grouped_ = true;
}

void ParsedPart::TakeInto(TAlSiteList& sites) {
    Group();
    const TAlConn* conn = groupedConns_.data();
    const Run* run = runs_.data();
    for (const Site& s : sites_) {
        TAlSite& site = *sites.AddSite(s.name, s.path);
        site.AppendConns(conn, s.attempts);
        conn += s.attempts;
        for (const Run* end = run + s.runs; run != end; ++run) {
            site.AddUnitEvents(run->unit, run->trip, groupedEvents_.data() + run->start, run->count);
        }
    }
    Clear();
}

void ParsedPart::Clear() {
    sites_.clear();
    index_.Clear();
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
