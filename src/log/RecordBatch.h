#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/AlConn.h"
#include "model/AlSiteList.h"
#include "model/AlUnitAlarm.h"
#include "model/SiteIndex.h"
#include "platform/DateTime.h"

namespace kelvane {

// What a stretch of log lines recorded, kept in flat arrays in line order until it is taken into a
// site list. A log names its sites in turn, so handling each line in the list itself would touch
// another site's storage at every header; reading into these few arrays instead keeps the hot loop
// in memory written one record after another, and taking a stretch in then visits each site once
// with all its records together. Sites are numbered in the order they first appear here.
class RecordBatch {
    // An event names its attempt, whose time it takes when it is grouped, and its run: 12 bytes, as
    // a reading thread keeps one for every alarm and trip line of the part it reads.
    struct Event {
        std::uint32_t attempt = 0;  // in attempts_
        std::uint32_t run = 0;      // in runs_
        std::uint32_t bits = 0;
    };

public:
    // The records of a batch in line order. They are needed only while its lines are read and
    // grouped, and are the larger half of a batch: a reading thread keeps one set for every part it
    // reads (SwapLineOrder), so that parts waiting to be taken in hold only their grouped records.
    // Only RecordBatch fills and reads them; a thread merely keeps the set. The long stretches are
    // grouped here too, on their way to the list's memory.
    struct LineOrder {
        std::vector<TAlConn> attempts;
        std::vector<std::uint32_t> attemptSites;
        std::vector<Event> events;
        std::vector<TAlConn> longConns;
        std::vector<TAlUnitAlarm> longEvents;
    };

    // The number of the site with this name ignoring letter case; a site new to the batch is added
    // with this spelling and path.
    std::uint32_t SiteFor(std::string_view name, std::string_view path);
    // Sites are mostly polled in the same order round after round. The site expected next (the one
    // named after the last site the time before), when a header's path is its path byte for byte:
    // the header then names it, with no need to take the name out of the path. 0 otherwise.
    std::uint32_t ExpectedSite(std::string_view path) const;
    // The number of the site ExpectedSite found, as SiteFor would give it.
    std::uint32_t SiteFor(std::uint32_t expected);

    // Starts an attempt of a site at a time; it is the current attempt until the next one starts.
    void AddAttempt(std::uint32_t site, TDateTime time);
    bool HasAttempt() const { return !attempts_.empty(); }
    // ORs link-error bits into the current attempt.
    void AddStatus(std::uint32_t bits) { attempts_.back().Status |= bits; }
    // Sets the current attempt's time online.
    void SetOnline(std::uint32_t secs) {
        attempts_.back().OnlineSecs = secs;
        if (reopened_ && attempts_.size() == 1) reopenedOnline_ = true;
    }
    // The current attempt's site (name and path as this batch first saw them) and time; false for none.
    // Still known after the line-order records are swapped out.
    bool Current(std::string& name, std::string& path, TDateTime& time) const;

    // Makes an attempt that is in a site list already the current one, as the first of an empty
    // batch: lines that follow record into it as if it had never been taken in. ReviseReopened then
    // brings what they recorded (link errors, time online) to the list's attempt; TakeInto leaves it
    // out, and the events recorded for it go in as any others do.
    void Reopen(std::string_view name, std::string_view path, TDateTime time);
    // Applies what the lines recorded into the reopened attempt to the list's attempt, which came
    // rank-th among its site's attempts at its time; false when the list has no such attempt.
    bool ReviseReopened(TAlSiteList& sites, std::int32_t rank) const;
    // True while the first attempt is one reopened from a list.
    bool Reopened() const { return reopened_; }
    // Merges alarm or trip bits of a unit into the current attempt's site at the attempt's time.
    void AddEvent(std::int32_t unit, std::uint32_t bits, bool trip);

    // Attempts in the line-order records (while they are the batch's own).
    std::size_t AttemptCount() const { return attempts_.size(); }
    bool Empty() const { return sites_.empty(); }

    // Sorts the records by site, and each site's events by unit and kind, keeping line order
    // within each; a site's units come in the order they first appear (the list orders its units
    // by number when it sums up). Needs no list, so a reading thread does it before handing the
    // batch over; TakeInto does it when it has not been done. With a list's memory given
    // (WriteInto), the stretches long enough to be kept as they are (ChunkedArray::kMinAdopted
    // records or more) are written there, and TakeInto hands them to that list's sites as they
    // are: they are written once. The others are copied there.
    void Group();
    // Where Group writes the long stretches: the memory of the list the batch will be taken into
    // (null: nowhere, all are copied). Kept until it is changed.
    void WriteInto(ModelArena* listMemory) { listMemory_ = listMemory; }
    // Takes every record into the list as if each line had been handled there (sites created in
    // order of appearance, attempts appended, events merged by time), then empties the batch. The
    // list must be the one whose memory WriteInto named, if any.
    void TakeInto(TAlSiteList& sites);
    void Clear();

