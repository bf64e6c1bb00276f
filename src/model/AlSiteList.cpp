/*
 * Owns the sites in creation order and serves them in two ways: a name index for lookups, and
 * plain pointers sorted by name for access by position. AddSite marks the sorted pointers stale,
 * and the next call that needs them rebuilds them through EnsureOrder. Summing up and filtering
 * are passes over that order. The sites keep their records in one arena, so they must be destroyed
 * before it is.
 */
#include "model/AlSiteList.h"

#include <algorithm>
#include <exception>
#include <string>

#include "model/ModelError.h"
#include "model/SiteName.h"
#include "platform/Parallel.h"

namespace kelvane {

void TAlSiteList::EnsureOrder() const {
    if (orderValid_) return;
    order_.clear();
    order_.reserve(sites_.size());
    for (const auto& site : sites_) order_.push_back(site.get());
    std::sort(order_.begin(), order_.end(),
              [](const TAlSite* a, const TAlSite* b) { return CompareSiteNames(a->Name, b->Name) < 0; });
    orderValid_ = true;
}

TAlSite* TAlSiteList::SiteAt(int index) const {
    if (index < 0 || index >= Count()) ThrowListIndex(index);
    EnsureOrder();
    return order_[static_cast<std::size_t>(index)];
}

namespace {

constexpr auto NameOf = [](const TAlSite* site) -> std::string_view { return site->Name; };

}  // namespace

TAlSite* TAlSiteList::FindSite(std::string_view name) const { return index_.Find(name, NameOf); }

TAlSite* TAlSiteList::AddSite(std::string_view name, std::string_view path) {
    return index_.FindOrAdd(name, NameOf, [&] {
        sites_.push_back(std::make_unique<TAlSite>(std::string(name), std::string(path), arena_.get()));
        orderValid_ = false;
        // This pointer stays good when sites_ grows, because the vector moves the owning pointers
        // and not the sites.
        return sites_.back().get();
    });
}

TAlSiteList::TAlSiteList() : arena_(std::make_unique<ModelArena>()) {}

TAlSiteList::~TAlSiteList() {
    sites_.clear();  // before the arena they keep their records in
}

void TAlSiteList::Clear() {
    index_.Clear();
    order_.clear();
    sites_.clear();
    // The sites were built with a pointer to the old arena, so it is replaced only after they are
    // gone.
    arena_ = std::make_unique<ModelArena>();
    orderValid_ = true;
}

void TAlSiteList::TakeInto(TAlSiteList& into) {
    for (const auto& from : sites_) {
        TAlSite* to = into.AddSite(from->Name, from->Path);
        for (std::size_t c = 0; c < from->Conns().ChunkCount(); ++c) {
            const auto [conns, n] = from->Conns().Chunk(c);
            to->AppendConns(conns, n);
        }
        for (int u = 0; u < from->UnitCount(); ++u) {
            const TAlUnit& unit = *from->UnitAt(u);
            for (const bool trips : {false, true}) {
                const auto& events = (trips ? unit.Trips() : unit.Alarms()).Items();
                for (std::size_t c = 0; c < events.ChunkCount(); ++c) {
                    const auto [items, n] = events.Chunk(c);
                    to->AddUnitEvents(unit.Number, trips, items, n);
                }
            }
        }
    }
    Clear();
}

void TAlSiteList::UpdateSummaries() { UpdateSummaries(1); }

void TAlSiteList::UpdateSummaries(int threads) {
    // Done before any helper starts, so that the threads only read order_.
    EnsureOrder();
    const auto sumUp = [this](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            order_[i]->SortUnits();
            order_[i]->UpdateConnSummary();
        }
    };
    const std::size_t n = order_.size();
    const auto count = static_cast<std::size_t>(std::max(1, threads));
    // With fewer than two sites per thread the caller does all the work: 7 sites on 4 threads stay
    // here, 8 are shared out.
    if (count == 1 || n < 2 * count) return sumUp(0, n);
    // Sites share nothing that summing up changes; each thread takes an even share of them. A
    // failure (out of memory) on a helper is raised here once all have stopped.
    RunOnThreads(static_cast<int>(count), [&](int t) {
        const auto k = static_cast<std::size_t>(t);
        // The end of one share is the start of the next, so no site is missed or done twice: 10
        // sites on 4 threads give 0-2, 2-5, 5-7 and 7-10, ends excluded.
        sumUp(n * k / count, n * (k + 1) / count);
    });
}

void TAlSiteList::SetFilter(const DateFilter& filter) {
    filter_ = filter;
    const TDateTime end = filter.EndExclusive();
    EnsureOrder();
    for (TAlSite* site : order_) site->ApplyFilter(filter.start, end, filter.days);
}

}  // namespace kelvane
