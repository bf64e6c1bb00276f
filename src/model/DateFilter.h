#pragma once

#include <cstdint>

#include "platform/DateTime.h"

namespace kelvane {

// The filter the user sets, passed whole from the settings to the site list, the reports
// and the chart: Start and End as whole days, End included, and Days, which narrows each site's
// window to the days before its last successful connection (0: the whole period).
struct DateFilter {
    TDateTime start = 0;    // a whole day
    TDateTime end = 0;      // a whole day, included in the period
    std::int32_t days = 0;  // a whole number from 0

    // The period's closing time as the site windows and reports use it: the day after End, since
    // End is a whole day included with all its hours.
    TDateTime EndExclusive() const { return end + 1; }

    // The filter as the settings keep it: Start and End as whole days before today (negative for
    // days after it), Days unchanged.
    static DateFilter FromDaysBefore(TDateTime today, int startDaysBefore, int endDaysBefore,
                                     std::int32_t days);
    // Whole days from Start back to today, any fraction dropped toward zero.
    std::int64_t StartDaysBefore(TDateTime today) const { return DaysBefore(today, start); }
    // Whole days from End back to today, any fraction dropped toward zero.
    std::int64_t EndDaysBefore(TDateTime today) const { return DaysBefore(today, end); }

    // The same Start, End and Days.
    bool operator==(const DateFilter&) const = default;

private:
    static std::int64_t DaysBefore(TDateTime today, TDateTime date);
};

}  // namespace kelvane
