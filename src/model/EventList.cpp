#include "model/EventList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/ModelError.h"

namespace kelvane {

namespace {

// Hash key of a time: equal times (0.0 and -0.0 included) give equal keys.
std::uint64_t TimeKey(TDateTime time) {
    if (time == 0) time = 0;  // folds -0.0 into 0.0
    std::uint64_t key;
    std::memcpy(&key, &time, sizeof key);
    return key;
}

// Small lists are searched directly; larger ones get a hash index on first need.
constexpr std::size_t kLinearSearchLimit = 16;

}  // namespace

const TAlUnitAlarm& EventList::At(int index) const {
    if (index < 0 || index >= Count()) ThrowListIndex(index);
    return items_[static_cast<std::size_t>(index)];
}

std::size_t EventList::FindByTime(TDateTime time) {
    if (std::isnan(time)) return kClean;  // equal to nothing
    if (index_) {
        const auto it = index_->find(TimeKey(time));
        return it == index_->end() ? kClean : it->second;
    }
    if (items_.size() <= kLinearSearchLimit) {
        for (std::size_t i = items_.size(); i-- > 0;) {
            if (items_[i].Time == time) return i;
        }
        return kClean;
    }
    if (ascending_) {
        // Sorted and unique: a binary search is exact.
        const auto it = std::lower_bound(items_.begin(), items_.end(), time,
                                         [](const TAlUnitAlarm& e, TDateTime t) { return e.Time < t; });
        return (it != items_.end() && it->Time == time) ? static_cast<std::size_t>(it - items_.begin())
                                                        : kClean;
    }
    index_ = std::make_unique<std::unordered_map<std::uint64_t, std::uint32_t>>();
    index_->reserve(items_.size() * 2);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!std::isnan(TDateTime{items_[i].Time}))
            index_->emplace(TimeKey(items_[i].Time), static_cast<std::uint32_t>(i));
    }
    const auto it = index_->find(TimeKey(time));
    return it == index_->end() ? kClean : it->second;
}

void EventList::Append(std::uint32_t bits, TDateTime time) {
    if (!items_.empty() && !(time > items_.back().Time)) ascending_ = false;
    if (std::isnan(time)) ascending_ = false;
    Touch(items_.size());
    items_.push_back(TAlUnitAlarm(time, bits));
    last_ = time;
    if (index_ && !std::isnan(time))
        index_->emplace(TimeKey(time), static_cast<std::uint32_t>(items_.size() - 1));
}

TAlUnitAlarm& EventList::Add(std::uint32_t bits, TDateTime time) {
    summaryValid_ = false;
    // Events mostly arrive in time order: the newest event, or a time after it, settles most calls.
    if (!items_.empty()) {
        TAlUnitAlarm& last = items_.back();
        if (last.Time == time) {
            last.Bits |= bits;
            Touch(items_.size() - 1);
            return last;
        }
        if (!(ascending_ && time > last.Time)) {
            if (const std::size_t found = FindByTime(time); found != kClean) {
                items_[found].Bits |= bits;
                Touch(found);
                return items_[found];
            }
        }
    }
    Append(bits, time);
    return items_.back();
}

template <typename Event, typename Take>
void EventList::AddInOrder(Event* events, std::size_t count, Take take) {
    summaryValid_ = false;
    std::size_t i = 0;
    if (ascending_ && count > 0) {
        // An event at the time of the newest one joins it, as Add would have it.
        if (!items_.empty() && events[0].Time == last_) Add(events[i++].Bits, events[0].Time);
        // The usual case: each later than the one before and than all held, so taken as they are.
        const std::size_t from = i;
        TDateTime last = last_;
        while (i < count && events[i].Time > last) last = events[i++].Time;
        if (i > from) {
            Touch(items_.size());
            take(events + from, i - from);
            last_ = last;
        }
    }
    for (; i < count; ++i) Add(events[i].Bits, events[i].Time);
}

void EventList::AddAll(const TAlUnitAlarm* events, std::size_t count) {
    AddInOrder(events, count, [this](const TAlUnitAlarm* first, std::size_t n) { items_.append(first, n); });
}

void EventList::AdoptAll(TAlUnitAlarm* events, std::size_t count) {
    AddInOrder(events, count, [this](TAlUnitAlarm* first, std::size_t n) { items_.adopt(first, n); });
}

void EventList::Sort() {
    // Strictly ascending already (as events mostly arrive), and without an index to drop, needs
    // no sorting; then only the chunks from the first event added or changed are summed up again.
    if (!ascending_ || index_) {
        SortItems();
        summary_.clear();
    } else if (dirtyFrom_ != kClean) {
        summary_.resize(std::min(summary_.size(), items_.ChunkOf(dirtyFrom_)));
    }
    dirtyFrom_ = kClean;
    summaryValid_ = ascending_;
    if (!summaryValid_) {
        summary_.clear();
        return;
    }
    for (std::size_t c = summary_.size(); c < items_.ChunkCount(); ++c) {
        const auto [events, n] = items_.Chunk(c);
        ChunkSummary s{events[0].Time, events[n - 1].Time, static_cast<std::uint32_t>(n), 0};
        for (std::size_t i = 0; i < n; ++i) s.value |= events[i].Bits;
        summary_.push_back(s);
    }
}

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

EventList::Tally EventList::TallyIn(TDateTime start, TDateTime end, std::uint32_t mask) const {
    Tally tally;
    for (std::size_t c = 0; c < items_.ChunkCount(); ++c) {
        if (summaryValid_) {
            const ChunkSummary& s = summary_[c];
            if (s.first > end) return tally;
            if (s.last < start) continue;
            // A whole chunk inside the window whose bits the mask keeps: every event of it counts.
            if (!(s.first < start) && !(s.last > end) && (s.value & ~mask) == 0) {
                tally.bits |= s.value;
                tally.events += s.count;
                continue;
            }
        }
        const auto [events, n] = items_.Chunk(c);
        for (std::size_t i = 0; i < n; ++i) {
            const TAlUnitAlarm& e = events[i];
            if (e.Time > end) return tally;
            // An event with no bits at all counts as the chunk sums count it; one whose bits the mask
            // clears does not.
            if (e.Time < start || (e.Bits != 0 && (e.Bits & mask) == 0)) continue;
            tally.bits |= e.Bits & mask;
            ++tally.events;
        }
    }
    return tally;
}

void EventList::SortItems() {
    std::vector<TAlUnitAlarm> sorted;
    items_.CopyTo(sorted);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TAlUnitAlarm& a, const TAlUnitAlarm& b) { return a.Time < b.Time; });
    items_.CopyFrom(sorted);
    if (!sorted.empty()) last_ = sorted.back().Time;
    index_.reset();
    ascending_ = true;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (std::isnan(TDateTime{sorted[i].Time}) || (i > 0 && !(sorted[i].Time > sorted[i - 1].Time))) {
            ascending_ = false;
            break;
        }
    }
}

}  // namespace kelvane
