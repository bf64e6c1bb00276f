/*
 * Chooses where a time axis gets its ticks, sub-ticks and labels, with keys read as UTC seconds.
 * QCustomPlot asks for the tick step first, and getTickStep stores its choice in step_. The
 * sub-tick count, tick positions and labels then follow step_ and ignore the step passed in, so
 * they depend on that earlier call. Minutes, hours and days are spaced by plain arithmetic, while
 * months and years go through the calendar because their lengths vary.
 */
#include "TimeAxisTicker.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

constexpr double kMinute = 60.0;
constexpr double kHour = 3600.0;
constexpr double kDay = 86400.0;
constexpr double kMonth = 30.44 * kDay;
constexpr double kYear = 365.25 * kDay;
constexpr double kMonday = 4 * kDay;  // 5 January 1970, so that weeks start on Mondays
// Caps how many ticks the width may ask for; four times this (120) bounds the loops that make
// ticks, whatever the range.
constexpr int kMaxTicks = 30;

using Unit = TimeAxisTicker::Unit;
using Step = TimeAxisTicker::Step;

// Every step, shortest first.
const Step kSteps[] = {
    {Unit::Minute, 5, 5 * kMinute},   {Unit::Minute, 10, 10 * kMinute},
    {Unit::Minute, 15, 15 * kMinute}, {Unit::Minute, 30, 30 * kMinute},
    {Unit::Hour, 1, kHour},           {Unit::Hour, 2, 2 * kHour},
    {Unit::Hour, 3, 3 * kHour},       {Unit::Hour, 6, 6 * kHour},
    {Unit::Hour, 12, 12 * kHour},     {Unit::Day, 1, kDay},
    {Unit::Day, 2, 2 * kDay},         {Unit::Day, 3, 3 * kDay},
    {Unit::Day, 7, 7 * kDay},         {Unit::Day, 14, 14 * kDay},
    {Unit::Month, 1, kMonth},         {Unit::Month, 2, 2 * kMonth},
    {Unit::Month, 3, 3 * kMonth},     {Unit::Month, 6, 6 * kMonth},
    {Unit::Year, 1, kYear},           {Unit::Year, 2, 2 * kYear},
    {Unit::Year, 5, 5 * kYear},       {Unit::Year, 10, 10 * kYear},
    {Unit::Year, 20, 20 * kYear},     {Unit::Year, 50, 50 * kYear},
    {Unit::Year, 100, 100 * kYear},   {Unit::Year, 200, 200 * kYear},
    {Unit::Year, 500, 500 * kYear},
};

// Rounding down keeps times before 1970 on their own day: -0.5 becomes -1, which is 31 December
// 1969, where truncation would give 1 January 1970.
QDate DateOfKey(double key) { return QDateTime::fromSecsSinceEpoch(qint64(std::floor(key)), Qt::UTC).date(); }

double KeyOf(const QDate& date) { return double(date.startOfDay(Qt::UTC).toSecsSinceEpoch()); }

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Ticks every count months (or years, as 12 * count months) on first days, from the step before
// lower to the step after upper.
QVector<double> MonthTicks(const QCPRange& range, int months) {
    const QDate first = DateOfKey(range.lower);
    // Months counted from year 0, so that steps line up with the year: quarters start in January.
    const qint64 index = qint64(first.year()) * 12 + (first.month() - 1);
    // The double remainder stays non-negative for a negative index too. With quarters, May 2024 is
    // index 24292 with remainder 1, so the ticks start at 24288, January 2024, one step before
    // April.
    qint64 aligned = index - (((index % months) + months) % months) - months;
    QVector<double> ticks;
    for (int guard = 0; guard < 4 * kMaxTicks; ++guard) {
        const int year = int(std::floor(double(aligned) / 12.0));
        const double key = KeyOf(QDate(year, int(aligned - qint64(year) * 12) + 1, 1));
        ticks.append(key);
        // Tested after appending, so the last tick lies past the range and sub-ticks can fill the
        // stretch up to its edge.
        if (key > range.upper) break;
        aligned += months;
    }
    return ticks;
}

}  // namespace

TimeAxisTicker::TimeAxisTicker(const QCPAxis& axis, QChar dateSeparator, QChar timeSeparator)
    : axis_(axis), dateSeparator_(dateSeparator), timeSeparator_(timeSeparator) {}

double TimeAxisTicker::getTickStep(const QCPRange& range) {
    const int pixels = axis_.axisRect() ? axis_.axisRect()->width() : 0;
    // An axis 640 pixels wide fits 10 ticks. One day then needs 24 one-hour or 12 two-hour steps,
    // both too many, so the 3-hour step with 8 is taken. Without a width yet, 8 is assumed.
    const int fitting = pixels > 0 ? std::clamp(pixels / kTickSpacing, 2, kMaxTicks) : 8;
    // Stays chosen when even the longest step gives more ticks than fit.
    step_ = kSteps[std::size(kSteps) - 1];
    for (const Step& step : kSteps) {
        if (range.size() / step.seconds <= fitting) {
            step_ = step;
            break;
        }
    }
    return step_.seconds;
}

int TimeAxisTicker::getSubTickCount(double) {
    // Sub-ticks on round times within the step, where they divide it evenly.
    switch (step_.unit) {
        case Unit::Minute:
            // A 15-minute step gets 2 sub-ticks and a 30-minute step 5, all five minutes apart.
            return step_.count == 5 ? 4 : step_.count / 5 - 1;  // minutes, or five minutes
        case Unit::Hour:
            // One hour splits into quarters and 12 hours into three-hour parts; the other steps
            // get a sub-tick on the hour.
            return step_.count == 1 ? 3 : (step_.count == 12 ? 3 : step_.count - 1);
        case Unit::Day:
            // One day splits into six-hour parts and 14 days into two weeks; the other steps get a
            // sub-tick at midnight.
            return step_.count == 1 ? 3 : (step_.count == 14 ? 1 : step_.count - 1);
        default:
            return 0;  // months and years differ in length
    }
}

QVector<double> TimeAxisTicker::createTickVector(double, const QCPRange& range) {
    switch (step_.unit) {
        case Unit::Month:
            return MonthTicks(range, step_.count);
        case Unit::Year:
            return MonthTicks(range, 12 * step_.count);
        default:
            break;
    }
    // Fixed lengths: whole multiples of the step from midnight (weeks from a Monday).
    const double origin = step_.unit == Unit::Day && step_.count % 7 == 0 ? kMonday : 0.0;
    const double seconds = step_.seconds;
    // Starts a step early, so sub-ticks reach the lower edge. For weeks from 10 January 1970, day
    // 9 gives floor((9 - 4) / 7) - 1 = -1, hence Monday 29 December 1969.
    double key = origin + (std::floor((range.lower - origin) / seconds) - 1) * seconds;
    QVector<double> ticks;
    for (int guard = 0; guard < 4 * kMaxTicks && key <= range.upper + seconds; ++guard, key += seconds)
        ticks.append(key);
    return ticks;
}

QString TimeAxisTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qRound64(tick), Qt::UTC);
    if (step_.unit == Unit::Year) return QString::number(when.date().year());
    // Midnight falls through to the date label, which marks where a new day begins among the
    // hours.
    if ((step_.unit == Unit::Minute || step_.unit == Unit::Hour) && when.time() != QTime(0, 0))
        return TwoDigits(when.time().hour()) + timeSeparator_ + TwoDigits(when.time().minute());
    return TwoDigits(when.date().day()) + dateSeparator_ + TwoDigits(when.date().month());
}

}  // namespace kelvane
