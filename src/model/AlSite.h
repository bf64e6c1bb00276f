#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/AlConn.h"
#include "model/AlUnit.h"
#include "model/Alarmconsts.h"
#include "model/ChunkSummary.h"
#include "model/ChunkedArray.h"
#include "platform/CommaText.h"
#include "platform/DateTime.h"

namespace kelvane {

// A site needs this many attempts before it has a usual interval.
inline constexpr int kUsualIntervalMinAttempts = 3;

// One site: its connection attempts, units, summaries and filter window.
class TAlSite {
public:
    // arena: where attempts and events are kept (the list's own for its sites; the heap when null).
    TAlSite(std::string name, std::string path, ModelArena* arena = nullptr)
        : Name(std::move(name)), Path(std::move(path)), arena_(arena), conns_(arena) {}
    // Units point back at their site, so a site is never copied.
    TAlSite(const TAlSite&) = delete;
    TAlSite& operator=(const TAlSite&) = delete;

    std::string Name;                  // as the first header naming the site spelled it
    std::string Path;                  // the folder of that first header
    TDateTime LastConnect = 0;         // the newest successful attempt; 0 for none
    TDateTime LastAttempt = 0;         // the newest attempt; 0 for none
    TDateTime FirstConnect = 0;        // the oldest successful attempt; 0 for none
    std::uint32_t EventMask = 0xFFFF;  // ANDed into every filtered alarm or trip bit set

    // The number of attempts.
    int ConnCount() const { return static_cast<int>(conns_.size()); }
    // The attempt at an index, in time order after UpdateConnSummary; throws outside the list.
    const TAlConn& ConnAt(int index) const;
    // Every attempt, for scans.
    const ChunkedArray<TAlConn>& Conns() const { return conns_; }
    // Appends an attempt; returns its index.
    int AddConn(const TAlConn& conn);
    // Appends count attempts in their order.
    void AppendConns(const TAlConn* first, std::size_t count);
    // As AppendConns, keeping the attempts in their memory, which is of the list's arena, without a
    // copy (ChunkedArray::adopt).
    void AdoptConns(TAlConn* first, std::size_t count);
    // Changes the attempt at time that came rank-th among this site's attempts at that time (0 for the
    // first to arrive): ORs status into its link errors and, when online is given, sets its time
    // online. Needs the attempts in time order, as UpdateConnSummary leaves them; false when there is
    // no such attempt.
    bool ReviseConn(TDateTime time, std::int32_t rank, std::uint32_t status, const std::uint32_t* online);
    // How many attempts this site has at exactly time; needs them in time order.
    std::int32_t ConnsAt(TDateTime time) const;

    // Asks for the memory that appending attempts and finding units reads and writes first, and
    // then (deep) that of the units' event lists, ahead of them: a load takes each part's records
    // into thousands of sites in turn, each far from the one before in memory. Changes nothing.
    void PrefetchAppend() const;
    void PrefetchUnits() const;

    int UnitCount() const { return static_cast<int>(units_.size()); }
    // The unit at an index, in number order after SortUnits; throws outside the list.
    TAlUnit* UnitAt(int index) const;
    // The unit with this number, or null.
    TAlUnit* FindUnit(std::int32_t number) const;
    // Finds or creates the unit, then merges an alarm event.
    void AddUnitAlarm(std::int32_t number, std::uint32_t bits, TDateTime time);
    // Finds or creates the unit, then merges a trip event.
    void AddUnitTrip(std::int32_t number, std::uint32_t bits, TDateTime time);
    // Finds or creates the unit, then merges count trip or alarm events in their order.
    void AddUnitEvents(std::int32_t number, bool trips, const TAlUnitAlarm* events, std::size_t count);
    // As AddUnitEvents, keeping the events in their memory where it can (EventList::AdoptAll).
    void AdoptUnitEvents(std::int32_t number, bool trips, TAlUnitAlarm* events, std::size_t count);

    // Sorts units by number and each unit's events by time.
    void SortUnits();
    // Sorts attempts by time and recomputes FirstConnect, LastConnect and LastAttempt.
    void UpdateConnSummary();

    // Derives this site's filter window from the period (start to end, both included) and Days.
    void ApplyFilter(TDateTime start, TDateTime end, std::int32_t days);
    // The first moment of the filter window; [0, 0] until the first ApplyFilter.
    TDateTime FilterStart() const { return filterStart_; }
    // The last moment of the filter window, included; before FilterStart when the window is empty.
    TDateTime FilterEnd() const { return filterEnd_; }
    // Successful attempts inside the window.
    std::int32_t ConnCountInFilter() const;
    // Seconds online of the successful attempts inside the window (32-bit sum).
    std::uint32_t OnlineSecsInFilter() const;
    // Both of the above in one scan.
    void ConnStatsInFilter(std::int32_t& count, std::uint32_t& onlineSecs) const;
    // The successful and failed attempts from start to end (both included) and the successful ones'
    // seconds online; whole chunks inside the window answer from their sums (32-bit per chunk, as
    // the tree's figures). Needs the attempts in time order, as UpdateConnSummary leaves them.
    struct ConnTally {
        std::int32_t successes = 0;
        std::int32_t failures = 0;
        std::uint64_t onlineSecs = 0;
    };
    ConnTally TallyConns(TDateTime start, TDateTime end) const;
    // The usual interval: the median gap between consecutive attempts, in days (the mean of the two
    // middle gaps for an even count; gaps counted in whole seconds); 0 below three attempts. Worked
    // out while UpdateConnSummary reads every attempt, else here on first need after attempts were
    // added, and kept: not to be asked for one site from two threads at once. Needs the attempts in
    // time order.
    double UsualInterval() const;

    // Union of the units' alarm bits in the window.
    std::uint32_t AlarmBitsInFilter() const;
    // Alarm texts of the union of the units' alarms in the window; empty for none.
    StringList AlarmNamesInFilter(CodeText form) const;

private:
    TAlUnit* GetUnit(std::int32_t number);
    // Sums up the chunks of conns_ from fromChunk on when the attempts are in time order; false when
    // they are not.
    bool BuildConnSummary(std::size_t fromChunk);
    static constexpr std::size_t kConnsClean = ~std::size_t{0};

    TDateTime filterStart_ = 0;
    TDateTime filterEnd_ = 0;
    ModelArena* arena_;
    ChunkedArray<TAlConn> conns_;
    // Per chunk of conns_: the successful attempts and their seconds online; valid from
    // UpdateConnSummary on attempts in time order until the next attempt is added.
    std::vector<ChunkSummary> connSummary_;
    bool connSummaryValid_ = false;
    // The first attempt added or changed since the last UpdateConnSummary (none when kConnsClean): the
    // chunks before its chunk keep their summaries, so following a log sums up only its last chunks.
    std::size_t connsDirtyFrom_ = 0;
    // The usual interval and the number of attempts it was worked out for (none: kConnsClean); the
    // times of the attempts only change by attempts being added, so the count tells whether it holds.
    mutable double usualInterval_ = 0;
    mutable std::size_t usualIntervalOf_ = kConnsClean;
    std::vector<std::unique_ptr<TAlUnit>> units_;
    std::vector<std::int32_t> unitNumbers_;  // units_[i]->Number at i
    std::unique_ptr<std::unordered_map<std::int32_t, TAlUnit*>> unitIndex_;
    TAlUnit* lastUnit_ = nullptr;
};

}  // namespace kelvane
