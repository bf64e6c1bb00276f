#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <string>

#include "model/AlSiteList.h"
#include "model/Attention.h"
#include "model/DateFilter.h"
#include "platform/Locale.h"
#include "reports/AttentionCheck.h"
#include "reports/SiteReport.h"

namespace kelvane {

// What kelvane-report was asked to do, after its command line has been read.
struct ReportRequest {
    enum class Kind { Tree, Site, Conn, Daily, Attention, Worst, Check };
    Kind kind = Kind::Tree;
    QStringList logs;
    DateFilter filter;
    TDateTime today = 0;
    Locale locale;  // report dates and decimals, and log dates unless an order is chosen
    LogDateOrder logDateOrder = LogDateOrder::System;  // how dates in the logs are read
    bool stopOnError = false;
    // The report dialogs' check boxes and separator; the connection report reads the shared ones.
    SiteReportOptions reportOptions;
    QString output;     // empty: standard output
    bool json = false;  // the rows as one JSON array instead of the delimited report
    // The moment "now" of attention, worst and check: 0 for the latest attempt in the logs
    // (attention, worst) or the system's time (check).
    TDateTime now = 0;
    double overdueHours = kDefaultOverdueHours;  // "Overdue after"
    int top = 10;                                // worst: at most this many sites, 0 for all
    CheckThresholds thresholds;                  // check: overdue sites that warn and are critical
};

// Loads the logs, applies the filter and writes the request's output; returns the exit status (for
// check, the monitoring plugin's: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN).
int RunReport(const ReportRequest& request, std::FILE* out, std::FILE* err);

}  // namespace kelvane
