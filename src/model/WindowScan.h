#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/AlSite.h"
#include "model/ChunkedArray.h"
#include "model/DateFilter.h"
#include "platform/DateTime.h"
#include "platform/Parallel.h"

namespace kelvane {

// Asks for the cache line at p to be loaded, without waiting for it.
inline void PrefetchLine(const char* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Calls visit(record) for each record of a list in ascending time order whose time lies from lo
// to hi, both included: a binary search over the chunks' last times and within the first chunk,
// then a walk that stops at the first record after hi.
template <typename T, typename Visit>
void ForEachInWindow(const ChunkedArray<T>& items, TDateTime lo, TDateTime hi, Visit&& visit) {
    std::size_t first = 0;
    std::size_t count = items.ChunkCount();
    while (count > 0) {
        const std::size_t half = count / 2;
        const auto [records, n] = items.Chunk(first + half);
        if (records[n - 1].Time < lo) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    for (std::size_t c = first; c < items.ChunkCount(); ++c) {
        const auto [records, n] = items.Chunk(c);
        // Chunks of one list lie apart, among other lists' chunks, where the processor does not
        // guess that they come next: the next one's first kilobyte (and its page's address) is asked
        // for now, to be at hand when this one is done. On a dense 1 GiB log this took the daily
        // figures of five years from 96-104 ms to 70-72 ms.
        if (c + 1 < items.ChunkCount()) {
            const auto [next, nextCount] = items.Chunk(c + 1);
            const std::size_t bytes = std::min<std::size_t>(nextCount * sizeof(T), 1024);
            for (std::size_t offset = 0; offset < bytes; offset += 64)
                PrefetchLine(reinterpret_cast<const char*>(next) + offset);
        }
        const T* at = records;
        if (c == first) {
            at = std::lower_bound(records, records + n, lo,
                                  [](const T& record, TDateTime t) { return record.Time < t; });
        }
        for (const T* end = records + n; at != end; ++at) {
            if (at->Time > hi) return;
            visit(*at);
        }
    }
}

// Turns record times inside a site's window into the index of their calendar day from the filter's
// Start; the period's closing instant (midnight after End) counts for End.
class DayIndexer {
public:
    DayIndexer(const DateFilter& filter, std::int64_t rows)
        : first_(static_cast<std::int64_t>(DateOf(filter.start))),
          rows_(rows),
          closing_(filter.EndExclusive()) {}

    // The day of a time inside a window (so a finite one), or -1 when its day lies outside the period.
    std::int64_t operator()(TDateTime time) const {
        const std::int64_t index = static_cast<std::int64_t>(time) - first_;  // its whole day, as DateOf
        if (index >= 0 && index < rows_) return index;
        if (index == rows_ && time == closing_) return rows_ - 1;  // the closing instant counts for End
        return -1;
    }

private:
    std::int64_t first_;
    std::int64_t rows_;
    TDateTime closing_;
};

// The number of calendar days from the filter's Start to its End, both included; 0 when End is
// before Start.
inline std::int64_t PeriodDayCount(const DateFilter& filter) {
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(DateOf(filter.end)) -
                                         static_cast<std::int64_t>(DateOf(filter.start)) + 1);
}

// Shares of sites for threads that each work through the attempts of theirs, cut where the attempts
// (the sum of the sites' Conns) reach the next even share: share k is sites [bounds[k], bounds[k+1]).
// As many shares as processors (at most 8), as the sites, and as attemptsPerThread allows; one share
// (bounds {0, size}) for a small list.
inline std::vector<std::size_t> ShareSitesByAttempts(const std::vector<const TAlSite*>& sites,
                                                     std::size_t attempts, std::size_t attemptsPerThread) {
    const std::size_t threads =
        std::min<std::size_t>({static_cast<std::size_t>(WorkerThreads()), 8,
                               attempts / std::max<std::size_t>(attemptsPerThread, 1) + 1, sites.size()});
    std::vector<std::size_t> bounds{0};
    std::size_t done = 0;
    for (std::size_t t = 0; t + 1 < threads; ++t) {
        std::size_t end = bounds.back();
        const std::size_t share = attempts * (t + 1) / threads;
        while (end < sites.size() && done < share) done += sites[end++]->Conns().size();
        bounds.push_back(end);
    }
    bounds.push_back(sites.size());
    return bounds;
}

}  // namespace kelvane
