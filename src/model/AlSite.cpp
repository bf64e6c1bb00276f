#include "model/AlSite.h"

#include <algorithm>
#include <limits>

#include "model/ModelError.h"

namespace kelvane {

namespace {

// Sites with more units than this find them through a hash index.
constexpr std::size_t kUnitIndexLimit = 8;

}  // namespace

const TAlConn& TAlSite::ConnAt(int index) const {
    if (index < 0 || index >= ConnCount()) ThrowListIndex(index);
    return conns_[static_cast<std::size_t>(index)];
}

int TAlSite::AddConn(const TAlConn& conn) {
    connSummaryValid_ = false;
    connsDirtyFrom_ = std::min(connsDirtyFrom_, conns_.size());
    conns_.push_back(conn);
    return ConnCount() - 1;
}

TAlUnit* TAlSite::UnitAt(int index) const {
    if (index < 0 || index >= UnitCount()) ThrowListIndex(index);
    return units_[static_cast<std::size_t>(index)].get();
}

TAlUnit* TAlSite::FindUnit(std::int32_t number) const {
    if (lastUnit_ && lastUnit_->Number == number) return lastUnit_;
    if (unitIndex_) {
        const auto it = unitIndex_->find(number);
        return it == unitIndex_->end() ? nullptr : it->second;
    }
    // The numbers side by side, so that a search does not visit every unit.
    for (std::size_t i = 0; i < unitNumbers_.size(); ++i) {
        if (unitNumbers_[i] == number) return units_[i].get();
    }
    return nullptr;
}

TAlUnit* TAlSite::GetUnit(std::int32_t number) {
    TAlUnit* unit = FindUnit(number);
    if (!unit) {
        units_.push_back(std::make_unique<TAlUnit>(number, this, arena_));
        unitNumbers_.push_back(number);
        unit = units_.back().get();
        if (unitIndex_) {
            unitIndex_->emplace(number, unit);
        } else if (units_.size() > kUnitIndexLimit) {
            unitIndex_ = std::make_unique<std::unordered_map<std::int32_t, TAlUnit*>>();
            for (const auto& u : units_) unitIndex_->emplace(u->Number, u.get());
        }
    }
    lastUnit_ = unit;
    return unit;
}

void TAlSite::AddUnitAlarm(std::int32_t number, std::uint32_t bits, TDateTime time) {
    GetUnit(number)->AddAlarm(bits, time);
}

void TAlSite::AddUnitTrip(std::int32_t number, std::uint32_t bits, TDateTime time) {
    GetUnit(number)->AddTrip(bits, time);
}

void TAlSite::AddUnitEvents(std::int32_t number, bool trips, const TAlUnitAlarm* events, std::size_t count) {
    GetUnit(number)->AddEvents(trips, events, count);
}

void TAlSite::AdoptUnitEvents(std::int32_t number, bool trips, TAlUnitAlarm* events, std::size_t count) {
    GetUnit(number)->AdoptEvents(trips, events, count);
}

void TAlSite::PrefetchAppend() const {
    conns_.PrefetchTail();
    __builtin_prefetch(unitNumbers_.data());
    __builtin_prefetch(units_.data());
}

void TAlSite::PrefetchUnits() const {
    // The units themselves, whose event lists the appends go to; their numbers were asked for
    // by PrefetchAppend.
    const std::size_t n = std::min(units_.size(), kUnitIndexLimit);
    for (std::size_t i = 0; i < n; ++i) __builtin_prefetch(units_[i].get());
}

void TAlSite::AppendConns(const TAlConn* first, std::size_t count) {
    connSummaryValid_ = false;
    connsDirtyFrom_ = std::min(connsDirtyFrom_, conns_.size());
    conns_.append(first, count);
}

void TAlSite::AdoptConns(TAlConn* first, std::size_t count) {
    connSummaryValid_ = false;
    connsDirtyFrom_ = std::min(connsDirtyFrom_, conns_.size());
    conns_.adopt(first, count);
}

namespace {

constexpr auto kEarlier = [](const TAlConn& c, TDateTime t) { return c.Time < t; };

// The median gap between consecutive attempts in time order, in days, gaps in whole seconds; 0 below
// three attempts.
double MedianGap(const ChunkedArray<TAlConn>& conns) {
    if (conns.size() < static_cast<std::size_t>(kUsualIntervalMinAttempts)) return 0;
    // Scratch room kept by each thread from site to site.
    thread_local std::vector<std::int32_t> gaps;
    gaps.resize(conns.size() - 1);
    std::int32_t* gap = gaps.data();
    TDateTime previous = conns[0].Time;
    bool first = true;
    for (std::size_t c = 0; c < conns.ChunkCount(); ++c) {
        const auto [items, n] = conns.Chunk(c);
        for (std::size_t i = 0; i < n; ++i) {
            const TDateTime time = items[i].Time;
            if (!first) {
                // Rounded half up; never below 0, as the attempts are in time order.
                *gap++ =
                    static_cast<std::int32_t>(std::clamp((time - previous) * 86400 + 0.5, 0.0, 2147483647.0));
            }
            first = false;
            previous = time;
        }
    }
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    double median = *middle;
    // An even count: the mean of the two middle gaps; the lower one is the largest of the lower half.
    if (gaps.size() % 2 == 0) median = (median + *std::max_element(gaps.begin(), middle)) / 2;
    return median / 86400;
}

}  // namespace

std::int32_t TAlSite::ConnsAt(TDateTime time) const {
    const auto first = std::lower_bound(conns_.begin(), conns_.end(), time, kEarlier);
    std::int32_t count = 0;
    for (auto it = first; it != conns_.end() && it->Time == time; ++it) ++count;
    return count;
}

bool TAlSite::ReviseConn(TDateTime time, std::int32_t rank, std::uint32_t status,
                         const std::uint32_t* online) {
    if (rank < 0) return false;
    const auto first = std::lower_bound(conns_.begin(), conns_.end(), time, kEarlier);
    const auto index = static_cast<std::size_t>(first - conns_.begin()) + static_cast<std::size_t>(rank);
    if (index >= conns_.size() || !(conns_[index].Time == time)) return false;
    TAlConn& conn = conns_[index];
    conn.Status |= status;
    if (online) conn.OnlineSecs = *online;
    connSummaryValid_ = false;
    connsDirtyFrom_ = std::min(connsDirtyFrom_, index);
    return true;
}

void TAlSite::SortUnits() {
    std::stable_sort(units_.begin(), units_.end(),
                     [](const auto& a, const auto& b) { return a->Number < b->Number; });
    for (std::size_t i = 0; i < units_.size(); ++i) {
        unitNumbers_[i] = units_[i]->Number;
        units_[i]->SortEvents();
    }
}

bool TAlSite::BuildConnSummary(std::size_t fromChunk) {
    // The chunks before fromChunk keep their sums; the order check starts at the last attempt before.
    connSummary_.resize(std::min(connSummary_.size(), fromChunk));
    connSummaryValid_ = false;
    TDateTime previous = -std::numeric_limits<TDateTime>::infinity();
    if (!connSummary_.empty()) previous = connSummary_.back().last;
    for (std::size_t c = connSummary_.size(); c < conns_.ChunkCount(); ++c) {
        const auto [conns, n] = conns_.Chunk(c);
        ChunkSummary s{conns[0].Time, conns[n - 1].Time, 0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            const TAlConn& conn = conns[i];
            if (!(previous <= conn.Time)) {
                connSummary_.clear();
                return false;  // out of order, or a time that compares with nothing
            }
            previous = conn.Time;
            if (conn.IsSuccessful()) {
                ++s.count;
                s.value += conn.OnlineSecs;
            }
        }
        connSummary_.push_back(s);
    }
    connSummaryValid_ = true;
    return true;
}

void TAlSite::UpdateConnSummary() {
    // A log lists each site's attempts in time order, so the sort is mostly a check, made while
    // summing up the chunks from the first one that changed.
    const std::size_t dirty = connsDirtyFrom_;
    connsDirtyFrom_ = kConnsClean;
    if (dirty == kConnsClean && connSummaryValid_) return;  // nothing changed since the last time
    const std::size_t fromChunk = dirty == kConnsClean ? 0 : conns_.ChunkOf(dirty);
    if (!BuildConnSummary(fromChunk)) {
        std::vector<TAlConn> sorted;
        conns_.CopyTo(sorted);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TAlConn& a, const TAlConn& b) { return a.Time < b.Time; });
        conns_.CopyFrom(sorted);
        BuildConnSummary(0);
    }
    // Every attempt was just read: the usual interval costs little more now, while they are at hand.
    if (fromChunk == 0) {
        usualInterval_ = MedianGap(conns_);
        usualIntervalOf_ = conns_.size();
    }
    LastConnect = 0;
    LastAttempt = 0;
    FirstConnect = 0;
    if (conns_.empty()) return;
    LastAttempt = conns_.back().Time;
    // Chunks without a successful attempt are passed over when their sums hold.
    const std::size_t chunks = conns_.ChunkCount();
    bool found = false;
    for (std::size_t c = chunks; c-- > 0 && !found;) {
        if (connSummaryValid_ && connSummary_[c].count == 0) continue;
        const auto [conns, n] = conns_.Chunk(c);
        for (std::size_t i = n; i-- > 0;) {
            if (conns[i].IsSuccessful()) {
                LastConnect = conns[i].Time;
                found = true;
                break;
            }
        }
    }
    found = false;
    for (std::size_t c = 0; c < chunks && !found; ++c) {
        if (connSummaryValid_ && connSummary_[c].count == 0) continue;
        const auto [conns, n] = conns_.Chunk(c);
        for (std::size_t i = 0; i < n; ++i) {
            if (conns[i].IsSuccessful()) {
                FirstConnect = conns[i].Time;
                found = true;
                break;
            }
        }
    }
}

