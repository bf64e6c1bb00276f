/*
 * Holds the events of units, the connection attempts of sites and the list of sites, and answers
 * what falls inside a filter window. Records are added in any order, with events of equal time
 * merged into one. UpdateSummaries then sorts them and builds one summary per chunk, and SetFilter
 * derives each site's window from the results, so the calls belong in that order. The queries read
 * whole chunks from their summaries and visit single records only where a chunk crosses an edge of
 * the window. Sites are found by name through a hash table that ignores the case of A-Z.
 */
#include "model/AlarmSite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "log/Alarmconsts.h"
#include "platform/Exception.h"

namespace kelvane {

namespace {

// A-Z as a-z; every other byte unchanged.
inline unsigned char FoldByte(char c) {
    // A plain char may be signed; as unsigned, bytes from 0x80 sort after the ASCII letters on
    // every platform.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

[[noreturn]] void ThrowIndex(int index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

// Hash key of a time: equal times (0.0 and -0.0 included) give equal keys.
std::uint64_t TimeKey(TDateTime time) {
    if (time == 0) time = 0;  // folds -0.0 into 0.0
    std::uint64_t key;
    std::memcpy(&key, &time, sizeof key);
    return key;
}

// Small lists are searched directly; larger ones get a hash index on first need.
constexpr std::size_t kLinearSearchLimit = 16;
// The ninth unit of a site brings its index into being.
constexpr std::size_t kUnitIndexLimit = 8;

}  // namespace

// ---- EventList ----

const TAlUnitAlarm& EventList::At(int index) const {
    if (index < 0 || index >= Count()) ThrowIndex(index);
    return items_[static_cast<std::size_t>(index)];
}

TAlUnitAlarm* EventList::FindByTime(TDateTime time) {
    if (std::isnan(time)) return nullptr;  // equal to nothing
    // Once built, the index is used whatever the size of the list, as Append keeps it complete.
    if (index_) {
        const auto it = index_->find(TimeKey(time));
        return it == index_->end() ? nullptr : &items_[it->second];
    }
    if (items_.size() <= kLinearSearchLimit) {
        // Times that compare equal are merged on adding, so at most one event can match and the
        // direction affects only speed.
        for (std::size_t i = items_.size(); i-- > 0;) {
            if (items_[i].Time == time) return &items_[i];
        }
        return nullptr;
    }
    if (ascending_) {
        // Sorted and unique: a binary search is exact.
        const auto it = std::lower_bound(items_.begin(), items_.end(), time,
                                         [](const TAlUnitAlarm& e, TDateTime t) { return e.Time < t; });
        return (it != items_.end() && it->Time == time) ? &*it : nullptr;
    }
    // Reached only by a list of more than 16 events that is out of order. The index holds
    // positions, not pointers, so it survives growth of items_ but not a reordering.
    index_ = std::make_unique<std::unordered_map<std::uint64_t, std::uint32_t>>();
    index_->reserve(items_.size() * 2);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // A NaN could never be looked up, so it gets no entry.
        if (!std::isnan(items_[i].Time))
            index_->emplace(TimeKey(items_[i].Time), static_cast<std::uint32_t>(i));
    }
    const auto it = index_->find(TimeKey(time));
    return it == index_->end() ? nullptr : &items_[it->second];
}

void EventList::Append(std::uint32_t bits, TDateTime time) {
    // ascending_ promises strictly rising times, which the binary search, AddAll and the summaries
    // rely on. An equal time breaks it as much as an earlier one.
    if (!items_.empty() && !(time > items_.back().Time)) ascending_ = false;
    // Needed for a NaN that is the first event, where the test above has nothing to compare with.
    if (std::isnan(time)) ascending_ = false;
    items_.push_back(TAlUnitAlarm(time, bits));
    if (index_ && !std::isnan(time))
        index_->emplace(TimeKey(time), static_cast<std::uint32_t>(items_.size() - 1));
}

TAlUnitAlarm& EventList::Add(std::uint32_t bits, TDateTime time) {
    // Even a merge into an existing event changes the bits its chunk has summed up.
    summaryValid_ = false;
    // Events mostly arrive in time order: the newest event, or a time after it, settles most calls.
    if (!items_.empty()) {
        TAlUnitAlarm& last = items_.back();
        if (last.Time == time) {
            last.Bits |= bits;
            return last;
        }
        // In a strictly ascending list a time after the last cannot be present, so the search is
        // skipped. With times 1, 2, 4 held, 5 is appended at once, 2 is found and merged, and 3 is
        // searched for in vain and appended, which ends the ascending state.
        if (!(ascending_ && time > last.Time)) {
            if (TAlUnitAlarm* found = FindByTime(time)) {
                found->Bits |= bits;
                return *found;
            }
        }
    }
    Append(bits, time);
    return items_.back();
}

void EventList::AddAll(const TAlUnitAlarm* events, std::size_t count) {
    summaryValid_ = false;
    std::size_t i = 0;
    if (ascending_) {
        // The usual case: each later than the one before and than all held, so appended as they are.
        TDateTime last = items_.empty() ? -std::numeric_limits<TDateTime>::infinity() : items_.back().Time;
        while (i < count && events[i].Time > last) last = events[i++].Time;
        // This passes by index_, which is sound because FindByTime builds one only when ascending_
        // is false, and SortItems drops it before setting ascending_ again.
        items_.append(events, i);
    }
    // From the first event that does not rise, each goes through the merging path. With 5 as the
    // last time held, incoming 6, 7, 7, 8 append 6 and 7 in bulk; then the second 7 merges its
    // bits and 8 is appended.
    for (; i < count; ++i) Add(events[i].Bits, events[i].Time);
}

void EventList::Sort() {
    // Strictly ascending already (as events mostly arrive), and without an index to drop, needs
    // no sorting.
    if (!ascending_ || index_) SortItems();
    // If the times still do not strictly rise after sorting, as with a NaN among them, no summary
    // is kept and BitsIn looks at single events.
    summaryValid_ = ascending_;
    if (!summaryValid_) return;
    summary_.clear();
    for (std::size_t c = 0; c < items_.ChunkCount(); ++c) {
        const auto [events, n] = items_.Chunk(c);
        // First and last time stand for the range of the chunk only because the list is ascending
        // here. For events, value collects the bits of all codes in the chunk.
        ChunkSummary s{events[0].Time, events[n - 1].Time, static_cast<std::uint32_t>(n), 0};
        for (std::size_t i = 0; i < n; ++i) s.value |= events[i].Bits;
        summary_.push_back(s);
    }
}

// Both ends belong to the window. The early returns expect ascending times, so Sort must have run
// after the last out-of-order Add. For the window 10 to 20 and chunks covering 8-12, 13-19 and
// 22-30, the first is read event by event, the second is taken from its summary and the third ends
// the search.
std::uint32_t EventList::BitsIn(TDateTime start, TDateTime end) const {
    std::uint32_t bits = 0;
    for (std::size_t c = 0; c < items_.ChunkCount(); ++c) {
        if (summaryValid_) {
            const ChunkSummary& s = summary_[c];
            if (s.first > end) return bits;
            if (!(s.first < start) && !(s.last > end)) {
                bits |= s.value;  // the whole chunk lies in the window
                continue;
            }
        }
        const auto [events, n] = items_.Chunk(c);
        for (std::size_t i = 0; i < n; ++i) {
            const TAlUnitAlarm& e = events[i];
            if (e.Time > end) return bits;
            if (!(e.Time < start)) bits |= e.Bits;
        }
    }
    return bits;
}

void EventList::SortItems() {
    std::vector<TAlUnitAlarm> sorted;
    items_.CopyTo(sorted);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TAlUnitAlarm& a, const TAlUnitAlarm& b) { return a.Time < b.Time; });
    items_.CopyFrom(sorted);
    // The positions in the index are those from before the sort.
    index_.reset();
    ascending_ = true;
    // Sorting alone does not prove strict ascent, so neighbours are compared again before the list
    // is treated as unique and ordered.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (std::isnan(sorted[i].Time) || (i > 0 && !(sorted[i].Time > sorted[i - 1].Time))) {
            ascending_ = false;
            break;
        }
    }
}

