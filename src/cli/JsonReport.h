#pragma once

#include <string>

#include "model/AlSiteList.h"
#include "model/Attention.h"
#include "reports/ReportBuilder.h"

namespace kelvane {

// The rows of the commands as JSON: one array of objects with the same field names on every row,
// times as ISO 8601 local times ("2006-11-20T09:30:00") or null for none, code lists by their long
// names, minutes online as numbers with two decimals. Each text ends in a line end.

// The site tree: a site row, then one row per unit.
std::string TreeJson(const TAlSiteList& sites);
// The site report's sites (as its options include them), each with its units' codes in its window.
std::string SiteJson(const TAlSiteList& sites, const ReportOptions& options);
// The connection report's sites, with their dates limited to the filter period as the report shows them.
std::string ConnJson(const TAlSiteList& sites, const ReportOptions& options);
// The daily figures, one object per day of the period.
std::string DailyJson(const TAlSiteList& sites);
// The attention list, each site's row with its units' new and cleared codes.
std::string AttentionJson(const Attention& attention);
// The worst sites, at most top (0: all).
std::string WorstJson(const Attention& attention, int top);

// A time as ISO 8601 without a zone, to the second: "2006-11-20T09:30:00".
std::string IsoDateTime(TDateTime value);

}  // namespace kelvane