void TAlSite::ApplyFilter(TDateTime start, TDateTime end, std::int32_t days) {
    filterStart_ = 0;
    filterEnd_ = LastAttempt;
    if (days != 0 && LastConnect > 0) {
        filterEnd_ = LastConnect;
        filterStart_ = LastConnect - days;
    }
    if (filterStart_ < start) filterStart_ = start;
    if (filterEnd_ > end) filterEnd_ = end;
}

void TAlSite::ConnStatsInFilter(std::int32_t& count, std::uint32_t& onlineSecs) const {
    count = 0;
    onlineSecs = 0;
    // Newest first, stopping at the first attempt before the window.
    for (std::size_t c = conns_.ChunkCount(); c-- > 0;) {
        if (connSummaryValid_) {
            const ChunkSummary& s = connSummary_[c];
            if (s.last < filterStart_) return;
            if (!(s.first < filterStart_) && !(s.last > filterEnd_)) {
                count += static_cast<std::int32_t>(s.count);  // the whole chunk lies in the window
                onlineSecs += s.value;
                continue;
            }
        }
        const auto [conns, n] = conns_.Chunk(c);
        for (std::size_t i = n; i-- > 0;) {
            const TAlConn& conn = conns[i];
            if (conn.Time < filterStart_) return;
            // Without branches on the data: a year of hourly attempts goes through here at each Refresh.
            const bool counted = !(conn.Time > filterEnd_) & conn.IsSuccessful();
            count += counted;
            onlineSecs += counted ? conn.OnlineSecs : 0;
        }
    }
}

