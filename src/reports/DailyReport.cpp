/*
 * Writes a table with one line for each row that ComputeDailyFigures returns for the site list.
 * Headings and rows are built separately, so the order of the columns must be kept the same in
 * AddHeadings and WriteReport.
 */
#include "reports/DailyReport.h"

#include <utility>

#include "model/DailyFigures.h"

namespace kelvane {

DailyReport::DailyReport(const TAlSiteList& sites, const ReportOptions& options, Locale locale,
                         TDateTime today)
    : ReportBuilder(sites, options, std::move(locale), today) {}

void DailyReport::AddHeadings() {
    for (const char* text : {"Date", "Sites Polled", "Sites Connected", "Conns", "Failed", "Mins"})
        AddField(text);
    for (int code = 0; code < kAlarmCodeCount; ++code) AddField(AppAlarmStr(code, CodeText::Short));
    for (int code = 0; code < kTripCodeCount; ++code) AddField(AppTripStr(code, CodeText::Short));
    // The mask has one bit set per link-error code, with 4 codes giving 15, so that every code is
    // asked for a heading.
    for (const std::string& text : AppLinkErrStrList((1u << kLinkErrCodeCount) - 1, CodeText::Short))
        AddField(text);
    EndLine();
}

void DailyReport::WriteReport() {
    AddHeaderBlock();
    if (Options().columnHeadings) AddHeadings();
    for (const DailyRow& row : ComputeDailyFigures(Sites())) {
        AddField(DateText(row.day));
        AddField(IntText(row.sitesPolled));
        AddField(IntText(row.sitesConnected));
        AddField(IntText(row.successfulAttempts));
        AddField(IntText(row.failedAttempts));
        AddField(MinutesText(row.onlineSecs));
        // The three groups follow the heading order: alarm codes, trip codes, link errors. A zero
        // is still written, so no column shifts.
        for (const std::int32_t units : row.alarmUnits) AddField(IntText(units));
        for (const std::int32_t units : row.tripUnits) AddField(IntText(units));
        for (const std::int32_t sites : row.linkErrSites) AddField(IntText(sites));
        EndLine();
    }
}

}  // namespace kelvane
