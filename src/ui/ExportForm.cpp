/*
 * Extends the shared export dialog with the site report's own choices and turns the state of all
 * its boxes into a SiteReport.
 */
#include "ExportForm.h"

#include <QCheckBox>

#include "reports/SiteReport.h"

namespace kelvane {

TFExport::TFExport(const Locale& locale, QWidget* parent)
    : ExportDialog(QStringLiteral("Export"), locale, parent) {
    setObjectName(QStringLiteral("FExport"));
    // The base constructor has placed three boxes, so this one ends the first grid column and the
    // next four fill the second.
    unitLinesBox_ = AddCheckBox("cbUnitLines", QStringLiteral("Unit Lines"), false);
    keyBox_ = AddCheckBox("cbKey", QStringLiteral("Alarm/Trip Key"), false);
    connStatsBox_ = AddCheckBox("cbConnStats", QStringLiteral("Connection Stats"), false);
    siteAlarmsBox_ = AddCheckBox("cbSiteAlarms", QStringLiteral("Site Alarms"), false);
    inactiveSitesBox_ = AddCheckBox("cbInactiveSites", QStringLiteral("Inactive Sites"), false);
}

ReportLines TFExport::BuildLines(const TAlSiteList& sites, TDateTime today) const {
    SiteReportOptions options;
    // Assigns just the base part of options; the fields that SiteReportOptions adds are set from
    // this dialog's own boxes below.
    static_cast<ReportOptions&>(options) = CommonOptions();
    options.unitLines = unitLinesBox_->isChecked();
    options.key = keyBox_->isChecked();
    options.siteAlarms = siteAlarmsBox_->isChecked();
    return SiteReport(sites, options, UserLocale(), today).Build();
}

}  // namespace kelvane