// ---- TAlUnit ----

void TAlUnit::SortEvents() {
    alarms_.Sort();
    trips_.Sort();
}

std::uint32_t TAlUnit::EventBitsInFilter(const EventList& list) const {
    return list.BitsIn(Site->FilterStart, Site->FilterEnd) & Site->EventMask;
}

std::uint32_t TAlUnit::AlarmBitsInFilter() const { return EventBitsInFilter(alarms_); }

std::uint32_t TAlUnit::TripBitsInFilter() const { return EventBitsInFilter(trips_); }

StringList TAlUnit::AlarmNamesInFilter(int width) const {
    return AppAlarmStrList(AlarmBitsInFilter(), width);
}

StringList TAlUnit::TripNamesInFilter(int width) const { return AppTripStrList(TripBitsInFilter(), width); }

// ---- TAlSite ----

const TAlConn& TAlSite::ConnAt(int index) const {
    if (index < 0 || index >= ConnCount()) ThrowIndex(index);
    return conns_[static_cast<std::size_t>(index)];
}

// The index returned holds until UpdateConnSummary, which may reorder the attempts.
int TAlSite::AddConn(const TAlConn& conn) {
    connSummaryValid_ = false;
    conns_.push_back(conn);
    return ConnCount() - 1;
}

TAlUnit* TAlSite::UnitAt(int index) const {
    if (index < 0 || index >= UnitCount()) ThrowIndex(index);
    return units_[static_cast<std::size_t>(index)].get();
}

