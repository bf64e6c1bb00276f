/*
 * Writes the attention list and the ranking of the worst sites as report lines. Both classes fill
 * in WriteReport, which the base's Build() runs, and add one field per column before each
 * EndLine(). The figures come from an Attention object that both hold by reference, so it must
 * outlive the report. The free functions supply texts for the attention rows.
 */
#include "reports/AttentionReport.h"

#include <cmath>
#include <utility>

namespace kelvane {

namespace {

// Two digits, zero-padded.
std::string TwoDigits(long long value) {
    std::string text = std::to_string(value);
    return value < 10 ? "0" + text : text;
}

// Usual interval text in the units of a silence, to the nearest one (an interval of 3 h 58 min
// reads "4 h"); empty for none.
std::string IntervalText(double days) {
    // Written as a negation so that a NaN also gives the empty text.
    if (!(days > 0)) return {};
    const double minutes = std::round(days * 24 * 60);
    // Each unit is judged after rounding: 59.6 minutes becomes 60 and reads "1 h" instead of "60
    // min", and 47.6 hours becomes 48 and reads "2 days".
    if (minutes < 60) return std::to_string(std::llround(minutes)) + " min";
    const double hours = std::round(days * 24);
    if (hours < 48) return std::to_string(std::llround(hours)) + " h";
    const long long wholeDays = std::llround(days);
    return std::to_string(wholeDays) + (wholeDays == 1 ? " day" : " days");
}

// Hours as a whole number, or with two decimals when they have a fraction.
std::string HoursText(const Locale& locale, double hours) {
    // The bound keeps llround within the range of long long; larger values go to FormatFixed2
    // along with those that have a fraction, such as 1.5.
    if (hours == std::floor(hours) && std::abs(hours) < 1e15) return std::to_string(std::llround(hours));
    return locale.FormatFixed2(hours);
}

}  // namespace

std::string ReportDateTimeText(const Locale& locale, TDateTime value) {
    if (value == 0) return {};
    // The time of day to the nearest minute; a time that rounds up to midnight is the next day's.
    TDateTime day = std::floor(value);
    // Because day comes from floor, the remainder is not negative even for dates before day 0. A
    // remainder of 0.99999 is 1439.99 minutes, rounds to 1440 and so becomes 00:00 of the
    // following day.
    long long minutes = std::llround((value - day) * 24 * 60);
    if (minutes >= 24 * 60) {
        day += 1;
        minutes -= 24 * 60;
    }
    return locale.FormatShortDate(day) + " " + TwoDigits(minutes / 60) + locale.timeSeparator +
           TwoDigits(minutes % 60);
}

const char* AttentionReasonName(AttentionReason reason) {
    switch (reason) {
        case AttentionReason::PollerSilent:
            return "Poller silent";
        case AttentionReason::Overdue:
            return "Overdue";
        case AttentionReason::Failing:
            return "Failing";
        case AttentionReason::NewCodes:
            break;
    }
    return "New codes";
}

// The base takes a copy of the locale before the member takes the original by move. Both are
// needed, since the base keeps its own private and the time and hour texts here are made outside
// it.
AttentionReport::AttentionReport(const TAlSiteList& sites, const Attention& attention,
                                 const ReportOptions& options, Locale locale, TDateTime today)
    : ReportBuilder(sites, options, locale, today), attention_(attention), locale_(std::move(locale)) {}

void AttentionReport::WriteReport() {
    AddHeaderBlock({{"Now", ReportDateTimeText(locale_, attention_.Now())},
                    {"Overdue After", HoursText(locale_, attention_.Options().overdueHours)}});
    if (Options().columnHeadings) {
        for (const char* heading :
             {"Reason", "Site", "Last Success", "Last Attempt", "Usual Interval", "Detail"})
            AddField(heading);
        EndLine();
    }
    for (const AttentionRow& row : attention_.Rows()) {
        AddField(AttentionReasonName(row.reason));
        // A row without a site is the poller's. Both branches add five fields after the reason, so
        // every line keeps the six columns of the heading.
        if (row.site == nullptr) {
            // The poller's row: the latest attempt of all the logs, and the whole sentence.
            AddField("");
            AddField("");
            AddField(ReportDateTimeText(locale_, attention_.LatestAttempt()));
            AddField("");
            AddField(row.text);
        } else {
            AddField(row.site->site->Name);
            AddField(ReportDateTimeText(locale_, row.site->lastSuccess));
            AddField(ReportDateTimeText(locale_, row.site->lastAttempt));
            AddField(IntervalText(row.site->usualInterval));
            AddField(row.detail);
        }
        EndLine();
    }
}

WorstReport::WorstReport(const TAlSiteList& sites, const Attention& attention, int top,
                         const ReportOptions& options, Locale locale, TDateTime today)
    : ReportBuilder(sites, options, std::move(locale), today), attention_(attention), top_(top) {}

void WorstReport::WriteReport() {
    AddHeaderBlock({{"Before", DateText(attention_.BeforeStart())}});
    if (Options().columnHeadings) {
        // "Before" heads three columns, each holding the earlier period's value of the column to
        // its left; the rows below must add their fields in the same order.
        for (const char* heading :
             {"Rank", "Site", "Alarm Events", "Before", "Failed Attempts", "Before", "Mins", "Before"})
            AddField(heading);
        EndLine();
    }
    // The rank comes from the row and is not counted here, so the order and the numbering are both
    // decided by Worst().
    for (const WorstRow& row : attention_.Worst(top_)) {
        const SiteAttention& s = *row.site;
        AddField(IntText(row.rank));
        AddField(s.site->Name);
        AddField(IntText(s.period.alarmEvents));
        AddField(IntText(s.before.alarmEvents));
        AddField(IntText(s.period.failures));
        AddField(IntText(s.before.failures));
        AddField(MinutesText(s.period.onlineSecs));
        AddField(MinutesText(s.before.onlineSecs));
        EndLine();
    }
}

}  // namespace kelvane
