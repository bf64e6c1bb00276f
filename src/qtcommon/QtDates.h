#pragma once

#include <QDate>

#include "platform/DateTime.h"

namespace kelvane {

// The calendar day of a date-time (its time of day dropped toward zero), for the date controls.
QDate ToQDate(TDateTime value);

// The date-time at the start of a calendar day.
TDateTime FromQDate(const QDate& date);

}  // namespace kelvane