TAlUnit* TAlSite::FindUnit(std::int32_t number) const {
    // GetUnit remembers the unit it last returned, so a run of records for one unit needs no
    // search.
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
        // Units are held by pointer, so lastUnit_ and the index stay correct when units_ grows or
        // is sorted.
        units_.push_back(std::make_unique<TAlUnit>(number, this, arena_));
        unitNumbers_.push_back(number);
        unit = units_.back().get();
        if (unitIndex_) {
            unitIndex_->emplace(number, unit);
        } else if (units_.size() > kUnitIndexLimit) {
            unitIndex_ = std::make_unique<std::unordered_map<std::int32_t, TAlUnit*>>();
            // The new unit is already in units_, so this loop enters it along with the earlier
            // ones.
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

void TAlSite::AppendConns(const TAlConn* first, std::size_t count) {
    connSummaryValid_ = false;
    conns_.append(first, count);
}

void TAlSite::SortUnits() {
    std::stable_sort(units_.begin(), units_.end(),
                     [](const auto& a, const auto& b) { return a->Number < b->Number; });
    for (std::size_t i = 0; i < units_.size(); ++i) {
        // unitNumbers_ must match units_ position by position, since FindUnit takes a position
        // from one and uses it in the other.
        unitNumbers_[i] = units_[i]->Number;
        units_[i]->SortEvents();
    }
}

// Checks the order and sums up in one pass. On the first attempt out of order it returns false
// with the summary marked invalid, so the chunks gathered so far are not used.
bool TAlSite::BuildConnSummary() {
    connSummary_.clear();
    connSummaryValid_ = false;
    TDateTime previous = -std::numeric_limits<TDateTime>::infinity();
    for (std::size_t c = 0; c < conns_.ChunkCount(); ++c) {
        const auto [conns, n] = conns_.Chunk(c);
        ChunkSummary s{conns[0].Time, conns[n - 1].Time, 0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            const TAlConn& conn = conns[i];
            // Attempts may share a time, unlike events, so equal times pass.
            if (!(previous <= conn.Time)) return false;  // out of order, or a time that compares with nothing
            previous = conn.Time;
            if (conn.IsSuccessful()) {
                ++s.count;
                // For attempts, count and value cover the successful ones only: their number and
                // their seconds online.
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
    // summing up the chunks.
    if (!BuildConnSummary()) {
        std::vector<TAlConn> sorted;
        conns_.CopyTo(sorted);
        // A stable sort keeps attempts of equal time in the order they were added.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TAlConn& a, const TAlConn& b) { return a.Time < b.Time; });
        conns_.CopyFrom(sorted);
        // Chunk contents have changed, so the summary is built anew. Should this pass fail too,
        // the summary stays invalid and ConnStatsInFilter goes through single attempts.
        BuildConnSummary();
    }
    // Zero stands for none: a site without a successful attempt keeps both connect times at 0,
    // which ApplyFilter tests for.
    LastConnect = 0;
    LastAttempt = 0;
    FirstConnect = 0;
    if (conns_.empty()) return;
    LastAttempt = conns_.back().Time;
    // The attempts are in time order by now, so the first success met from the end is the latest
    // one.
    for (std::size_t i = conns_.size(); i-- > 0;) {
        if (conns_[i].IsSuccessful()) {
            LastConnect = conns_[i].Time;
            break;
        }
    }
    for (const TAlConn& conn : conns_) {
        if (conn.IsSuccessful()) {
            FirstConnect = conn.Time;
            break;
        }
    }
}

// Uses LastAttempt and LastConnect, so UpdateConnSummary must have run. The day count runs back
// from the site's own last connection: with LastConnect 100 and days 7 the window is 93 to 100,
// and a start of 95 narrows it to 95 to 100.
void TAlSite::ApplyFilter(TDateTime start, TDateTime end, std::int32_t days) {
    FilterStart = 0;
    FilterEnd = LastAttempt;
    if (days != 0 && LastConnect > 0) {
        FilterEnd = LastConnect;
        FilterStart = LastConnect - days;
    }
    // The limits can only narrow the window. A start after the last attempt leaves FilterStart
    // above FilterEnd, a window that nothing falls into.
    if (FilterStart < start) FilterStart = start;
    if (FilterEnd > end) FilterEnd = end;
}

void TAlSite::ConnStatsInFilter(std::int32_t& count, std::uint32_t& onlineSecs) const {
    count = 0;
    onlineSecs = 0;
    // Newest first, stopping at the first attempt before the window.
    for (std::size_t c = conns_.ChunkCount(); c-- > 0;) {
        if (connSummaryValid_) {
            const ChunkSummary& s = connSummary_[c];
            // Older chunks end no later than this one, so none of them can reach the window.
            if (s.last < FilterStart) return;
            // For the window 93 to 100 and chunks covering 80-92, 93-97 and 98-105, the last is
            // read attempt by attempt, the middle one is added here as a whole and the first ends
            // the loop.
            if (!(s.first < FilterStart) && !(s.last > FilterEnd)) {
                count += static_cast<std::int32_t>(s.count);  // the whole chunk lies in the window
                onlineSecs += s.value;
                continue;
            }
        }
        const auto [conns, n] = conns_.Chunk(c);
        for (std::size_t i = n; i-- > 0;) {
            const TAlConn& conn = conns[i];
            if (conn.Time < FilterStart) return;
            // Without branches on the data: a year of hourly attempts goes through here at each Refresh.
            const bool counted = !(conn.Time > FilterEnd) & conn.IsSuccessful();
            count += counted;
            onlineSecs += counted ? conn.OnlineSecs : 0;
        }
    }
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
    // The bits are joined, so a code reported by several units counts once.
    for (const auto& unit : units_) bits |= unit->AlarmBitsInFilter();
    return bits;
}

StringList TAlSite::AlarmNamesInFilter(int width) const {
    return AppAlarmStrList(AlarmBitsInFilter(), width);
}

// ---- TAlSiteList ----

int CompareSiteNames(std::string_view a, std::string_view b) {
    // The first differing folded byte decides. If there is none, the shorter name comes first:
    // "Site1" equals "SITE1" and precedes "site10".
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = FoldByte(a[i]);
        const unsigned char cb = FoldByte(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

// Eight bytes with A-Z folded to a-z in each, every other byte (bytes from 0x80 included) unchanged.
inline std::uint64_t FoldWord(std::uint64_t x) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // Without the high bits the additions below cannot carry into the next byte: the largest sum
    // is 0x7F + 0x3F = 0xBE.
    const std::uint64_t low = x & ~kHigh;                         // each byte's low seven bits
    // 'A' is 0x41 and gives 0x80, while the byte before it, 0x40, gives only 0x7F.
    const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;    // high bit: at least 'A'
    // 'Z' is 0x5A and gives 0x7F, while the byte after it, 0x5B, gives 0x80.
    const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;  // high bit: above 'Z'
    // Masking with ~x leaves out bytes from 0x80: 0xC1 has the low bits of 'A' but is no letter to
    // fold.
    const std::uint64_t upper = atLeastA & ~aboveZ & ~x & kHigh;
    return x | (upper >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

inline std::uint64_t LoadWord(const char* p) {
    std::uint64_t w;
    // memcpy reads a word at any address, aligned or not.
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The folded bytes of a name in words: whole words from the start, then the last eight bytes
// (overlapping) for the rest; names shorter than a word make one word padded with zeros.
template <typename Visit>
inline void ForEachFoldedWord(std::string_view name, Visit&& visit) {
    const std::size_t n = name.size();
    const char* p = name.data();
    if (n < 8) {
        std::uint64_t w = 0;
        // Without the unsigned cast a byte from 0x80 could be sign-extended and overwrite the
        // bytes above it.
        for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        visit(FoldWord(w));
        return;
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) visit(FoldWord(LoadWord(p + i)));
    // Stepping back keeps the read inside the name: 11 bytes give the words at 0 and 3, the second
    // ending at the last byte.
    if (i < n) visit(FoldWord(LoadWord(p + n - 8)));
}

}  // namespace

std::size_t SiteNameHash::operator()(std::string_view name) const noexcept {
    // The length takes part because padding hides it: "ab" and "ab" followed by a zero byte make
    // the same word.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    ForEachFoldedWord(name, [&h](std::uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    });
    h *= 0x94D049BB133111EBull;
    // The table picks a slot by the low bits, and a multiplication carries differences only
    // upwards; the shift brings them back down.
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

// Must fold exactly as SiteNameHash does, or names equal here could have different hashes and be
// missed by SiteIndex.
bool SiteNameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            if (FoldByte(a[i]) != FoldByte(b[i])) return false;
        }
        return true;
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (FoldWord(LoadWord(a.data() + i)) != FoldWord(LoadWord(b.data() + i))) return false;
    }
    // The rest is compared as the last eight bytes, some of them for the second time; for 11 bytes
    // these are bytes 3 to 10.
    return i == n || FoldWord(LoadWord(a.data() + n - 8)) == FoldWord(LoadWord(b.data() + n - 8));
}

void TAlSiteList::EnsureOrder() const {
    if (orderValid_) return;
    order_.clear();
    order_.reserve(sites_.size());
    for (const auto& site : sites_) order_.push_back(site.get());
    // No two sites have names that compare equal, so the sort need not be stable.
    std::sort(order_.begin(), order_.end(),
              [](const TAlSite* a, const TAlSite* b) { return CompareSiteNames(a->Name, b->Name) < 0; });
    orderValid_ = true;
}

TAlSite* TAlSiteList::SiteAt(int index) const {
    if (index < 0 || index >= Count()) ThrowIndex(index);
    EnsureOrder();
    return order_[static_cast<std::size_t>(index)];
}

TAlSite* SiteIndex::Find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = SiteNameHash{}(name);
    // The size is 64 or a doubling of it, so the mask does the work of a remainder.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        // Insert would have used this slot, so the name is not further on. At least half the slots
        // are empty, which guarantees that the loop ends.
        if (!slot.site) return nullptr;
        // The stored hash is compared first, so that names are read only when it matches.
        if (slot.hash == hash && SiteNameEqual{}(slot.site->Name, name)) return slot.site;
    }
}

// Does not look for an equal name; AddSite does that first.
void SiteIndex::Insert(TAlSite* site) {
    // Keeps the table at most half full: the first site makes 64 slots, the 33rd gives 33 * 2 = 66
    // and doubles them to 128.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::uint64_t hash = SiteNameHash{}(site->Name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    while (slots_[i].site) i = (i + 1) & mask;
    slots_[i] = Slot{hash, site};
    ++count_;
}

void SiteIndex::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.site) continue;
        // The slot depends on the mask, so every site is placed again, from its stored hash and
        // without reading its name.
        std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
        while (slots_[i].site) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void SiteIndex::Clear() {
    slots_.clear();
    count_ = 0;
}

TAlSite* TAlSiteList::FindSite(std::string_view name) const { return index_.Find(name); }

TAlSite* TAlSiteList::AddSite(std::string_view name, std::string_view path) {
    // An existing site is returned as it is, and the path passed in is ignored.
    if (TAlSite* existing = index_.Find(name)) return existing;
    sites_.push_back(std::make_unique<TAlSite>(std::string(name), std::string(path), arena_.get()));
    TAlSite* site = sites_.back().get();
    index_.Insert(site);
    orderValid_ = false;
    return site;
}

TAlSiteList::TAlSiteList() : arena_(std::make_unique<ModelArena>()) {}

TAlSiteList::~TAlSiteList() {
    sites_.clear();  // before the arena they keep their records in
}

void TAlSiteList::Clear() {
    index_.Clear();
    order_.clear();
    sites_.clear();
    // Replaced after the sites are gone, since they were given a pointer to the old arena.
    arena_ = std::make_unique<ModelArena>();
    orderValid_ = true;
}

void TAlSiteList::Absorb(TAlSiteList& other) {
    for (const auto& from : other.sites_) {
        TAlSite* to = AddSite(from->Name, from->Path);
        for (std::size_t c = 0; c < from->Conns().ChunkCount(); ++c) {
            const auto [conns, n] = from->Conns().Chunk(c);
            // Attempts are appended without merging or sorting, so UpdateSummaries has to follow
            // before the site is queried.
            to->AppendConns(conns, n);
        }
        for (int u = 0; u < from->UnitCount(); ++u) {
            const TAlUnit& unit = *from->UnitAt(u);
            for (const bool trips : {false, true}) {
                const auto& events = (trips ? unit.Trips() : unit.Alarms()).Items();
                for (std::size_t c = 0; c < events.ChunkCount(); ++c) {
                    const auto [items, n] = events.Chunk(c);
                    // Events of equal time are joined: bits 1 here and 4 there become one event
                    // with bits 5.
                    to->AddUnitEvents(unit.Number, trips, items, n);
                }
            }
        }
    }
    other.Clear();
}

void TAlSiteList::UpdateSummaries() {
    EnsureOrder();
    for (TAlSite* site : order_) {
        site->SortUnits();
        // Also sets the times from which ApplyFilter derives the window, so a filter set earlier
        // has to be set again.
        site->UpdateConnSummary();
    }
}

void TAlSiteList::SetFilter(TDateTime start, TDateTime end, std::int32_t days) {
    FilterStart = start;
    FilterEnd = end;
    FilterDays = days;
    EnsureOrder();
    for (TAlSite* site : order_) site->ApplyFilter(start, end, days);
}

}  // namespace kelvane
