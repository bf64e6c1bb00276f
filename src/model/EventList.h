#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/AlUnitAlarm.h"
#include "model/ChunkSummary.h"
#include "model/ChunkedArray.h"

namespace kelvane {

// A list of events kept unique by exact time, merging in O(1) on average.
class EventList {
public:
    // arena: where the events are kept (the list's own for its sites; the heap when null).
    explicit EventList(ModelArena* arena = nullptr) : items_(arena) {}

    // ORs bits into the event of exactly this time, or appends a new event.
    TAlUnitAlarm& Add(std::uint32_t bits, TDateTime time);
    // Adds count events in their order, as Add would one by one.
    void AddAll(const TAlUnitAlarm* events, std::size_t count);
    // As AddAll, keeping the events that follow the list's in time order where they are, without a
    // copy: they are in memory of the list's arena, and become the list's.
    void AdoptAll(TAlUnitAlarm* events, std::size_t count);
    // Sorts by ascending time.
    void Sort();
    // The bits of the events from start to end (both included), in ascending order as Sort leaves
    // them: the scan stops at the first event after end.
    std::uint32_t BitsIn(TDateTime start, TDateTime end) const;
    // The bits joined (masked) and the number of events from start to end (both included), leaving out
    // the events whose bits mask clears entirely; as BitsIn, whole chunks inside the window answer
    // from their sums.
    struct Tally {
        std::uint32_t bits = 0;
        std::int64_t events = 0;
    };
    Tally TallyIn(TDateTime start, TDateTime end, std::uint32_t mask) const;

    // Asks for the memory the next events added in order write, ahead of them.
    void PrefetchTail() const { items_.PrefetchTail(); }

    int Count() const { return static_cast<int>(items_.size()); }
    // The event at an index; throws outside the list.
    const TAlUnitAlarm& At(int index) const;
    // Every event, for scans.
    const ChunkedArray<TAlUnitAlarm>& Items() const { return items_; }

private:
    // Adds count events in their order, as Add would one by one; those that follow the list's in
    // time order go in through take(first, n) all at once.
    template <typename Event, typename Take>
    void AddInOrder(Event* events, std::size_t count, Take take);
    static constexpr std::size_t kClean = ~std::size_t{0};
    // The index of the event at exactly this time, or kClean when there is none.
    std::size_t FindByTime(TDateTime time);
    void Touch(std::size_t index) { dirtyFrom_ = index < dirtyFrom_ ? index : dirtyFrom_; }
    void SortItems();
    void Append(std::uint32_t bits, TDateTime time);

    ChunkedArray<TAlUnitAlarm> items_;
    // The time of the last event, kept beside the list: a load appends to many lists in turn, and
    // reading it from the last event's chunk would wait for memory at nearly every one.
    TDateTime last_ = -std::numeric_limits<TDateTime>::infinity();
    bool ascending_ = true;  // strictly ascending times in index order
    std::unique_ptr<std::unordered_map<std::uint64_t, std::uint32_t>> index_;
    std::vector<ChunkSummary> summary_;  // per chunk of items_ (value: the bits joined), when valid
    bool summaryValid_ = false;          // set by Sort on strictly ascending times, cleared by Add
    // The first event added or changed since the last Sort: the chunk summaries before its chunk
    // still hold, so a Sort after a few appended events sums up only the last chunks again.
    std::size_t dirtyFrom_ = kClean;
};

}  // namespace kelvane
