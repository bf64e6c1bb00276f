/*
 * Converts between dates and whole-day offsets from today: with today at 45000, an offset of 7
 * gives 44993, and that date gives 7 back.
 */
#include "model/DateFilter.h"

#include <cmath>

namespace kelvane {

DateFilter DateFilter::FromDaysBefore(TDateTime today, int startDaysBefore, int endDaysBefore,
                                      std::int32_t days) {
    return DateFilter{today - startDaysBefore, today - endDaysBefore, days};
}

std::int64_t DateFilter::DaysBefore(TDateTime today, TDateTime date) {
    return static_cast<std::int64_t>(std::trunc(today - date));
}

}  // namespace kelvane
