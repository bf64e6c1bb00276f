/*
 * Writes one line per included site with its connection dates limited to the filter period. The
 * base chooses the sites and joins the fields, and ClampToFilter adjusts each date before it is
 * turned into text.
 */
#include "reports/ConnReport.h"

#include <utility>

namespace kelvane {

ConnReport::ConnReport(const TAlSiteList& sites, const ConnReportOptions& options, Locale locale,
                       TDateTime today)
    : ReportBuilder(sites, options, std::move(locale), today) {}

TDateTime ConnReport::ClampToFilter(TDateTime value) const {
    // The end is tested last, so it wins when the period is empty.
    const DateFilter& filter = Sites().Filter();
    // With a start of 100 and an exclusive end of 107, 98 gives 100 and 109 gives 107.
    if (value < filter.start) value = filter.start;
    if (value > filter.EndExclusive()) value = filter.EndExclusive();
    return value;
}

void ConnReport::WriteReport() {
    AddHeaderBlock();

    if (Options().columnHeadings) {
        AddField("Site");
        AddField("First Connect");
        AddField("Last Connect");
        AddField("Last Attempt");
        if (Options().connStats) {
            AddField("Conns");
            AddField("Mins");
        }
        EndLine();
    }

    ForEachIncludedSite([this](const TAlSite& site) {
        AddField(site.Name);
        AddField(DateText(ClampToFilter(site.FirstConnect)));
        AddField(DateText(ClampToFilter(site.LastConnect)));
        AddField(DateText(ClampToFilter(site.LastAttempt)));
        // Adds its two fields under the same option as the "Conns" and "Mins" headings, which
        // keeps the columns aligned.
        AddConnStats(site);
        EndLine();
    });
}

}  // namespace kelvane
