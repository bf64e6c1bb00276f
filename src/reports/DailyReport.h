#pragma once

#include "reports/ReportBuilder.h"

namespace kelvane {

// The daily report: the header block, a heading line and one line per calendar day of the filter
// period with the network's figures of that day (ComputeDailyFigures): sites polled and connected,
// successful and failed attempts, minutes online, then per alarm code and per trip code the units
// that reported it and per link-error code the sites that logged it, headed by the codes' short
// texts. Of the shared options it reads "Filter Dates", "Column Headings" and the separator; the
// day lines are always written.
class DailyReport : public ReportBuilder {
public:
    DailyReport(const TAlSiteList& sites, const ReportOptions& options, Locale locale, TDateTime today);

protected:
    void WriteReport() override;

private:
    void AddHeadings();
};

}  // namespace kelvane
