/*
 * Sorts a unit's two event lists and turns the events inside its site's filter window into code
 * bits and then into texts.
 */
#include "model/AlUnit.h"

#include "model/AlSite.h"

namespace kelvane {

void TAlUnit::SortEvents() {
    alarms_.Sort();
    trips_.Sort();
}

std::uint32_t TAlUnit::EventBitsInFilter(const EventList& list) const {
    // Window and mask are read at each call, so units need no update when the site's filter
    // changes.
    return list.BitsIn(Site->FilterStart(), Site->FilterEnd()) & Site->EventMask;
}

std::uint32_t TAlUnit::AlarmBitsInFilter() const { return EventBitsInFilter(alarms_); }

std::uint32_t TAlUnit::TripBitsInFilter() const { return EventBitsInFilter(trips_); }

StringList TAlUnit::AlarmNamesInFilter(CodeText form) const {
    return AppAlarmStrList(AlarmBitsInFilter(), form);
}

StringList TAlUnit::TripNamesInFilter(CodeText form) const {
    return AppTripStrList(TripBitsInFilter(), form);
}

}  // namespace kelvane
