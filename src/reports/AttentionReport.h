#pragma once

#include <string>

#include "model/Attention.h"
#include "reports/ReportBuilder.h"

namespace kelvane {

// The attention report: the header block with the moment "now" and the "Overdue after" hours, a
// heading line, then the rows of the attention list (a silent poller, the overdue sites, the failing
// ones, those with new codes), each with its reason. Of the shared options it reads "Filter Dates",
// "Column Headings" and the separator.
class AttentionReport : public ReportBuilder {
public:
    AttentionReport(const TAlSiteList& sites, const Attention& attention, const ReportOptions& options,
                    Locale locale, TDateTime today);

protected:
    void WriteReport() override;

private:
    const Attention& attention_;
    Locale locale_;
};

// The worst sites report: the header block with the start of the period before, a heading line,
// then the ranked sites with their alarm events, failed attempts and minutes online in the period
// and in the period before. Reads the same options as the attention report.
class WorstReport : public ReportBuilder {
public:
    // top: at most this many sites, 0 for all with alarm events or failed attempts.
    WorstReport(const TAlSiteList& sites, const Attention& attention, int top, const ReportOptions& options,
                Locale locale, TDateTime today);

protected:
    void WriteReport() override;

private:
    const Attention& attention_;
    int top_;
};

// A date and time of day as the reports write them: the locale's short date, a blank and the time
// as hours and minutes with the locale's time separator; empty for 0 (no such time).
std::string ReportDateTimeText(const Locale& locale, TDateTime value);

// The reason of an attention row as the reports and the JSON name it.
const char* AttentionReasonName(AttentionReason reason);

}  // namespace kelvane
