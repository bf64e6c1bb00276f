#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/AlSite.h"
#include "model/ChunkedArray.h"
#include "model/SiteIndex.h"
#include "platform/DateTime.h"

namespace kelvane {

// All sites, in ascending name order ignoring letter case; owns them.
class TAlSiteList {
public:
    TAlSiteList();
    ~TAlSiteList();
    TAlSiteList(const TAlSiteList&) = delete;
    TAlSiteList& operator=(const TAlSiteList&) = delete;

    TDateTime FilterStart = 0;
    TDateTime FilterEnd = 0;
    std::int32_t FilterDays = 0;

    int Count() const { return static_cast<int>(sites_.size()); }
    // The site at an index of the name order.
    TAlSite* SiteAt(int index) const;
    // The site with this name ignoring letter case, or null.
    TAlSite* FindSite(std::string_view name) const;
    // The site with this name; created with the path when absent (an existing site keeps its path).
    TAlSite* AddSite(std::string_view name, std::string_view path);
    // Destroys every site; the filter fields keep their values.
    void Clear();
    // Sorts every site's units, events and attempts and recomputes its summaries.
    void UpdateSummaries();
    // Takes every site of other into this list, as if other's logs had been read into this list
    // after its own: a site already here keeps its name and path and gains the other's attempts and
    // events. other is left empty; call UpdateSummaries afterwards.
    void Absorb(TAlSiteList& other);
    // Stores the period and gives every site its filter window.
    void SetFilter(TDateTime start, TDateTime end, std::int32_t days);

private:
    void EnsureOrder() const;

    std::unique_ptr<ModelArena> arena_;            // the sites' attempts and events; outlives the sites
    std::vector<std::unique_ptr<TAlSite>> sites_;  // in order of creation
    SiteIndex<TAlSite*> index_;
    mutable std::vector<TAlSite*> order_;  // by name
    mutable bool orderValid_ = true;
};

}  // namespace kelvane
