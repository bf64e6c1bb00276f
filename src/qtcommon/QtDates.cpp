/*
 * Converts between day-count date-times and QDate by counting from 30 December 1899, so 1.75
 * becomes 31 December 1899.
 */
#include "QtDates.h"

#include <cmath>

namespace kelvane {

namespace {

// Day 0 of TDateTime.
const QDate kDayZero(1899, 12, 30);

}  // namespace

QDate ToQDate(TDateTime value) { return kDayZero.addDays(static_cast<qint64>(std::trunc(value))); }

TDateTime FromQDate(const QDate& date) { return static_cast<TDateTime>(kDayZero.daysTo(date)); }

}  // namespace kelvane
