#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/AlSite.h"
#include "model/ChunkedArray.h"
#include "model/DateFilter.h"
#include "model/SiteIndex.h"
#include "platform/DateTime.h"

namespace kelvane {

// All sites, in ascending name order ignoring letter case; owns them.
class TAlSiteList {
public:
    // An empty list with the filter DateFilter{}.
    TAlSiteList();
    // Destroys every site before the storage their records live in.
    ~TAlSiteList();
    // Sites and their records are owned here and pointed at from outside: never copied.
    TAlSiteList(const TAlSiteList&) = delete;
    TAlSiteList& operator=(const TAlSiteList&) = delete;

    int Count() const { return static_cast<int>(sites_.size()); }
    // The site at an index of the name order.
    TAlSite* SiteAt(int index) const;
    // The site with this name ignoring letter case, or null.
    TAlSite* FindSite(std::string_view name) const;
    // The site with this name; created with the path when absent (an existing site keeps its path).
    TAlSite* AddSite(std::string_view name, std::string_view path);
    // The memory of the sites' records, where a load writes those the sites will adopt
    // (ChunkedArray::adopt); replaced by Clear.
    ModelArena& Records() { return *arena_; }
    // Destroys every site; the filter keeps its value.
    void Clear();
    // Sorts every site's units, events and attempts and recomputes its summaries.
    void UpdateSummaries();
    // The same on up to threads threads (each site is summed up on its own), for large lists.
    void UpdateSummaries(int threads);
    // Takes every site of this list into another, as if this list's logs had been read into that
    // list after its own: a site already there keeps its name and path and gains this one's attempts
    // and events. This list is left empty; call UpdateSummaries on the other afterwards.
    void TakeInto(TAlSiteList& into);
    // Stores the filter and gives every site its window: the period from Start to the day after
    // End, narrowed by Days.
    void SetFilter(const DateFilter& filter);
    // The filter of the last SetFilter; DateFilter{} before the first.
    const DateFilter& Filter() const { return filter_; }

private:
    void EnsureOrder() const;

    DateFilter filter_;
    std::unique_ptr<ModelArena> arena_;            // the sites' attempts and events; outlives the sites
    std::vector<std::unique_ptr<TAlSite>> sites_;  // in order of creation
    SiteIndex<TAlSite*> index_;
    mutable std::vector<TAlSite*> order_;  // by name
    mutable bool orderValid_ = true;
};

}  // namespace kelvane