TAlSite::ConnTally TAlSite::TallyConns(TDateTime start, TDateTime end) const {
    ConnTally tally;
    for (std::size_t c = 0; c < conns_.ChunkCount(); ++c) {
        const auto [conns, n] = conns_.Chunk(c);
        if (connSummaryValid_) {
            const ChunkSummary& s = connSummary_[c];
            if (s.first > end) return tally;
            if (s.last < start) continue;
            if (!(s.first < start) && !(s.last > end)) {
                tally.successes += static_cast<std::int32_t>(s.count);  // the whole chunk lies in the window
                tally.failures += static_cast<std::int32_t>(n - s.count);
                tally.onlineSecs += s.value;
                continue;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const TAlConn& conn = conns[i];
            if (conn.Time > end) return tally;
            if (conn.Time < start) continue;
            const bool success = conn.IsSuccessful();
            tally.successes += success;
            tally.failures += !success;
            tally.onlineSecs += success ? conn.OnlineSecs : 0;
        }
    }
    return tally;
}

double TAlSite::UsualInterval() const {
    if (usualIntervalOf_ != conns_.size()) {
        usualInterval_ = MedianGap(conns_);
        usualIntervalOf_ = conns_.size();
    }
    return usualInterval_;
}

std::int32_t TAlSite::ConnCountInFilter() const {
    std::int32_t count;
    std::uint32_t secs;
    ConnStatsInFilter(count, secs);
    return count;
}

std::uint32_t TAlSite::OnlineSecsInFilter() const {
    std::int32_t count;
    std::uint32_t secs;
    ConnStatsInFilter(count, secs);
    return secs;
}

std::uint32_t TAlSite::AlarmBitsInFilter() const {
    std::uint32_t bits = 0;
    for (const auto& unit : units_) bits |= unit->AlarmBitsInFilter();
    return bits;
}

StringList TAlSite::AlarmNamesInFilter(CodeText form) const {
    return AppAlarmStrList(AlarmBitsInFilter(), form);
}

}  // namespace kelvane
