#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Alarmconsts.h"
#include "model/EventList.h"
#include "platform/CommaText.h"

namespace kelvane {

class TAlSite;

// One controller unit of a site with its alarm and trip events.
class TAlUnit {
public:
    // A unit of a site with no events yet; arena as for the site.
    TAlUnit(std::int32_t number, TAlSite* site, ModelArena* arena = nullptr)
        : Number(number), Site(site), alarms_(arena), trips_(arena) {}

    std::int32_t Number;  // the unit's number at its site
    TAlSite* Site;        // the site it belongs to, whose filter window it reads; not owned

    int AlarmCount() const { return alarms_.Count(); }
    // The alarm event at an index; throws outside the list.
    const TAlUnitAlarm& AlarmAt(int index) const { return alarms_.At(index); }
    const EventList& Alarms() const { return alarms_; }
    const EventList& Trips() const { return trips_; }

    // Merges alarm bits into the event at time, or adds one.
    TAlUnitAlarm& AddAlarm(std::uint32_t bits, TDateTime time) { return alarms_.Add(bits, time); }
    // Merges trip bits into the event at time, or adds one.
    TAlUnitAlarm& AddTrip(std::uint32_t bits, TDateTime time) { return trips_.Add(bits, time); }
    // Adds alarm or trip events in their order.
    void AddEvents(bool trips, const TAlUnitAlarm* events, std::size_t count) {
        (trips ? trips_ : alarms_).AddAll(events, count);
    }
    // As AddEvents, keeping the events in their memory where it can (EventList::AdoptAll).
    void AdoptEvents(bool trips, TAlUnitAlarm* events, std::size_t count) {
        (trips ? trips_ : alarms_).AdoptAll(events, count);
    }
    // Sorts both event lists by time.
    void SortEvents();

    // Alarm bits of the events inside the site's filter window, masked to codes 0-15.
    std::uint32_t AlarmBitsInFilter() const;
    // Trip bits of the events inside the site's filter window, masked to codes 0-15.
    std::uint32_t TripBitsInFilter() const;
    // Alarm texts of the filter window in a form; empty for none.
    StringList AlarmNamesInFilter(CodeText form) const;
    // Trip texts of the filter window in a form; empty for none.
    StringList TripNamesInFilter(CodeText form) const;

private:
    std::uint32_t EventBitsInFilter(const EventList& list) const;

    EventList alarms_;
    EventList trips_;
};

}  // namespace kelvane
