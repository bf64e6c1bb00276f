#pragma once

#include <cstdint>
#include <string_view>

namespace kelvane {

// What the list of codes of a unit's alarm line says: the bits of its known codes up to the first
// unknown one, and whether an unknown one came (which faults the line, the bits before it kept).
struct AlarmListCodes {
    std::uint32_t bits = 0;
    bool unknown = false;
    friend bool operator==(const AlarmListCodes&, const AlarmListCodes&) = default;
};

// Takes the list of an alarm line (the text from the line's first quote to its end) apart the way
// the log means it: comma text whose items are alarm names (any start of a name stands for its first
// match; an empty item for water failure), until the first item that is no name.
AlarmListCodes ReadAlarmList(std::string_view list);

}  // namespace kelvane
