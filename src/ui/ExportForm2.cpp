/*
 * Completes the shared export dialog for the connection report, which needs no options beyond the
 * common ones.
 */
#include "ExportForm2.h"

#include <QCheckBox>

#include "reports/ConnReport.h"

namespace kelvane {

TFExport2::TFExport2(const Locale& locale, QWidget* parent)
    : ExportDialog(QStringLiteral("Export2"), locale, parent) {
    setObjectName(QStringLiteral("FExport2"));
    // These two boxes belong to the base class, whose CommonOptions reads them, so they must be
    // created here.
    connStatsBox_ = AddCheckBox("cbConnStats", QStringLiteral("Connection Stats"), false);
    inactiveSitesBox_ = AddCheckBox("cbInactiveSites", QStringLiteral("Inactive Sites"), false);
}

ReportLines TFExport2::BuildLines(const TAlSiteList& sites, TDateTime today) const {
    return ConnReport(sites, CommonOptions(), UserLocale(), today).Build();
}

}  // namespace kelvane
