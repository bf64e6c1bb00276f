/*
 * Converts between calendar dates and day numbers whose whole part counts days from 1899-12-30 and
 * whose fraction is the time of day, and reads the local clock in that form.
 */
#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace kelvane {

namespace {

using namespace std::chrono;

constexpr int kEpochOffset = 25569;  // days from 1899-12-30 to 1970-01-01

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    // Fills the caller's struct rather than a shared one, so threads do not disturb each other.
    localtime_r(&now, &local);
#endif
    return local;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    return ymd.ok();
}

TDateTime EncodeDate(int year, int month, int day) {
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<double>(sys_days{ymd}.time_since_epoch().count() + kEpochOffset);
}

CivilDate DecodeDate(TDateTime value) {
    double whole = std::trunc(value);
    // Infinite, NaN or far-off values become day 0, 1899-12-30, before the cast to long, which
    // could not hold them all.
    if (!std::isfinite(whole) || whole > 3e6 || whole < -3e6) whole = 0;
    const sys_days days{std::chrono::days{static_cast<long>(whole) - kEpochOffset}};
    const year_month_day ymd{days};
    return CivilDate{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

TDateTime DateOf(TDateTime value) { return std::trunc(value); }

// Before day 0 the time is subtracted, so that truncating restores the date: day -1 at 06:00 is
// -1.25, not -0.75.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

TDateTime Today() {
    const std::tm local = LocalNow();
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

TDateTime LocalTime() {
    // Read once, so midnight cannot fall between the date and the time.
    const std::tm local = LocalNow();
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0);
}

int CurrentYear() { return LocalNow().tm_year + 1900; }

}  // namespace kelvane
