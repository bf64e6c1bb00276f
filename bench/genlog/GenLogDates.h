#pragma once

// Civil dates for the log generator (days since 1970-01-01), after the well-known era-based
// algorithms.

#include <cstdint>

namespace kelvane::genlog {

// Days since 1970-01-01 of the date y-m-d.
std::int64_t DaysFromCivil(int y, int m, int d);

// The date z days after 1970-01-01.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d);

// Whether y-m-d is a real date in the years 1 to 9999.
bool IsValidDate(int y, int m, int d);

}  // namespace kelvane::genlog
