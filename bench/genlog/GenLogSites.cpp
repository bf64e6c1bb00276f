#include "GenLogSites.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "GenLogTables.h"

namespace kelvane::genlog {
namespace {

// The towns of kPlaceList one by one.
std::vector<std::string_view> Places() {
    std::vector<std::string_view> places;
    for (std::size_t pos = 0; pos <= kPlaceList.size();) {
        const std::size_t comma = std::min(kPlaceList.find(',', pos), kPlaceList.size());
        places.push_back(kPlaceList.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return places;
}

// A site name; beyond the list of towns, the towns again with a number.
std::string SiteName(const std::vector<std::string_view>& places, std::size_t index) {
    std::string name(places[index % places.size()]);
    if (index >= places.size()) name += " " + std::to_string(index / places.size() + 1);
    return name;
}

}  // namespace

std::vector<Site> MakeSites(const Options& o, Rng& rng) {
    std::vector<Site> sites(static_cast<std::size_t>(o.sites));
    const std::vector<std::string_view> places = Places();
    for (std::size_t i = 0; i < sites.size(); ++i) {
        Site& s = sites[i];
        s.name = SiteName(places, i);
        s.path = std::string(kSiteRoots[rng.Below(std::size(kSiteRoots))]) + s.name + "\\";
        s.pathTail = " Site: " + s.path;
        s.lan = rng.Below(4) == 0;
        if (s.lan) {
            s.dialLine = "Connecting 192.0.2." + std::to_string(rng.Between(2, 254)) + " port 4001";
            s.connectLine = "Connected";
        } else {
            s.dialLine = "Dialling 01632 960" + std::to_string(rng.Between(100, 999));
            s.connectLine = std::string("Connected ") + kBauds[rng.Below(std::size(kBauds))] + " baud";
        }
        int unitCount = o.units == 0 ? 0 : rng.Between(1, o.units);
        if (o.dense) {
            // One unit at six sites in ten, two at three, three at one.
            const std::uint32_t pick = rng.Below(10);
            unitCount = std::min(o.units, pick < 6 ? 1 : pick < 9 ? 2 : 3);
        }
        int number = 0;
        for (int u = 0; u < unitCount; ++u) {
            number += rng.Below(8) == 0 ? 2 : 1;  // now and then a gap in the numbering
            s.units.push_back(number);
        }
        // Some sites are noisier than others: 0.25 to 2.5 times the usual alarm rate.
        const double temper = 0.25 + rng.Below(10) * 0.25;
        s.alarmThreshold = Rng::Threshold(o.dense ? 0.3 : std::min(1.0, o.alarmRate * temper));
        s.tripThreshold = Rng::Threshold(o.dense ? 0.2 : std::min(1.0, o.alarmRate * 0.6 * temper));
    }
    // The last sites of the list: first those never reached, before them those taken out of service.
    const std::size_t n = sites.size();
    for (std::size_t k = 0; k < n && k < static_cast<std::size_t>(o.silent); ++k)
        sites[n - 1 - k].neverConnects = true;
    for (std::size_t k = static_cast<std::size_t>(o.silent);
         k < n && k < static_cast<std::size_t>(o.silent + o.retired); ++k) {
        sites[n - 1 - k].lastPolledDay = o.days / 2;
    }
    return sites;
}

}  // namespace kelvane::genlog