    // Exchanges the batch's line-order records with a reading thread's set, its records emptied:
    // before the lines are read, to record into that set's memory, and after Group, to give it back.
    // Not for a batch with a reopened attempt, whose record ReviseReopened reads from them.
    void SwapLineOrder(LineOrder& lines);

private:
    // A site this object has met in any batch: names and paths are kept from batch to batch, so a
    // batch does not build its name table again (most batches of a log name the same sites).
    struct Known {
        std::string name;  // as the first header of the current batch naming it spelled it
        std::string path;
        std::uint32_t stamp = 0;  // the batch it was last met in (stamp_ while it is in sites_)
        std::uint32_t local = 0;  // its number in sites_ while stamp is current
        std::uint32_t next = 0;   // known_ number + 1 of the site named after it last time; 0: none
    };
    // A unit and kind of a site in this batch, and its run: all its events in this batch.
    struct SiteRun {
        std::int32_t unit = 0;
        std::uint32_t run = 0;  // in runs_
        bool trip = false;
    };
    // A site of this batch, in order of first appearance. Its first few runs are kept here, where
    // each event of the site looks for its run; the rest beside them in moreRuns_.
    static constexpr std::uint32_t kSiteRuns = 6;
    struct Site {
        std::uint32_t known = 0;  // in known_
        std::uint32_t attempts = 0;
        std::uint32_t connsAt = 0;  // after Group: where its attempts are, adopted or in groupedConns_
        bool adoptConns = false;    // after Group: its attempts are in the adopted memory
        std::uint32_t runCount = 0;
        std::uint32_t moreRuns = 0;           // where its runs after the first kSiteRuns go, in moreRuns_ + 1
        std::array<SiteRun, kSiteRuns> runs;  // in order of appearance
    };
    // The events of one unit and kind of a site in this batch.
    struct Run {
        std::uint32_t count = 0;   // events recorded
        std::uint32_t start = 0;   // after Group: where its events are, adopted or in groupedEvents_
        std::uint32_t filled = 0;  // after Group: its events there, equal times in a row merged
        bool adopt = false;        // after Group: its events are in the adopted memory
    };

    // Sizes v for n elements, growing its capacity with room to spare: batches differ a little in
    // size, and a buffer that fits only the largest batch so far would be given back to the system
    // and taken again, zeroed page by page, for nearly every batch.
    template <typename T>
    static void Fit(std::vector<T>& v, std::size_t n) {
        if (n > v.capacity()) v.reserve(n + n / 4);
        v.resize(n);
    }

    const Known& KnownOf(std::uint32_t site) const { return known_[sites_[site].known]; }
    // The number of a known site (known_ number + 1) in this batch, made with this spelling and path
    // when it is new to the batch.
    std::uint32_t SiteOfKnown(std::uint32_t entry, std::string_view name, std::string_view path);
    // The run of a unit and kind at a site of this batch, made when it is new.
    std::uint32_t RunFor(Site& site, std::int32_t unit, bool trip);
    // Calls visit(siteRun) for each run of a site, in order of appearance.
    template <typename Visit>
    void ForEachRun(const Site& site, Visit&& visit) const;

    std::vector<Known> known_;
    SiteIndex<std::uint32_t> index_{256};  // known_ number + 1 by name, kept from batch to batch
    std::uint32_t stamp_ = 1;              // this batch's stamp among known_
    std::uint32_t lastKnown_ = 0;          // known_ number + 1 of the last site named; 0: none
    std::vector<Site> sites_;
    std::uint32_t lastSite_ = 0;                  // the site of the last lookup, when sites_ is not empty
    std::vector<TAlConn> attempts_;               // in line order
    std::vector<std::uint32_t> attemptSites_;     // the site of attempts_[i] at i
    std::vector<Event> events_;                   // in line order
    std::vector<TAlConn> longConns_;              // Group's: the long stretches, by site
    std::vector<TAlUnitAlarm> longEvents_;        // Group's: the long runs, by site, then by run
    std::vector<Run> runs_;                       // in order of appearance
    std::vector<std::vector<SiteRun>> moreRuns_;  // the runs of sites with many, kept for their capacity
    std::uint32_t moreRunsUsed_ = 0;

    bool grouped_ = false;
    bool reopened_ = false;                    // attempts_[0] is in a list already (Reopen)
    bool reopenedOnline_ = false;              // a line set its time online
    bool hasCurrent_ = false;                  // an attempt was started, current...
    std::uint32_t currentSite_ = 0;            // ...at this site of the batch...
    TDateTime currentTime_ = 0;                // ...and this time
    std::vector<TAlConn*> next_;               // Group's counting sort: the next place of each site
    std::vector<TAlConn> groupedConns_;        // the short stretches: by site, then line order
    std::vector<TAlUnitAlarm> groupedEvents_;  // the short runs: by site, then by run
    // The long stretches and runs, in the memory of the list that will keep them.
    ModelArena* listMemory_ = nullptr;
    TAlConn* adoptedConns_ = nullptr;
    TAlUnitAlarm* adoptedEvents_ = nullptr;
    std::vector<TAlSite*> targets_;  // TakeInto's: the list's site of each site of the batch
};

}  // namespace kelvane
